/*
 * Keeps an ordered child list and runs bounds, hit testing, drawing and life-cycle events over it.
 * Adding sets the back pointer before its events go out, whereas removal sends its events first
 * and detaches afterwards, so dispatch starts with the child attached in both cases. Bounds, hits
 * and rendering recurse through the children's virtual methods. Changes to the list while on a
 * stage are reported to it through displayListChanged.
 */
#include "engine/display/DisplayObjectContainer.h"

#include <algorithm>
#include <limits>

#include "engine/display/Stage.h"

namespace engine {

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children may be held elsewhere and outlive the container, so their plain back pointers must
    // not be left dangling.
    for (auto& c : children_)
        c->parent_ = nullptr;
}

DisplayObject& DisplayObjectContainer::addChild(Child child) {
    return addChildAt(std::move(child), numChildren());
}

DisplayObject& DisplayObjectContainer::addChildAt(Child child, int index) {
    DisplayObject& ref = *child;
    if (child->parent_ == this) {
        setChildIndex(child.get(), index);
        return ref;
    }
    if (child->parent_) child->parent_->removeChild(child.get());
    // Clamped only now, since the removal above runs listeners that may have changed this list.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
    if (Stage* s = stage()) s->displayListChanged();
    Event added{std::string(Event::ADDED), true};
    child->dispatchEvent(added);
    // The stage is looked up again because an ADDED listener may have taken this container off it.
    if (stage()) broadcast(*child, Event::ADDED_TO_STAGE);
    return ref;
}

DisplayObjectContainer::Child DisplayObjectContainer::removeChild(DisplayObject* child) {
    const int i = childIndex(child);
    return i < 0 ? nullptr : removeChildAt(i);
}

DisplayObjectContainer::Child DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) return nullptr;
    // A second owner, so the child survives the listeners and the erase and can be returned.
    Child child = children_[static_cast<std::size_t>(index)];
    // Sent while parent_ is still set: the event bubbles along it, and listeners can still reach
    // the stage from the child.
    Event removed{std::string(Event::REMOVED), true};
    child->dispatchEvent(removed);
    if (stage()) broadcast(*child, Event::REMOVED_FROM_STAGE);
    // A listener may have moved the child already.
    const int now = childIndex(child.get());
    if (now >= 0) {
        if (Stage* s = stage()) s->displayListChanged();
        children_.erase(children_.begin() + now);
        child->parent_ = nullptr;
    }
    return child;
}

void DisplayObjectContainer::removeChildren() {
    while (!children_.empty())
        removeChildAt(numChildren() - 1);
}

DisplayObject* DisplayObjectContainer::childAt(int index) const {
    return sharedChildAt(index).get();
}

DisplayObjectContainer::Child DisplayObjectContainer::sharedChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

DisplayObject* DisplayObjectContainer::childByName(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name() == name) return c.get();
    return nullptr;
}

int DisplayObjectContainer::childIndex(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

void DisplayObjectContainer::setChildIndex(DisplayObject* child, int index) {
    const int from = childIndex(child);
    if (from < 0) return;
    Child keep = children_[static_cast<std::size_t>(from)];
    children_.erase(children_.begin() + from);
    // The index counts positions after the erase. Moving A to 2 in A, B, C leaves B, C and inserts
    // at the end, giving B, C, A.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, std::move(keep));
    if (Stage* s = stage()) s->displayListChanged();
}

bool DisplayObjectContainer::contains(const DisplayObject* object) const {
    for (const DisplayObject* o = object; o; o = o->parent())
        if (o == this) return true;
    return false;
}

Rect DisplayObjectContainer::bounds(const DisplayObject* targetSpace) const {
    if (children_.empty()) {
        const Point p = transformationMatrixTo(targetSpace).apply({0, 0});
        return {p.x, p.y, 0, 0};
    }
    // Starts from a real child, because uniting with a default rectangle would stretch the result
    // to include the target's origin.
    Rect r = children_.front()->bounds(targetSpace);
    for (std::size_t i = 1; i < children_.size(); ++i)
        r = r.united(children_[i]->bounds(targetSpace));
    return r;
}

DisplayObject* DisplayObjectContainer::hitTest(Point local) {
    if (!visible() || !touchable()) return nullptr;
    // Runs backwards because the last child is drawn on top. Each child gets the point in its own
    // space, through the inverse of its matrix. The container does not return itself: a point over
    // no child gives null.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        DisplayObject& c = **it;
        if (!c.visible() || !c.touchable()) continue;
        if (DisplayObject* hit = c.hitTest(c.transformationMatrix().inverted().apply(local))) return hit;
    }
    return nullptr;
}

void DisplayObjectContainer::render(RenderBatch& batch, const Matrix& toTarget, double alpha) {
    for (const auto& c : children_) {
        if (!c->visible() || c->alpha() <= 0.0 || c->scaleX() == 0.0 || c->scaleY() == 0.0) continue;
        c->render(batch, c->transformationMatrix().then(toTarget), alpha * c->alpha());
    }
}

void DisplayObjectContainer::collect(std::vector<std::shared_ptr<DisplayObject>>& out) {
    out.push_back(shared_from_this());
    for (auto& c : children_) {
        if (auto* box = c->asContainer())
            box->collect(out);
        else
            out.push_back(c);
    }
}

void DisplayObjectContainer::broadcast(DisplayObject& root, std::string_view type) {
    std::vector<std::shared_ptr<DisplayObject>> all;
    if (auto* box = root.asContainer())
        box->collect(all);
    else
        all.push_back(root.shared_from_this());
    // The list was copied from the tree and shares ownership, so listeners may add or remove
    // objects during the loop; an object detached meanwhile still gets the event.
    for (auto& o : all) {
        Event e{std::string(type), false};
        o->dispatchEvent(e);
    }
}

}  // namespace engine
