#pragma once
// A scenery background on the stage of a headless application with the real artwork, its
// foreground band beside it as the gameplay screen places it, random choices from the
// application's seeded source.

#include <memory>

#include "src/objects/BgLayer.h"
#include "src/objects/GameBackground.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {

class SceneryFixture : public ShellFixture {
  protected:
    // Frame time at which the frame factor is exactly 1.
    static constexpr double UNIT_FRAME_MS = 16.66 * 2;
    std::shared_ptr<GameBackground> bg;

    void SetUp() override {
        ShellFixture::SetUp();
        bg = std::make_shared<GameBackground>(data(), app->random());
        app->stage().addChild(bg);
        app->stage().addChild(bg->frontGround());
    }
    void TearDown() override {
        bg.reset();
        ShellFixture::TearDown();
    }
    // Runs unit frames until the scenery has wrapped `times` times (it is back at x 0).
    void wrapScenery(int times) {
        for (int frames = 0; times > 0 && frames < 100000; ++frames) {
            bg->frame(UNIT_FRAME_MS);
            if (bg->bgLayer3().x() == 0) --times;
        }
        ASSERT_EQ(times, 0) << "the scenery never wrapped";
    }
};

}  // namespace nimbrel::testing
