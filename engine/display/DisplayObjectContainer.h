#pragma once
// A display object holding an ordered list of children; later children draw on top and are
// hit first. Adding a child that has a parent moves it.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/display/DisplayObject.h"

namespace engine {

class DisplayObjectContainer : public DisplayObject {
  public:
    using Child = std::shared_ptr<DisplayObject>;

    DisplayObjectContainer() = default;
    ~DisplayObjectContainer() override;

    // Both return the child. An index past the end appends; a negative one prepends.
    DisplayObject& addChild(Child child);
    DisplayObject& addChildAt(Child child, int index);
    // Returns the removed child (null when `child` is not a child of this container).
    Child removeChild(DisplayObject* child);
    Child removeChildAt(int index);
    void removeChildren();

    int numChildren() const { return static_cast<int>(children_.size()); }
    DisplayObject* childAt(int index) const;
    Child sharedChildAt(int index) const;
    DisplayObject* childByName(std::string_view name) const;
    // -1 when `child` is not a child of this container.
    int childIndex(const DisplayObject* child) const;
    void setChildIndex(DisplayObject* child, int index);
    // True for this container itself and for every object inside it, at any depth.
    bool contains(const DisplayObject* object) const;

    Rect bounds(const DisplayObject* targetSpace) const override;
    DisplayObject* hitTest(Point local) override;
    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;
    DisplayObjectContainer* asContainer() final { return this; }

    // Calls `fn` for this object and every object below it, depth first, parents first.
    // The tree is copied first, so `fn` may change it.
    template <class F>
    void forEachInTree(F&& fn) {
        std::vector<std::shared_ptr<DisplayObject>> all;
        collect(all);
        for (auto& o : all)
            fn(*o);
    }

  private:
    friend class Stage;  // builds its enter-frame list straight from the tree
    void collect(std::vector<std::shared_ptr<DisplayObject>>& out);
    static void broadcast(DisplayObject& root, std::string_view type);
    std::vector<Child> children_;
};

}  // namespace engine
