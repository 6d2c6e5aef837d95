// World-state hash: one 64-bit number for the state of a run that a replay must reproduce, so
// that two runs (a recording and its replay, two runs with one seed) compare by one line.
//
// Contract:
// - WorldHash(engine) covers, in this order: the active scene's name; the game clock (frame count,
//   game time, time scale, fixed step); the random generator's state; every preference (keys in
//   byte order, each with its type and value); then every active object, roots in scene order and
//   children depth first in child order: its name, tag, layer, local pose (position, rotation as
//   a quaternion, scale), and for each component of a registered type its type name, enabled flag
//   and every serialised field, through the type registry's field descriptions, in the order the
//   type describes them; last, the registered parts (below), by name.
// - A part adds state that lives outside scene objects' fields (a service's, a physics body's
//   velocity). Parts register at start-up, like service installers, and enter by name order with
//   their name, so the hash does not depend on the order libraries are linked in.
// - Floats enter by their bits after two normalisations: -0 counts as 0 and every NaN as one NaN.
//   Equal states give equal hashes; a change of any covered value changes the hash (short of a
//   64-bit collision).
// - Nothing measured by the wall clock enters: not the real (unscaled) time, not frame durations,
//   not the audio clock, not the "Timing: " log lines. Inactive and destroyed objects, and
//   components of unregistered types, are left out.
// - The hash is FNV-1a over a typed byte stream (each piece is tagged with its kind and strings
//   and lists with their lengths), so it is the same on every machine and build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fl {

class Engine;
class Value;

// Prefix of the line that --hash prints at the end of a run.
inline constexpr std::string_view kWorldHashPrefix = "World hash: ";

// A running 64-bit FNV-1a hash over typed pieces of state.
class StateHash {
 public:
  void Bytes(const void* data, size_t size);
  void Unsigned(uint64_t v);
  void Signed(int64_t v) { Unsigned(static_cast<uint64_t>(v)); }
  void Bool(bool b);
  // Hashed as a double's bits, with -0 as 0 and every NaN as the same quiet NaN.
  void Number(double v);
  void Text(std::string_view s);
  // Structure and content: kind, then the bool, number, string, or the elements and members.
  void Hash(const Value& v);
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

using WorldHashPart = std::function<void(Engine&, StateHash&)>;
// Adds a part to every later WorldHash; a second part of one name replaces the first, and an
// empty one removes it.
void RegisterWorldHashPart(std::string name, WorldHashPart part);

uint64_t WorldHash(Engine& engine);

// "World hash: 0123456789abcdef" (16 lower-case hex digits).
std::string WorldHashLine(uint64_t hash);

}  // namespace fl
