#pragma once
// The folder an export is written into, and its files, made so that no one else can read them
// and nothing planted there can redirect a write.
//
// The folder is created (mode 0700, or 0750 when group-readable) if it is missing; an existing one
// must be a real folder (not a symbolic link) owned by the user running the export. Each file is
// written under a fresh temporary name (created exclusively, never through a link) with mode
// 0600 (0640), flushed to disk, and renamed over its final name: a symbolic link planted at that
// name is replaced, never followed.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel::server {

class ExportFolder final {
  public:
    // Throws std::runtime_error naming the folder and the reason.
    ExportFolder(const std::string& path, bool groupReadable);
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    class File;
    // A new file that appears under name once committed; dropped if never committed.
    File create(const std::string& name) const;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool groupReadable_ = false;
};

class ExportFolder::File final {
  public:
    File(File&& other) noexcept;
    File& operator=(File&&) = delete;
    ~File();

    void put(std::string_view text);
    // Flushes to disk and gives the file its name; throws std::runtime_error on failure.
    void commit();

  private:
    friend class ExportFolder;
    File(const ExportFolder& folder, std::string name, std::string tempName, std::FILE* out);

    const ExportFolder* folder_;
    std::string name_;
    std::string tempName_;
    std::FILE* out_;
};

}  // namespace nimbrel::server
