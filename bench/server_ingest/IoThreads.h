#pragma once
// The load generator's event loops: one Asio io_context per thread, each connection on one of
// them (handed out in turn), so a thousand connections cost no thread each and the threads do
// not contend for one queue. stop() ends them at once: handlers not yet run are dropped, and what
// the connections recorded can be read safely afterwards.

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace ingest {

class IoThreads final {
  public:
    explicit IoThreads(unsigned threads);
    ~IoThreads();
    IoThreads(const IoThreads&) = delete;
    IoThreads& operator=(const IoThreads&) = delete;

    // The loop for the next connection; safe from any thread.
    boost::asio::io_context& context();
    // Stops the loops and joins their threads; further calls do nothing.
    void stop();

  private:
    struct Loop {
        boost::asio::io_context io{1};
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
            boost::asio::make_work_guard(io);
    };
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> next_{0};
};

}  // namespace ingest
