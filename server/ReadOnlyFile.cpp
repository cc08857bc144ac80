#include "server/ReadOnlyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace nimbrel::server {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path.string() + ": " +
                                 std::generic_category().message(errno));
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(fd_);
}

bool ReadOnlyFile::readAt(std::uint64_t offset, char* out, std::size_t length) const {
    while (length > 0) {
        const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace nimbrel::server
