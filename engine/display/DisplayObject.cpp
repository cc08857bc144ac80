/*
 * Works out where a display object sits relative to others and answers size, hit and visibility
 * queries. Setters of position, pivot, scale and rotation only mark the local matrix dirty;
 * transformationMatrix rebuilds it on the next read, and transformationMatrixTo chains these
 * matrices along the parent pointers. Point conversions use that chain, while width and height go
 * through the virtual bounds.
 */
#include "engine/display/DisplayObject.h"

#include <algorithm>
#include <cmath>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Stage.h"

namespace engine {

DisplayObject::~DisplayObject() = default;

void DisplayObject::setAlpha(double v) {
    alpha_ = std::clamp(v, 0.0, 1.0);
}

void DisplayObject::alignPivotToCenter() {
    const Rect b = bounds(this);
    setPivotX(b.x + b.width / 2);
    setPivotY(b.y + b.height / 2);
}

DisplayObject* DisplayObject::root() {
    DisplayObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

Stage* DisplayObject::stage() {
    return dynamic_cast<Stage*>(root());
}

void DisplayObject::listenersChanged(std::string_view type) {
    // An empty type means listeners of every type were removed, enter-frame ones perhaps among
    // them, so the stage is told then too.
    if (type.empty() || type == Event::ENTER_FRAME)
        if (Stage* s = stage()) s->displayListChanged();
}

void DisplayObject::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

EventDispatcher* DisplayObject::bubbleParent() const {
    return parent_;
}

const Matrix& DisplayObject::transformationMatrix() const {
    if (dirty_) {
        // Most objects are never turned: skip the trigonometry for them.
        const double cs = rotation_ == 0.0 ? 1.0 : std::cos(rotation_);
        const double sn = rotation_ == 0.0 ? 0.0 : std::sin(rotation_);
        const double a = scaleX_ * cs, b = scaleX_ * sn, c = -scaleY_ * sn, d = scaleY_ * cs;
        // The translation makes the pivot land on (x, y). With x 100, pivotX 10, scaleX 2 and no
        // rotation, tx is 100 - 10 * 2 = 80, and local x 10 maps to 2 * 10 + 80 = 100.
        matrix_ = {a, b, c, d, x_ - pivotX_ * a - pivotY_ * c, y_ - pivotX_ * b - pivotY_ * d};
        dirty_ = false;
    }
    return matrix_;
}

Matrix DisplayObject::transformationMatrixTo(const DisplayObject* targetSpace) const {
    if (targetSpace == this) return {};
    if (targetSpace && targetSpace == parent_) return transformationMatrix();
    // Up to the target when it is an ancestor (the common case: a child's bounds in its
    // parent's parent); else up to the top, then back down into the target's space.
    Matrix toTop;
    for (const DisplayObject* o = this; o->parent_; o = o->parent_) {
        toTop = toTop.then(o->transformationMatrix());
        if (o->parent_ == targetSpace) return toTop;
    }
    if (!targetSpace) return toTop;
    // The target is not an ancestor here, so both paths run to the top and the target's is undone
    // by its inverse. This relies on both objects sharing one topmost ancestor.
    Matrix targetToTop;
    for (const DisplayObject* o = targetSpace; o->parent_; o = o->parent_)
        targetToTop = targetToTop.then(o->transformationMatrix());
    return toTop.then(targetToTop.inverted());
}

Point DisplayObject::localToGlobal(Point local) const {
    return transformationMatrixTo(nullptr).apply(local);
}

Point DisplayObject::globalToLocal(Point global) const {
    return transformationMatrixTo(nullptr).inverted().apply(global);
}

double DisplayObject::width() const {
    return bounds(parent_).width;
}
double DisplayObject::height() const {
    return bounds(parent_).height;
}

// Measures at unit scale first, because the bounds include the current scale. If that gives 50 and
// 100 is asked for, the scale becomes 2; a mirrored object keeps its negative sign. With no width
// to measure, the scale stays at 1 or -1.
void DisplayObject::setWidth(double w) {
    const double sign = scaleX_ < 0 ? -1.0 : 1.0;
    setScaleX(sign);
    const double actual = width();
    if (actual != 0.0) setScaleX(sign * w / actual);
}

void DisplayObject::setHeight(double h) {
    const double sign = scaleY_ < 0 ? -1.0 : 1.0;
    setScaleY(sign);
    const double actual = height();
    if (actual != 0.0) setScaleY(sign * h / actual);
}

DisplayObject* DisplayObject::hitTest(Point local) {
    if (!visible_ || !touchable_) return nullptr;
    return bounds(this).contains(local) ? this : nullptr;
}

bool DisplayObject::visibleWithAncestors() const {
    for (const DisplayObject* o = this; o; o = o->parent())
        if (!o->visible()) return false;
    return true;
}

}  // namespace engine
