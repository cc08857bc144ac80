/*
 * Exercises the display tree: child order and ownership, coordinate spaces, hit testing and event
 * dispatch. Each test builds its own small tree of containers and quads, so no state passes from
 * one to the next. Geometry is checked by placing objects with exact numbers and asking for their
 * bounds or for the object under a point. Event tests record the listeners that ran in a vector
 * and compare the order, since the order is part of what callers rely on.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"

namespace engine {
namespace {

std::shared_ptr<Quad> quad(double w, double h, std::string name = {}) {
    auto q = std::make_shared<Quad>(w, h);
    q->setName(std::move(name));
    return q;
}

// Lists children from index 0 upwards, which is bottom to top, so one comparison checks both
// membership and stacking order.
std::vector<std::string> names(const DisplayObjectContainer& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.numChildren(); ++i)
        out.push_back(c.childAt(i)->name());
    return out;
}

TEST(DisplayObjectContainer, ChildOrderOperations) {
    auto box = std::make_shared<DisplayObjectContainer>();
    auto a = quad(1, 1, "a"), b = quad(1, 1, "b"), c = quad(1, 1, "c");
    box->addChild(a);
    box->addChild(b);
    // Inserting at 0 shifts the children already there up by one, so b ends at index 2.
    box->addChildAt(c, 0);
    EXPECT_EQ(names(*box), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(box->childIndex(b.get()), 2);
    EXPECT_EQ(box->childByName("a"), a.get());
    EXPECT_EQ(box->childByName("zz"), nullptr);

    // Re-adding moves the child to the top instead of duplicating it.
    box->addChild(c);
    EXPECT_EQ(names(*box), (std::vector<std::string>{"a", "b", "c"}));
    box->setChildIndex(c.get(), 0);
    EXPECT_EQ(names(*box), (std::vector<std::string>{"c", "a", "b"}));

    // Removal hands back the owning pointer and clears the parent link. Removing the same object
    // again is harmless and gives null, so callers can tell whether it was a child.
    EXPECT_EQ(box->removeChild(a.get()), a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(box->removeChild(a.get()), nullptr);
    EXPECT_TRUE(box->contains(b.get()));
    EXPECT_FALSE(box->contains(a.get()));

    // Adding to another container takes the child away from the first.
    auto other = std::make_shared<DisplayObjectContainer>();
    other->addChild(b);
    EXPECT_EQ(names(*box), (std::vector<std::string>{"c"}));
    EXPECT_EQ(b->parent(), other.get());

    box->removeChildren();
    EXPECT_EQ(box->numChildren(), 0);
    EXPECT_EQ(c->parent(), nullptr);
}

// The leaf joins the branch before any listener exists, so its own "added" event is not in the
// record. What follows shows that "added" and "removed" concern the object that was moved, while
// the stage events go to its descendants too, parents first.
TEST(DisplayObjectContainer, AddedAndStageEventsReachTheWholeSubtree) {
    auto stage = std::make_shared<Stage>();
    auto branch = std::make_shared<DisplayObjectContainer>();
    auto leaf = quad(1, 1);
    branch->addChild(leaf);
    std::vector<std::string> seen;
    for (auto* o : {static_cast<DisplayObject*>(branch.get()), static_cast<DisplayObject*>(leaf.get())})
        for (auto type : {Event::ADDED, Event::ADDED_TO_STAGE, Event::REMOVED, Event::REMOVED_FROM_STAGE})
            o->addEventListener(type, [&seen, o, isBranch = o == branch.get()](Event& e) {
                if (e.currentTarget() == o) seen.push_back((isBranch ? "branch:" : "leaf:") + e.type());
            });
    stage->addChild(branch);
    EXPECT_EQ(seen, (std::vector<std::string>{"branch:added", "branch:addedToStage", "leaf:addedToStage"}));
    EXPECT_EQ(leaf->stage(), stage.get());
    seen.clear();
    branch->removeFromParent();
    EXPECT_EQ(seen, (std::vector<std::string>{"branch:removed", "branch:removedFromStage",
                                              "leaf:removedFromStage"}));
    EXPECT_EQ(leaf->stage(), nullptr);
}

TEST(DisplayObject, BoundsFollowPositionScalePivotAndRotation) {
    auto root = std::make_shared<DisplayObjectContainer>();
    auto parent = std::make_shared<DisplayObjectContainer>();
    auto q = quad(100, 50);
    root->addChild(parent);
    parent->addChild(q);
    parent->setPosition(10, 20);
    parent->setScale(2);
    q->setPosition(5, 5);
    q->setPivotX(50);

    EXPECT_EQ(q->bounds(q.get()), (Rect{0, 0, 100, 50}));
    // The pivot is subtracted before the position is added: x = 5 - 50 = -45. One level up, the
    // parent's scale and position give -45 * 2 + 10 = -80 and 5 * 2 + 20 = 30.
    EXPECT_EQ(q->bounds(parent.get()), (Rect{-45, 5, 100, 50}));
    EXPECT_EQ(q->bounds(nullptr), (Rect{-80, 30, 200, 100}));
    EXPECT_EQ(parent->bounds(nullptr), (Rect{-80, 30, 200, 100}));
    // Width is measured in the parent's space, so the parent's own scale of 2 does not show here.
    EXPECT_DOUBLE_EQ(q->width(), 100);

    // A quarter turn swaps the extents; the pivot stays where the parent put it.
    q->setRotation(std::numbers::pi / 2);
    // Around the pivot the quad spans x -50..50 and y 0..50. A quarter turn makes that x -50..0
    // and y -50..50, and adding the position (5, 5) gives a corner at (-45, -45). The sine and
    // cosine are not exact, hence the tolerance.
    const Rect r = q->bounds(parent.get());
    EXPECT_NEAR(r.x, -45, 1e-9);
    EXPECT_NEAR(r.y, -45, 1e-9);
    EXPECT_NEAR(r.width, 50, 1e-9);
    EXPECT_NEAR(r.height, 100, 1e-9);

    // Setting the size scales; a mirrored object stays mirrored.
    q->setRotation(0);
    q->setScaleX(-1);
    // The new scale is the wanted size over the unscaled size, with the old sign kept: 300 / 100 =
    // 3 becomes -3. The height gives 25 / 50 = 0.5.
    q->setWidth(300);
    EXPECT_DOUBLE_EQ(q->scaleX(), -3);
    q->setHeight(25);
    EXPECT_DOUBLE_EQ(q->scaleY(), 0.5);

    // Going out to global space and back must cancel out, even through the mirrored scale and the
    // pivot.
    const Point g = q->localToGlobal({0, 0});
    const Point back = q->globalToLocal(g);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST(DisplayObject, BoundsInAnySpaceOfTheTree) {
    // root ─ outer (at 100,0, scale 2) ─ inner (at 10,10) ─ q (100 × 50 at 1,2)
    //      └ side (at 0,300, scale 0.5)
    auto root = std::make_shared<DisplayObjectContainer>();
    auto outer = std::make_shared<DisplayObjectContainer>();
    auto inner = std::make_shared<DisplayObjectContainer>();
    auto side = std::make_shared<DisplayObjectContainer>();
    auto q = quad(100, 50);
    root->addChild(outer);
    root->addChild(side);
    outer->addChild(inner);
    inner->addChild(q);
    outer->setPosition(100, 0);
    outer->setScale(2);
    inner->setPosition(10, 10);
    side->setPosition(0, 300);
    side->setScale(0.5);
    q->setPosition(1, 2);

    struct Case {
        const char* space;
        const DisplayObject* target;
        Rect expected;
    };
    // Offsets add up on the way to the root: 1 + 10 = 11 in outer, then 11 * 2 + 100 = 122 at the
    // top. For the side branch the path goes on down through the inverse of its transform: (122 -
    // 0) / 0.5 = 244 and (24 - 300) / 0.5 = -552.
    const Case cases[] = {
        {"its own", q.get(), {0, 0, 100, 50}},
        {"its parent", inner.get(), {1, 2, 100, 50}},
        {"an ancestor above the parent", outer.get(), {11, 12, 100, 50}},
        {"the top", root.get(), {122, 24, 200, 100}},
        {"the top, as no space", nullptr, {122, 24, 200, 100}},
        {"a branch beside it", side.get(), {244, -552, 400, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(q->bounds(c.target), c.expected) << "in " << c.space << " space";
    // A container's size in its parent's space comes from its children's bounds there.
    EXPECT_DOUBLE_EQ(inner->width(), 100);
    EXPECT_DOUBLE_EQ(inner->height(), 50);
}

TEST(DisplayObject, HitTestHonoursVisibilityAndTouchabilityOfEveryAncestor) {
    struct Case {
        const char* what;
        bool outerVisible, outerTouchable, innerVisible, innerTouchable, leafTouchable;
        bool expectLeaf;
    };
    // Each row after the first switches off exactly one flag, so a failure names the ancestor or
    // property that was ignored.
    const Case cases[] = {
        {"all on", true, true, true, true, true, true},
        {"outer invisible", false, true, true, true, true, false},
        {"outer untouchable", true, false, true, true, true, false},
        {"inner invisible", true, true, false, true, true, false},
        {"inner untouchable", true, true, true, false, true, false},
        {"leaf untouchable", true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        auto stage = std::make_shared<Stage>();
        auto outer = std::make_shared<DisplayObjectContainer>();
        auto inner = std::make_shared<DisplayObjectContainer>();
        auto below = quad(200, 200, "below");
        auto leaf = quad(50, 50, "leaf");
        stage->addChild(below);
        stage->addChild(outer);
        outer->addChild(inner);
        inner->addChild(leaf);
        outer->setPosition(100, 100);
        outer->setVisible(c.outerVisible);
        outer->setTouchable(c.outerTouchable);
        inner->setVisible(c.innerVisible);
        inner->setTouchable(c.innerTouchable);
        leaf->setTouchable(c.leafTouchable);
        // With outer at (100, 100) the leaf covers 100..150 both ways, and `below` covers 0..200,
        // so (120, 120) lies on both and the flags alone decide which is hit.
        DisplayObject* hit = stage->hitTest({120, 120});
        // What the leaf does not take falls through to the object below it.
        EXPECT_EQ(hit, c.expectLeaf ? static_cast<DisplayObject*>(leaf.get()) : below.get()) << c.what;
        // A point over no child yields the stage itself, not null, whatever the flags are.
        EXPECT_EQ(stage->hitTest({900, 700}), stage.get()) << c.what;
    }
}

TEST(DisplayObject, HitTestFindsTheTopmostAndRespectsRotation) {
    auto stage = std::make_shared<Stage>();
    auto bottom = quad(100, 100, "bottom"), top = quad(100, 100, "top");
    stage->addChild(bottom);
    stage->addChild(top);
    top->setPosition(50, 0);
    // The quads overlap for x from 50 to 100, where the later child wins; at x = 25 only the
    // bottom one is present.
    EXPECT_EQ(stage->hitTest({75, 50}), top.get());
    EXPECT_EQ(stage->hitTest({25, 50}), bottom.get());
    // Turned a quarter about its origin, `top` now covers x in (-50, 50].
    top->setRotation(std::numbers::pi / 2);
    EXPECT_EQ(stage->hitTest({75, 50}), bottom.get());
    EXPECT_EQ(stage->hitTest({25, 50}), top.get());
    // Before the turn `top` reached x = 150 and covered this point. A test against the old,
    // unrotated box would still report it.
    EXPECT_EQ(stage->hitTest({125, 50}), stage.get());
}

TEST(Events, BubbleFromTargetToRootAndCanBeStopped) {
    auto root = std::make_shared<DisplayObjectContainer>();
    auto mid = std::make_shared<DisplayObjectContainer>();
    auto leaf = quad(1, 1);
    root->addChild(mid);
    mid->addChild(leaf);
    std::vector<std::string> order;
    leaf->addEventListener("ping", [&](Event& e) {
        order.push_back("leaf");
        EXPECT_EQ(e.target(), leaf.get());
    });
    const ListenerId midId = mid->addEventListener("ping", [&](Event& e) {
        order.push_back("mid");
        // The current target changes at each step of the climb, while the target stays the leaf
        // that dispatched.
        EXPECT_EQ(e.currentTarget(), mid.get());
    });
    root->addEventListener("ping", [&](Event&) { order.push_back("root"); });

    Event bubbling("ping", true);
    leaf->dispatchEvent(bubbling);
    EXPECT_EQ(order, (std::vector<std::string>{"leaf", "mid", "root"}));

    order.clear();
    Event flat("ping", false);
    leaf->dispatchEvent(flat);
    EXPECT_EQ(order, (std::vector<std::string>{"leaf"}));

    order.clear();
    mid->removeEventListener(midId);
    mid->addEventListener("ping", [&](Event& e) {
        order.push_back("mid-stop");
        e.stopPropagation();
    });
    // The same event object is dispatched a second time, and it must again start at the leaf and
    // climb. Stopping at mid keeps it from root but does not undo the leaf's listener.
    leaf->dispatchEvent(bubbling);
    EXPECT_EQ(order, (std::vector<std::string>{"leaf", "mid-stop"}));
}

TEST(Events, ListenersRemovedDuringDispatchDoNotRunAndTheTargetMayBeDropped) {
    auto root = std::make_shared<DisplayObjectContainer>();
    auto leaf = quad(1, 1);
    root->addChild(leaf);
    std::vector<std::string> order;
    ListenerId second = 0;
    // This listener captures `second` by reference, so it reads the id assigned below, after its
    // own registration. A capture by value would hold 0 and remove the wrong thing.
    leaf->addEventListener("go", [&](Event&) {
        order.push_back("first");
        leaf->removeEventListener(second);
        // Dropping every outside reference mid-dispatch must not free the object under us.
        root->removeChildren();
        leaf.reset();
    });
    second = leaf->addEventListener("go", [&](Event&) { order.push_back("second"); });
    root->addEventListener("go", [&](Event&) { order.push_back("root"); });
    Event e("go", true);
    leaf->dispatchEvent(e);
    // Root still hears the event although the leaf was detached from it during the first listener:
    // the climb does not depend on the parent link that remains afterwards.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "root"}));
    EXPECT_FALSE(root->hasEventListener("nothing"));
}

}  // namespace
}  // namespace engine
