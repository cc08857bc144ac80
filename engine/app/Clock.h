#pragma once
// The application's time sources. Game code reads time only through these, never from the
// system, so a headless run on the manual implementations is a pure function of its input.

#include <chrono>

namespace engine {

// Milliseconds since the application started.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
};

class RealClock final : public Clock {
  public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double nowMs() const override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

// Advances only when told to: tests and headless runs step it one frame at a time.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(double startMs = 0.0) : now_(startMs) {}
    double nowMs() const override { return now_; }
    void advance(double ms) { now_ += ms; }
    void set(double ms) { now_ = ms; }

  private:
    double now_;
};

// UTC wall-clock time in seconds since the Unix epoch, with a fraction.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual double utcSeconds() const = 0;
};

class RealWallClock final : public WallClock {
  public:
    double utcSeconds() const override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
};

// A wall clock that follows a Clock from a fixed epoch, so it moves with the manual clock.
class ManualWallClock final : public WallClock {
  public:
    ManualWallClock(const Clock& clock, double epochSeconds) : clock_(clock), epoch_(epochSeconds) {}
    double utcSeconds() const override { return epoch_ + clock_.nowMs() / 1000.0; }

  private:
    const Clock& clock_;
    double epoch_;
};

}  // namespace engine
