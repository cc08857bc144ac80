/*
 * Draws batches of triangles through SDL's 2D renderer and keeps an SDL texture for each texture
 * source, made when first needed. A textured draw goes through Impl::upload, which loads the
 * pixels, finds or makes the texture and sends the rows still missing, before the geometry is
 * handed to SDL; the prepare calls do this work ahead of the draw. Upload progress is kept in the
 * source's GpuSlot, not in the renderer. The derived constructors fill in Impl, and the shared
 * methods rely on its renderer being set. Draw counts gather in current_ from beginFrame and are
 * published at endFrame.
 */
#include "engine/gfx/SdlRenderer.h"

#include <SDL.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/gfx/TextureSource.h"

namespace engine {

// drawTriangles() reinterprets Vertex arrays as SDL_Vertex arrays. These checks turn a moved or
// resized field into a build error instead of garbled drawing.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

// SDL's software rasteriser (2.26) overflows on triangles of more than about 600,000 pixels of
// doubled area and crashes. Such triangles are split at their edge midpoints until every piece
// is safely small; the split is exact, since colour and texture coordinates are affine.
constexpr double kMaxDoubledArea = 262144;  // a 512 × 512 right triangle

// The size of the cross product of two edges. The absolute value makes the winding irrelevant. For
// (0,0), (512,0), (0,512) it is 512 × 512 = 262144, exactly the limit, so that triangle is not
// split.
double doubledArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    return std::abs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                    (c.position.x - a.position.x) * (b.position.y - a.position.y));
}

