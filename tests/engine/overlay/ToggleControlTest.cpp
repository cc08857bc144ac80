#include <vector>

#include "OverlayFixture.h"
#include "engine/overlay/CheckBox.h"
#include "engine/overlay/RadioButton.h"

namespace engine::testing {
namespace {

struct ToggleTest : OverlayTest {};

TEST_F(ToggleTest, RadioButtonsOfAGroupAreExclusive) {
    auto group = std::make_shared<RadioGroup>();
    std::vector<std::shared_ptr<RadioButton>> options;
    for (int i = 0; i < 3; ++i) {
        options.push_back(std::make_shared<RadioButton>(group, 32));
        options.back()->setPosition(50, 50 + 50 * i);
        overlay->root().addChild(options.back());
    }
    int changes = 0;
    group->addEventListener(RadioGroup::CHANGE, [&](Event&) { ++changes; });
    EXPECT_EQ(group->selection(), nullptr);
    EXPECT_EQ(group->selectedIndex(), -1);

    tap({60, 110});
    EXPECT_EQ(group->selectedIndex(), 1);
    EXPECT_EQ(changes, 1);
    tap({60, 160});
    EXPECT_EQ(group->selection(), options[2].get());
    EXPECT_FALSE(options[1]->selected());
    EXPECT_EQ(changes, 2);
    tap({60, 160});  // the chosen one again: no change
    EXPECT_EQ(changes, 2);
    tap({60, 300});  // beside the buttons
    EXPECT_EQ(group->selectedIndex(), 2);

    // Selecting from code keeps the group exclusive and tells nobody.
    options[0]->setSelected(true);
    EXPECT_EQ(group->selectedIndex(), 0);
    EXPECT_FALSE(options[2]->selected());
    group->setSelection(nullptr);
    EXPECT_EQ(group->selection(), nullptr);
    EXPECT_EQ(changes, 2);

    // Disabled options cannot be chosen; a button that goes leaves its group.
    options[1]->setEnabled(false);
    tap({60, 110});
    EXPECT_EQ(group->selection(), nullptr);
    options[1]->removeFromParent();
    options.erase(options.begin() + 1);
    EXPECT_EQ(group->buttons().size(), 2u);
    tap({60, 160});
    EXPECT_EQ(group->selectedIndex(), 1);
}

TEST_F(ToggleTest, CheckBoxesToggleOnEachPress) {
    auto a = std::make_shared<CheckBox>(32), b = std::make_shared<CheckBox>(32);
    a->setPosition(50, 50);
    b->setPosition(50, 100);
    overlay->root().addChild(a);
    overlay->root().addChild(b);
    int changes = 0;
    a->addEventListener(CheckBox::CHANGE, [&](Event&) { ++changes; });
    tap({60, 60});
    EXPECT_TRUE(a->selected());
    tap({60, 110});
    EXPECT_TRUE(b->selected());  // boxes are independent
    EXPECT_TRUE(a->selected());
    tap({60, 60});
    EXPECT_FALSE(a->selected());
    EXPECT_EQ(changes, 2);

    // A touch that began on the box and ends off it does not toggle it.
    drag({60, 60}, {300, 300});
    EXPECT_FALSE(a->selected());
    a->setSelected(true);
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace engine::testing
