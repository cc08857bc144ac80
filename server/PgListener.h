#pragma once
// Hears the changes that server processes announce on a shared PostgreSQL database: one
// connection of its own that LISTENs on the store's channel, on a thread of its own.
//
// A notice is its sender's origin, a space and the change (see changeText). Notices of the
// listener's own store are skipped: the store told its watchers of them at commit already.
//
// When that connection drops, the watcher is told following(false) at once (the notices sent
// meanwhile are lost) and the listener connects again, waiting twice as long after each failure,
// up to a second; once it listens again the watcher is told following(true).

#include <string>
#include <thread>

#include "server/RowChanges.h"

namespace nimbrel::server {

class PgListener final : public RowWatch {
  public:
    // Starts listening; the watcher must outlive the listener. Notices from origin are skipped.
    PgListener(std::string uri, std::string channel, std::string origin, RowWatcher& watcher);
    // Stops the thread and closes the connection.
    ~PgListener() override;

  private:
    enum class End { Stopped, Lost, NeverListened };

    // A file descriptor closed on destruction.
    struct Fd {
        int fd = -1;
        ~Fd();
    };

    void run();
    // One connection's life, from connecting to its end.
    End listen();
    // Waits up to the delay; true when asked to stop meanwhile.
    bool stopRequestedWithin(int milliseconds);

    std::string uri_;
    std::string channel_;
    std::string origin_;
    RowWatcher& watcher_;
    Fd wake_;  // an eventfd written to stop the thread
    std::thread thread_;
};

}  // namespace nimbrel::server
