/*
 * Follows other servers' row changes on a thread that alternates between listen, which lives as
 * long as one connection, and a growing pause before the next. The destructor signals wake_, which
 * both waits poll. Nothing reads that eventfd, so a stop request stays visible whichever wait
 * comes next.
 */
#include "server/PgListener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/Postgres.h"

namespace nimbrel::server {
namespace {

constexpr int kFirstRetryMs = 25;
constexpr int kLastRetryMs = 1000;

}  // namespace

PgListener::Fd::~Fd() {
    if (fd >= 0) ::close(fd);
}

PgListener::PgListener(std::string uri, std::string channel, std::string origin, RowWatcher& watcher)
    : uri_(std::move(uri)), channel_(std::move(channel)), origin_(std::move(origin)), watcher_(watcher) {
    wake_.fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_.fd < 0) throw StoreError(std::string("cannot make an eventfd: ") + std::strerror(errno));
    // Started last, because run uses the members set above at once.
    thread_ = std::thread([this] { run(); });
}

PgListener::~PgListener() {
    const std::uint64_t one = 1;
    // A full counter still wakes the thread, so the result needs no check.
    [[maybe_unused]] const auto written = ::write(wake_.fd, &one, sizeof one);
    thread_.join();
}

void PgListener::run() {
    int delay = kFirstRetryMs;
    for (;;) {
        const End end = listen();
        if (end == End::Stopped) return;
        watcher_.following(false);
        // A connection that did listen resets the pause. Failures in a row wait 25, 50, 100 and so
        // on to 800, then 1000 ms.
        if (end == End::Lost) delay = kFirstRetryMs;
        if (stopRequestedWithin(delay)) return;
        delay = std::min(delay * 2, kLastRetryMs);
    }
}

PgListener::End PgListener::listen() {
    std::unique_ptr<PgConnection> c;
    try {
        c = std::make_unique<PgConnection>(uri_);
        c->exec("LISTEN " + c->quoteIdentifier(channel_));
    } catch (const StoreError&) {
        return End::NeverListened;
    }
    // Told only after LISTEN succeeded, when new notices do arrive.
    watcher_.following(true);
    for (;;) {
        pollfd fds[2] = {{c->socket(), POLLIN, 0}, {wake_.fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return End::Lost;
        }
        // Checked first, so that steady notices cannot delay a stop.
        if (fds[1].revents != 0) return End::Stopped;
        if (fds[0].revents == 0) continue;
        if (!c->consumeInput()) return End::Lost;
        // Takes every notice already read in, since poll reports only new bytes on the socket.
        while (const auto payload = c->nextNotification()) {
            const std::string_view text(*payload);
            const auto space = text.find(' ');
            // With origin ab12, "ab12 x" is skipped, while "cd34 x" passes on "x".
            if (space != std::string_view::npos && text.substr(0, space) == origin_) continue;
            watcher_.changed(changeFromText(space == std::string_view::npos ? text : text.substr(space + 1)));
        }
        if (!c->healthy()) return End::Lost;
    }
}

bool PgListener::stopRequestedWithin(int milliseconds) {
    pollfd fd{wake_.fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&fd, 1, milliseconds);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

}  // namespace nimbrel::server
