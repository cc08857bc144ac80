#include "engine/gfx/SdlRenderer.h"

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "engine/gfx/TextureSource.h"

namespace engine {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

struct SdlRenderer::Impl {
    SDL_Surface* surface = nullptr;  // off-screen target, owned
    SDL_Renderer* renderer = nullptr;
    // Identifies this renderer to texture sources; expires with it, so handles made by a
    // destroyed renderer are never used or freed twice.
    std::shared_ptr<const void> token = std::make_shared<int>(0);

    ~Impl() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }

    SDL_Texture* upload(const TextureSource& src) {
        TextureSource::GpuSlot& slot = src.gpu();
        if (slot.handle && slot.owner.lock() == token && slot.version == src.version())
            return static_cast<SDL_Texture*>(slot.handle.get());
        SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             std::max(1, src.width()), std::max(1, src.height()));
        if (!tex) throw std::runtime_error(std::string("cannot create texture: ") + SDL_GetError());
        if (!src.bitmap().empty()) SDL_UpdateTexture(tex, nullptr, src.bitmap().data(), src.bitmap().pitch());
        std::weak_ptr<const void> owner = token;
        slot.handle = std::shared_ptr<void>(tex, [owner](void* t) {
            if (!owner.expired()) SDL_DestroyTexture(static_cast<SDL_Texture*>(t));
        });
        slot.owner = token;
        slot.version = src.version();
        return tex;
    }
};

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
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
    const SDL_BlendMode mode = blend == BlendMode::Add        ? SDL_BLENDMODE_ADD
                               : blend == BlendMode::Multiply ? SDL_BLENDMODE_MOD
                               : blend == BlendMode::None     ? SDL_BLENDMODE_NONE
                                                              : SDL_BLENDMODE_BLEND;
    if (tex)
        SDL_SetTextureBlendMode(tex, mode);
    else
        SDL_SetRenderDrawBlendMode(impl_->renderer, mode);
    SDL_RenderGeometry(impl_->renderer, tex, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                       static_cast<int>(vertices.size()), indices.data(), static_cast<int>(indices.size()));
    ++current_.drawCalls;
    current_.triangles += static_cast<int>(indices.size() / 3);
}

void SdlRenderer::endFrame() {
    if (!impl_->surface)
        SDL_RenderPresent(impl_->renderer);
    else
        SDL_RenderFlush(impl_->renderer);
    last_ = current_;
}

WindowRenderer::WindowRenderer(void* sdlWindow, bool vsync) : SdlRenderer(std::make_unique<Impl>()) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    impl_->renderer = SDL_CreateRenderer(window, -1, flags);
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->renderer)
        throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
}

std::string WindowRenderer::backendName() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl_->renderer, &info);
    return info.name ? info.name : "unknown";
}

OffscreenRenderer::OffscreenRenderer(int width, int height) : SdlRenderer(std::make_unique<Impl>()) {
    impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!impl_->surface) throw std::runtime_error(std::string("cannot create a surface: ") + SDL_GetError());
    impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
    if (!impl_->renderer)
        throw std::runtime_error(std::string("cannot create a software renderer: ") + SDL_GetError());
}

Bitmap OffscreenRenderer::snapshot() const {
    SDL_Surface* s = impl_->surface;
    Bitmap b(s->w, s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(b.data() + static_cast<std::size_t>(y) * b.pitch(),
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                    static_cast<std::size_t>(b.pitch()));
    SDL_UnlockSurface(s);
    return b;
}

}  // namespace engine
