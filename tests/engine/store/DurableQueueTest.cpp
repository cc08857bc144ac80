/*
 * Checks a queue that keeps text items per scope, in a file or in memory, including what happens
 * when the process dies or the file cannot be used. Every test gets its own folder from the
 * fixture, opens a queue on a path in it and reads the contents back through payloads. Tests about
 * lasting storage open the same path a second time, since only the file connects the two queues.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/store/DurableQueue.h"

namespace engine {
namespace {

// The folder name holds the process id and the test's name, so tests running side by side do not
// share a file. dir must stay declared before file, which is built from it.
struct DurableQueueFixture : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("nimbrel-queue-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path file = dir / "outbox.sqlite";
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The order of list is kept, so comparisons with the result also check the order of the items.
    static std::vector<std::string> payloads(const DurableQueue& q, const std::string& scope) {
        std::vector<std::string> out;
        for (const auto& item : q.list(scope))
            out.push_back(item.payload);
        return out;
    }
};

// The same behaviour from both kinds; only the file outlives the object.
TEST_F(DurableQueueFixture, KeepsItemsInOrderPerScopeWithIdsThatAreNeverReused) {
    for (const bool onDisk : {true, false}) {
        SCOPED_TRACE(onDisk ? "file" : "memory");
        std::filesystem::remove_all(file);
        const auto q = onDisk ? DurableQueue::open(file) : DurableQueue::inMemory();
        const auto a = q->append("ann", "1");
        const auto b = q->append("bob", "2");
        const auto c = q->append("ann", "3 with \"quotes\", é");
        ASSERT_GT(a, 0);
        EXPECT_LT(a, b);
        EXPECT_LT(b, c);
        EXPECT_EQ(payloads(*q, "ann"), (std::vector<std::string>{"1", "3 with \"quotes\", é"}));
        EXPECT_EQ(payloads(*q, "bob"), (std::vector<std::string>{"2"}));
        EXPECT_TRUE(q->list("nobody").empty());
        // c is the highest id so far, which makes it the telling one to remove: a queue that took
        // the highest remaining id plus one would hand it out again.
        q->remove(c);
        q->remove(c);     // twice: harmless
        q->remove(9999);  // unknown: harmless
        EXPECT_GT(q->append("ann", "4"), c) << "an id is not given out again";
        EXPECT_EQ(payloads(*q, "ann"), (std::vector<std::string>{"1", "4"}));
        // Four items were appended and one removed; size counts across both scopes.
        EXPECT_EQ(q->size(), 3u);
    }
}

TEST_F(DurableQueueFixture, WhatWasAppendedSurvivesTheProcessBeingKilled) {
    // The path was worked out before the fork, so parent and child use the same file although
    // their process ids differ.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto q = DurableQueue::open(file);
        for (int i = 0; i < 3; ++i)
            q->append("ann", "record " + std::to_string(i));
        ::kill(::getpid(), SIGKILL);  // no destructor, no clean close
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have been ended by a signal; a normal exit would mean that it never got as
    // far as the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto q = DurableQueue::open(file);
    EXPECT_EQ(payloads(*q, "ann"), (std::vector<std::string>{"record 0", "record 1", "record 2"}));
}

TEST_F(DurableQueueFixture, AFileThatIsNotAQueueIsKeptAsideAndANewOneStarted) {
    {
        // The inner block closes the stream, so the text is in the file before the queue opens it.
        std::ofstream out(file);
        out << "not a database at all, just some text that is long enough to be looked at";
    }
    const auto q = DurableQueue::open(file);
    EXPECT_TRUE(std::filesystem::exists(dir / "outbox.sqlite.corrupt"));
    EXPECT_GT(q->append("ann", "x"), 0);
    // A second queue on the same path sees the item, which one held only in memory could not show.
    EXPECT_EQ(DurableQueue::open(file)->size(), 1u) << "the new file is a queue on disk";
}

TEST_F(DurableQueueFixture, AFolderThatCannotBeWrittenGivesAQueueInMemory) {
    // The folder "missing" does not exist at this point, and the caller must still get a queue
    // that accepts items, not a null pointer.
    const auto q = DurableQueue::open(dir / "missing" / "outbox.sqlite");
    ASSERT_NE(q, nullptr);
    EXPECT_GT(q->append("ann", "x"), 0);
    EXPECT_EQ(q->size(), 1u);
}

}  // namespace
}  // namespace engine
