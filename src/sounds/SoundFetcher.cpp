/*
 * Turns a file URL into a local path and reads that file a chunk at a time, each chunk in its own
 * timer turn. The constructor opens the file and keeps a failure as text; each step then either
 * reports that text or reads on, reports progress, and completes or starts the timer again. The
 * content gathers in the transfer, which a handler may destroy while it is being called.
 */
#include "src/sounds/SoundFetcher.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/app/Timer.h"

namespace nimbrel {

std::string filePathOfUrl(const std::string& url) {
    std::string rest;
    for (const char* prefix : {"file://localhost/", "file:///"}) {
        const std::string p(prefix);
        if (url.size() >= p.size() && std::equal(p.begin(), p.end(), url.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            rest = "/" + url.substr(p.size());
            break;
        }
    }
    if (rest.empty()) return {};
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Both hex digits must be present; a cut-off escape such as "%2" at the end stays as plain
        // text.
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    return path;
}

namespace {

class FileTransfer final : public SoundTransfer {
  public:
    FileTransfer(engine::TimerQueue& timers, const std::string& url, SoundTransferHandlers handlers,
                 std::size_t chunkBytes)
        : handlers_(std::move(handlers)),
          chunk_(std::max<std::size_t>(1, chunkBytes)),
          timer_(timers, 0, [this] { step(); }) {
        const std::string path = filePathOfUrl(url);
        if (path.empty()) {
            failure_ = "cannot load " + url + ": only file:// URLs can be read";
        } else {
            std::error_code ec;
            total_ = std::filesystem::file_size(path, ec);
            in_.open(path, std::ios::binary);
            if (ec || !in_) failure_ = "cannot open " + path;
        }
        timer_.start();  // every report comes from a later turn of the loop
    }

  private:
    void step() {
        if (!failure_.empty()) {
            // The local copy keeps the callable alive if the handler destroys this transfer and
            // handlers_ with it.
            auto error = handlers_.error;
            if (error) error(failure_);  // may destroy this transfer
            return;
        }
        const std::size_t before = content_.size();
        // The buffer grows by a full chunk and is then cut back to what the read delivered, so the
        // last short read leaves no padding.
        content_.resize(before + chunk_);
        in_.read(reinterpret_cast<char*>(content_.data() + before), static_cast<std::streamsize>(chunk_));
        content_.resize(before + static_cast<std::size_t>(in_.gcount()));
        if (in_.bad()) {
            failure_ = "cannot read the sound file";
            timer_.start();
            return;
        }
        // With 65536-byte chunks, a 150000-byte file ends on the third step, when the content
        // reaches 150000. An empty file ends on the first, with one progress report and empty
        // content.
        const bool done = in_.eof() || content_.size() >= total_;
        if (content_.size() > before || done) {
            auto progress = handlers_.progress;
            // Members may be gone once the handler returns; only this local weak pointer can tell.
            const std::weak_ptr<bool> alive = alive_;
            if (progress)
                progress(content_.size(), std::max<std::uint64_t>(total_, content_.size()), content_);
            if (alive.expired()) return;  // the handler cancelled the transfer
        }
        if (done) {
            auto complete = handlers_.complete;
            if (complete) complete(std::move(content_));  // may destroy this transfer
            return;
        }
        timer_.start();
    }

    SoundTransferHandlers handlers_;
    std::size_t chunk_;
    std::ifstream in_;
    std::uint64_t total_ = 0;
    std::vector<std::uint8_t> content_;
    std::string failure_;
    engine::Timer timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

SoundFetcher fileSoundFetcher(engine::TimerQueue& timers, std::size_t chunkBytes) {
    // The timer queue is captured by reference, so it must outlive the fetcher and its transfers.
    return [&timers, chunkBytes](const std::string& url,
                                 SoundTransferHandlers handlers) -> std::unique_ptr<SoundTransfer> {
        return std::make_unique<FileTransfer>(timers, url, std::move(handlers), chunkBytes);
    };
}

}  // namespace nimbrel
