#pragma once
// How the sound manager gets the bytes of a sound given by URL. A fetcher starts a transfer
// and reports on the application's thread, never from inside the call that started it:
// progress any number of times, then either the whole content or an error. Destroying the
// transfer cancels it; no handler runs afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {
class TimerQueue;
}

namespace nimbrel {

class SoundTransfer {
  public:
    virtual ~SoundTransfer() = default;
};

struct SoundTransferHandlers {
    // Bytes received so far and the total (0 while unknown), with the bytes themselves.
    std::function<void(std::uint64_t loaded, std::uint64_t total, std::span<const std::uint8_t> received)>
        progress;
    std::function<void(std::vector<std::uint8_t> content)> complete;
    std::function<void(const std::string& message)> error;
};

using SoundFetcher =
    std::function<std::unique_ptr<SoundTransfer>(const std::string& url, SoundTransferHandlers handlers)>;

// Reads "file://" URLs (absolute paths, "%XX" escapes decoded) in pieces of `chunkBytes`, one
// piece per turn of the main loop, on the given timers; any other scheme is reported as an
// error.
SoundFetcher fileSoundFetcher(engine::TimerQueue& timers, std::size_t chunkBytes = 64 * 1024);

// The local path of a "file://" URL ("file:///p" or "file://localhost/p"), or empty when the
// URL is not one.
std::string filePathOfUrl(const std::string& url);

}  // namespace nimbrel
