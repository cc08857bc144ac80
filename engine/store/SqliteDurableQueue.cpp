// The queue in an SQLite file: write-ahead log with full syncs, so an append that has returned
// is on disk even if the power goes right after.
#include <sqlite3.h>

#include <iostream>
#include <stdexcept>

#include "engine/platform/DataPersistence.h"
#include "engine/store/DurableQueue.h"

namespace engine {

namespace {

constexpr int kApplicationId = 0x4E424F58;  // marks a file as one of these queues

struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// Carries SQLite's result code beside the text, because open() decides by the code whether to move
// the file aside. Both are copied at construction, so they outlive the connection.
class SqliteError final : public std::runtime_error {
  public:
    SqliteError(sqlite3* db, const std::string& what)
        : std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory")),
          code(db ? sqlite3_errcode(db) : SQLITE_NOMEM) {}
    // For refusals decided here rather than by SQLite, where the connection holds no matching
    // error.
    SqliteError(const std::string& what, int errorCode) : std::runtime_error(what), code(errorCode) {}
    int code;
};

// Resets a statement when the step that used it is over, whatever happened.
class Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    // A statement must be reset before it can be bound again. Resetting also ends the read that a
    // statement stopped on a row still holds, as in size(), and clearing drops the bound copies of
    // the texts.
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

  private:
    sqlite3_stmt* s_;
};

class SqliteDurableQueue final : public DurableQueue {
  public:
    // Opens the file, claims or checks it, creates the table and then prepares the statements,
    // which compile only once the table exists. Any throw closes what was opened so far.
    explicit SqliteDurableQueue(const std::filesystem::path& file) {
        sqlite3* raw = nullptr;
        // NOMUTEX turns off the connection's own locking, so two threads must not use one queue at
        // the same time.
        const int rc = sqlite3_open_v2(
            file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite usually hands out a connection even when opening fails; owning it first lets the
        // error text be read and the connection still be closed.
        db_.reset(raw);
        if (rc != SQLITE_OK) throw SqliteError(db_.get(), "cannot open " + file.string());
        // Waits up to 2 seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_.get(), 2000);
        // SQLite reads the file lazily, so one that is no database can pass the open above and
        // fail only from here on.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        const int id = single("PRAGMA application_id");
        // A new file has id 0 and an empty schema and is claimed. Id 0 with tables present, or any
        // other foreign id, is reported as SQLITE_NOTADB, which makes open() move the file aside.
        if (id != kApplicationId) {
            if (id != 0 || single("SELECT COUNT(*) FROM sqlite_master") != 0)
                throw SqliteError(file.string() + " holds something else", SQLITE_NOTADB);
            exec("PRAGMA application_id=" + std::to_string(kApplicationId));
        }
        // AUTOINCREMENT is what keeps ids from being reused: after 1, 2 and 3 with 3 removed, the
        // next is 4, where a plain primary key would give 3 again.
        exec(
            "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, scope TEXT NOT NULL, "
            "payload TEXT NOT NULL)");
        // Holding the id after the scope lets list() read one scope in order without a sort.
        exec("CREATE INDEX IF NOT EXISTS outbox_by_scope ON outbox(scope, id)");
        insert_ = prepare("INSERT INTO outbox(scope, payload) VALUES(?, ?)");
        delete_ = prepare("DELETE FROM outbox WHERE id=?");
        select_ = prepare("SELECT id, scope, payload FROM outbox WHERE scope=? ORDER BY id");
        count_ = prepare("SELECT COUNT(*) FROM outbox");
    }

    std::int64_t append(const std::string& scope, const std::string& payload) override {
        const Use use(insert_.get());
        sqlite3_bind_text(insert_.get(), 1, scope.data(), static_cast<int>(scope.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert_.get(), 2, payload.data(), static_cast<int>(payload.size()),
                          SQLITE_TRANSIENT);
        // No transaction is open, so reaching SQLITE_DONE means the insert has been committed.
        if (sqlite3_step(insert_.get()) != SQLITE_DONE) {
            complain("could not keep an item");
            return 0;
        }
        persistDataFolder();
        // The id column is the table's rowid, so this is the id just assigned.
        return sqlite3_last_insert_rowid(db_.get());
    }

    void remove(std::int64_t id) override {
        // Forgetting need not wait for the disk: should the power take it back, the item is
        // merely delivered again (a receiver that must see it once knows it by its contents).
        // The next append's sync carries it to disk.
        setting("PRAGMA synchronous=NORMAL");
        {
            const Use use(delete_.get());
            sqlite3_bind_int64(delete_.get(), 1, id);
            if (sqlite3_step(delete_.get()) != SQLITE_DONE) complain("could not forget an item");
        }
        // Restored even when the delete failed; an append made under NORMAL could return before
        // its record was synced.
        setting("PRAGMA synchronous=FULL");
        persistDataFolder();
    }

    std::vector<Item> list(const std::string& scope) const override {
        std::vector<Item> items;
        const Use use(select_.get());
        sqlite3_bind_text(select_.get(), 1, scope.data(), static_cast<int>(scope.size()), SQLITE_TRANSIENT);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(select_.get())) == SQLITE_ROW) {
            const auto text = [&](int column) {
                // The text is fetched before its byte count, so the count belongs to the UTF-8
                // form. Passing the length keeps zero bytes inside a payload.
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(select_.get(), column));
                return std::string(p ? p : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(select_.get(), column)));
            };
            items.push_back({sqlite3_column_int64(select_.get(), 0), text(1), text(2)});
        }
        // Rows read before the failure are still returned, so the list may be incomplete.
        if (rc != SQLITE_DONE) complain("could not read the kept items");
        return items;
    }

    std::size_t size() const override {
        const Use use(count_.get());
        // A failed count reads as 0, without a message.
        if (sqlite3_step(count_.get()) != SQLITE_ROW) return 0;
        return static_cast<std::size_t>(sqlite3_column_int64(count_.get(), 0));
    }

  private:
    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The connection holds the same text, which SqliteError picks up, so this copy can go.
            sqlite3_free(message);
            throw SqliteError(db_.get(), sql);
        }
    }
    // A pragma that cannot fail in a way worth stopping for (it only changes how hard SQLite syncs).
    void setting(const char* sql) {
        if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) complain(sql);
    }
    // Runs a query that must yield a row and returns its first column; no row at all counts as an
    // error.
    int single(const std::string& sql) {
        const Stmt s = prepare(sql);
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) throw SqliteError(db_.get(), sql);
        return sqlite3_column_int(s.get(), 0);
    }
    Stmt prepare(const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        // PERSISTENT tells SQLite that the statement will be kept and reused for long.
        if (sqlite3_prepare_v3(db_.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
            SQLITE_OK)
            throw SqliteError(db_.get(), sql);
        return Stmt(raw);
    }
    void complain(const char* what) const {
        std::cerr << "outbox: " << what << ": " << sqlite3_errmsg(db_.get()) << '\n';
    }

    // Declared before the statements so that it is destroyed after them: sqlite3_close refuses a
    // connection that still has unfinalized statements.
    Db db_;
    Stmt insert_, delete_, select_, count_;
};

}  // namespace

