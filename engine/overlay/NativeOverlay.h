#pragma once
// The native overlay: display objects drawn above the display list in physical pixels (the dim
// overlay, dialogs, the loading screen, the wait spinner). It sees pointer input before the
// stage: a touch that begins on overlay content belongs to the overlay until it ends, and never
// reaches the stage. The overlay keeps working while the display list is halted.

#include <memory>
#include <set>

#include "engine/display/Stage.h"
#include "engine/overlay/FocusManager.h"

namespace engine {

class Application;

class NativeOverlay {
  public:
    // Installs itself as the application's pointer hook and overlay drawer.
    explicit NativeOverlay(Application& app);
    NativeOverlay(const NativeOverlay&) = delete;
    NativeOverlay& operator=(const NativeOverlay&) = delete;
    ~NativeOverlay();

    // Children of this container are in physical pixels, origin at the top left. The overlay
    // must outlive everything put on it.
    DisplayObjectContainer& root() { return *root_; }
    // Advances overlay animations: overlay clips go on this clock, which runs every frame
    // (the display list's animation clock stops while it is halted).
    class AnimationClock& clock();
    // The same clock, for content that may outlive the overlay.
    std::weak_ptr<class AnimationClock> sharedClock() const { return clock_; }
    // The keyboard focus and tab order of the overlay's controls.
    FocusManager& focus() { return *focus_; }
    // Physical size of the drawing surface.
    PixelSize size() const;

    // True when the pointer event was taken by overlay content.
    bool handlePointer(int id, TouchPhase phase, Point physical, double timestampMs);

  private:
    void update();
    void draw(Renderer& renderer);
    Application& app_;
    std::shared_ptr<class AnimationClock> clock_;  // before root_: content may use it as it goes
    std::unique_ptr<FocusManager> focus_;          // before root_: controls unregister as they go
    std::shared_ptr<Stage> root_;
    std::set<int> owned_;
    std::unique_ptr<RenderBatch> batch_;
    Renderer* batchRenderer_ = nullptr;
    double lastMs_ = -1;
};

}  // namespace engine
