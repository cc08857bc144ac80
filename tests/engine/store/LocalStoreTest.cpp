/*
 * Checks a store of typed values that lives in memory and reaches its JSON file only through
 * flush. Each test starts with its folder removed, and a second store on the same folder and name
 * shows what is really on disk. Damaged files and failing writes must leave a store that can still
 * be used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/store/LocalStore.h"

namespace engine {
namespace {

struct StoreFixture : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("nimbrel-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is removed but not created, so a flush has to create it.
    void SetUp() override { std::filesystem::remove_all(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(StoreFixture, ValuesSurviveAFlushAndReopenWithTheirTypes) {
    {
        LocalStore s(dir, "ravenHighScore");
        EXPECT_FALSE(s.has("isMusicOn"));
        // False, zero and the text "0" are easily mistaken for a missing value or for one another,
        // so they show that presence and type are both kept.
        s.set("isMusicOn", false);
        s.set("bestScore", 0.0);
        s.set("name", std::string("0"));
        ASSERT_TRUE(s.flush());
    }
    LocalStore again(dir, "ravenHighScore");
    EXPECT_EQ(again.getBool("isMusicOn"), false);
    EXPECT_EQ(again.getNumber("bestScore"), 0.0);
    EXPECT_EQ(again.getString("name"), "0");
    // Asking for the wrong type gives nothing rather than a converted value.
    EXPECT_EQ(again.getBool("bestScore"), std::nullopt);
    EXPECT_EQ(again.getNumber("name"), std::nullopt);
    // A finished flush must leave no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "ravenHighScore.json.tmp"));
}

TEST_F(StoreFixture, UnflushedChangesAreNotOnDisk) {
    LocalStore s(dir, "a");
    s.set("k", true);
    LocalStore other(dir, "a");
    EXPECT_FALSE(other.has("k"));
    s.remove("k");
    EXPECT_FALSE(s.has("k"));
}

TEST_F(StoreFixture, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    std::filesystem::create_directories(dir);
    // The first text is not JSON at all; the second is valid JSON but an array. In the second
    // round the .corrupt file already exists, so setting a file aside must cope with an earlier
    // one.
    for (const char* garbage : {"{not json", "[1,2,3]"}) {
        // The temporary stream closes at the end of the statement, so the text is written before
        // the store reads it.
        std::ofstream(dir / "s.json") << garbage;
        LocalStore s(dir, "s");
        EXPECT_FALSE(s.has("anything"));
        EXPECT_TRUE(std::filesystem::exists(dir / "s.json.corrupt")) << garbage;
        EXPECT_FALSE(std::filesystem::exists(dir / "s.json"));
        s.set("ok", true);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(LocalStore(dir, "s").getBool("ok"), true);
    }
}

TEST_F(StoreFixture, FlushIntoAnUnwritablePlaceReportsFailure) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    LocalStore s(dir / "file", "s");  // the folder is a file: nothing can be written there
    s.set("k", true);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.getBool("k"), true);  // the in-memory value stays
}

}  // namespace
}  // namespace engine
