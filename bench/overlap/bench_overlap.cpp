// The raven's per-frame contact probes: one overlap query for the raven body and one for its
// legs body (which is not in the space), against 60 actor bodies made from the real outlines
// and scrolled left every frame as the game scrolls them. Goal: under 20 µs per frame on one
// core.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/PhysicsSpace.h"
#include "src/PhysicsData.h"

namespace {

using nimbrel::PhysicsData;

struct Scene {
    engine::PhysicsSpace space;
    std::vector<std::shared_ptr<engine::PhysicsBody>> actors;
    std::shared_ptr<engine::PhysicsBody> raven, legs;
    double scroll = 0;

    Scene() {
        PhysicsData::load(std::string(NIMBREL_SOURCE_DIR) + "/content/Bodies.xml");
        // Obstacles with their landing parts, food, thermals, cats and mates spread over three
        // screens: 60 bodies.
        const std::array<const char*, 20> names = {"tree_01",
                                                   "tree_01_branch",
                                                   "house_02",
                                                   "house_02_landing",
                                                   "bush_03",
                                                   "garbage_01",
                                                   "billboad_obstacle1",
                                                   "billboad_landing",
                                                   "tree_02",
                                                   "tree_02_branch",
                                                   "house_04",
                                                   "house_04_landing",
                                                   "carrion_2",
                                                   "mousewalk01",
                                                   "FrogWalk_v1_R_0001",
                                                   "Thermal",
                                                   "Cat",
                                                   "raven_hop_v2_L_0001",
                                                   "ButterflyFlap_v1_R_001",
                                                   "spider_vertica010002"};
        for (int i = 0; i < 60; ++i) {
            auto body = PhysicsData::createBody(names[i % names.size()]);
            body->setPosition({i * 52.0, 300.0 + (i * 37) % 320});
            space.add(body);
            actors.push_back(body);
        }
        raven = PhysicsData::createBody("raven_fly_0001");
        space.add(raven);
        legs = PhysicsData::createBody("legs");
    }

    // Every actor moves left by the ground speed, wrapping round three screens.
    void scrollActors() {
        scroll += 4;
        for (std::size_t i = 0; i < actors.size(); ++i) {
            double x = static_cast<double>(i) * 52.0 - std::fmod(scroll, 3120.0);
            if (x < -200) x += 3120;
            actors[i]->setPosition({x, actors[i]->position().y});
        }
    }

    // One frame: scroll every actor, move the bird, step, ask both probes.
    std::size_t frame(std::vector<engine::PhysicsBody*>& hits) {
        scrollActors();
        const double y = 360 + 200 * std::sin(scroll / 300);
        raven->setPosition({180, y});
        legs->setPosition({165, y + 36});
        space.step(1.0 / 60);
        std::size_t n = 0;
        space.overlapping(*raven, hits);
        n += hits.size();
        space.overlapping(*legs, hits);
        n += hits.size();
        return n;
    }
};

// The two queries alone, over a fixed landscape.
void BM_TwoQueries(benchmark::State& state) {
    Scene scene;
    std::vector<engine::PhysicsBody*> hits;
    double y = 0;
    std::size_t total = 0;
    for (auto _ : state) {
        y = std::fmod(y + 7, 500);
        scene.raven->setPosition({180 + y, 200 + y});
        scene.legs->setPosition({165 + y, 236 + y});
        scene.space.overlapping(*scene.raven, hits);
        total += hits.size();
        scene.space.overlapping(*scene.legs, hits);
        total += hits.size();
    }
    benchmark::DoNotOptimize(total);
    state.counters["hits/frame"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoQueries)->Unit(benchmark::kMicrosecond);

// A whole frame of the body work: 60 actors scrolled, a step, both queries.
void BM_FrameWithScrolling(benchmark::State& state) {
    Scene scene;
    std::vector<engine::PhysicsBody*> hits;
    std::size_t total = 0;
    for (auto _ : state)
        total += scene.frame(hits);
    benchmark::DoNotOptimize(total);
    state.counters["hits/frame"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameWithScrolling)->Unit(benchmark::kMicrosecond);

// The breakdown of a frame: the 60 placements alone, and the step alone.
void BM_PlacementsOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.scrollActors();
}
BENCHMARK(BM_PlacementsOnly)->Unit(benchmark::kMicrosecond);

void BM_StepOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.space.step(1.0 / 60);
}
BENCHMARK(BM_StepOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
