#pragma once
// The base of everything on the display list: a transform (position, pivot, scale, rotation
// in radians), opacity, visibility, touchability, a name, and a place in a parent container.
//
// Display objects are shared: create them with std::make_shared, hand them to containers as
// std::shared_ptr. A container owns its children; `parent()` is a plain back pointer.

#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/display/EventDispatcher.h"
#include "engine/gfx/Renderer.h"

namespace engine {

class DisplayObjectContainer;
class RenderBatch;
class Stage;

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
  public:
    ~DisplayObject() override;

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v) { x_ = v, dirty_ = true; }
    void setY(double v) { y_ = v, dirty_ = true; }
    void setPosition(double x, double y) { x_ = x, y_ = y, dirty_ = true; }
    double pivotX() const { return pivotX_; }
    double pivotY() const { return pivotY_; }
    void setPivotX(double v) { pivotX_ = v, dirty_ = true; }
    void setPivotY(double v) { pivotY_ = v, dirty_ = true; }
    void alignPivotToCenter();
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double v) { scaleX_ = v, dirty_ = true; }
    void setScaleY(double v) { scaleY_ = v, dirty_ = true; }
    void setScale(double v) { scaleX_ = scaleY_ = v, dirty_ = true; }
    // Radians, clockwise on screen (y grows downwards).
    double rotation() const { return rotation_; }
    void setRotation(double radians) { rotation_ = radians, dirty_ = true; }
    // Opacity, clamped to [0, 1].
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // Visible, and so is every container above it.
    bool visibleWithAncestors() const;
    // An untouchable object, and everything inside it, is passed over by hit tests.
    bool touchable() const { return touchable_; }
    void setTouchable(bool v) { touchable_ = v; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    BlendMode blendMode() const { return blend_; }
    void setBlendMode(BlendMode b) { blend_ = b; }

    DisplayObjectContainer* parent() const { return parent_; }
    // The topmost ancestor (the object itself when it has no parent).
    DisplayObject* root();
    // The stage this object is on, or null.
    Stage* stage();
    void removeFromParent();

    // Parent space from local space.
    const Matrix& transformationMatrix() const;
    // From local space to `targetSpace` (null: the space of the topmost ancestor).
    Matrix transformationMatrixTo(const DisplayObject* targetSpace) const;
    Point localToGlobal(Point local) const;
    Point globalToLocal(Point global) const;

    // Axis-aligned bounds in `targetSpace` (null: the topmost ancestor's; `this`: local).
    virtual Rect bounds(const DisplayObject* targetSpace) const = 0;
    // Size of the bounds in the parent's space; setting them changes the scale.
    double width() const;
    double height() const;
    void setWidth(double w);
    void setHeight(double h);

    // The deepest object under `local` (in this object's space), or null. Invisible and
    // untouchable objects are never hit, nor is anything inside them.
    virtual DisplayObject* hitTest(Point local);

    // Appends this object's geometry to `batch`; `toTarget` maps local space to physical
    // pixels and `alpha` is the product of the ancestors' opacities and this one's.
    virtual void render(RenderBatch& batch, const Matrix& toTarget, double alpha) = 0;

    // This object as a container, or null: what a dynamic_cast would give, for walks of the
    // whole tree that ask it of every object each frame.
    virtual DisplayObjectContainer* asContainer() { return nullptr; }

  protected:
    DisplayObject() = default;
    EventDispatcher* bubbleParent() const override;
    void listenersChanged(std::string_view type) override;
    std::shared_ptr<const void> keepAlive() const override { return weak_from_this().lock(); }

  private:
    friend class DisplayObjectContainer;
    DisplayObjectContainer* parent_ = nullptr;
    double x_ = 0, y_ = 0, pivotX_ = 0, pivotY_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true, touchable_ = true;
    BlendMode blend_ = BlendMode::Normal;
    std::string name_;
    mutable bool dirty_ = true;
    mutable Matrix matrix_;
};

}  // namespace engine
