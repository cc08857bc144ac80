#pragma once
// The gameplay screen with quick wind settings (a calm of 1 s, gusts of three steps up and
// three down, limits growing by 2 to 20), the raven kept alive, and a way to fix the draw a
// gust takes its target from.

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/app/Random.h"
#include "ingame/InGameFixture.h"
#include "src/layers/WindLayer.h"

namespace nimbrel::testing {

class Wind : public InGameFixture {
  protected:
    static constexpr double FRAME = engine::Application::kFrameMs;

    void SetUp() override {
        InGameFixture::SetUp();
        data().windDelay = 1000;
        data().windDuration = 6;
        data().windIncreaseRate = 2;
        data().maxWindSpeed = 20;
    }
    // One frame with the raven kept alive.
    void frame() {
        game->setCurrEnergy(data().maxEnergy);
        app->stepFrame();
    }
    bool blowing() const { return game->windEffect() && game->windEffect()->isWindBlowing(); }
    // Runs until the next gust starts; its first draw is `draw` when given. Returns the time.
    double untilGust(std::optional<double> draw = std::nullopt) {
        auto* seeded = dynamic_cast<engine::SeededRandom*>(&app->random());
        const std::uint64_t seed = draw ? seedDrawing(*draw) : 0;
        for (int i = 0; i < 10000; ++i) {
            // Timers fire before the frame's own draws, so the gust takes the first value.
            if (draw && seeded) seeded->seed(seed);
            const bool before = blowing();
            frame();
            if (!before && blowing()) return ms();
        }
        ADD_FAILURE() << "no gust came";
        return ms();
    }
    // A seed whose first draw lies within 0.05 of `value`.
    static std::uint64_t seedDrawing(double value) {
        for (std::uint64_t s = 1;; ++s)
            if (std::abs(engine::SeededRandom(s).next() - value) < 0.05) return s;
    }
    // The draw that makes a target of `target` while maxWind is 5.
    static double drawFor(int target) { return (target + 4.5) / 10; }
    void runUntilAtLeast(double t) {
        while (ms() < t)
            frame();
    }
    // Runs to the turn on which a step started on this turn falls due (each step is timed
    // from the turn its predecessor ran on).
    void untilNextStep() { runUntilAtLeast(ms() + 1000); }
};

}  // namespace nimbrel::testing
