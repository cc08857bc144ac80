#include "server/WorkerPool.h"

#include <algorithm>

#include "server/ThreadName.h"

namespace nimbrel::server {

WorkerPool::WorkerPool(const char* name, unsigned threads, std::size_t maxWaiting)
    : name_(name), maxThreads_(std::max(1u, threads)), maxWaiting_(maxWaiting) {}

WorkerPool::~WorkerPool() {
    shutDown();
}

bool WorkerPool::tryPost(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // Idle threads, and threads not started yet, take jobs at once: only the rest wait.
        const std::size_t free = idle_ + (maxThreads_ - threads_.size());
        if (maxWaiting_ != 0 && jobs_.size() >= maxWaiting_ + free) return false;
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { run(); });
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::shutDown(Waiting waiting) {
    std::vector<std::thread> threads;
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
        if (waiting == Waiting::Drop) dropped.swap(jobs_);
    }
    dropped.clear();  // outside the lock: a job's captures may take time to go
    wake_.notify_all();
    for (auto& t : threads)
        t.join();
}

void WorkerPool::run() {
    nameThisThread(name_);
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;  // stopping, and every job has run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace nimbrel::server
