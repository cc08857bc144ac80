#pragma once
// Maps font family names ("MyFontName", "ScoreFamily", ...) to TrueType files and hands out
// opened fonts by family, pixel size and weight. One registry serves the whole program.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/gfx/Bitmap.h"

namespace engine {

// An opened font at one size and weight; the text renderer's handle.
class Font;

struct TextMetrics {
    int width = 0;
    int height = 0;
};

class FontRegistry {
  public:
    static FontRegistry& instance();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;
    ~FontRegistry();

    // Registers (or replaces) the file for a family. Throws std::runtime_error if the file is
    // missing.
    void registerFamily(std::string family, const std::filesystem::path& file);
    // Registers every *.ttf / *.otf of `dir` under its file stem ("ScoreFamily.ttf" is
    // "ScoreFamily"). Returns how many were registered.
    int registerDirectory(const std::filesystem::path& dir);
    bool hasFamily(std::string_view family) const;

    // The font for a family, or the fallback font for unknown families; null if neither can be
    // opened (a message goes to stderr once per family).
    Font* font(std::string_view family, int pixelSize, bool bold);

    // Size of one line of text in `font`.
    static TextMetrics measure(Font* font, std::string_view utf8);
    static int lineHeight(Font* font);
    // One line of text, anti-aliased, in colour `rgb` on transparent pixels.
    static Bitmap renderLine(Font* font, std::string_view utf8, std::uint32_t rgb);

  private:
    FontRegistry();
    std::map<std::string, std::filesystem::path, std::less<>> families_;
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<Font>> open_;
    std::map<std::string, bool, std::less<>> reported_;
    std::filesystem::path fallback_;
};

}  // namespace engine
