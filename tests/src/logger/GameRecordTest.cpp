// A record's text, written straight from its captured values, must be the very bytes that the
// JSON library writes for the same record built as a value: the server and the events stream
// see no difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "src/GameRecord.h"
#include "src/Lumora/LMJsonText.h"

namespace nimbrel {
namespace {

using json = nlohmann::json;

// Compact output with UTF-8 left unescaped. The replace handler puts U+FFFD where bytes are not
// valid UTF-8; the default handler would throw on the broken strings used below.
std::string libraryText(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The prefix is seven characters long, hence the cut at 7. It shows that AppendJson keeps what the
// caller had already written to the string.
std::string ownText(const GameRecord& record) {
    std::string out = "prefix:";  // appends, never overwrites
    record.AppendJson(out);
    EXPECT_EQ(out.rfind("prefix:", 0), 0u);
    return out.substr(7);
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(GameRecordText, NumbersAreWrittenAsTheLibraryWritesThem) {
    // Chosen for the hard spots of number text: the sign of -0.0, the smallest denormal, a sum
    // that needs 17 digits, an integer just past what a double holds exactly, and plain against
    // exponent notation. Infinities and NaN have no JSON form, and the library writes them as
    // null.
    std::vector<double> values = {
        0.0,  -0.0, 1.0,    -1.0,   0.5,       1e-7,    1e-5,    123456789.0,        1e15,        1e16, 1e17,
        1e21, 1e22, -1e300, 5e-324, 0.1 + 0.2, 1.0 / 3, 2.5e-10, 9007199254740993.0, 712.4999999, inf,  -inf,
        nan};
    // And a spread of the positions and speeds a game makes, and of any double at all.
    std::mt19937_64 random(5);
    // The fixed seed makes a failing value come back on the next run.
    std::uniform_real_distribution<double> stage(-2000, 2000);
    for (int i = 0; i < 2000; ++i) {
        values.push_back(stage(random));
        std::uint64_t bits = random();
        double any;
        // Copies the raw bits, so the value can be anything a double can hold, including NaN,
        // infinities and denormals. A numeric conversion from the integer would give only large
        // whole numbers.
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    for (const double v : values) {
        std::string own;
        LMJsonText::AppendNumber(own, v);
        EXPECT_EQ(own, libraryText(json(v))) << v;
    }
    // The 64-bit type picks the integer overload, whose text has no decimal point. The minimum is
    // there because its negation overflows, which breaks a writer that simply flips the sign.
    for (const std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{2147483647},
                                 std::numeric_limits<std::int64_t>::min()}) {
        std::string own;
        LMJsonText::AppendNumber(own, v);
        EXPECT_EQ(own, libraryText(json(v))) << v;
    }
}

TEST(GameRecordText, StringsAreEscapedAsTheLibraryEscapesThem) {
    // The explicit length of 8 keeps the string from ending at its NUL. The last two entries hold
    // bytes that cannot start a character and a three-byte character cut off after two, so
    // replacement is tested both inside a string and at its end.
    const std::vector<std::string> texts = {"",
                                            "Bush2",
                                            "say \"hi\"",
                                            "back\\slash",
                                            "tab\there",
                                            "line\nfeed",
                                            std::string("nul\0byte", 8),
                                            "\x01\x1f",
                                            "caf\xc3\xa9",
                                            "bad \xff\xfe utf-8",
                                            "cut \xe2\x82"};
    for (const std::string& s : texts) {
        std::string own;
        LMJsonText::AppendString(own, s);
        EXPECT_EQ(own, libraryText(json(s))) << s;
    }
}

// The fields a record can hold, with every kind of actor entry, in the places their keys sort to.
TEST(GameRecordText, RecordTextIsTheLibrarysTextOfTheSameRecord) {
    // Covers names with and without a variant number, ids at and below the usual range,
    // coordinates that become null, and a name that needs escaping.
    const std::vector<ActorPosition> actors = {
        {"Billboard", ActorPosition::noVariant, 3, 1200.5, 300.0, 'L'},
        {"Bush", 2, 4, -0.0, 712.25, 'S'},
        {"TrashCan", 12, 2147483647, 1e-7, -1e21, 'M'},
        {"Cat", ActorPosition::noVariant, -5, nan, inf, 'S'},
        {"Name \"quoted\"", 1, 0, 1.0 / 3, 2.0, 'S'},
    };
    // The order here does not matter, because the library's object sorts its keys. ActorPositions
    // therefore comes ahead of Angle, and the record's own writer has to place the list there too.
    const json full = {{"Tutorial", 0},           {"Wind", -1.5},
                       {"Distance", 120},         {"Score", 88},
                       {"Energy", 42.0},          {"Efficiency", -3},
                       {"EfficiencyBox", 2},      {"Speed", 7.125},
                       {"Angle", -0.0},           {"ContactActorID", "Bush2"},
                       {"ContactInstanceID", 4},  {"State", "Gliding"},
                       {"Difficulty", 0.37},      {"Mate", 0},
                       {"ClickX", 512.0},         {"ClickY", nan},
                       {"Data", "Type=Left \xff"}};
    const struct {
        const char* name;
        json fields;
        std::vector<ActorPosition> actors;
    } cases[] = {
        {"every field, every kind of actor", full, actors},
        {"no actors", full, {}},
        {"no fields", json::object(), actors},
        {"keys before and after the list's", json{{"AAA", 1}, {"Zed", "z"}}, {actors[0]}},
        {"nested values", json{{"Data", json{{"b", json::array({1, nullptr, true})}, {"a", "x"}}}}, actors},
    };
    // AAA sorts before ActorPositions and Zed after it, so the list must also land correctly
    // between two fields. Without fields it stands alone and takes no comma.
    for (const auto& c : cases) {
        const GameRecord record(c.fields, c.actors);
        // Both texts come from the same record, so this proves only that they agree; what ToJson
        // itself contains is pinned by the next test.
        EXPECT_EQ(ownText(record), libraryText(record.ToJson())) << c.name;
    }
}

TEST(GameRecordText, TheValueListsEachActorWithItsFiveMembers) {
    // A variant is joined to the name, Bush and 2 giving Bush2, while noVariant leaves the name
    // bare.
    const GameRecord record(json{{"Score", 1}}, {{"Bush", 2, 4, 10.5, 20.0, 'M'},
                                                 {"Billboard", ActorPosition::noVariant, 3, 1.0, 2.0, 'L'}});
    const json expected = {
        {"Score", 1},
        {"ActorPositions",
         {{{"ActorID", "Bush2"}, {"InstanceID", 4}, {"X", 10.5}, {"Y", 20.0}, {"Size", "M"}},
          {{"ActorID", "Billboard"}, {"InstanceID", 3}, {"X", 1.0}, {"Y", 2.0}, {"Size", "L"}}}}};
    EXPECT_EQ(record.ToJson(), expected);
    // The library treats 4 and 4.0 as equal, so the comparison above would not notice an id stored
    // as a double, which would be written as 4.0.
    EXPECT_TRUE(record.ToJson()["ActorPositions"][0]["InstanceID"].is_number_integer());
}

}  // namespace
}  // namespace nimbrel
