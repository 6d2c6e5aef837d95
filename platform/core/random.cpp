/*
 * Expands one 32-bit seed into four state words and steps them to produce numbers, ranges and
 * points. The other draws all go through NextU32, so adding or reordering a call changes what
 * later callers get.
 */
#include "platform/core/random.h"

namespace fl {
namespace {
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint32_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}
}  // namespace

void Random::Seed(uint32_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  for (uint32_t& s : s_) s = SplitMix(x);
  // An all-zero state maps to itself under xor, shift and rotate, so the sequence would be stuck
  // at 0.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::NextU32() {
  uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  // Must be taken before s_[1] is overwritten below.
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened so that the full int range cannot overflow. Range(1, 7) has span 6; a draw of
  // 0x80000000 gives r = 3 and returns 4.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  // Multiply-shift mapping: uniform enough for game ranges, identical everywhere.
  uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
  return static_cast<int>(lo + static_cast<int64_t>(r));
}

Vector3 Random::InsideUnitSphere() {
  for (;;) {
    // Braces fix the draw order as x, y, z; a rejected point costs three more draws.
    Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.SqrMagnitude() <= 1.0f) return p;
  }
}

Vector3 Random::OnUnitSphere() {
  for (;;) {
    Vector3 p = InsideUnitSphere();
    float m = p.Magnitude();
    // Too short a vector would give an imprecise direction or a division by zero.
    if (m > 1e-3f) return p / m;
  }
}

Vector2 Random::InsideUnitCircle() {
  for (;;) {
    Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.SqrMagnitude() <= 1.0f) return p;
  }
}

}  // namespace fl
