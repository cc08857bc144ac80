/*
 * These tests drag handles with simulated pointers and check both where the handle ends up and
 * which drag events it reports. The fixture puts a handle in a track scaled by two, so pointer
 * pixels must be converted to the parent's points, and it logs each event's type and position in
 * steps.
 */
#include <vector>

#include "OverlayFixture.h"
#include "engine/display/Quad.h"
#include "engine/overlay/DragHandle.h"

namespace engine::testing {
namespace {

struct DragHandleTest : OverlayTest {
    std::shared_ptr<DisplayObjectContainer> track;  // scaled, so parent space is not pixels
    std::shared_ptr<DragHandle> handle;
    std::vector<std::pair<std::string, double>> steps;

    void SetUp() override {
        OverlayTest::SetUp();
        track = std::make_shared<DisplayObjectContainer>();
        track->setPosition(100, 100);
        track->setScale(2);
        overlay->root().addChild(track);
        handle = std::make_shared<DragHandle>(std::make_shared<Quad>(20, 20));
        handle->setPosition(10, 5);
        track->addChild(handle);
        for (auto type : {DragHandle::DRAG_START, DragHandle::DRAG_MOVE, DragHandle::DRAG_END})
            handle->addEventListener(type, [this](Event& e) {
                // The cast relies on all three drag events being sent as DragEvent objects.
                steps.emplace_back(e.type(), static_cast<DragEvent*>(&e)->position());
            });
    }
};

TEST_F(DragHandleTest, FollowsThePointerAlongItsAxisWithinItsRange) {
    // The handle covers pixels 120–160 × 110–150. Drag 60 pixels right and 40 down: 30 and 20
    // points of the track; only the horizontal part counts.
    drag({130, 120}, {190, 160}, 3);
    EXPECT_DOUBLE_EQ(handle->x(), 40);
    EXPECT_DOUBLE_EQ(handle->y(), 5);
    // One start, three moves and one end. Each move covers 20 pixels, or 10 points, so the
    // positions run 10, 20, 30, 40.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps.front(), (std::pair<std::string, double>{"dragStart", 10}));
    EXPECT_EQ(steps[1], (std::pair<std::string, double>{"dragMove", 20}));
    EXPECT_EQ(steps.back(), (std::pair<std::string, double>{"dragEnd", 40}));
    EXPECT_FALSE(handle->dragging());

    handle->setRange(0, 50);
    // The handle now covers pixels 180 to 220 across. The pull of 310 pixels would take it to 195,
    // and the range stops it at 50; the pull back would end at -55 and stops at 0.
    drag({190, 120}, {500, 120});
    EXPECT_DOUBLE_EQ(handle->x(), 50);
    drag({210, 120}, {0, 120});
    EXPECT_DOUBLE_EQ(handle->x(), 0);
}

TEST_F(DragHandleTest, AHandleThatDoesNotFollowOnlyReports) {
    handle->setFollowsPointer(false);
    drag({130, 120}, {170, 120}, 2);
    EXPECT_DOUBLE_EQ(handle->x(), 10);
    ASSERT_EQ(steps.size(), 4u);
    // The event carries the position the drag asks for, 10 plus 40 / 2, although the handle itself
    // stays at 10.
    EXPECT_DOUBLE_EQ(steps.back().second, 30);
    // A touch beside the handle starts no drag.
    steps.clear();
    drag({300, 300}, {320, 300});
    EXPECT_TRUE(steps.empty());
}

TEST_F(DragHandleTest, VerticalHandlesMoveOnlyUpAndDown) {
    auto vertical = std::make_shared<DragHandle>(std::make_shared<Quad>(20, 20), DragHandle::Axis::Vertical);
    vertical->setPosition(300, 300);
    overlay->root().addChild(vertical);
    // The root is not scaled here, so 60 pixels up takes y from 300 to 240, and the 90 pixels
    // sideways are ignored.
    drag({310, 310}, {400, 250});
    EXPECT_DOUBLE_EQ(vertical->x(), 300);
    EXPECT_DOUBLE_EQ(vertical->y(), 240);
}

}  // namespace
}  // namespace engine::testing
