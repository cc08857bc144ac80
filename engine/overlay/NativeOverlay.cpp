/*
 * Connects a separate Stage to the application through three hooks, set in the constructor and
 * cleared in the destructor. handlePointer decides for each pointer id whether the overlay takes
 * an event, and owned_ carries that decision from the start of a touch to its end. update checks
 * the focus and moves the overlay clock, and draw renders the stage through a batch of its own.
 */
#include "engine/overlay/NativeOverlay.h"

#include "engine/anim/AnimationClock.h"
#include "engine/app/Application.h"

namespace engine {

NativeOverlay::NativeOverlay(Application& app)
    : app_(app), clock_(std::make_shared<AnimationClock>()), root_(std::make_shared<Stage>()) {
    focus_ = std::make_unique<FocusManager>(app_, *root_);
    app_.setPointerHook([this](const PointerEvent& e) {
        return handlePointer(e.id, e.phase, e.physical, app_.clock().nowMs());
    });
    app_.setOverlayDraw([this](Renderer& r) { draw(r); });
    app_.setOverlayUpdate([this] { update(); });
}

NativeOverlay::~NativeOverlay() {
    // The hooks capture `this`, so they are cleared before any member goes.
    app_.setPointerHook(nullptr);
    app_.setOverlayDraw(nullptr);
    app_.setOverlayUpdate(nullptr);
    // Overlay content may still use the overlay's clock as it goes.
    root_->removeChildren();
}

AnimationClock& NativeOverlay::clock() {
    return *clock_;
}

PixelSize NativeOverlay::size() const {
    return app_.platform().renderer().outputSize();
}

bool NativeOverlay::handlePointer(int id, TouchPhase phase, Point physical, double timestampMs) {
    const bool owned = owned_.count(id) > 0;
    // A touch that began elsewhere stays with the caller, even after it slides over overlay
    // content.
    if (!owned && phase != TouchPhase::Began && phase != TouchPhase::Hover) return false;
    if (!owned) {
        DisplayObject* hit = root_->hitTest(physical);
        // A hit on the bare root counts as empty space.
        const bool onContent = hit && hit != root_.get();
        if (phase == TouchPhase::Hover) {
            // Hovers always reach the overlay, so its widgets learn when the pointer leaves.
            root_->processTouch(id, phase, physical, timestampMs);
            return onContent;
        }
        if (!onContent) return false;
        owned_.insert(id);
    }
    root_->processTouch(id, phase, physical, timestampMs);
    // Released only after the dispatch; the next touch with this id is hit-tested afresh.
    if (phase == TouchPhase::Ended) owned_.erase(id);
    return true;
}

void NativeOverlay::update() {
    focus_->validate();
    const double now = app_.clock().nowMs();
    // lastMs_ starts at -1, so the first update advances by 0. Later, 1000 ms followed by 1016 ms
    // advances by 0.016 s.
    clock_->advanceTime(lastMs_ < 0 ? 0 : (now - lastMs_) / 1000.0);
    lastMs_ = now;
}

void NativeOverlay::draw(Renderer& renderer) {
    if (root_->numChildren() == 0) return;
    // A batch is tied to the renderer it was made with, so another renderer needs a new one.
    if (!batch_ || batchRenderer_ != &renderer) {
        batch_ = std::make_unique<RenderBatch>(renderer);
        batchRenderer_ = &renderer;
    }
    root_->render(*batch_, root_->transformationMatrix(), root_->alpha());
    batch_->flush();
}

}  // namespace engine