// Tries the file, then a fresh file if the first was damaged or foreign, then memory, so the
// caller gets a queue in each of these cases. A locked or unreachable file is left where it is.
std::unique_ptr<DurableQueue> DurableQueue::open(const std::filesystem::path& file) {
    try {
        return std::make_unique<SqliteDurableQueue>(file);
    } catch (const SqliteError& first) {
        // A damaged or foreign file is kept aside and a new queue started in its place.
        const bool notOurs = first.code == SQLITE_NOTADB || first.code == SQLITE_CORRUPT;
        std::error_code ec;
        if (notOurs && std::filesystem::exists(file, ec)) {
            std::filesystem::path aside = file;
            aside += ".corrupt";
            std::filesystem::rename(file, aside, ec);
            // The log and shared-memory files belong to the database just moved; left in place,
            // they would sit beside the new one under its name.
            for (const char* suffix : {"-wal", "-shm"}) {
                std::filesystem::path side = file;
                side += suffix;
                std::filesystem::remove(side, ec);
            }
            std::cerr << "outbox: " << file.string() << " could not be read (" << first.what()
                      << "); kept it as " << aside.string() << " and started a new one\n";
            try {
                return std::make_unique<SqliteDurableQueue>(file);
            } catch (const SqliteError&) {
            }
        }
        // Reached when the file could not be opened and also when the second try failed; the first
        // error is the one reported.
        std::cerr << "outbox: " << first.what() << "; unsent records are kept in memory only\n";
        return inMemory();
    }
}

}  // namespace engine
