// Lines of text as the font registry sets them: a bold line made by emboldening a regular face
// keeps its glyphs apart, and its measured width is the width it is drawn at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gfx/FontRegistry.h"

namespace engine {
namespace {

// Runs of columns holding ink (alpha above a third) in a rendered line.
int inkRuns(const Bitmap& b) {
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < b.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < b.height() && !ink; ++y)
            ink = b.pixel(x, y).a > 85;
        runs += ink && !inside;
        inside = ink;
    }
    return runs;
}

TEST(FontRegistry, BoldLinesKeepTheirGlyphsApartAndMeasureAsDrawn) {
    const std::filesystem::path narrow = "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf";
    if (!std::filesystem::exists(narrow)) GTEST_SKIP() << "no " << narrow;
    auto& fonts = FontRegistry::instance();
    fonts.registerFamily("NarrowTestFamily", narrow);
    for (const std::string text : {"#1", "11", "#12 - 480"}) {
        for (bool bold : {false, true}) {
            SCOPED_TRACE(text + (bold ? " bold" : " regular"));
            Font* f = fonts.font("NarrowTestFamily", 60, bold);
            ASSERT_NE(f, nullptr);
            const Bitmap line = FontRegistry::renderLine(f, text, 0x000000);
            int glyphs = 0;
            for (char c : text)
                glyphs += c != ' ';
            EXPECT_EQ(inkRuns(line), glyphs);
            EXPECT_EQ(FontRegistry::measure(f, text).width, line.width());
        }
    }
}

}  // namespace
}  // namespace engine
