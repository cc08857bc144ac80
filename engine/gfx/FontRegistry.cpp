/*
 * Turns a family, size and weight into an SDL_ttf font, opened on first request and cached in
 * open_, and measures or rasterises single lines with it. The registry owns the fonts; callers
 * hold plain pointers that last until the family is registered again or the registry is destroyed.
 * A null font is accepted by the measuring and drawing functions, which then give zero sizes or an
 * empty bitmap.
 */
#include "engine/gfx/FontRegistry.h"

#include <SDL_ttf.h>

#include <cstring>
#include <iostream>
#include <stdexcept>

namespace engine {

// Owns the SDL_ttf handle and closes it once, hence no copying.
class Font {
  public:
    explicit Font(TTF_Font* f) : font(f) {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font() { TTF_CloseFont(font); }
    TTF_Font* font;
};

namespace {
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

FontRegistry::FontRegistry() {
    if (!TTF_WasInit() && TTF_Init() != 0)
        std::cerr << "fonts: cannot start the font renderer: " << TTF_GetError() << '\n';
    // The first file that exists wins; with none, fallback_ stays empty and unknown families get a
    // null font.
    for (const char* f : kFallbacks)
        if (std::filesystem::exists(f)) {
            fallback_ = f;
            break;
        }
}

FontRegistry::~FontRegistry() {
    // Fonts must be closed while SDL_ttf is still running, but members are destroyed only after
    // this body, so the cache is emptied by hand.
    open_.clear();
    if (TTF_WasInit()) TTF_Quit();
}

void FontRegistry::registerFamily(std::string family, const std::filesystem::path& file) {
    if (!std::filesystem::exists(file))
        throw std::runtime_error("font file " + file.string() + " does not exist");
    // Drops the family's fonts at every size and weight, including a fallback opened under this
    // name, so the next request reads the new file. Pointers handed out earlier for the family
    // dangle from here on.
    std::erase_if(open_, [&](const auto& e) { return std::get<0>(e.first) == family; });
    families_.insert_or_assign(std::move(family), file);
}

int FontRegistry::registerDirectory(const std::filesystem::path& dir) {
    int n = 0;
    std::error_code ec;
    // With ec, a directory that cannot be opened gives an empty range and a result of 0 instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const auto ext = entry.path().extension();
        // The comparison is case-sensitive: "A.TTF" is passed over.
        if (ext != ".ttf" && ext != ".otf") continue;
        registerFamily(entry.path().stem().string(), entry.path());
        ++n;
    }
    return n;
}

bool FontRegistry::hasFamily(std::string_view family) const {
    return families_.find(family) != families_.end();
}

Font* FontRegistry::font(std::string_view family, int pixelSize, bool bold) {
    // Clamped before the key is built, so sizes 0 and -3 share the entry for size 1.
    pixelSize = std::max(1, pixelSize);
    const auto key = std::make_tuple(std::string(family), pixelSize, bold);
    if (auto it = open_.find(key); it != open_.end()) return it->second.get();
    const auto fam = families_.find(family);
    const std::filesystem::path file = fam != families_.end() ? fam->second : fallback_;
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
    if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    // Stored under the requested name even when the fallback file was opened, so later requests
    // for an unknown family end at the cache lookup.
    auto [it, inserted] = open_.emplace(key, std::make_unique<Font>(f));
    return it->second.get();
}

TextMetrics FontRegistry::measure(Font* font, std::string_view utf8) {
    TextMetrics m;
    if (!font || utf8.empty()) return m;
    // A string_view need not end in a null byte, which SDL_ttf expects.
    const std::string s(utf8);
    TTF_SizeUTF8(font->font, s.c_str(), &m.width, &m.height);
    return m;
}

int FontRegistry::lineHeight(Font* font) {
    return font ? TTF_FontLineSkip(font->font) : 0;
}

Bitmap FontRegistry::renderLine(Font* font, std::string_view utf8, std::uint32_t rgb) {
    if (!font || utf8.empty()) return {};
    const std::string s(utf8);
    const SDL_Color c{redOf(rgb), greenOf(rgb), blueOf(rgb), 255};
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font->font, s.c_str(), c);
    if (!rendered) return {};
    // RGBA32 means the byte order R, G, B, A in memory on any endianness, the layout Bitmap uses.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return {};
    Bitmap b(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because surface rows may be padded: 3 pixels take 12 bytes here but could
    // take 16 there.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(
            b.data() + static_cast<std::size_t>(y) * b.pitch(),
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
            static_cast<std::size_t>(b.pitch()));
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return b;
}

}  // namespace engine
