#pragma once
// An emitter description in the common .pex XML format (<particleEmitterConfig>). Angles are in
// degrees, clockwise from the positive x axis on the y-down stage; times in seconds; sizes in
// points; colours as 0..1 components.

#include <filesystem>
#include <string_view>

#include "engine/gfx/Renderer.h"

namespace engine {

struct ParticleColor {
    double r = 1, g = 1, b = 1, a = 1;
};

struct ParticleConfig {
    enum class Emitter { Gravity = 0, Radial = 1 };
    Emitter emitterType = Emitter::Gravity;
    // A description may ask for at most this many live particles (a larger count is refused).
    static constexpr int kMaxParticles = 100000;
    int maxParticles = 100;
    double lifespan = 1, lifespanVariance = 0;
    double sourceVarianceX = 0, sourceVarianceY = 0;
    double angle = 0, angleVariance = 0;  // degrees
    double speed = 100, speedVariance = 0;
    double gravityX = 0, gravityY = 0;
    double radialAcceleration = 0, radialAccelerationVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelerationVariance = 0;
    double maxRadius = 100, maxRadiusVariance = 0, minRadius = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;  // degrees per second
    double startSize = 20, startSizeVariance = 0, finishSize = 20, finishSizeVariance = 0;
    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    ParticleColor startColor, startColorVariance{0, 0, 0, 0}, finishColor{1, 1, 1, 0},
        finishColorVariance{0, 0, 0, 0};
    double duration = -1;  // seconds of emission when started without one; negative: endless
    BlendMode blend = BlendMode::Normal;

    // Throws std::runtime_error with the reason on a malformed description.
    static ParticleConfig parse(std::string_view xml);
    static ParticleConfig load(const std::filesystem::path& file);
};

}  // namespace engine
