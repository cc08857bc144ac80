#include "engine/display/Stage.h"

#include "engine/gfx/RenderBatch.h"
#include "engine/gfx/Renderer.h"

namespace engine {

DisplayObject* Stage::hitTest(Point local) {
    if (!visible() || !touchable()) return nullptr;
    if (DisplayObject* hit = DisplayObjectContainer::hitTest(local)) return hit;
    return this;
}

void Stage::dispatchTouches(DisplayObject* target, std::vector<Touch> touches) {
    if (!target) return;
    TouchEvent e(std::move(touches));
    target->dispatchEvent(e);
}

void Stage::processTouch(int id, TouchPhase phase, Point pos, double timestampMs) {
    auto it = touches_.find(id);
    std::shared_ptr<DisplayObject> previousTarget;
    if (it == touches_.end()) {
        Touch t;
        t.id = id;
        t.global = t.previousGlobal = pos;
        it = touches_.emplace(id, t).first;
    } else {
        previousTarget = it->second.target.lock();
    }
    Touch& touch = it->second;
    touch.previousGlobal = touch.global;
    touch.global = pos;
    touch.timestampMs = timestampMs;
    touch.phase = phase;
    if (phase == TouchPhase::Began || phase == TouchPhase::Hover) {
        DisplayObject* hit = hitTest(globalToLocal(pos));
        touch.target = hit ? hit->weak_from_this() : std::weak_ptr<DisplayObject>{};
    }

    // Everyone else is stationary in this event.
    std::vector<Touch> all;
    for (auto& [otherId, other] : touches_) {
        if (otherId != id && other.phase != TouchPhase::Hover) other.phase = TouchPhase::Stationary;
        all.push_back(other);
    }
    const auto target = touch.target.lock();
    if (phase == TouchPhase::Hover && previousTarget && previousTarget != target)
        dispatchTouches(previousTarget.get(), all);
    dispatchTouches(target.get(), std::move(all));
    if (phase == TouchPhase::Ended) touches_.erase(id);
}

void Stage::cancelTouches(double timestampMs) {
    std::vector<int> ids;
    for (const auto& [id, t] : touches_)
        ids.push_back(id);
    for (int id : ids) {
        auto it = touches_.find(id);
        if (it == touches_.end()) continue;
        if (it->second.phase == TouchPhase::Hover)
            touches_.erase(it);
        else
            processTouch(id, TouchPhase::Ended, it->second.global, timestampMs);
    }
}

const std::shared_ptr<const Stage::EnterFrameList>& Stage::enterFrameList() {
    if (!enterFrame_) {
        auto list = std::make_shared<EnterFrameList>();
        // The last list's size: the tree seldom changes by much from one frame to the next.
        list->tree.reserve(lastTreeSize_);
        // The stage itself is not in the list (the list would keep it alive); it comes first.
        for (int i = 0; i < numChildren(); ++i) {
            const Child child = sharedChildAt(i);
            if (auto* box = child->asContainer())
                box->collect(list->tree);
            else
                list->tree.push_back(child);
        }
        lastTreeSize_ = list->tree.size();
        for (std::size_t i = 0; i < list->tree.size(); ++i)
            if (list->tree[i]->hasEventListener(Event::ENTER_FRAME)) list->listening.push_back(i);
        enterFrame_ = std::move(list);
    }
    return enterFrame_;
}

void Stage::broadcastEnterFrame(double passedSeconds) {
    const auto send = [passedSeconds](DisplayObject& o) {
        if (!o.hasEventListener(Event::ENTER_FRAME)) return;
        EnterFrameEvent e(passedSeconds);
        o.dispatchEvent(e);
    };
    const std::uint64_t adds = EventDispatcher::enterFrameListenersAdded();
    // The tree as the broadcast begins, held for the whole of it: a change during it makes a
    // new list for the next frame and leaves this one as it was.
    const std::shared_ptr<const EnterFrameList> list = enterFrameList();
    send(*this);
    std::size_t next = 0;  // the first object of the tree not yet visited
    for (const std::size_t i : list->listening) {
        if (adds != EventDispatcher::enterFrameListenersAdded()) break;
        send(*list->tree[i]);
        next = i + 1;
    }
    // A listener was added during the broadcast, perhaps to an object the listening list does
    // not name: every object not yet visited is asked.
    if (adds != EventDispatcher::enterFrameListenersAdded())
        for (std::size_t i = next; i < list->tree.size(); ++i)
            send(*list->tree[i]);
}

void Stage::draw(Renderer& renderer, const std::function<void(Renderer&)>& overlay) {
    if (!batch_ || batchRenderer_ != &renderer) {
        batch_ = std::make_unique<RenderBatch>(renderer);
        batchRenderer_ = &renderer;
    }
    const PixelSize size = renderer.outputSize();
    renderer.beginFrame(color_);
    const Matrix toPhysical =
        transformationMatrix().then(Matrix::scaling(size.width / kWidth, size.height / kHeight));
    if (visible() && alpha() > 0.0) DisplayObjectContainer::render(*batch_, toPhysical, alpha());
    batch_->flush();
    if (overlay) overlay(renderer);
    renderer.endFrame();
}

Point Stage::toStage(Point physical, PixelSize surface) {
    if (surface.width <= 0 || surface.height <= 0) return physical;
    return {physical.x * kWidth / surface.width, physical.y * kHeight / surface.height};
}

}  // namespace engine
