#pragma once
// Anything the animation clock advances: clips, tweens, delayed calls, particle systems.

namespace engine {

class Animatable {
  public:
    virtual ~Animatable() = default;
    // Moves the object's own time on by `seconds` (never negative).
    virtual void advanceTime(double seconds) = 0;
    // A finished object is taken off the clock after the step that finished it.
    virtual bool finished() const { return false; }
};

}  // namespace engine
