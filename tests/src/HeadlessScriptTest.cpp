#include <gtest/gtest.h>

#include <sstream>

#include "src/headless/HeadlessScript.h"

namespace nimbrel {
namespace {

std::vector<ScriptLine> parse(const std::string& text) {
    std::istringstream in(text);
    return parseScript(in, "test.script");
}

TEST(HeadlessScript, ReadsEveryKindOfLineAndOrdersThemByTime) {
    const auto lines = parse(
        "# a comment\n"
        "at 3000 type player one\n"
        "at 1500 touch began 700 300\r\n"
        "\n"
        "  at 1500 touch ended 700.5 300\n"
        "at 2000 key back\n"
        "at 2500 app deactivate\n"
        "at 4000 screenshot title-1\n"
        "at 90000 quit\n");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].kind, ScriptLine::Kind::Touch);
    EXPECT_EQ(lines[0].phase, engine::TouchPhase::Began);
    EXPECT_EQ(lines[1].phase, engine::TouchPhase::Ended);  // same time: file order kept
    EXPECT_EQ(lines[1].stage, (engine::Point{700.5, 300}));
    EXPECT_EQ(lines[2].key, engine::Key::Back);
    EXPECT_FALSE(lines[3].activate);
    EXPECT_EQ(lines[4].text, "player one");
    EXPECT_EQ(lines[4].lineNumber, 2);
    EXPECT_EQ(lines[5].text, "title-1");
    EXPECT_EQ(lines[6].kind, ScriptLine::Kind::Quit);
}

TEST(HeadlessScript, RejectsABadLineNamingItsNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"at x touch began 1 2", "milliseconds"},
        {"touch began 1 2", "begin with"},
        {"at 10 touch pressed 1 2", "unknown touch phase"},
        {"at 10 touch began 1", "expected"},
        {"at 10 touch began 1 y", "numbers"},
        {"at 10 key space", "unknown key"},
        {"at 10 app sleep", "unknown app event"},
        {"at 10 type", "nothing to type"},
        {"at 10 screenshot ../etc/passwd", "screenshot name"},
        {"at 10 quit now", "expected"},
        {"at 10 dance", "unknown action"},
        {"at -5 quit", "milliseconds"},
    };
    for (const auto& [line, reason] : cases) {
        try {
            parse("at 1 quit\n# fine\n" + std::string(line) + "\n");
            ADD_FAILURE() << "accepted: " << line;
        } catch (const ScriptError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("test.script:3:"), std::string::npos) << what;
            EXPECT_NE(what.find(reason), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace nimbrel
