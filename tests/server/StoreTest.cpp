// The store on either engine: opening rules, rollback of a failed job, the SQL rewriting the
// PostgreSQL connection applies to the shared query texts, and its statements sent without waiting.

#include <gtest/gtest.h>

#include <functional>

#include "TestServer.h"
#include "server/Admin.h"
#include "server/Postgres.h"

namespace {

using namespace testing_support;
using nimbrel::server::Connection;
using nimbrel::server::Store;
using nimbrel::server::StoreError;

// The engines are checked apart: for SQLite any StoreError will do, while for PostgreSQL the
// message must also mention init. The store made with CreateIfMissing is dropped at once, so the
// last opening works from what was left in the database, not from an open store.
TEST(Store, OpeningAnEmptyDatabaseNeedsInitAndAMadeOneReopens) {
    TestDatabase database;
    if (!TestDatabase::onPostgres()) {
        EXPECT_THROW(Store::open(database.location(), Store::Mode::MustExist), StoreError);
    } else {
        try {
            Store::open(database.location(), Store::Mode::MustExist);
            ADD_FAILURE() << "an empty database was accepted";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("init"), std::string::npos) << e.what();
        }
    }
    Store::open(database.location(), Store::Mode::CreateIfMissing);
    auto again = Store::open(database.location(), Store::Mode::MustExist);
    EXPECT_EQ(again->read([](Connection& c) {
        auto& q = c.query("SELECT COUNT(*) FROM games");
        q.step();
        // The number is taken before the reset, which lets go of the row.
        const auto n = q.integer(0);
        q.reset();
        return n;
    }),
              0);
}

// Gives the first column of the first row, or -1 when there is no row. The tests below expect
// counts of 0 or more, so an empty result can't pass for one.
std::int64_t count(Store& store, const std::string& sql) {
    return store.read([&](Connection& c) {
        auto& q = c.query(sql);
        const auto n = q.step() ? q.integer(0) : -1;
        q.reset();
        return n;
    });
}

// Takes away what the first schema version did not have.
constexpr const char* kBackToVersionOne =
    "DROP TABLE audit_log; ALTER TABLE accounts DROP COLUMN disabled_at;"
    "DROP TABLE login_marks; DROP TABLE login_throttle; ALTER TABLE events DROP COLUMN request_hash;"
    "ALTER TABLE scores DROP COLUMN request_hash; ALTER TABLE survey_answers DROP COLUMN request_hash;"
    "ALTER TABLE handled_requests DROP COLUMN handled_at;"
    "DROP TABLE console_sessions; DROP TABLE admins;";

// Puts a made database back to what the first schema version had, or marks it with `version`.
void markVersion(Store& store, int version, bool backToFirst) {
    // Called with (1, true) it takes the newer tables and columns away and sets the number to
    // match. Called with (99, false) it changes only the number and leaves the tables alone.
    const bool pg = TestDatabase::onPostgres();
    // Both steps share one write job, so the tables and the version number change together or not
    // at all.
    store.write([&](Connection& c) {
        if (backToFirst)
            c.exec(std::string(pg ? "DROP INDEX handled_requests_by_hash;" : "") + kBackToVersionOne);
        if (pg)
            c.query("UPDATE nimbrel_schema SET version=?").bind(1, version).run();
        else
            c.exec("PRAGMA user_version=" + std::to_string(version));
    });
}

TEST(Store, AnOlderSchemaIsUpgradedInPlaceAndANewerOneIsRefused) {
    TestDatabase database;
    // PostgreSQL's question is limited to the current schema, because other tests may have an
    // index of the same name in their own schemas of the same cluster.
    const std::string hashIndex =
        TestDatabase::onPostgres()
            ? "SELECT COUNT(*) FROM pg_indexes WHERE schemaname=current_schema() AND "
              "indexname='handled_requests_by_hash'"
            : "SELECT COUNT(*) FROM sqlite_master WHERE name='handled_requests_by_hash'";
    {
        auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
        store->write([](Connection& c) {
            // This row has to survive the upgrade; it is looked for again after the reopening.
            c.query("INSERT INTO games(id, game_key, created_at) VALUES(3, 'k', 0)").run();
        });
        markVersion(*store, 1, true);
        // On PostgreSQL this proves that the index really went, so that finding one later shows
        // the upgrade made it. The store then closes at the end of the block, before the database
        // is opened again.
        EXPECT_EQ(count(*store, hashIndex), 0);
    }
    {
        // Opened twice, as two server processes starting together would: the second finds the
        // work done.
        auto first = Store::open(database.location(), Store::Mode::MustExist);
        auto second = Store::open(database.location(), Store::Mode::MustExist);
        EXPECT_EQ(count(*second, hashIndex), TestDatabase::onPostgres() ? 1 : 0) << "PostgreSQL's alone";
        // A query on a missing table or column would throw, so the 0 here and in the next check
        // shows that the upgrade put audit_log and disabled_at back.
        EXPECT_EQ(count(*second, "SELECT COUNT(*) FROM audit_log"), 0);
        EXPECT_EQ(count(*second, "SELECT COUNT(disabled_at) FROM accounts"), 0);
        EXPECT_EQ(count(*second, "SELECT COUNT(*) FROM games WHERE id=3"), 1) << "the data stays";
        // Only the number moves to 99. Both stores close at the end of the block, and the next
        // opening has nothing but that number to object to.
        markVersion(*second, 99, false);
    }
    try {
        Store::open(database.location(), Store::Mode::MustExist);
        ADD_FAILURE() << "a database of a newer version was opened";
    } catch (const StoreError& e) {
        // The message has to name the version found, so that whoever runs the server can tell why
        // it was refused.
        EXPECT_NE(std::string(e.what()).find("version 99"), std::string::npos) << e.what();
    }
}

