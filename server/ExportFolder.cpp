/*
 * Holds the export folder open as a descriptor and creates, renames and removes files relative to
 * it, so a path swapped later does not change where the data lands. The constructor makes or
 * checks the folder, then each file goes through create(), put() and commit(). A File keeps a
 * pointer to its ExportFolder, so the folder object must outlive its files.
 */
#include "server/ExportFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "proto/Cipher.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// Reads errno, so call it before anything else can change that value.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

ExportFolder::ExportFolder(const std::string& path, bool groupReadable)
    : path_(path), groupReadable_(groupReadable) {
    const mode_t folderMode = groupReadable ? 0750 : 0700;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) fail("cannot use export folder " + path);
        const auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        if (::mkdir(path.c_str(), folderMode) != 0) fail("cannot create export folder " + path);
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        // Linux reports a symbolic link as ENOTDIR when O_DIRECTORY and O_NOFOLLOW are combined,
        // hence one message for both codes.
        if (errno == ELOOP || errno == ENOTDIR)
            throw std::runtime_error("export folder " + path + " is a symbolic link or not a folder");
        fail("cannot open export folder " + path);
    }
    if (::fstat(fd_, &st) != 0) fail("cannot use export folder " + path);
    // The owner is read from the open descriptor, not the path, so the folder checked is the one
    // later written into.
    if (st.st_uid != ::geteuid()) {
        ::close(fd_);
        throw std::runtime_error("export folder " + path +
                                 " belongs to another user: choose a folder of your own");
    }
}

ExportFolder::~ExportFolder() {
    if (fd_ >= 0) ::close(fd_);
}

ExportFolder::File ExportFolder::create(const std::string& name) const {
    const std::string temp = "." + name + "." + toHex(proto::randomBytes(8)) + ".tmp";
    const int fd = ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            groupReadable_ ? 0640 : 0600);
    if (fd < 0) fail("cannot write " + path_ + "/" + name);
    // The mode asked for, whatever the umask took away.
    ::fchmod(fd, groupReadable_ ? 0640 : 0600);
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        // The two cleanup calls can overwrite errno, which fail() still needs for its message.
        const int error = errno;
        ::close(fd);
        ::unlinkat(fd_, temp.c_str(), 0);
        errno = error;
        fail("cannot write " + path_ + "/" + name);
    }
    return File(*this, name, temp, out);
}

ExportFolder::File::File(const ExportFolder& folder, std::string name, std::string tempName, std::FILE* out)
    : folder_(&folder), name_(std::move(name)), tempName_(std::move(tempName)), out_(out) {}

ExportFolder::File::File(File&& other) noexcept
    : folder_(other.folder_),
      name_(std::move(other.name_)),
      tempName_(std::move(other.tempName_)),
      out_(other.out_) {
    // The moved-from object gives up the stream and the temporary name, so its destructor neither
    // closes nor deletes what the new object owns.
    other.out_ = nullptr;
    other.tempName_.clear();
}

ExportFolder::File::~File() {
    if (out_) std::fclose(out_);
    if (!tempName_.empty()) ::unlinkat(folder_->fd_, tempName_.c_str(), 0);
}

void ExportFolder::File::put(std::string_view text) {
    // The stream is buffered, so a full disk may show up only in commit().
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size())
        fail("cannot write " + folder_->path_ + "/" + name_);
}

void ExportFolder::File::commit() {
    const std::string where = folder_->path_ + "/" + name_;
    // Data goes from the stdio buffer to the kernel, then to disk, before the rename, so the final
    // name does not point to half-written content.
    if (std::fflush(out_) != 0 || ::fsync(::fileno(out_)) != 0) fail("cannot write " + where);
    const int closed = std::fclose(out_);
    // Cleared before the result is checked: fclose ends the stream even when it fails, and the
    // destructor must not close it twice.
    out_ = nullptr;
    if (closed != 0) fail("cannot write " + where);
    if (::renameat(folder_->fd_, tempName_.c_str(), folder_->fd_, name_.c_str()) != 0)
        fail("cannot write " + where);
    tempName_.clear();
}

}  // namespace nimbrel::server
