// The generators' one source of randomness: a small seedable generator (splitmix64).
//
// Contract: the sequence depends only on the seed, never on a clock, the platform or the
// standard library's distributions, so every run of a generator writes identical files.
// Float ranges include the lower bound and exclude the upper; Int(n) returns 0..n-1.
// SeedFor(name) gives every generated file its own seed from its name (FNV-1a), so files do
// not change when others are added or the order of generation changes.
#pragma once

#include <cstdint>
#include <string_view>

namespace fl::gen {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next();
  float Unit();                     // [0, 1)
  float Range(float lo, float hi);  // [lo, hi)
  float Bipolar() { return Range(-1.0f, 1.0f); }
  int Int(int n);  // [0, n)
  float Gauss();   // about standard normal (sum of uniforms)

 private:
  uint64_t state_;
};

uint64_t SeedFor(std::string_view name);

}  // namespace fl::gen
