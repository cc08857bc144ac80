#include "engine/gfx/PageStreamer.h"

#include <algorithm>

#include "engine/app/BackgroundWork.h"
#include "engine/platform/FreeMemory.h"

namespace engine {

PageStreamer::PageStreamer(Renderer& renderer, Settings settings)
    : renderer_(renderer), settings_(settings) {}

// A reading still under way is waited for: it reads through its page's source.
PageStreamer::~PageStreamer() = default;

void PageStreamer::watch(std::shared_ptr<const TextureSource> page, bool keep) {
    if (!page || !page->onDemand()) return;
    for (const Page& p : pages_)
        if (p.source == page) return;
    Page p;
    p.source = std::move(page);
    p.baseUses = p.source.use_count();
    p.keep = keep;
    pages_.push_back(std::move(p));
}

void PageStreamer::advanceTime(double) {
    // One image's pixels at a time, read then uploaded, and one renderer step per frame: a frame
    // makes at most one texture or uploads one band, and no reading starts before the image
    // read last is up, so at most one image's pixels are in memory beside the uploaded ones.
    bool reading = std::any_of(pages_.begin(), pages_.end(), [](const Page& p) {
        return p.state == State::Reading || p.state == State::Uploading;
    });
    bool rendering = held_, freed = false;
    const auto evict = [&freed](Page& p) {
        p.source->evict();
        freed = true;
    };
    for (Page& p : pages_) {
        const bool used = p.keep || p.source.use_count() > p.baseUses;
        p.unusedFrames = used ? 0 : p.unusedFrames + 1;
        const bool gone = p.unusedFrames > settings_.keepFrames;
        switch (p.state) {
            case State::Idle:
                if (!used && gone && !p.source->pixelsPending()) evict(p);  // read by a draw
                if (!used || reading) break;
                if (!p.source->pixelsPending()) {  // drawn before its turn: the renderer read it
                    p.state = State::Uploading;
                    p.made = false;
                    break;
                }
                // The page's own reference keeps the source alive while the worker reads it.
                p.reading =
                    std::async(backgroundLaunch(), [src = p.source.get()] { return src->readPixels(); });
                p.state = State::Reading;
                reading = true;
                break;
            case State::Reading: {
                reading = true;
                if (!readyNow(p.reading)) break;
                Bitmap pixels = p.reading.get();  // a broken file throws here, on the game's thread
                if (gone) {
                    p.state = State::Idle;
                    break;
                }
                if (p.source->pixelsPending()) p.source->adoptPixels(std::move(pixels));
                p.state = State::Uploading;
                p.made = false;
                break;
            }
            case State::Uploading:
                if (gone) {
                    evict(p);
                    p.state = State::Idle;
                    break;
                }
                if (rendering) break;
                rendering = true;
                if (renderer_.prepareRows(*p.source, p.made ? settings_.rowsPerFrame : 0)) {
                    p.state = State::Resident;
                    freed = true;  // a renderer that keeps no memory copy has let its pixels go
                }
                p.made = true;
                break;
            case State::Resident:
                if (gone) {
                    evict(p);
                    p.state = State::Idle;
                }
                break;
        }
    }
    // A picture up or gone: what its reading and drawing left freed goes back too.
    if (freed) returnFreeMemory();
}

std::size_t PageStreamer::resident() const {
    std::size_t n = 0;
    for (const Page& p : pages_)
        n += p.state != State::Idle || !p.source->pixelsPending() ? 1 : 0;
    return n;
}

}  // namespace engine