TEST(Store, AVersionTwoDatabaseGainsTheRequestHashesOfScoresAndAnswers) {
    TestDatabase database;
    {
        auto db = Store::open(database.location(), Store::Mode::CreateIfMissing);
        db->write([](Connection& c) {
            // Removes what versions 3 and 4 brought: first the two request_hash columns, then the
            // console tables. The request_hash of events stays, as version 2 already had it.
            c.exec(
                "ALTER TABLE scores DROP COLUMN request_hash; ALTER TABLE survey_answers DROP COLUMN "
                "request_hash; DROP TABLE console_sessions; DROP TABLE admins;");
        });
        markVersion(*db, 2, false);
    }
    auto db = Store::open(database.location(), Store::Mode::MustExist);
    // COUNT of a column counts its values that are not null. Both tables are empty, so the sum is
    // 0 + 0; what matters is that the queries run, which they can't without the columns.
    EXPECT_EQ(count(*db, "SELECT COUNT(request_hash) FROM scores") +
                  count(*db, "SELECT COUNT(request_hash) FROM survey_answers"),
              0);
}

TEST(Store, AVersionThreeDatabaseGainsTheConsoleTables) {
    TestDatabase database;
    {
        auto db = Store::open(database.location(), Store::Mode::CreateIfMissing);
        db->write([](Connection& c) { c.exec("DROP TABLE console_sessions; DROP TABLE admins;"); });
        markVersion(*db, 3, false);
    }
    auto db = Store::open(database.location(), Store::Mode::MustExist);
    db->write([](Connection& c) {
        // Writing to the tables shows that they came back with the columns used here, not merely
        // under the right names.
        c.exec("INSERT INTO admins(name, password_hash, created_at) VALUES('ada', 'h', 0)");
        // The admin's id is generated, so the session takes it from the table instead of assuming
        // a number. One admin gives one session, hence the count of 1 below.
        c.exec(
            "INSERT INTO console_sessions(token_hash, admin_id, created_at, expires_at) SELECT 't', id, 0, 1 "
            "FROM admins");
    });
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM console_sessions"), 1);
}

TEST(Store, AVersionOneDatabaseIsBroughtUpToDate) {
    TestDatabase database;
    {
        auto db = Store::open(database.location(), Store::Mode::CreateIfMissing);
        // The rows below belong to game 18, so the game is made first.
        nimbrel::server::addGame(*db, 18, randomKey(), "", {}, false);
        // What version 1 had: no throttle tables, no request hashes, no handled_at.
        db->write([](Connection& c) {
            // The rows go in before the schema is cut back. The drop of handled_at that follows
            // also discards whatever value the column gave this row, so the time found later can
            // only come from the upgrade. The session's two times differ (1000 and 1234) to show
            // which one was taken.
            c.exec(
                "INSERT INTO accounts(id, game_id, kind, anon_id, universal_id, created_at) "
                "VALUES(1, 18, 'anonymous', 5, 'u', 0);"
                "INSERT INTO sessions(id, account_id, key_hash, state, started_at, last_seen_at) "
                "VALUES(1, 1, 'k', 'live', 1000, 1234);"
                "INSERT INTO handled_requests(game_id, session_id, data_hash, http_code) VALUES(18, 1, 'h', "
                "200);");
            c.exec(std::string(TestDatabase::onPostgres() ? "DROP INDEX handled_requests_by_hash;" : "") +
                   kBackToVersionOne);
            c.exec(TestDatabase::onPostgres() ? "UPDATE nimbrel_schema SET version=1"
                                              : "PRAGMA user_version=1");
        });
    }
    auto db = Store::open(database.location(), Store::Mode::MustExist);
    const auto value = [&](const std::string& sql) {
        return db->read([&](Connection& c) {
            auto& q = c.query(sql);
            const auto n = q.step() ? q.integer(0) : -1;
            q.reset();
            return n;
        });
    };
    EXPECT_EQ(value("SELECT handled_at FROM handled_requests"), 1234);  // as of its session's last use
    // Both tables were dropped above, so the sum can be asked for only if the upgrade made them
    // again.
    EXPECT_EQ(value("SELECT COUNT(*) FROM login_marks") + value("SELECT COUNT(*) FROM login_throttle"), 0);
    EXPECT_EQ(value("SELECT COUNT(request_hash) FROM events") +
                  value("SELECT COUNT(request_hash) FROM scores") +
                  value("SELECT COUNT(request_hash) FROM survey_answers"),
              0);
    // Opened again, it is simply current.
    db.reset();
    // If the upgrade had left the number at 1, it would be tried a second time here.
    EXPECT_NO_THROW(Store::open(database.location(), Store::Mode::MustExist));
}

