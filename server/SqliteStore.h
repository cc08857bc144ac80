#pragma once
// The embedded store: one SQLite file in WAL mode with synchronous=FULL.
//
// Writes go through one writer thread that groups the jobs waiting at the moment into one
// transaction (each job in its own savepoint, so one failing job does not undo the others) and
// returns to every caller only after COMMIT, that is once the data is on stable storage. A batch
// takes whatever is waiting when the writer becomes free: it never waits for more company, so a
// lone write costs one COMMIT and no delay. Reads run on a small pool of read-only connections
// next to the writer.
//
// Another process (an administration command, a second server) may commit to the same file. The
// writer notices that at the start of each batch from PRAGMA data_version, which changes only when
// another connection has committed, and then tells its watchers that everything may have changed.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Sqlite.h"
#include "server/Store.h"

namespace nimbrel::server {

class SqliteStore final : public Store {
  public:
    static std::unique_ptr<SqliteStore> open(const std::string& path, Mode mode);
    ~SqliteStore() override;

    std::size_t queuedWrites() override;
    bool writesInBackground() const override { return true; }

  protected:
    void runWrite(const std::function<void(Connection&)>& body) override;
    void runWriteThen(std::function<void(Connection&)> body,
                      std::function<void(std::exception_ptr)> done) override;
    void runRead(const std::function<void(Connection&)>& body) override;
    void tellOthers(Connection&, const RowChange&) override {}
    std::unique_ptr<RowWatch> followOthers(RowWatcher&) override { return nullptr; }

  private:
    struct Job {
        std::function<void(Connection&)> body;
        std::function<void(std::exception_ptr)> done;  // null: committed
    };

    SqliteStore(std::string path, std::unique_ptr<SqliteConnection> writer);
    void writerLoop();
    void runBatch(std::vector<Job>& batch);
    // Tells the watchers when another connection committed since the last look.
    void noticeOtherCommits();
    std::unique_ptr<SqliteConnection> takeReader();
    void giveBackReader(std::unique_ptr<SqliteConnection> reader);

    std::string path_;
    std::unique_ptr<SqliteConnection> writer_;
    std::int64_t dataVersion_ = 0;  // PRAGMA data_version as the writer last saw it
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<SqliteConnection>> readers_;
    std::thread thread_;
};

}  // namespace nimbrel::server
