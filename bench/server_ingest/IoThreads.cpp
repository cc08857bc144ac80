/*
 * Runs one io_context per thread and hands them out in turn; a work guard keeps each loop running
 * while it has no connections.
 */
#include "IoThreads.h"

#include <algorithm>

namespace ingest {

IoThreads::IoThreads(unsigned threads) {
    // At least one loop, since context() takes a remainder by their number.
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        loops_.push_back(std::make_unique<Loop>());
    for (auto& loop : loops_)
        threads_.emplace_back([io = &loop->io] { io->run(); });
}

IoThreads::~IoThreads() {
    stop();
}

boost::asio::io_context& IoThreads::context() {
    return loops_[next_++ % loops_.size()]->io;
}

void IoThreads::stop() {
    for (auto& loop : loops_) {
        loop->work.reset();
        loop->io.stop();
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

}  // namespace ingest
