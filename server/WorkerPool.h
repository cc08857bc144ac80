#pragma once
// A pool of threads that run posted jobs in the order they came. Threads start when work arrives
// and no thread is free, up to the pool's size; a cap on waiting jobs turns a flood into refusals
// instead of a queue without end.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbrel::server {

class WorkerPool final {
  public:
    // maxWaiting: jobs that may wait for a free thread; 0 means no cap.
    // name: the threads' name (up to 15 characters, see ThreadName.h).
    WorkerPool(const char* name, unsigned threads, std::size_t maxWaiting = 0);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Runs every job already posted, then joins the threads.
    ~WorkerPool();

    // Queues the job; false (and the job is dropped) when the waiting jobs are at the cap or the
    // pool is shutting down.
    bool tryPost(std::function<void()> job);

    enum class Waiting { Run, Drop };
    // Refuses later posts, finishes the jobs running (and the waiting ones too, or drops those)
    // and joins the threads.
    void shutDown(Waiting waiting = Waiting::Run);

  private:
    void run();

    const char* const name_;
    const unsigned maxThreads_;
    const std::size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    unsigned idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace nimbrel::server
