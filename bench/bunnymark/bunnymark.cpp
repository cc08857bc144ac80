// bunnymark: N moving, rotating sprites from one atlas, drawn through the display list and,
// for comparison, by a hand-written loop straight into SDL_RenderGeometry. Both draw on the same
// kind of off-screen software renderer at 1024 × 768. Prints both frame times, their ratio, and
// the display list's own per-frame cost (transforms, bounds and vertex batching, no pixels).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "engine/display/Image.h"
#include "engine/display/Stage.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/gfx/TextureAtlas.h"

namespace {

constexpr int kW = 1024, kH = 768;

// One atlas of four 26 × 37 "bunnies" in different colours.
engine::Bitmap atlasPixels() {
    engine::Bitmap b(128, 64);
    const engine::Rgba8 colours[4] = {
        {240, 240, 240, 255}, {250, 200, 120, 255}, {160, 220, 250, 255}, {250, 160, 200, 255}};
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 26; ++x) {
                // Ears cover columns 6 to 10 and 16 to 20 of the top twelve rows.
                const bool ear = y < 12 && (std::abs(x - 8) < 3 || std::abs(x - 18) < 3);
                // The 0.9 stretches the circle downwards: 12 pixels of reach sideways, about 13.3
                // vertically, around (13, 24).
                const bool body = y >= 12 && std::hypot(x - 13, (y - 24) * 0.9) < 12;
                if (ear || body) b.setPixel(i * 32 + x, y, colours[i]);
            }
    return b;
}

// These rectangles must match the 32-pixel cells that atlasPixels fills and the texture
// coordinates worked out in BM_HandWritten.
constexpr const char* kAtlasXml = R"(<TextureAtlas imagePath="bunnies.png">
  <SubTexture name="bunny_0" x="0" y="0" width="26" height="37"/>
  <SubTexture name="bunny_1" x="32" y="0" width="26" height="37"/>
  <SubTexture name="bunny_2" x="64" y="0" width="26" height="37"/>
  <SubTexture name="bunny_3" x="96" y="0" width="26" height="37"/>
</TextureAtlas>)";

// Velocities are pixels per frame and spin is radians per frame, so motion does not depend on how
// long a frame takes. The frame field is the atlas cell, 0 to 3.
struct Bunny {
    double x, y, vx, vy, rotation, spin;
    int frame;
};

// The same deterministic motion for both variants.
std::vector<Bunny> makeBunnies(int n) {
    std::vector<Bunny> out;
    unsigned s = 12345;
    const auto rnd = [&s] {
        // Unsigned overflow wraps by definition, so the fixed seed gives the same sequence on
        // every call. The upper 24 bits divided by 2^24 lie in [0, 1).
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1 << 24);
    };
    // Braced initialisers are evaluated left to right, which fixes which draw goes to which field.
    // Speeds fall in [-4, 4) and spin in [-0.1, 0.1).
    for (int i = 0; i < n; ++i)
        out.push_back(
            {rnd() * kW, rnd() * kH, rnd() * 8 - 4, rnd() * 8 - 4, rnd() * 6.28, rnd() * 0.2 - 0.1, i % 4});
    return out;
}

// Turns a bunny round only after it has crossed an edge, without clamping it. The overshoot is at
// most 4 pixels and the next step undoes it.
void move(Bunny& b) {
    b.x += b.vx;
    b.y += b.vy;
    if (b.x < 0 || b.x > kW) b.vx = -b.vx;
    if (b.y < 0 || b.y > kH) b.vy = -b.vy;
    b.rotation += b.spin;
}

// The two vectors run in parallel: images[i] shows bunnies[i], so neither may be reordered or
// resized alone.
struct DisplayListScene {
    std::shared_ptr<engine::Stage> stage = std::make_shared<engine::Stage>();
    std::vector<Bunny> bunnies;
    std::vector<std::shared_ptr<engine::Image>> images;
    explicit DisplayListScene(int n) : bunnies(makeBunnies(n)) {
        const engine::TextureAtlas atlas(std::make_shared<engine::TextureSource>(atlasPixels()), kAtlasXml);
        const auto frames = atlas.textures("bunny_");
        for (const Bunny& b : bunnies) {
            auto img = std::make_shared<engine::Image>(frames[static_cast<std::size_t>(b.frame)]);
            // Half of 26 × 37, so that sprites turn about their centres, like the corner offsets
            // in the hand-written loop.
            img->setPivotX(13);
            img->setPivotY(18.5);
            stage->addChild(img);
            images.push_back(img);
        }
    }
    void update() {
        for (std::size_t i = 0; i < bunnies.size(); ++i) {
            move(bunnies[i]);
            images[i]->setPosition(bunnies[i].x, bunnies[i].y);
            images[i]->setRotation(bunnies[i].rotation);
        }
    }
};

