#pragma once
// The root of the display list: a logical surface of 1024 × 768 points stretched over the whole
// physical surface. It routes touches to the objects under them, broadcasts enter-frame
// events, and draws the tree through a renderer.

#include <functional>
#include <map>
#include <memory>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Touch.h"
#include "engine/gfx/RenderBatch.h"

namespace engine {

class Renderer;

class Stage final : public DisplayObjectContainer {
  public:
    static constexpr double kWidth = 1024;
    static constexpr double kHeight = 768;

    Stage() = default;

    double stageWidth() const { return kWidth; }
    double stageHeight() const { return kHeight; }
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t rgb) { color_ = rgb; }

    // The stage answers hits that no child takes, so touches on empty areas still arrive.
    DisplayObject* hitTest(Point local) override;

    // Feeds one change of one touch, in stage points. Touches that begin go to the object under
    // them and keep that target until they end; hovers go to the object under the pointer, and
    // the object the pointer left gets one more event without the hovering touch.
    void processTouch(int id, TouchPhase phase, Point stagePosition, double timestampMs);
    // Ends every touch in progress (the display list is halted or the window lost focus).
    void cancelTouches(double timestampMs);
    std::size_t activeTouches() const { return touches_.size(); }

    // Sends an EnterFrameEvent to every object on the stage that listens for one, parents
    // first, in the order of the tree as it was when the broadcast began: objects that join
    // during it wait for the next frame, objects that leave still get it, and an object's
    // listeners as they are when its turn comes run.
    void broadcastEnterFrame(double passedSeconds);

    // Draws the whole tree into `renderer`, stretched over its output; `overlay`, when given,
    // draws on top before the frame is finished.
    void draw(Renderer& renderer, const std::function<void(Renderer&)>& overlay = {});
    // Physical pixel to stage point for a surface of the given size.
    static Point toStage(Point physical, PixelSize surface);

  private:
    friend class DisplayObject;
    friend class DisplayObjectContainer;
    // The tree below the stage, parents first, and which of its objects listen for enter-frame
    // events: kept from frame to frame, made again after the tree or those listeners change.
    struct EnterFrameList {
        std::vector<std::shared_ptr<DisplayObject>> tree;
        std::vector<std::size_t> listening;  // indices into `tree`
    };
    void displayListChanged() { enterFrame_.reset(); }
    const std::shared_ptr<const EnterFrameList>& enterFrameList();

    void dispatchTouches(DisplayObject* target, std::vector<Touch> touches);
    std::shared_ptr<const EnterFrameList> enterFrame_;
    std::size_t lastTreeSize_ = 0;
    std::uint32_t color_ = 0x000000;
    std::map<int, Touch> touches_;
    std::unique_ptr<RenderBatch> batch_;
    Renderer* batchRenderer_ = nullptr;
};

}  // namespace engine
