// One picture of a small form drawn by the overlay over a halted display list, kept as
// nimbrel-overlay-form.png in the temporary folder for a person to look at.

#include <filesystem>

#include "OverlayFixture.h"
#include "TestTextures.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"
#include "engine/overlay/CheckBox.h"
#include "engine/overlay/DimRect.h"
#include "engine/overlay/InputField.h"
#include "engine/overlay/OverlayButton.h"
#include "engine/overlay/OverlayClip.h"
#include "engine/overlay/RadioButton.h"

namespace engine::testing {
namespace {

// Pixels of `px` in the rectangle darker than `limit` in every channel.
int darkPixels(const Bitmap& px, int x0, int y0, int x1, int y1, int limit = 80) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba8 c = px.pixel(x, y);
            if (c.r < limit && c.g < limit && c.b < limit) ++n;
        }
    return n;
}

TEST_F(OverlayTest, RendersASmallForm) {
    app->setDrawing(true);
    app->stage().setColor(0x3A7D44);  // the game beneath
    app->stopDisplayList();
    overlay->root().addChild(std::make_shared<DimRect>(*overlay));

    auto form = std::make_shared<OverlayClip>();
    form->setPosition(100, 60);
    overlay->root().addChild(form);
    form->addNamed("panel", std::make_shared<Quad>(600, 480, 0x2B4C7E));
    auto label = [&](const char* name, const char* text, double x, double y) {
        auto t = std::make_shared<TextField>(200, 40, text, "MyFontVerdana", 20, kWhite);
        t->setHAlign(HAlign::Left);
        t->setPosition(x, y);
        form->addNamed(name, t);
    };
    label("user_lbl", "User name", 30, 30);
    auto user = std::make_shared<InputField>(focus(), 340, 44);
    user->setPosition(230, 28);
    form->addNamed("username_txt", user);
    user->setText("corvus.corax");
    label("pass_lbl", "Password", 30, 90);
    auto password = std::make_shared<InputField>(focus(), 340, 44);
    password->setPosition(230, 88);
    password->setMasked(true);
    password->setText("hunter2");
    form->addNamed("password_txt", password);
    focus().setFocus(user.get());
    user->setSelection(0, 6);

    auto group = std::make_shared<RadioGroup>();
    const char* choices[] = {"Often", "Sometimes", "Never"};
    for (int i = 0; i < 3; ++i) {
        auto r = std::make_shared<RadioButton>(group, 28);
        r->setPosition(30, 160 + 45 * i);
        form->addNamed("opt" + std::to_string(i + 1) + "_btn", r);
        label(("opt" + std::to_string(i + 1) + "_txt").c_str(), choices[i], 70, 154 + 45 * i);
    }
    group->setSelection(group->buttons()[1]);
    auto box = std::make_shared<CheckBox>(28);
    box->setPosition(330, 160);
    box->setSelected(true);
    form->addNamed("remember_chk", box);
    label("remember_lbl", "Remember me", 370, 154);

    auto login =
        std::make_shared<OverlayButton>(focus(), solidTexture(200, 56, {60, 170, 90, 255}), "LOG IN");
    login->setPosition(60, 390);
    form->addNamed("login_btn", login);
    auto later = std::make_shared<OverlayButton>(focus(), solidTexture(200, 56, {60, 170, 90, 255}), "LATER");
    later->setPosition(340, 390);
    later->setEnabled(false, 0.4);
    form->addNamed("skip_btn", later);

    app->stepFrame();
    const Bitmap px = renderer->snapshot();
    const auto out = std::filesystem::temp_directory_path() / "nimbrel-overlay-form.png";
    px.savePng(out);

    // The game shows through the dim rectangle at 15 %.
    const Rgba8 dimmed = px.pixel(20, 20);
    EXPECT_NEAR(dimmed.g, 0x7D * 0.15, 3);
    // Both fields hold dark glyphs: the name, and the stars of the password.
    EXPECT_GT(darkPixels(px, 330 + 10, 88, 330 + 200, 132), 80);
    EXPECT_GT(darkPixels(px, 330 + 10, 148, 330 + 120, 192), 40);
    // The selection is highlighted in blue in the focused field, with the caret after it.
    const Rgba8 selected = px.pixel(332 + 12, 110);
    EXPECT_GT(selected.b, selected.r + 40);
    // The chosen radio button has its dot; the others are hollow.
    const auto centre = [&](int i) { return px.pixel(100 + 30 + 14, 60 + 160 + 45 * i + 14); };
    EXPECT_GT(centre(1).r, 200);
    EXPECT_LT(centre(0).r, 100);
    // The disabled button is fainter than the enabled one.
    const Rgba8 on = px.pixel(100 + 70, 60 + 395), off = px.pixel(100 + 350, 60 + 395);
    EXPECT_GT(on.g, off.g + 30);
    EXPECT_GT(std::filesystem::file_size(out), 1000u);
}

}  // namespace
}  // namespace engine::testing
