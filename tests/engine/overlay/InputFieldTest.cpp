#include <algorithm>
#include <vector>

#include "OverlayFixture.h"
#include "engine/display/Quad.h"
#include "engine/overlay/InputField.h"
#include "engine/overlay/Utf8.h"

namespace engine::testing {
namespace {

struct InputFieldTest : OverlayTest {
    std::shared_ptr<InputField> field;
    void SetUp() override {
        OverlayTest::SetUp();
        field = std::make_shared<InputField>(focus(), 300, 40);
        field->setPosition(100, 100);
        overlay->root().addChild(field);
    }
    void clickField() { tap({110, 120}); }
};

TEST_F(InputFieldTest, TouchingTheFieldFocusesItAndTypingGoesIn) {
    EXPECT_EQ(focus().focus(), nullptr);
    type("lost");  // no focus: typed text goes nowhere
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(platform->textInput());

    clickField();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(platform->textInput());  // the on-screen keyboard is asked for
    type("ra");
    type("vén");
    EXPECT_EQ(field->text(), "ravén");
    EXPECT_EQ(field->caretIndex(), 5);  // characters, not bytes
    key(Key::Backspace);
    key(Key::Left);
    key(Key::Left);
    type("X");
    EXPECT_EQ(field->text(), "raXvé");
    EXPECT_EQ(field->caretIndex(), 3);

    // Control characters that come in as text are dropped; malformed UTF-8 is replaced.
    type("\t\x7F");
    EXPECT_EQ(field->text(), "raXvé");
    type("\xFF");
    EXPECT_EQ(field->text(), "raX\xEF\xBF\xBDvé");
}

TEST_F(InputFieldTest, SelectionIsReplacedByTypingAndDeletedByBackspace) {
    field->setText("nimbus");
    focus().setFocus(field.get());
    field->selectAll();
    type("c");
    EXPECT_EQ(field->text(), "c");

    field->setText("nimbus");
    EXPECT_EQ(field->caretIndex(), 6);
    key(Key::Left, true);
    key(Key::Left, true);
    EXPECT_EQ(field->selectionBegin(), 4);
    EXPECT_EQ(field->selectionEnd(), 6);
    key(Key::Backspace);
    EXPECT_EQ(field->text(), "nimb");
    // Left without Shift collapses a selection to its start.
    field->setSelection(1, 3);
    key(Key::Left);
    EXPECT_EQ(field->caretIndex(), 1);
    EXPECT_EQ(field->selectionBegin(), field->selectionEnd());
    // Backspace at the start changes nothing.
    field->setSelection(0, 0);
    int changes = 0;
    field->addEventListener(InputField::CHANGE, [&](Event&) { ++changes; });
    key(Key::Backspace);
    EXPECT_EQ(field->text(), "nimb");
    EXPECT_EQ(changes, 0);
    type("x");
    EXPECT_EQ(changes, 1);
}

TEST_F(InputFieldTest, TouchPlacesTheCaretAtTheTouchedCharacter) {
    field->setText("abcdefgh");
    clickField();  // left of the text: caret at the start
    EXPECT_EQ(field->caretIndex(), 0);
    tap({395, 120});  // far right: the end
    EXPECT_EQ(field->caretIndex(), 8);
    // Dragging across the text selects it.
    drag({110, 120}, {395, 120});
    EXPECT_EQ(field->selectionBegin(), 0);
    EXPECT_EQ(field->selectionEnd(), 8);
}

TEST_F(InputFieldTest, MaskingShowsStarsAndKeepsTheText) {
    field->setMasked(true);
    focus().setFocus(field.get());
    type("pässwort");
    EXPECT_EQ(field->text(), "pässwort");
    EXPECT_EQ(field->shownText(), "********");
    field->setMasked(false);
    EXPECT_EQ(field->shownText(), "pässwort");
}

TEST_F(InputFieldTest, MaximumLengthLimitsTypingOnly) {
    field->setMaxChars(4);
    focus().setFocus(field.get());
    type("abcdef");
    EXPECT_EQ(field->text(), "abcd");
    type("x");
    EXPECT_EQ(field->text(), "abcd");
    field->setSelection(1, 3);
    type("XYZ");  // the selection's two characters make room for two
    EXPECT_EQ(field->text(), "aXYd");
    field->setText("longer than four");
    EXPECT_EQ(field->text(), "longer than four");
}

TEST_F(InputFieldTest, ReadOnlyAndUnselectableStates) {
    field->setText("fixed");
    clickField();
    field->setReadOnly(true);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(platform->textInput());  // nothing to type into
    type("z");
    key(Key::Backspace);
    EXPECT_EQ(field->text(), "fixed");
    // Read-only text can still be selected.
    key(Key::Right, true);
    EXPECT_EQ(field->selectionEnd() - field->selectionBegin(), 1);

    // Unselectable: the focus goes, and touches do not bring it back.
    field->setSelectable(false);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->selectionBegin(), field->selectionEnd());
    clickField();
    EXPECT_EQ(focus().focus(), nullptr);
    focus().setFocus(field.get());
    EXPECT_EQ(focus().focus(), nullptr);

    field->setSelectable(true);
    field->setReadOnly(false);
    clickField();
    type("!");
    EXPECT_TRUE(platform->textInput());
    EXPECT_EQ(field->text(), "!fixed");
}

TEST_F(InputFieldTest, TheCaretBlinksWhileFocusedAndShowsAgainOnTyping) {
    app->setDrawing(true);
    overlay->root().addChild(std::make_shared<Quad>(1, 1));  // keeps the overlay drawing
    const auto caretShown = [&] {
        app->stepFrame();
        // The caret is the only dark thing in the empty field, just right of its padding.
        const Bitmap px = renderer->snapshot();
        int dark = 0;
        for (int y = 105; y < 135; ++y)
            for (int x = 108; x < 114; ++x)
                if (px.pixel(x, y).r < 80) ++dark;
        return dark > 10;
    };
    EXPECT_FALSE(caretShown());
    focus().setFocus(field.get());
    EXPECT_TRUE(caretShown());
    std::vector<bool> seen;
    for (int i = 0; i < 70; ++i)
        seen.push_back(caretShown());
    EXPECT_NE(std::find(seen.begin(), seen.end(), false), seen.end());  // it went off
    for (int i = 0; i < 70 && caretShown(); ++i) {
    }
    key(Key::Left);  // while it is off: any key brings it back at once
    EXPECT_TRUE(caretShown());
    field->setReadOnly(true);
    EXPECT_FALSE(caretShown());
}

TEST(Utf8, RoundTripsAndReplacesMalformedInput) {
    const std::vector<std::pair<std::string, std::u32string>> cases = {
        {"", U""},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\xA6", U"aé€🐦"},
        {"\xC3", U"\uFFFD"},                                // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const auto& [bytes, points] : cases) {
        EXPECT_EQ(utf8::decode(bytes), points) << bytes;
        if (points.find(U'\uFFFD') == std::u32string::npos) {
            EXPECT_EQ(utf8::encode(points), bytes);
        }
    }
}

}  // namespace
}  // namespace engine::testing
