// FontRegistry over SDL_ttf: the platform side opens, measures and rasterises the TrueType fonts.

#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gfx/FontRegistry.h"

namespace engine {

// Owns one open TTF_Font. The destructor closes the handle, so copying is deleted: two owners
// would close it twice. Each Font has to be gone before TTF_Quit runs, which the registry's
// destructor sees to.
class Font {
  public:
    Font(TTF_Font* f, bool b) : font(f), bold(b) {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font() { TTF_CloseFont(font); }
    TTF_Font* font;
    bool bold;
};

namespace {

// The code points of a UTF-8 text; a malformed byte stands for itself.
std::vector<Uint32> codePoints(std::string_view s) {
    std::vector<Uint32> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the sequence length: 110 means 2 bytes, 1110 means 3,
        // 11110 means 4. A stray continuation byte counts as 1. For the bytes C3 A9, n is 2, the
        // mask 0x7F >> 2 keeps 3 from the lead byte, and the loop makes (3 << 6) | 0x29 = 0xE9.
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        Uint32 cp = n == 1 ? b : b & (0x7F >> n);
        // A sequence cut off by the end of the text starts out as not ok, so the loop below never
        // reads past the end.
        bool ok = i + n <= s.size();
        for (int k = 1; ok && k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        // After a malformed sequence only its first byte is consumed, so decoding picks up again
        // at the very next byte.
        out.push_back(ok ? cp : b);
        i += ok ? n : 1;
    }
    return out;
}

// Where each glyph of a line starts, and the line's width. The font renderer sets a line in its
// regular advances even when it emboldens the glyphs, so narrow glyphs of a synthetic bold run
// into each other ("#1"); bold lines are therefore set glyph by glyph, with the emboldened
// advances the font reports for each glyph.
struct GlyphRun {
    // Parallel to x: glyphs[i] is drawn with its origin at x[i].
    std::vector<Uint32> glyphs;
    std::vector<int> x;
    int width = 0;
};

// Both measure() and renderLine() place bold text through this function, which keeps the measured
// width equal to that of the drawn bitmap.
GlyphRun setGlyphs(TTF_Font* font, std::string_view utf8) {
    GlyphRun run;
    run.glyphs = codePoints(utf8);
    int pen = 0;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        // The kerning of a pair is added before the position is recorded, so it shifts this glyph
        // and everything after it.
        if (i > 0) pen += TTF_GetFontKerningSizeGlyphs32(font, run.glyphs[i - 1], run.glyphs[i]);
        // The zeros matter: a glyph whose metrics cannot be read then takes no room.
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        TTF_GlyphMetrics32(font, run.glyphs[i], &minx, &maxx, &miny, &maxy, &advance);
        run.x.push_back(pen);
        // A glyph may reach past its own advance. With the pen at 10, an advance of 6 and maxx 8
        // the line must be 18 wide, or the last glyph would be cut off. The running maximum covers
        // kerning that pulls the pen back.
        run.width = std::max(run.width, pen + std::max(advance, maxx));
        pen += advance;
    }
    return run;
}

// Takes ownership of `rendered` and frees it on success and failure alike. A null surface, as from
// a failed render, gives an empty bitmap, so callers can pass the result of a render call straight
// in.
Bitmap toBitmap(SDL_Surface* rendered) {
    if (!rendered) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return {};
    Bitmap b(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because the surface's pitch may differ from the bitmap's.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(
            b.data() + static_cast<std::size_t>(y) * b.pitch(),
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
            static_cast<std::size_t>(b.pitch()));
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return b;
}

// Fonts that Debian ships and that stand in for an unknown family.
constexpr const char* kFallbacks[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
}  // namespace

FontRegistry& FontRegistry::instance() {
    static FontRegistry registry;
    return registry;
}

// A failed start is reported but not thrown: the program runs on and font() returns null for what
// it cannot open. The first fallback file that exists is taken; if there is none, fallback_ stays
// empty.
FontRegistry::FontRegistry() {
    if (!TTF_WasInit() && TTF_Init() != 0)
        std::cerr << "fonts: cannot start the font renderer: " << TTF_GetError() << '\n';
    for (const char* f : kFallbacks)
        if (std::filesystem::exists(f)) {
            fallback_ = f;
            break;
        }
}

FontRegistry::~FontRegistry() {
    // Members are destroyed only after this body, so the fonts are closed here by hand, while the
    // font library is still running.
    open_.clear();
    if (TTF_WasInit()) TTF_Quit();
}

void FontRegistry::registerFamily(std::string family, const std::filesystem::path& file) {
    if (!std::filesystem::exists(file))
        throw std::runtime_error("font file " + file.string() + " does not exist");
    // Drops the family's open fonts at every size and weight, so the next font() call opens the
    // new file. Font pointers handed out earlier for this family are invalid from here on. This
    // has to come before `family` is moved from below.
    std::erase_if(open_, [&](const auto& e) { return std::get<0>(e.first) == family; });
    families_.insert_or_assign(std::move(family), file);
}

int FontRegistry::registerDirectory(const std::filesystem::path& dir) {
    int n = 0;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives no entries and a count of 0
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const auto ext = entry.path().extension();
        // The comparison is case-sensitive, so "A.TTF" is skipped. The file name without its
        // extension becomes the family name; of two files with the same stem the later one visited
        // replaces the earlier, and both are counted.
        if (ext != ".ttf" && ext != ".otf") continue;
        registerFamily(entry.path().stem().string(), entry.path());
        ++n;
    }
    return n;
}

// Tells only of registered families; font() may still serve an unknown one from the fallback file.
bool FontRegistry::hasFamily(std::string_view family) const {
    return families_.find(family) != families_.end();
}

// Opens a font once per family, size and weight and then serves it from open_, which keeps
// ownership: callers must not delete the result. Returns null when there is no file to use or it
// cannot be opened.
Font* FontRegistry::font(std::string_view family, int pixelSize, bool bold) {
    // Clamped before the key is built, so sizes 0 and -3 share the entry of size 1.
    pixelSize = std::max(1, pixelSize);
    const auto key = std::make_tuple(std::string(family), pixelSize, bold);
    if (auto it = open_.find(key); it != open_.end()) return it->second.get();
    const auto fam = families_.find(family);
    const std::filesystem::path file = fam != families_.end() ? fam->second : fallback_;
    // Indexing reported_ adds a false entry for a new name, so the message appears once per family
    // and not at every draw.
    if (fam == families_.end() && !reported_[std::string(family)]) {
        reported_[std::string(family)] = true;
        std::cerr << "fonts: no font registered for \"" << family << "\""
                  << (fallback_.empty() ? "; its text is not drawn\n"
                                        : "; using " + fallback_.string() + "\n");
    }
    if (file.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFont(file.string().c_str(), pixelSize);
    if (!f) {
        std::cerr << "fonts: cannot open " << file << ": " << TTF_GetError() << '\n';
        return nullptr;
    }
    // The style belongs to the handle, not to a single call, which is why bold is part of the key
    // and regular and bold text never share a handle.
    if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    auto [it, inserted] = open_.emplace(key, std::make_unique<Font>(f, bold));
    return it->second.get();
}

// A null font or an empty text measures as a default TextMetrics. Bold text takes its width from
// setGlyphs(), since the library's own measure uses the regular advances.
TextMetrics FontRegistry::measure(Font* font, std::string_view utf8) {
    TextMetrics m;
    if (!font || utf8.empty()) return m;
    if (font->bold) return {setGlyphs(font->font, utf8).width, TTF_FontHeight(font->font)};
    // A string_view need not end in a zero byte, which the C call needs.
    const std::string s(utf8);
    TTF_SizeUTF8(font->font, s.c_str(), &m.width, &m.height);
    return m;
}

int FontRegistry::lineHeight(Font* font) {
    return font ? TTF_FontLineSkip(font->font) : 0;
}

// Regular text is rendered as a whole line by the library; bold text is composed glyph by glyph at
// the positions from setGlyphs(). A null font or an empty text gives an empty bitmap.
Bitmap FontRegistry::renderLine(Font* font, std::string_view utf8, std::uint32_t rgb) {
    if (!font || utf8.empty()) return {};
    const SDL_Color c{redOf(rgb), greenOf(rgb), blueOf(rgb), 255};
    if (!font->bold) return toBitmap(TTF_RenderUTF8_Blended(font->font, std::string(utf8).c_str(), c));
    const GlyphRun run = setGlyphs(font->font, utf8);
    // At least one pixel each way, so a run of glyphs without width still has a bitmap to draw
    // into.
    Bitmap line(std::max(1, run.width), std::max(1, TTF_FontHeight(font->font)));
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const Bitmap g = toBitmap(TTF_RenderGlyph32_Blended(font->font, run.glyphs[i], c));
        // glyphs of one colour: where two overlap, the more opaque pixel shows
        for (int y = 0; y < std::min(g.height(), line.height()); ++y)
            for (int x = 0; x < g.width() && run.x[i] + x < line.width(); ++x) {
                const auto p = g.pixel(x, y);
                // Kerning can put a glyph's start left of the line, hence the check against 0. The
                // comparison is strict, so fully transparent pixels never overwrite anything and
                // on a tie the earlier glyph stays.
                if (run.x[i] + x >= 0 && p.a > line.pixel(run.x[i] + x, y).a)
                    line.setPixel(run.x[i] + x, y, p);
            }
    }
    return line;
}

}  // namespace engine
