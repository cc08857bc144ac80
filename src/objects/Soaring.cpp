/*
 * Runs one looping clip on the shared animation clock. Joining a container builds the clip once
 * and puts it on the clock; leaving, or destruction, takes it off but keeps the clip, so resume
 * can put the same one back.
 */
#include "src/objects/Soaring.h"

#include <stdexcept>

#include "src/Assets.h"

namespace nimbrel {

Soaring::Soaring(engine::AnimationClock& clock, std::int32_t distance) : clock_(clock), distance_(distance) {
    addEventListener(engine::Event::ADDED, [this](engine::Event& e) {
        // The target test matters because makeArt itself adds a child, whose own ADDED event can
        // reach this listener.
        if (e.target() == this) makeArt();
    });
    addEventListener(engine::Event::REMOVED, [this](engine::Event& e) {
        if (e.target() == this) remove();
    });
}

Soaring::~Soaring() {
    remove();
}

void Soaring::makeArt() {
    if (clip_) return;
    auto frames = Assets::getLayer4Atlas().textures("Thermal_v1_R_0001");
    if (frames.empty()) throw std::runtime_error("layer-4 atlas: no frames for Thermal_v1_R_0001");
    clip_ = std::make_shared<engine::MovieClip>(std::move(frames), 12);
    clip_->setLoop(true);
    addChild(clip_);
    clock_.add(clip_);
}

void Soaring::remove() {
    if (clip_) clock_.remove(clip_.get());
}

void Soaring::resume() {
    if (clip_) clock_.add(clip_);
}

}  // namespace nimbrel