TEST(Store, AFailedJobLeavesNoTraceAndValuesRoundTrip) {
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    // The exception is not one of the store's own. It must still come out of write with its type
    // unchanged.
    EXPECT_THROW(store->write([](Connection& c) {
        c.query("INSERT INTO games(id, game_key, created_at) VALUES(?,?,?)")
            .bind(1, 5)
            .bind(2, "k")
            .bind(3, 0)
            .run();
        throw std::runtime_error("the job gives up");
    }),
                 std::runtime_error);
    // A duplicate key fails the job; the game written before it in the same job is gone too.
    EXPECT_THROW(store->write([](Connection& c) {
        auto& insert = c.query("INSERT INTO games(id, game_key, created_at) VALUES(?,?,?)");
        insert.bind(1, 6).bind(2, "k").bind(3, 0).run();
        // The same statement runs twice in this job; the reset makes it ready to be bound and run
        // again.
        insert.reset();
        insert.bind(1, 6).bind(2, "k").bind(3, 0).run();
    }),
                 StoreError);
    // The quotes and the question mark would upset a statement if the text were pasted into it. As
    // a bound value it must come back byte for byte, including the letters outside ASCII.
    const std::string text = "it's a \"quoted\" ? text, ünïcode";
    // In doubles this sum is 0.30000000000000004, not 0.3. A store that shortened the number on
    // its way through text would fail the exact comparison below.
    const double value = 0.1 + 0.2;
    store->write([&](Connection& c) {
        // The time of 1 << 40 is 1099511627776, more than 32 bits hold, so a column or conversion
        // that is too narrow shows up.
        c.query("INSERT INTO games(id, name, game_key, created_at) VALUES(?,?,?,?)")
            .bind(1, 7)
            .bind(2, text)
            .bind(3, "k")
            .bind(4, std::int64_t{1} << 40)
            .run();
        c.query("INSERT INTO accounts(game_id, kind, universal_id, created_at) VALUES(7,'anonymous','u',0)")
            .run();
        // The score is selected from accounts to pick up the generated account id. There is one
        // account, so one score is written.
        c.query(
             "INSERT INTO scores(game_id, account_id, tag, score, achieved_at, session_id) "
             "SELECT 7, id, '', ?, 0, 0 FROM accounts")
            .bind(1, value)
            .run();
    });
    store->read([&](Connection& c) {
        auto& q = c.query(
            "SELECT g.id, g.name, g.created_at, s.score FROM games g JOIN scores s ON s.game_id=g.id");
        // ASSERT_TRUE returns from the lambda, not from the test, and compiles here because the
        // lambda returns nothing.
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.integer(0), 7);
        EXPECT_EQ(q.text(1), text);
        EXPECT_EQ(q.integer(2), std::int64_t{1} << 40);
        EXPECT_EQ(q.real(3), value);
        // One score was written, so the join has no second row.
        EXPECT_FALSE(q.step());
        q.reset();
    });
}

TEST(PostgresStore, PooledConnectionsClosedByTheServerAreReplaced) {
    if (!TestDatabase::onPostgres()) GTEST_SKIP() << "PostgreSQL only";
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    const auto addGame = [&](int id) {
        store->write([&](Connection& c) {
            c.query("INSERT INTO games(id, game_key, created_at) VALUES(?,'k',0)").bind(1, id).run();
        });
    };
    // Leaves the store with a connection that has already been used, which the next step ends from
    // the server's side.
    addGame(1);
    // As a server restart would: end the store's sessions (this test's, named after its schema).
    nimbrel::server::PgConnection admin(database.location());
    // The admin connection uses the same location and so carries the same application_name.
    // Comparing with pg_backend_pid() keeps it from ending itself.
    admin.exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
        "application_name=current_setting('application_name') AND pid<>pg_backend_pid()");
    // The first write after the loss has to succeed without the caller noticing. The count of 2
    // below shows that the game arrived.
    addGame(2);
    EXPECT_EQ(store->read([](Connection& c) {
        auto& q = c.query("SELECT COUNT(*) FROM games");
        q.step();
        const auto n = q.integer(0);
        q.reset();
        return n;
    }),
              2);
}