void BM_DisplayList(benchmark::State& state) {
    // Built before the loop, so the benchmark does not time the set-up.
    DisplayListScene scene(static_cast<int>(state.range(0)));
    engine::OffscreenRenderer renderer(kW, kH);
    for (auto _ : state) {
        scene.update();
        scene.stage->draw(renderer);
    }
}

// The hand-written reference: the same quads, transformed inline, one SDL_RenderGeometry call.
void BM_HandWritten(benchmark::State& state) {
    auto bunnies = makeBunnies(static_cast<int>(state.range(0)));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    engine::Bitmap pixels = atlasPixels();
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 128, 64);
    SDL_UpdateTexture(tex, nullptr, pixels.data(), pixels.pitch());
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> v(bunnies.size() * 4);
    std::vector<int> idx;
    // Corners run top left, top right, bottom left, bottom right, and two triangles share the
    // diagonal. Sprite 1 gets 4, 5, 6 and 5, 7, 6. The list depends only on the sprite count, so
    // it is built once.
    for (int i = 0; i < static_cast<int>(bunnies.size()); ++i)
        idx.insert(idx.end(), {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 1, 4 * i + 3, 4 * i + 2});
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (std::size_t i = 0; i < bunnies.size(); ++i) {
            Bunny& b = bunnies[i];
            move(b);
            const float c = static_cast<float>(std::cos(b.rotation)),
                        s = static_cast<float>(std::sin(b.rotation));
            // Cell 1 spans 32/128 = 0.25 to 58/128 = 0.453 across, and each cell reaches 37/64 =
            // 0.578 down.
            const float u0 = b.frame * 32 / 128.0f, u1 = (b.frame * 32 + 26) / 128.0f, v1 = 37 / 64.0f;
            const float lx[4] = {-13, 13, -13, 13}, ly[4] = {-18.5f, -18.5f, 18.5f, 18.5f};
            const float us[4] = {u0, u1, u0, u1}, vs[4] = {0, 0, v1, v1};
            // Rotates each corner about the centre, then shifts it to the bunny's position. At a
            // quarter turn (c = 0, s = 1) the corner (-13, -18.5) lands at (18.5, -13) from the
            // centre.
            for (int k = 0; k < 4; ++k)
                v[i * 4 + k] = {{static_cast<float>(b.x) + lx[k] * c - ly[k] * s,
                                 static_cast<float>(b.y) + lx[k] * s + ly[k] * c},
                                {255, 255, 255, 255},
                                {us[k], vs[k]}};
        }
        SDL_RenderGeometry(r, tex, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        // SDL may queue draw commands. Flushing makes the software renderer do its pixel work
        // inside the timed iteration.
        SDL_RenderFlush(r);
    }
    // The order matters: the texture belongs to the renderer, and the renderer draws into the
    // surface.
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// The display list's own work: transforms, bounds and batching, drawn into a null renderer.
void BM_DisplayListOnly(benchmark::State& state) {
    DisplayListScene scene(static_cast<int>(state.range(0)));
    engine::NullRenderer renderer({kW, kH});
    for (auto _ : state) {
        scene.update();
        scene.stage->draw(renderer);
        // Keeps the compiler from discarding the bounds, whose cost is part of this measurement.
        benchmark::DoNotOptimize(scene.stage->bounds(nullptr));
    }
}

// The arguments become part of the names, as in "BM_DisplayList/500", and main looks results up by
// those names. Change the sizes in both places.
BENCHMARK(BM_DisplayList)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWritten)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayListOnly)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Collects each run's time per frame, in milliseconds, by benchmark name.
class Collector final : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ms;
    // Skips aggregates such as means, and a repeated name keeps its last run. Times arrive in each
    // benchmark's own unit: 250 us is stored as 0.25, and any unit but microseconds is taken as
    // milliseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                ms[r.benchmark_name()] =
                    r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n%8s %16s %16s %8s\n", "sprites", "display list ms", "hand-written ms", "ratio");
    for (const char* n : {"500", "2000", "8000"}) {
        // A benchmark left out by a command-line filter has no entry, so operator[] yields 0. The
        // hw > 0 test below then prints a ratio of 0 rather than dividing by zero.
        const double dl = collector.ms["BM_DisplayList/" + std::string(n)];
        const double hw = collector.ms["BM_HandWritten/" + std::string(n)];
        std::printf("%8s %16.3f %16.3f %8.3f%s\n", n, dl, hw, hw > 0 ? dl / hw : 0.0,
                    std::string(n) == "2000" ? "   (goal: at most 1.25)" : "");
    }
    // Back from the stored milliseconds: 0.15 prints as 150 us.
    const double own = collector.ms["BM_DisplayListOnly/2000"] * 1000.0;
    std::printf("display list's own cost, 2000 sprites: %.1f us per frame   (goal: under 200 us)\n", own);
    benchmark::Shutdown();
    return 0;
}
