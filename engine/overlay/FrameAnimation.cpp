/*
 * Puts a movie clip on the overlay's clock when the container enters the stage and takes it off
 * when it leaves. The clock is held weakly and locked for each use, so once it is gone these steps
 * do nothing. Frames can be loaded from numbered image files beforehand.
 */
#include "engine/overlay/FrameAnimation.h"

#include <cstdio>
#include <stdexcept>

#include "engine/anim/AnimationClock.h"
#include "engine/gfx/Bitmap.h"
#include "engine/overlay/NativeOverlay.h"

namespace engine {

FrameAnimation::FrameAnimation(const NativeOverlay& overlay, std::vector<Texture> frames, double fps)
    : clock_(overlay.sharedClock()), clip_(std::make_shared<MovieClip>(std::move(frames), fps)) {
    addChild(clip_);
    // The listeners belong to the animation, so `this` outlives every call of them.
    addEventListener(Event::ADDED_TO_STAGE, [this](Event&) {
        if (auto clock = clock_.lock()) clock->add(clip_);
    });
    addEventListener(Event::REMOVED_FROM_STAGE, [this](Event&) {
        if (auto clock = clock_.lock()) clock->remove(clip_.get());
    });
}

FrameAnimation::~FrameAnimation() {
    // Covers destruction without a preceding removal from the stage.
    if (auto clock = clock_.lock()) clock->remove(clip_.get());
}

std::vector<Texture> FrameAnimation::loadFrames(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<Texture> frames;
    for (int i = 1;; ++i) {
        char number[16];
        // Numbers are padded to four digits, so 12 becomes 0012. The first gap ends the sequence,
        // even if later files exist.
        std::snprintf(number, sizeof number, "%04d", i);
        const auto file = dir / (prefix + number + ".png");
        if (!std::filesystem::exists(file)) break;
        frames.push_back(
            Texture::whole(std::make_shared<TextureSource>(Bitmap::load(file), file.filename())));
    }
    if (frames.empty())
        throw std::runtime_error("no animation frames " + (dir / (prefix + "0001.png")).string());
    return frames;
}

}  // namespace engine
