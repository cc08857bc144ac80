#pragma once
// A particle emitter on the display list, driven by the animation clock (add it to one).
// Particles live in the emitter's own coordinate space; moving the emitter point moves where
// new particles are born, not the live ones. Emission draws from the system's own seeded
// random source, so effects never disturb the game's random sequence.

#include <cstdint>
#include <vector>

#include "engine/anim/Animatable.h"
#include "engine/app/Random.h"
#include "engine/display/DisplayObject.h"
#include "engine/gfx/Texture.h"
#include "engine/particles/ParticleConfig.h"

namespace engine {

class ParticleSystem final : public DisplayObject, public Animatable {
  public:
    ParticleSystem(ParticleConfig config, Texture texture, std::uint64_t seed = 1);

    // Emits for `seconds`; without a value, for the description's duration, or for ever when
    // the description gives none.
    void start();
    void start(double seconds);
    // Stops emitting; live particles finish their lives unless `clearParticles`.
    void stop(bool clearParticles = false);
    void clear() { particles_.clear(); }
    bool isEmitting() const { return emitTimeLeft_ > 0; }
    int numParticles() const { return static_cast<int>(particles_.size()); }
    int capacity() const { return config_.maxParticles; }

    double emitterX() const { return emitterX_; }
    double emitterY() const { return emitterY_; }
    void setEmitterX(double x) { emitterX_ = x; }
    void setEmitterY(double y) { emitterY_ = y; }
    // Degrees, like the description.
    double emitAngle() const { return config_.angle; }
    void setEmitAngle(double degrees) { config_.angle = degrees; }
    const ParticleConfig& config() const { return config_; }

    void advanceTime(double seconds) override;
    Rect bounds(const DisplayObject* targetSpace) const override;
    DisplayObject* hitTest(Point) override { return nullptr; }
    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;

  private:
    struct Particle {
        double x, y, startX, startY, vx, vy;
        double radialAcc, tangentialAcc;
        double emitRadius, emitRadiusDelta, emitRotation, emitRotationDelta;
        double size, sizeDelta, rotation, rotationDelta;
        ParticleColor color, colorDelta;
        double age, life;
    };
    double spread();  // uniform in [-1, 1)
    void emit(double age);
    static void step(Particle& p, const ParticleConfig& c, double emitterX, double emitterY, double dt);

    ParticleConfig config_;
    Texture texture_;
    SeededRandom random_;
    std::vector<Particle> particles_;
    double emitterX_ = 0, emitterY_ = 0;
    double emitTimeLeft_ = 0;
    double emitDebt_ = 0;
};

}  // namespace engine