TEST(PostgresStore, QueuedStatementsTravelWithTheNextThatWaitsWhichThrowsTheirFailure) {
    if (!TestDatabase::onPostgres()) GTEST_SKIP() << "PostgreSQL only";
    TestDatabase database;
    // Opened only to make the tables. The rest of the test talks to the connection directly,
    // without a store between.
    Store::open(database.location(), Store::Mode::CreateIfMissing);
    nimbrel::server::PgConnection c(database.location());
    // This query waits for its answer, so calling it also brings in the results of whatever was
    // queued before.
    const auto games = [&] {
        auto& q = c.query("SELECT COUNT(*) FROM games");
        q.step();
        const auto n = q.integer(0);
        q.reset();
        return n;
    };
    // RETURNING gives each insert a result that can be told apart: id 1 yields 2 and id 2 yields
    // 4.
    const std::string insert = "INSERT INTO games(id, game_key, created_at) VALUES(?,'k',0) RETURNING id*2";

    c.exec("BEGIN");
    const auto first = c.query(insert).bind(1, 1).queue(1);
    const auto second = c.query(insert).bind(1, 2).queue(1);
    EXPECT_FALSE(first->ready);  // nothing has waited for them yet
    EXPECT_EQ(games(), 2);       // they ran first, in order, in the same transaction
    ASSERT_TRUE(first->ready && second->ready);
    ASSERT_EQ(second->rows.size(), 1u);
    // Values arrive as optional text, so the 2 * 2 of the second insert is the string "4".
    EXPECT_EQ(second->rows[0][0], std::optional<std::string>("4"));
    c.query(insert).bind(1, 3).queue(0);
    c.exec("COMMIT");  // goes with the insert queued before it
    EXPECT_EQ(games(), 3);

    // A refused statement: the next that waits throws its failure and does not run itself.
    struct Case {
        const char* name;
        std::function<void()> waits;
    };
    // Three ways of waiting: a statement this connection has run before, a plain exec, and a
    // statement whose text it has not yet seen.
    const Case cases[] = {
        {"a statement", [&] { games(); }},
        {"a COMMIT", [&] { c.exec("COMMIT"); }},
        {"a new statement", [&] { c.query("SELECT 1 FROM accounts").run(); }},
    };
    for (const auto& k : cases) {
        c.exec("BEGIN");
        // Game 10 is accepted, game 1 clashes with the one committed above, and game 11 stands
        // behind the failure. None of the three may remain after the rollback.
        c.query(insert).bind(1, 10).queue(0);
        c.query(insert).bind(1, 1).queue(0);  // a duplicate key
        c.query(insert).bind(1, 11).queue(0);
        try {
            k.waits();
            ADD_FAILURE() << k.name << " did not throw";
        } catch (const nimbrel::server::PgError& e) {
            // 23505 is PostgreSQL's code for a unique violation. earlier() tells that the failure
            // belongs to a queued statement and not to the one that was waiting.
            EXPECT_EQ(e.sqlState(), "23505") << k.name;
            EXPECT_TRUE(e.earlier()) << k.name;
        }
        // A refused statement must not cost the connection. Its transaction has failed, though,
        // and PostgreSQL runs no further queries in it until it is ended, so the rollback comes
        // before the count.
        EXPECT_TRUE(c.healthy()) << k.name;
        c.exec("ROLLBACK");
        EXPECT_EQ(games(), 3) << k.name;
    }
}

TEST(PostgresSql, PlaceholdersAreNumberedOutsideQuotes) {
    // Each case holds the text given, the text expected and the number of parameters. Plain marks
    // are numbered from left to right, a mark inside quotes stays and uses up no number, and a
    // mark with its own number keeps it, so ?2 becomes $2 even when it comes first.
    struct Case {
        const char* sql;
        const char* numbered;
        int count;
    };
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"WHERE a=? AND b=?", "WHERE a=$1 AND b=$2", 2},
        {"WHERE a='?' AND b=?", "WHERE a='?' AND b=$1", 1},
        {"WHERE \"odd?name\"=?", "WHERE \"odd?name\"=$1", 1},
        {"WHERE ?2 = 0 OR g = ?1", "WHERE $2 = 0 OR g = $1", 2},
        {"VALUES(?,?,?) ON CONFLICT DO NOTHING", "VALUES($1,$2,$3) ON CONFLICT DO NOTHING", 3},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a count never written would fail even the case that expects 0.
        int count = -1;
        EXPECT_EQ(nimbrel::server::numberPlaceholders(c.sql, &count), c.numbered) << c.sql;
        EXPECT_EQ(count, c.count) << c.sql;
    }
}

}  // namespace