// Gives the same result whichever end comes first, so two triangles sharing an edge split it at
// the same point and leave no gap. Colours are summed as int and rounded up: 0 and 255 give 128.
SDL_Vertex midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
    const auto mix = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
    return {{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
            {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
             mix(a.color.a, b.color.a)},
            {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

// Appends the triangle, or its pieces, to `out` as plain vertex triples. Each level makes four
// triangles of a quarter of the area: a right triangle with legs of 1024 has a doubled area of
// 1048576 and becomes four of 262144, which are kept.
void split(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, std::vector<SDL_Vertex>& out) {
    if (doubledArea(a, b, c) <= kMaxDoubledArea) {
        out.insert(out.end(), {a, b, c});
        return;
    }
    // Three pieces sit at the corners and the fourth is the middle one between the midpoints.
    const SDL_Vertex ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    split(a, ab, ca, out);
    split(ab, b, bc, out);
    split(ca, bc, c, out);
    split(ab, bc, ca, out);
}

}  // namespace

struct SdlRenderer::Impl {
    SDL_Surface* surface = nullptr;  // off-screen target, owned
    SDL_Renderer* renderer = nullptr;
    bool software = false;
    // Acted on in uploadRows() once the last row is up.
    bool releaseUploadedPixels = false;
    std::vector<SDL_Vertex> pieces;  // scratch for split triangles
    // Identifies this renderer to texture sources; expires with it, so handles made by a
    // destroyed renderer are never used or freed twice.
    std::shared_ptr<const void> token = std::make_shared<int>(0);

    ~Impl() {
        // The renderer goes before the surface it draws into. Destroying it also frees its
        // textures; the token expires only after this body, and from then on the deleters of
        // handles still held by sources do nothing.
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }

    // This renderer's texture for `src`, made (with nothing uploaded yet) when it has none of
    // the source's current version.
    SDL_Texture* textureFor(const TextureSource& src) {
        TextureSource::GpuSlot& slot = src.gpu();
        // A slot filled by another renderer, or for an older version of the image, is not reused.
        // An expired owner locks to null, which never equals the token.
        if (slot.handle && slot.owner.lock() == token && slot.version == src.version())
            return static_cast<SDL_Texture*>(slot.handle.get());
        // SDL refuses a texture without width or height, so an empty source gets one pixel.
        SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             std::max(1, src.width()), std::max(1, src.height()));
        if (!tex) throw std::runtime_error(std::string("cannot create texture: ") + SDL_GetError());
        std::weak_ptr<const void> owner = token;
        // The deleter holds the token weakly: a source that outlives the renderer must not keep
        // the token alive, or it would free a texture that is already gone.
        slot.handle = std::shared_ptr<void>(tex, [owner](void* t) {
            if (!owner.expired()) SDL_DestroyTexture(static_cast<SDL_Texture*>(t));
        });
        slot.owner = token;
        slot.version = src.version();
        // The new texture holds nothing yet, so the upload starts again from the top row.
        slot.rowsUploaded = 0;
        return tex;
    }

    // Uploads up to `rows` more rows; true once the texture holds them all.
    bool uploadRows(const TextureSource& src, SDL_Texture* tex, int rows) {
        TextureSource::GpuSlot& slot = src.gpu();
        const Bitmap& pixels = src.bitmap();
        const int height = src.height();
        if (slot.rowsUploaded < height && !pixels.empty() && rows > 0) {
            // Progress carries over between calls. A texture 1000 rows high sent with 300 rows a
            // call gets bands starting at 0, 300, 600 and 900; the last is cut to 100 rows, and
            // only that call returns true.
            const int n = std::min(rows, height - slot.rowsUploaded);
            const SDL_Rect band{0, slot.rowsUploaded, src.width(), n};
            SDL_UpdateTexture(tex, &band,
                              pixels.data() + static_cast<std::size_t>(slot.rowsUploaded) * pixels.pitch(),
                              pixels.pitch());
            slot.rowsUploaded += n;
        }
        // Without pixels in memory there is nothing left to send, so the texture counts as
        // complete rather than being asked for forever.
        if (slot.rowsUploaded < height && !pixels.empty()) return false;
        slot.rowsUploaded = height;
        // Released only after the last row, since each band is read from the memory copy.
        if (releaseUploadedPixels && !src.pixelsReleased()) src.releasePixels();
        return true;
    }

    // Returns a texture that is ready to draw. Asking for the full height finishes the upload
    // whatever prepareRows() has already sent.
    SDL_Texture* upload(const TextureSource& src) {
        // An image read on demand that nobody prepared is read now: late, but not missing.
        src.loadPixels();
        SDL_Texture* tex = textureFor(src);
        uploadRows(src, tex, src.height());
        return tex;
    }
};

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting Impl through the unique_ptr needs its complete type, which the
// header does not have.
SdlRenderer::~SdlRenderer() = default;

PixelSize SdlRenderer::outputSize() const {
    PixelSize s;
    SDL_GetRendererOutputSize(impl_->renderer, &s.width, &s.height);
    return s;
}

void SdlRenderer::beginFrame(std::uint32_t clearRgb) {
    current_ = {};
    SDL_SetRenderDrawColor(impl_->renderer, redOf(clearRgb), greenOf(clearRgb), blueOf(clearRgb), 255);
    SDL_RenderClear(impl_->renderer);
}

void SdlRenderer::drawTriangles(const TextureSource* texture, BlendMode blend,
                                std::span<const Vertex> vertices, std::span<const int> indices) {
    SDL_Texture* tex = texture ? impl_->upload(*texture) : nullptr;
    // SDL takes the blend mode of textured geometry from the texture and that of untextured
    // geometry from the renderer, so the mode is set on one or the other below.
    const SDL_BlendMode mode = blend == BlendMode::Add        ? SDL_BLENDMODE_ADD
                               : blend == BlendMode::Multiply ? SDL_BLENDMODE_MOD
                               : blend == BlendMode::None     ? SDL_BLENDMODE_NONE
                                                              : SDL_BLENDMODE_BLEND;
    if (tex)
        SDL_SetTextureBlendMode(tex, mode);
    else
        SDL_SetRenderDrawBlendMode(impl_->renderer, mode);
    const auto* v = reinterpret_cast<const SDL_Vertex*>(vertices.data());
    bool large = false;
    // Only the software path looks for large triangles, and one is enough to stop the search. The
    // bound i + 2 leaves out an incomplete triple at the end.
    if (impl_->software)
        for (std::size_t i = 0; i + 2 < indices.size() && !large; i += 3)
            large = doubledArea(v[indices[i]], v[indices[i + 1]], v[indices[i + 2]]) > kMaxDoubledArea;
    if (large) {
        // One large triangle sends the whole batch through split(), so everything stays in one
        // call and in its original order. The pieces are written out vertex by vertex, so no
        // indices are passed. Clearing keeps the memory for the next batch.
        impl_->pieces.clear();
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            split(v[indices[i]], v[indices[i + 1]], v[indices[i + 2]], impl_->pieces);
        SDL_RenderGeometry(impl_->renderer, tex, impl_->pieces.data(), static_cast<int>(impl_->pieces.size()),
                           nullptr, 0);
    } else {
        SDL_RenderGeometry(impl_->renderer, tex, v, static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }
    // Counts what the caller asked for, not the pieces, so the figures agree with those of
    // NullRenderer.
    ++current_.drawCalls;
    current_.triangles += static_cast<int>(indices.size() / 3);
}

void SdlRenderer::endFrame() {
    // An off-screen target has nothing to present, but SDL may still hold queued draws. Flushing
    // carries them out, so that snapshot() finds the finished frame in the surface.
    if (!impl_->surface)
        SDL_RenderPresent(impl_->renderer);
    else
        SDL_RenderFlush(impl_->renderer);
    last_ = current_;
}

void WindowRenderer::prepare(const TextureSource& texture) {
    impl_->upload(texture);
}

bool WindowRenderer::prepareRows(const TextureSource& texture, int rows) {
    texture.loadPixels();
    // Negative counts are treated as 0. The texture is made even then, which lets a caller put its
    // creation and its first rows in separate frames.
    return impl_->uploadRows(texture, impl_->textureFor(texture), std::max(0, rows));
}

WindowRenderer::WindowRenderer(void* sdlWindow, bool vsync, bool releaseUploadedPixels)
    : SdlRenderer(std::make_unique<Impl>()) {
    impl_->releaseUploadedPixels = releaseUploadedPixels;
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    impl_->renderer = SDL_CreateRenderer(window, -1, flags);
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->renderer)
        throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
}

std::string WindowRenderer::backendName() const {
    // Zeroed so that the name is null, and "unknown" is returned, if SDL cannot describe the
    // renderer.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl_->renderer, &info);
    return info.name ? info.name : "unknown";
}

OffscreenRenderer::OffscreenRenderer(int width, int height) : SdlRenderer(std::make_unique<Impl>()) {
    // Stored in Impl at once, so the surface is freed even if making the renderer fails and the
    // constructor throws.
    impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!impl_->surface) throw std::runtime_error(std::string("cannot create a surface: ") + SDL_GetError());
    impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
    impl_->software = true;
    if (!impl_->renderer)
        throw std::runtime_error(std::string("cannot create a software renderer: ") + SDL_GetError());
}

// Copies the surface row by row, as its pitch may differ from the bitmap's. Call it after
// endFrame(), which flushes the queued draws.
Bitmap OffscreenRenderer::snapshot() const {
    SDL_Surface* s = impl_->surface;
    Bitmap b = Bitmap::uninitialised(s->w, s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(b.data() + static_cast<std::size_t>(y) * b.pitch(),
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                    static_cast<std::size_t>(b.pitch()));
    SDL_UnlockSurface(s);
    return b;
}

}  // namespace engine
