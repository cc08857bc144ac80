// The web files' answers to any request line: whatever the target and header values, the answer is
// one of 200, 304, 404 and 405, and a file answer names a regular file inside the folder that no
// dot-named component leads to, with its size as the length. The input holds the method, the
// target, the Accept-Encoding value and the If-None-Match value, one per line.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "server/StaticFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace nimbrel::server;

// A web folder with a precompressed script, a subfolder, a dotfile, links that stay inside and
// links that lead out, beside a secret that must never be answered. Removed at exit.
class Folder {
  public:
    Folder() : dir_(fs::temp_directory_path() / ("nimbrel-fuzz-web-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        const fs::path web = dir_ / "web";
        for (const char* name :
             {"index.html", "nimbrel.js", "nimbrel.js.br", "nimbrel.js.gz", "nimbrel.3f2a9c1b.wasm",
              "sub/index.html", "sub/a.json", ".hidden", "empty/x.txt"}) {
            fs::create_directories((web / name).parent_path());
            std::ofstream(web / name) << name;
        }
        std::ofstream(dir_ / "secret.txt") << "secret";
        fs::create_symlink("nimbrel.js", web / "link.js");
        fs::create_symlink(".hidden", web / "to-hidden");
        fs::create_symlink(dir_ / "secret.txt", web / "out-link");
        fs::create_directory_symlink(dir_, web / "out-dir");
        files_.emplace(web);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const StaticFiles& files() const { return *files_; }

  private:
    fs::path dir_;
    std::optional<StaticFiles> files_;
};

std::string_view nextLine(std::string_view& rest) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folder folder;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    StaticRequest request;
    request.method = nextLine(rest);
    request.target = nextLine(rest);
    request.acceptEncoding = nextLine(rest);
    request.ifNoneMatch = nextLine(rest);

    const StaticAnswer a = folder.files().answer(request);
    FUZZ_CHECK(a.status == 200 || a.status == 304 || a.status == 404 || a.status == 405);
    FUZZ_CHECK(a.header("X-Content-Type-Options") == "nosniff");
    FUZZ_CHECK((a.status == 200) == a.file.has_value());
    FUZZ_CHECK(a.bodySent == (request.method != "HEAD" && a.status != 304));
    if (!a.file) return 0;
    const fs::path& root = folder.files().root();
    const fs::path real = fs::canonical(a.file->path);
    FUZZ_CHECK(real == a.file->path);
    FUZZ_CHECK(fs::is_regular_file(real));
    FUZZ_CHECK(a.file->size == fs::file_size(real));
    auto below = real.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++below)
        FUZZ_CHECK(below != real.end() && *below == *r);
    for (; below != real.end(); ++below)
        FUZZ_CHECK(!below->native().starts_with('.'));
    return 0;
}
