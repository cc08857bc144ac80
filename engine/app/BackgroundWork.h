#pragma once
// Work that may leave the game's thread: natively it runs on a thread of its own; in the browser
// (no threads) it runs on the game's thread the first time readyNow() asks after it, so a caller
// that polls once a frame sees it done one frame later either way.
//
//   auto pixels = std::async(engine::backgroundLaunch(), [file] { return Bitmap::load(file); });
//   ... each frame: if (engine::readyNow(pixels)) use(pixels.get());

#include <chrono>
#include <future>

namespace engine {

std::launch backgroundLaunch();

template <class T>
bool readyNow(std::future<T>& work) {
    const auto status = work.wait_for(std::chrono::seconds(0));
    if (status == std::future_status::deferred) {
        work.wait();
        return true;
    }
    return status == std::future_status::ready;
}

}  // namespace engine
