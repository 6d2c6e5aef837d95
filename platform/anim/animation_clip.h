// AnimationClip: keyframed tracks that move, turn and scale the transforms below an animator's
// object (and, for the few values that animation drives directly, write a component field), plus
// timed events that send a message to the animator's object.
//
// Contract:
// - A clip is immutable once loaded and shared by every animator that plays it. Clips are content
//   files, content/animations/<name>.json, loaded by name through the engine's assets (see
//   docs/animation.md for the format); FromValue builds one from an already parsed document.
// - A track addresses its target by a child path relative to the animator's object ("" is the
//   object itself, "Hips/Torso" a grandchild) or by a bone name that the animator resolves through
//   its bone map. Targets are resolved per animator when it binds, not here.
// - Times are clip seconds, 0..length. Keys of a track are in non-decreasing time order; before the
//   first key a track holds the first value, after the last key the last value. Rotation keys are
//   written as Euler degrees and held as unit quaternions; between two keys rotation is slerped
//   along the shorter arc, so successive keys must be less than 180 degrees apart. Every rotation
//   Sample returns is unit length (a key, or a normalised slerp).
// - Interpolation per track: "linear", "smooth" (eases out of and into every key) or "step" (holds
//   a key's value until the next key).
// - Absolute clips set the value outright. Additive clips hold offsets: a position key is added to
//   the value underneath, a rotation key is applied after it in the target's own axes, a scale key
//   multiplies it, a field key is added to it. What "underneath" means is the animator's business
//   (animator.h): for transforms that gameplay code drives, it is what the code set this frame.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/value.h"

namespace fl {

enum class ClipInterpolation { Linear, Smooth, Step };
enum class TrackProperty { Position, Rotation, Scale, Field };

// One animated value of one target. Values are stored as four floats: position and scale use x, y,
// z; rotation holds a quaternion x, y, z, w; a field track uses its first `width` floats.
struct AnimationTrack {
  using Key = std::array<float, 4>;

  std::string path;       // child path from the animator's object, "" for the object itself
  std::string bone;       // bone name, used instead of `path` when set
  TrackProperty property = TrackProperty::Position;
  std::string component;  // Field tracks: registered component type on the target
  std::string field;      //               and its serialised field (a number or a vector)
  int width = 3;
  ClipInterpolation interpolation = ClipInterpolation::Linear;
  std::vector<float> times;
  std::vector<Key> values;

  // The value at clip time t.
  Key Sample(float t) const;
  // Human-readable name of the target for messages: "Hips/Torso rotation", "bone Head position".
  std::string Describe() const;
};

// A message sent to the animator's object when playback passes `time` (no receiver required).
struct AnimationEvent {
  float time = 0;
  std::string message;
  Value argument;
};

class AnimationClip {
 public:
  static constexpr const char* kAssetKind = "animation clip";

  const std::string& name() const { return name_; }
  // Seconds; 0 for a single pose.
  float length() const { return length_; }
  // Whether states playing this clip loop unless the controller says otherwise.
  bool loop() const { return loop_; }
  bool additive() const { return additive_; }
  const std::vector<AnimationTrack>& tracks() const { return tracks_; }
  const std::vector<AnimationEvent>& events() const { return events_; }

  // Builds a clip from a parsed clip file. On failure returns nullptr and sets `error` to
  // "<file>: <place>: <what is wrong>".
  static std::shared_ptr<AnimationClip> FromValue(const Value& doc, std::string name, const std::string& file,
                                                  std::string& error);

 private:
  std::string name_;
  float length_ = 0;
  bool loop_ = false;
  bool additive_ = false;
  std::vector<AnimationTrack> tracks_;
  std::vector<AnimationEvent> events_;
};

}  // namespace fl
