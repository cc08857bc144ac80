#pragma once
// Keeps images read on demand (see TextureSource) in memory only while something shows them.
// Once a frame it looks at each image it watches: one that a display object has come to use
// is read on a worker, then uploaded a band of rows per frame (its texture made in a frame of
// its own); one that nothing has used for a while gives up its pixels and its texture.
//
// "Used" means referenced beyond the references the image had when it was watched (its atlas):
// a picture made for a scenery that has not scrolled in yet counts, so it is read and uploaded
// before it shows. Drawn before it is ready, the renderer reads and uploads it at once.

#include <cstddef>
#include <future>
#include <memory>
#include <vector>

#include "engine/anim/Animatable.h"
#include "engine/gfx/Bitmap.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextureSource.h"

namespace engine {

class PageStreamer final : public Animatable {
  public:
    struct Settings {
        int rowsPerFrame = 512;
        // Frames an unused image stays before it is evicted (a picture that leaves and comes
        // back at once is not read again).
        int keepFrames = 2;
    };
    explicit PageStreamer(Renderer& renderer) : PageStreamer(renderer, Settings{}) {}
    PageStreamer(Renderer& renderer, Settings settings);
    ~PageStreamer() override;
    PageStreamer(const PageStreamer&) = delete;
    PageStreamer& operator=(const PageStreamer&) = delete;

    // Watches `page` from now on (an image not read on demand is ignored). A kept page is read
    // ahead at once and stays, used or not (for pictures that must show the moment they come).
    void watch(std::shared_ptr<const TextureSource> page, bool keep = false);
    void advanceTime(double seconds) override;
    // While held, it reads but leaves the renderer alone (another upload has the frames).
    void hold(bool held) { held_ = held; }

    // How many watched images hold their pixels or a texture now.
    std::size_t resident() const;

  private:
    enum class State { Idle, Reading, Uploading, Resident };
    struct Page {
        std::shared_ptr<const TextureSource> source;
        long baseUses = 0;  // the references it had when watched, this one included
        State state = State::Idle;
        std::future<Bitmap> reading;
        bool made = false;  // its texture, while uploading
        int unusedFrames = 0;
        bool keep = false;
    };
    void step(Page& page);

    Renderer& renderer_;
    Settings settings_;
    std::vector<Page> pages_;
    bool held_ = false;
};

}  // namespace engine
