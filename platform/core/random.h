// The one seedable uniform random generator of a run.
//
// Contract:
// - Same seed, same sequence, on every machine: the generator is our own (xoshiro128**), and the
//   range mapping is written out here rather than left to a standard-library distribution.
// - Range(float lo, float hi) includes both ends; Range(int lo, int hi) excludes hi (returns lo
//   when hi <= lo).
// - Value() is uniform in [0, 1]; InsideUnitSphere() and OnUnitSphere() are uniform over the ball
//   and the sphere.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/math.h"

namespace fl {

class Random {
 public:
  explicit Random(uint32_t seed = 12345) { Seed(seed); }
  void Seed(uint32_t seed);
  uint32_t seed() const { return seed_; }
  // The generator's whole state: two generators with equal states draw equal sequences.
  std::array<uint32_t, 4> state() const { return {s_[0], s_[1], s_[2], s_[3]}; }

  uint32_t NextU32();
  float Value();  // [0, 1]
  float Range(float lo, float hi);
  int Range(int lo, int hi);
  Vector3 InsideUnitSphere();
  Vector3 OnUnitSphere();
  Vector2 InsideUnitCircle();

 private:
  uint32_t s_[4] = {};
  uint32_t seed_ = 0;
};

}  // namespace fl
