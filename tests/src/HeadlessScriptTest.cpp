/*
 * Checks the text format of headless scripts in both directions: `parseScript` turns lines into
 * timed `ScriptLine` values, and `scriptLineFor` writes an input event as such a line. The first
 * tests cover accepted lines, their order and the messages for bad ones. The last one writes
 * events out and parses them again, expecting identical values, because a recording has to replay
 * as the same input.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "src/headless/HeadlessScript.h"

namespace nimbrel {
namespace {

// Parses from memory. The name passed on is what error messages show in front of the line number.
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
    // Nine lines go in; the comment and the blank one yield nothing, leaving seven. Leading spaces
    // and a Windows line ending are accepted too.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].kind, ScriptLine::Kind::Touch);
    EXPECT_EQ(lines[0].phase, engine::TouchPhase::Began);
    EXPECT_EQ(lines[1].phase, engine::TouchPhase::Ended);  // same time: file order kept
    EXPECT_EQ(lines[1].stage, (engine::Point{700.5, 300}));
    EXPECT_EQ(lines[2].key, engine::Key::Back);
    EXPECT_FALSE(lines[3].activate);
    EXPECT_EQ(lines[4].text, "player one");
    // Numbers count lines of the file, comments included, and survive the sorting: the `type` line
    // is second in the text but fifth by time.
    EXPECT_EQ(lines[4].lineNumber, 2);
    EXPECT_EQ(lines[5].text, "title-1");
    EXPECT_EQ(lines[6].kind, ScriptLine::Kind::Quit);
}

TEST(HeadlessScript, RejectsABadLineNamingItsNumber) {
    // Each bad line is paired with a piece of the message it must give, so a line rejected for the
    // wrong reason fails as well.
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
        {"at 10 touch began 1 2 finger", "expected"},
        {"at 10 touch began 1 2 finger 1.5", "expected"},
        {"at 10 touch began 1 2 thumb 1", "expected"},
        {"at 10 key tab ctrl", "expected"},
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

TEST(HeadlessScript, ReadsFingersAndShift) {
    const auto lines = parse("at 10 touch moved 5 6 finger 3\nat 20 key tab shift\nat 30 key tab\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].finger, 3);
    EXPECT_TRUE(lines[1].shift);
    // Shift does not carry over from the line before; without the word it is off.
    EXPECT_FALSE(lines[2].shift);
}

// What a recording writes reads back as the same input at the same time, to the last bit.
TEST(HeadlessScript, ALineWrittenForAnEventReadsBackExactly) {
    using E = engine::PlatformEvent;
    // The stage position is held apart from the event because `scriptLineFor` takes it as a
    // separate argument. The pointer events themselves are made with an empty position.
    struct Case {
        E event;
        double atMs;
        engine::Point stage;
    };
    // A sixtieth of a second has no exact decimal or binary form, so multiples of it show whether
    // times are written with enough digits.
    const double frame = 1000.0 / 60.0;
    // The values are picked to be awkward: 0.1 + 0.2 differs from 0.3 in its last bits, one point
    // is negative, and the text has a double space, a trailing space and a two-byte UTF-8 letter,
    // which trimming or splitting would damage.
    const Case cases[] = {
        {E::touch(0, engine::TouchPhase::Began, {}), 7 * frame, {700.0 / 3.0, 0.1 + 0.2}},
        {E::touch(2, engine::TouchPhase::Hover, {}), 123456 * frame, {-3.25, 767.999999999}},
        {E::touch(0, engine::TouchPhase::Ended, {}), frame, {1e-3, 1e5}},
        {E::keyDown(engine::Key::Tab, true), 2 * frame, {}},
        {E::keyDown(engine::Key::Backspace), 3 * frame, {}},
        {E::textInput("two words  \xC3\xA9 "), 4 * frame, {}},
        {E::of(E::Kind::Deactivate), 5 * frame, {}},
        {E::of(E::Kind::Activate), 6 * frame, {}},
        {E::of(E::Kind::Quit), 8 * frame, {}},
    };
    for (const Case& c : cases) {
        const auto text = scriptLineFor(c.event, c.atMs, c.stage);
        ASSERT_TRUE(text);
        SCOPED_TRACE(*text);
        const auto lines = parse(*text + "\n");
        ASSERT_EQ(lines.size(), 1u);
        const ScriptLine& l = lines[0];
        // Exact equality on purpose, not a near comparison: a time off by one bit could fall on
        // the other side of a frame boundary.
        EXPECT_EQ(l.atMs, c.atMs);
        // Compares only the fields that the kind of event uses. A new kind added to the table
        // needs its own case here, or its fields go unchecked.
        switch (c.event.kind) {
            case E::Kind::Pointer:
                EXPECT_EQ(l.kind, ScriptLine::Kind::Touch);
                EXPECT_EQ(l.phase, c.event.pointer.phase);
                EXPECT_EQ(l.stage, c.stage);
                EXPECT_EQ(l.finger, c.event.pointer.id);
                break;
            case E::Kind::KeyDown:
                EXPECT_EQ(l.kind, ScriptLine::Kind::Key);
                EXPECT_EQ(l.key, c.event.key);
                EXPECT_EQ(l.shift, c.event.shift);
                break;
            case E::Kind::TextInput:
                EXPECT_EQ(l.kind, ScriptLine::Kind::Type);
                EXPECT_EQ(l.text, c.event.text);
                break;
            case E::Kind::Activate:
            case E::Kind::Deactivate:
                EXPECT_EQ(l.kind, ScriptLine::Kind::App);
                EXPECT_EQ(l.activate, c.event.kind == E::Kind::Activate);
                break;
            case E::Kind::Quit:
                EXPECT_EQ(l.kind, ScriptLine::Kind::Quit);
                break;
        }
    }
    // Text no line can hold is left out rather than written wrongly.
    EXPECT_EQ(scriptLineFor(E::textInput("a\nb"), 0, {}), std::nullopt);
}

}  // namespace
}  // namespace nimbrel
