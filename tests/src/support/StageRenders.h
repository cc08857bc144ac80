#pragma once
// Off-screen pictures of the stage for the render tests: each is written to renders/ in the
// test's working folder (the build tree) for a look by eye, and handed back for pixel probes.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/display/Stage.h"
#include "engine/gfx/Bitmap.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/SdlRenderer.h"
#include "src/Assets.h"

namespace nimbrel::testing {

class StageRenders {
  public:
    // Draws the stage; a non-empty name also writes the picture. The first call registers the
    // shipped fonts (the fixture has set up the assets by then).
    engine::Bitmap render(engine::Stage& stage, const std::string& name) {
        if (!prepared_) {
            engine::FontRegistry::instance().registerDirectory(Assets::directory() / "fonts");
            std::filesystem::create_directories(folder_);
            prepared_ = true;
        }
        engine::OffscreenRenderer renderer(1024, 768);
        stage.draw(renderer);
        if (!name.empty()) renderer.savePng((folder_ / name).string());
        return renderer.snapshot();
    }
    const std::filesystem::path& folder() const { return folder_; }

    // Pixels that differ clearly between two pictures inside `area` (stage points, clipped to
    // the stage).
    static int differingPixels(const engine::Bitmap& a, const engine::Bitmap& b, const engine::Rect& area) {
        int n = 0;
        const int x0 = std::max(0, int(area.x)), y0 = std::max(0, int(area.y));
        const int x1 = std::min(1024, int(area.x + area.width)),
                  y1 = std::min(768, int(area.y + area.height));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++n;
            }
        return n;
    }

  private:
    std::filesystem::path folder_ = std::filesystem::current_path() / "renders";
    bool prepared_ = false;
};

}  // namespace nimbrel::testing
