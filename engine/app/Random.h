#pragma once
// Uniform random numbers in [0, 1). Seedable, so a run can be replayed exactly.

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

class Random {
  public:
    virtual ~Random() = default;
    // Uniform in [0, 1); never returns 1.
    virtual double next() = 0;
};

// A 64-bit Mersenne twister; the default seed comes from the operating system.
class SeededRandom final : public Random {
  public:
    SeededRandom() : SeededRandom(std::random_device{}()) {}
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }
    double next() override;

  private:
    std::mt19937_64 engine_;
};

// Hands out a fixed list of values in turn, cycling; for tests that need exact draws.
// Values are clamped into [0, 1).
class ScriptedRandom final : public Random {
  public:
    explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
    double next() override;
    std::size_t drawn() const { return drawn_; }

  private:
    std::vector<double> values_;
    std::size_t drawn_ = 0;
};

}  // namespace engine
