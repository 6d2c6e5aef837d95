/*
 * Scrambles a 64-bit counter into random numbers and derives floats, integers and bell-shaped
 * values from it; SeedFor hashes names separately.
 */
#include "rng.h"

namespace fl::gen {

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float Rng::Unit() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
float Rng::Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
int Rng::Int(int n) { return n <= 0 ? 0 : static_cast<int>((Next() >> 33) % static_cast<uint64_t>(n)); }

// Six uniforms have mean 3 and variance 0.5, so the factor gives variance 1; results stay within
// about 4.24 of zero.
float Rng::Gauss() {
  float s = 0.0f;
  for (int i = 0; i < 6; ++i) s += Unit();
  return (s - 3.0f) * 1.41421356f;
}

uint64_t SeedFor(std::string_view name) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace fl::gen
