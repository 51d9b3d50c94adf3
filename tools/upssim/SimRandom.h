// Pseudo-random numbers for the simulated UPS. The same seed gives the same sequence with every
// compiler and standard library: std::mt19937 is fully specified, the standard distributions are
// not, so values are mapped here by hand. Not thread-safe; each owner keeps its own.
#pragma once

#include <cstdint>
#include <random>

class SimRandom {
 public:
  explicit SimRandom(std::uint32_t seed) : m_engine(seed) {}

  // A value in [low, high).
  double Uniform(double low, double high) {
    return low + (high - low) * (static_cast<double>(m_engine()) / 4294967296.0);
  }
  // A whole number in [0, count); count must be > 0.
  std::uint32_t Below(std::uint32_t count) { return static_cast<std::uint32_t>(m_engine() % count); }

 private:
  std::mt19937 m_engine;
};
