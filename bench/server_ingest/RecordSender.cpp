#include "RecordSender.h"

#include <boost/asio/post.hpp>

#include "GameProtocol.h"

namespace ingest {

namespace asio = boost::asio;
using boost::system::error_code;

RecordSender::RecordSender(asio::io_context& io, const ServerAddress& address, RecordBodies bodies,
                           std::shared_ptr<LiveCounts> live)
    : client_(LoadClient::create(io, address, LoadClient::Reuse::KeepAlive)),
      timer_(client_->strand()),
      bodies_(std::move(bodies)),
      live_(std::move(live)) {
    tally_.records = bodies_.count();
}

void RecordSender::connect() {
    asio::post(client_->strand(), [self = shared_from_this()] { self->tryConnect(); });
}

void RecordSender::tryConnect() {
    if (started_) return;
    connecting_ = true;
    client_->connect([self = shared_from_this()](error_code ec) {
        self->connecting_ = false;
        if (!ec) ++self->live_->connected;
        if (self->started_) return self->next();  // the start came while connecting
        if (!ec) return;
        self->timer_.expires_after(std::chrono::milliseconds(50));
        self->timer_.async_wait([self](error_code e) {
            if (!e) self->tryConnect();
        });
    });
}

void RecordSender::start(const SendPlan& plan) {
    asio::post(client_->strand(), [self = shared_from_this(), plan] {
        self->tally_.plan = plan;
        self->started_ = true;
        // A connection still being opened goes on first; a retry waiting on the timer is dropped
        // (the first request opens the connection).
        if (!self->connecting_) self->next();
    });
}

void RecordSender::next() {
    const auto& plan = tally_.plan;
    if (k_ >= bodies_.count()) return finish();
    if (!plan.paced()) {
        const auto now = Clock::now();
        if (now > plan.lastSend) return finish();
        if (now >= plan.start) return send(now);
        timer_.expires_at(plan.start);
        timer_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->send(Clock::now());
        });
        return;
    }
    const auto scheduled = plan.scheduled(k_);
    if (scheduled > plan.lastSend) return finish();
    timer_.expires_at(scheduled);
    timer_.async_wait([self = shared_from_this(), scheduled](error_code ec) {
        if (!ec) self->send(scheduled);
    });
}

void RecordSender::send(Clock::time_point scheduled) {
    if (!current_) {
        current_ = bodies_.take(k_);
        ++tally_.sent;
    }
    // The connection keeps this callback until the answer: it holds the sender only weakly, or the
    // two would keep each other alive should the loop stop before the answer comes.
    client_->post(kGameLogPath, current_, [weak = weak_from_this(), scheduled](Reply reply) {
        if (const auto self = weak.lock()) self->onReply(scheduled, std::move(reply));
    });
    // Encrypting the next record while this one is on its way keeps it off the request's path.
    bodies_.buildAhead(k_ + 1);
}

void RecordSender::onReply(Clock::time_point scheduled, Reply reply) {
    const auto now = Clock::now();
    if (reply.error) {
        ++tally_.lostAnswers;
        timer_.expires_after(tally_.plan.retryDelay);
        timer_.async_wait([self = shared_from_this(), scheduled](error_code ec) {
            if (!ec) self->send(scheduled);
        });
        return;
    }
    if (!tally_.hasAnswer) {
        tally_.hasAnswer = true;
        tally_.firstAnswer = now;
        ++live_->answeredOnce;
    }
    if (reply.status == 200 && GameProtocol::codeOf(reply.body) == 200) {
        tally_.acknowledged.push_back({bodies_.id(k_), k_, scheduled, now});
        ++live_->acknowledged;
    } else {
        ++tally_.refused;
    }
    current_.reset();
    ++k_;
    next();
}

void RecordSender::finish() {
    client_->close();
    ++live_->finished;
}

}  // namespace ingest
