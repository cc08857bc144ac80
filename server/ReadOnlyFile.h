#pragma once
// A file open for reading at any offset, closed when the object goes. Large files are sent from
// one of these a slice at a time rather than copied into memory whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace nimbrel::server {

class ReadOnlyFile final {
  public:
    // Throws std::runtime_error naming the file when it cannot be opened.
    explicit ReadOnlyFile(const std::filesystem::path& path);
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Reads exactly `length` bytes at `offset` into `out`; false when the file ends before them or
    // the read fails.
    bool readAt(std::uint64_t offset, char* out, std::size_t length) const;

  private:
    int fd_ = -1;
};

}  // namespace nimbrel::server
