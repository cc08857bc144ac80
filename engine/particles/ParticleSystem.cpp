/*
 * Simulates and draws short-lived textured squares. advanceTime() first ages the live particles
 * through step() and drops the finished ones, then turns elapsed emission time into calls of
 * emit(), which appends a particle with values drawn at random around the config's. render() only
 * reads the result and writes one quad per particle. Nothing is emitted until start() has set
 * emitTimeLeft_.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/gfx/RenderBatch.h"

namespace engine {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
std::uint8_t toByte(double v) {
    // Varied colours can leave 0..1, and converting an out-of-range double to a byte is undefined,
    // so the clamp comes first. Adding 0.5 rounds: 0.5 gives 128, 1.0 gives 255.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}
}  // namespace

ParticleSystem::ParticleSystem(ParticleConfig config, Texture texture, std::uint64_t seed)
    : config_(std::move(config)), texture_(std::move(texture)), random_(seed) {
    particles_.reserve(static_cast<std::size_t>(config_.maxParticles));
    setTouchable(false);
}

void ParticleSystem::start() {
    start(config_.duration > 0 ? config_.duration : std::numeric_limits<double>::infinity());
}

void ParticleSystem::start(double seconds) {
    // Replaces the time left rather than adding to it; zero or a negative value leaves a running
    // emission as it is.
    if (seconds > 0) emitTimeLeft_ = seconds;
}

void ParticleSystem::stop(bool clearParticles) {
    emitTimeLeft_ = 0;
    emitDebt_ = 0;
    if (clearParticles) clear();
}

double ParticleSystem::spread() {
    return random_.next() * 2.0 - 1.0;
}

void ParticleSystem::emit(double age) {
    const ParticleConfig& c = config_;
    // The order of the spread() calls decides which random number each property gets, so adding or
    // moving one changes what a given seed produces.
    const double life = c.lifespan + c.lifespanVariance * spread();
    // The rates of change below divide by life.
    if (life <= 0) return;
    Particle p{};
    p.life = life;
    // The start is the emitter point without the scatter, so radial acceleration pushes away from
    // the emitter, not from the particle's own birthplace.
    p.startX = emitterX_;
    p.startY = emitterY_;
    p.x = emitterX_ + c.sourceVarianceX * spread();
    p.y = emitterY_ + c.sourceVarianceY * spread();
    const double angle = (c.angle + c.angleVariance * spread()) * kDeg;
    const double speed = c.speed + c.speedVariance * spread();
    p.vx = speed * std::cos(angle);
    p.vy = speed * std::sin(angle);
    p.radialAcc = c.radialAcceleration + c.radialAccelerationVariance * spread();
    p.tangentialAcc = c.tangentialAcceleration + c.tangentialAccelerationVariance * spread();
    p.emitRadius = c.maxRadius + c.maxRadiusVariance * spread();
    // A rate of shrinking, which step() subtracts: radii 100 to 20 over 2 seconds give 40 per
    // second. A particle varied to start at 110 therefore ends at 30.
    p.emitRadiusDelta = (c.maxRadius - c.minRadius) / life;
    p.emitRotation = angle;
    p.emitRotationDelta = (c.rotatePerSecond + c.rotatePerSecondVariance * spread()) * kDeg;
    const double startSize = std::max(0.1, c.startSize + c.startSizeVariance * spread());
    const double endSize = std::max(0.1, c.finishSize + c.finishSizeVariance * spread());
    p.size = startSize;
    p.sizeDelta = (endSize - startSize) / life;
    const double r0 = (c.rotationStart + c.rotationStartVariance * spread()) * kDeg;
    const double r1 = (c.rotationEnd + c.rotationEndVariance * spread()) * kDeg;
    p.rotation = r0;
    p.rotationDelta = (r1 - r0) / life;
    const auto vary = [this](const ParticleColor& base, const ParticleColor& var) {
        return ParticleColor{base.r + var.r * spread(), base.g + var.g * spread(), base.b + var.b * spread(),
                             base.a + var.a * spread()};
    };
    const ParticleColor from = vary(c.startColor, c.startColorVariance);
    const ParticleColor to = vary(c.finishColor, c.finishColorVariance);
    p.color = from;
    p.colorDelta = {(to.r - from.r) / life, (to.g - from.g) / life, (to.b - from.b) / life,
                    (to.a - from.a) / life};
    particles_.push_back(p);
    // A particle born part-way through the step has already lived for the rest of it.
    if (age > 0) step(particles_.back(), c, emitterX_, emitterY_, std::min(age, life));
}

void ParticleSystem::step(Particle& p, const ParticleConfig& c, double ex, double ey, double dt) {
    p.age += dt;
    // Radial particles are placed afresh from the emitter point passed in, so they follow it, and
    // velocity and gravity play no part. The minus signs put a particle with rotation 0 and radius
    // 50 at ex - 50.
    if (c.emitterType == ParticleConfig::Emitter::Radial) {
        p.emitRotation += p.emitRotationDelta * dt;
        p.emitRadius -= p.emitRadiusDelta * dt;
        p.x = ex - std::cos(p.emitRotation) * p.emitRadius;
        p.y = ey - std::sin(p.emitRotation) * p.emitRadius;
    } else {
        double ax = c.gravityX, ay = c.gravityY;
        // The direction from the start matters only to a particle pushed along or across it
        // (every shipped effect pushes none, and the distance is the dearest part of a step).
        if (p.radialAcc != 0 || p.tangentialAcc != 0) {
            const double dx = p.x - p.startX, dy = p.y - p.startY;
            const double dist = std::hypot(dx, dy);
            // Close to the start there is no usable direction, and dividing by zero would give
            // NaN. An offset of (3, 4) gives (0.6, 0.8), with (-0.8, 0.6) as the tangent.
            const double nx = dist > 0.01 ? dx / dist : 0, ny = dist > 0.01 ? dy / dist : 0;
            ax = c.gravityX + nx * p.radialAcc - ny * p.tangentialAcc;
            ay = c.gravityY + ny * p.radialAcc + nx * p.tangentialAcc;
        }
        p.vx += ax * dt;
        p.vy += ay * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    p.size += p.sizeDelta * dt;
    p.rotation += p.rotationDelta * dt;
    p.color.r += p.colorDelta.r * dt;
    p.color.g += p.colorDelta.g * dt;
    p.color.b += p.colorDelta.b * dt;
    p.color.a += p.colorDelta.a * dt;
}

void ParticleSystem::advanceTime(double seconds) {
    if (seconds <= 0) return;
    // Age the living, dropping those whose time is up.
    std::erase_if(particles_, [&](Particle& p) {
        // The last step is cut to the life left, so size, rotation and colour do not run past
        // their end values.
        const double dt = std::min(seconds, p.life - p.age);
        step(p, config_, emitterX_, emitterY_, dt);
        return p.age >= p.life;
    });
    if (emitTimeLeft_ <= 0 || config_.maxParticles <= 0) return;
    // Steady emission: a full system replaces each particle as it dies.
    const double interval = config_.lifespan / config_.maxParticles;
    const double emitting = std::min(seconds, emitTimeLeft_);
    emitDebt_ += emitting;
    // With a lifespan of 2 and 100 particles the interval is 0.02. A step of 0.05 from no debt
    // emits one particle aged 0.03 and one aged 0.01, and carries 0.01 over to the next step.
    while (emitDebt_ >= interval && numParticles() < config_.maxParticles) {
        emitDebt_ -= interval;
        emit(emitDebt_);
    }
    // Time spent full must not pile up, or a burst would follow once several particles die
    // together.
    if (numParticles() >= config_.maxParticles) emitDebt_ = std::min(emitDebt_, interval);
    emitTimeLeft_ -= emitting;
}

Rect ParticleSystem::bounds(const DisplayObject* targetSpace) const {
    const Point p = transformationMatrixTo(targetSpace).apply({emitterX_, emitterY_});
    return {p.x, p.y, 0, 0};
}

void ParticleSystem::render(RenderBatch& batch, const Matrix& m, double alpha) {
    if (particles_.empty() || !texture_.valid()) return;
    const TextureSource* src = texture_.source();
    const Rect& uv = texture_.uv();
    const float u0 = static_cast<float>(uv.x), v0 = static_cast<float>(uv.y);
    const float u1 = static_cast<float>(uv.right()), v1 = static_cast<float>(uv.bottom());
    const BlendMode blend = config_.blend;
    for (const Particle& p : particles_) {
        const double half = p.size / 2;
        // Half the size is folded into the rotation, so corners are given as -1 or 1: size 20
        // unrotated puts them 10 from the centre.
        const double cs = std::cos(p.rotation) * half, sn = std::sin(p.rotation) * half;
        const Rgba8 c{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a * alpha)};
        const auto corner = [&](double lx, double ly, float u, float v) {
            const double x = p.x + lx * cs - ly * sn, y = p.y + lx * sn + ly * cs;
            return Vertex{static_cast<float>(m.a * x + m.c * y + m.tx),
                          static_cast<float>(m.b * x + m.d * y + m.ty), c, u, v};
        };
        const Vertex q[4] = {corner(-1, -1, u0, v0), corner(1, -1, u1, v0), corner(-1, 1, u0, v1),
                             corner(1, 1, u1, v1)};
        batch.addQuad(src, blend, q);
    }
}

}  // namespace engine
