#pragma once
// Waiting on the main thread for something the event loop's threads bring about.

#include <chrono>
#include <thread>

namespace ingest {

// Polls `ready` every few milliseconds until it holds or the deadline passes; returns whether it held.
template <class Predicate>
bool waitUntil(std::chrono::steady_clock::time_point deadline, Predicate ready) {
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace ingest
