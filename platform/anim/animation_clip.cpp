/*
 * Builds animation clips from parsed JSON and samples their tracks. FromValue checks the
 * document's structure, then passes each track's keys through ReadKeys, which calls ReadKeyValue
 * to bring every property to the same four floats. The first problem found ends the load with a
 * message naming its place, and the half-built clip is dropped. Sample depends on what the reading
 * enforces: at least one key per track, times in order, and unused floats at zero.
 */
#include "platform/anim/animation_clip.h"

#include <algorithm>

#include "platform/anim/asset_reader.h"
#include "platform/core/registry.h"

namespace fl {

using anim::AssetReader;

namespace {

// A missing entry leaves `out` as it is, so the caller must put the default there first: FromValue
// passes Linear for the clip, then the clip's own choice for each track. A value of another type
// and an unknown word both end in the same error.
bool ReadInterpolation(AssetReader& r, const Value& obj, std::string_view place, ClipInterpolation& out) {
  const Value* v = obj.Find("interpolation");
  if (!v) return true;
  if (v->IsString()) {
    const std::string& s = v->AsString();
    if (s == "linear") { out = ClipInterpolation::Linear; return true; }
    if (s == "smooth") { out = ClipInterpolation::Smooth; return true; }
    if (s == "step") { out = ClipInterpolation::Step; return true; }
  }
  return r.Fail(AssetReader::Join(place, "interpolation"),
                "expected \"linear\", \"smooth\" or \"step\", got " + DescribeValue(*v));
}

// Reads the value part of one key for `property`; `width` is fixed by the first key of a field track.
bool ReadKeyValue(AssetReader& r, const Value& v, std::string_view place, TrackProperty property, int& width,
                  AnimationTrack::Key& out) {
  std::vector<float> nums;
  // A number and an array end up in the same list, so the count checks below decide what each
  // property accepts. A lone number passes for scale and field keys but not for position or
  // rotation.
  if (v.IsNumber()) {
    nums.push_back(static_cast<float>(v.AsNumber()));
  } else if (v.IsArray()) {
    for (const Value& e : v.AsArray()) {
      if (!e.IsNumber()) return r.Fail(place, "expected numbers in the key's value, got " + DescribeValue(v));
      nums.push_back(static_cast<float>(e.AsNumber()));
    }
  } else {
    return r.Fail(place, "expected a key value (a number or an array of numbers), got " + DescribeValue(v));
  }
  // Floats that the property doesn't use must be zero, because Sample blends all four.
  out = {0, 0, 0, 0};
  switch (property) {
    case TrackProperty::Position:
      if (nums.size() != 3) return r.Fail(place, "a position key holds [x, y, z], got " + v.ToJson());
      out = {nums[0], nums[1], nums[2], 0};
      return true;
    case TrackProperty::Scale:
      // One number means uniform scale: 2 becomes [2, 2, 2].
      if (nums.size() == 1) nums = {nums[0], nums[0], nums[0]};
      if (nums.size() != 3) return r.Fail(place, "a scale key holds [x, y, z] or one number, got " + v.ToJson());
      out = {nums[0], nums[1], nums[2], 0};
      return true;
    case TrackProperty::Rotation: {
      if (nums.size() != 3)
        return r.Fail(place, "a rotation key holds Euler degrees [pitch, yaw, roll], got " + v.ToJson());
      // Normalised once here: a key the animator plays as it is goes to the bone as it is.
      Quaternion q = Quaternion::Normalize(Quaternion::Euler(nums[0], nums[1], nums[2]));
      out = {q.x, q.y, q.z, q.w};
      return true;
    }
    case TrackProperty::Field:
      // Four is the capacity of a Key, so this limit also keeps the copy loop below inside the
      // array.
      if (nums.empty() || nums.size() > 4) return r.Fail(place, "a field key holds 1 to 4 numbers, got " + v.ToJson());
      // Zero means no key has been read yet. If the first key is [1, 2], the width becomes 2 and a
      // later 5 or [1, 2, 3] is refused.
      if (width == 0) width = static_cast<int>(nums.size());
      if (static_cast<int>(nums.size()) != width)
        return r.Fail(place, "every key of a field track has " + std::to_string(width) + " numbers, got " + v.ToJson());
      for (size_t i = 0; i < nums.size(); ++i) out[i] = nums[i];
      return true;
  }
  return false;
}

// Appends to `times` and `values` in step, so the two stay the same length. The caller must have
// set `track.property`, which selects the value format. A failure leaves the track partly filled,
// and FromValue then gives up the whole clip.
bool ReadKeys(AssetReader& r, const Value& keys, std::string_view place, AnimationTrack& track) {
  if (!keys.IsArray()) return r.Fail(place, "expected an array of keys [time, value], got " + DescribeValue(keys));
  if (keys.AsArray().empty()) return r.Fail(place, "a track needs at least one key");
  // A field track starts at 0 so that its first key sets the width. Rotation is written as three
  // angles but counts 4, for the quaternion it is stored as.
  int width = track.property == TrackProperty::Field ? 0 : (track.property == TrackProperty::Rotation ? 4 : 3);
  for (size_t i = 0; i < keys.AsArray().size(); ++i) {
    const Value& k = keys.AsArray()[i];
    std::string here = std::string(place) + "[" + std::to_string(i) + "]";
    const Value* time = nullptr;
    const Value* value = nullptr;
    // An array of any other length leaves both pointers null, as an object lacking one of its
    // entries leaves one null, and the check below reports either case.
    if (k.IsArray() && k.AsArray().size() == 2) {
      time = &k.AsArray()[0];
      value = &k.AsArray()[1];
    } else if (k.IsObject()) {
      if (!r.CheckObject(k, here, {"time", "value"})) return false;
      time = k.Find("time");
      value = k.Find("value");
    }
    if (!time || !value) return r.Fail(here, "expected a key [time, value] or {\"time\", \"value\"}, got " + DescribeValue(k));
    if (!time->IsNumber()) return r.Fail(here, "a key's time is a number of seconds, got " + DescribeValue(*time));
    float t = static_cast<float>(time->AsNumber());
    if (t < 0) return r.Fail(here, "a key's time cannot be negative (" + time->ToJson() + ")");
    // Sample's binary search needs this order. Equal times are allowed and make a jump: with keys
    // at 0, 1, 1 and 2, the value switches at 1 from the second key to the third.
    if (!track.times.empty() && t < track.times.back())
      return r.Fail(here, "key time " + time->ToJson() + " comes before the previous key's time");
    AnimationTrack::Key key;
    if (!ReadKeyValue(r, *value, here, track.property, width, key)) return false;
    track.times.push_back(t);
    track.values.push_back(key);
  }
  track.width = width;
  return true;
}

}  // namespace

// Needs at least one key, which ReadKeys guarantees for loaded tracks. It clamps outside the key
// range, otherwise finds the two keys around t and blends them by the track's interpolation.
AnimationTrack::Key AnimationTrack::Sample(float t) const {
  // These two returns also keep the search below in range: past them t lies strictly between the
  // first and last key, so both `a` and `b` are valid indexes.
  if (times.size() == 1 || t <= times.front()) return values.front();
  if (t >= times.back()) return values.back();
  // Finds the first key later than t, which makes `a` the last key at or before it. With times 0,
  // 1, 1, 2 and t = 1, b is 3 and a is 2, the later of the two equal keys.
  size_t b = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  size_t a = b - 1;
  float span = times[b] - times[a];
  // The fraction of the way from key a to key b: keys at 1 and 3 with t = 1.5 give 0.25.
  float u = span > 0 ? (t - times[a]) / span : 1.0f;
  switch (interpolation) {
    case ClipInterpolation::Step: return values[a];
    // The slope of this curve is zero at both ends, so motion slows into and out of each key. A
    // fraction of 0.25 becomes about 0.156, while 0.5 stays 0.5.
    case ClipInterpolation::Smooth: u = u * u * (3.0f - 2.0f * u); break;
    case ClipInterpolation::Linear: break;
  }
  const Key& p = values[a];
  const Key& q = values[b];
  if (property == TrackProperty::Rotation) {
    // Blending the four components separately, as below, would not keep the quaternion at unit
    // length. The fraction is already within 0..1, so the unclamped form is enough.
    Quaternion r = Quaternion::SlerpUnclamped({p[0], p[1], p[2], p[3]}, {q[0], q[1], q[2], q[3]}, u);
    return {r.x, r.y, r.z, r.w};
  }
  Key out;
  for (int i = 0; i < 4; ++i) out[i] = p[i] + (q[i] - p[i]) * u;
  return out;
}

// A bone name wins over a path, and with neither set the track targets the animator's own object.
std::string AnimationTrack::Describe() const {
  std::string who = bone.empty() ? (path.empty() ? std::string("the animator's object") : "\"" + path + "\"")
                                 : "bone \"" + bone + "\"";
  switch (property) {
    case TrackProperty::Position: return who + " position";
    case TrackProperty::Rotation: return who + " rotation";
    case TrackProperty::Scale: return who + " scale";
    case TrackProperty::Field: return who + " " + component + "." + field;
  }
  return who;
}

std::shared_ptr<AnimationClip> AnimationClip::FromValue(const Value& doc, std::string name, const std::string& file,
                                                        std::string& error) {
  AssetReader r(file, error);
  auto clip = std::make_shared<AnimationClip>();
  clip->name_ = std::move(name);
  if (!r.CheckObject(doc, "", {"length", "loop", "additive", "interpolation", "tracks", "events"})) return nullptr;
  // A negative length marks "not given" and is replaced by the last key or event time at the end.
  float length = -1;
  ClipInterpolation defaultInterp = ClipInterpolation::Linear;
  if (!r.Number(doc, "length", "", length) || !r.Bool(doc, "loop", "", clip->loop_) ||
      !r.Bool(doc, "additive", "", clip->additive_) || !ReadInterpolation(r, doc, "", defaultInterp))
    return nullptr;
  // Looking the entry up again tells a negative number in the file from the -1 set above.
  if (doc.Find("length") && length < 0) {
    r.Fail("length", "a clip's length cannot be negative");
    return nullptr;
  }

  const Value* tracks = nullptr;
  if (!r.Array(doc, "tracks", "", tracks)) return nullptr;
  float lastKey = 0;
  for (size_t i = 0; tracks && i < tracks->AsArray().size(); ++i) {
    const Value& t = tracks->AsArray()[i];
    std::string place = AssetReader::Index("", "tracks", i);
    if (!r.CheckObject(t, place, {"path", "bone", "interpolation", "position", "rotation", "scale", "component", "field", "keys"}))
      return nullptr;
    AnimationTrack base;
    base.interpolation = defaultInterp;
    if (!r.String(t, "path", place, base.path) || !r.String(t, "bone", place, base.bone) ||
        !ReadInterpolation(r, t, place, base.interpolation))
      return nullptr;
    // Tests presence, not content, so even an empty "path" beside a "bone" is refused.
    if (t.Find("path") && t.Find("bone")) {
      r.Fail(place, "a track names its target by \"path\" or by \"bone\", not both");
      return nullptr;
    }
    // From here on, errors about this track show its target as well as its index.
    if (!base.path.empty()) place += " " + AssetReader::Quote(base.path);
    if (!base.bone.empty()) place += " bone " + AssetReader::Quote(base.bone);

    // Either entry alone is enough to choose this branch, so a track with only "component" gets
    // the message about needing both.
    bool isField = t.Find("component") || t.Find("field");
    if (isField) {
      if (!r.String(t, "component", place, base.component) || !r.String(t, "field", place, base.field)) return nullptr;
      if (base.component.empty() || base.field.empty()) {
        r.Fail(place, "a field track needs both \"component\" and \"field\"");
        return nullptr;
      }
      if (t.Find("position") || t.Find("rotation") || t.Find("scale")) {
        r.Fail(place, "a field track has \"keys\", not position, rotation or scale keys");
        return nullptr;
      }
      const Value* keys = t.Find("keys");
      if (!keys) {
        r.Fail(place, "a field track needs \"keys\"");
        return nullptr;
      }
      base.property = TrackProperty::Field;
      if (!ReadKeys(r, *keys, AssetReader::Join(place, "keys"), base)) return nullptr;
      // Keys are in time order, so the last one is the latest. It must be read before the move
      // below empties the track.
      lastKey = std::max(lastKey, base.times.back());
      clip->tracks_.push_back(std::move(base));
      continue;
    }
    if (t.Find("keys")) {
      r.Fail(place, "\"keys\" belongs to field tracks; a transform track has \"position\", \"rotation\" or \"scale\"");
      return nullptr;
    }
    bool any = false;
    // One entry in the file can hold several properties, and each becomes a track of its own:
    // "position" with "scale" gives two tracks sharing the target and interpolation. `base` is
    // copied, not moved, because the next property needs it too.
    for (auto [key, prop] : {std::pair{"position", TrackProperty::Position}, std::pair{"rotation", TrackProperty::Rotation},
                             std::pair{"scale", TrackProperty::Scale}}) {
      const Value* keys = t.Find(key);
      if (!keys) continue;
      any = true;
      AnimationTrack track = base;
      track.property = prop;
      if (!ReadKeys(r, *keys, AssetReader::Join(place, key), track)) return nullptr;
      lastKey = std::max(lastKey, track.times.back());
      clip->tracks_.push_back(std::move(track));
    }
    if (!any) {
      r.Fail(place, "a track needs \"position\", \"rotation\" or \"scale\" keys (or \"component\", \"field\" and \"keys\")");
      return nullptr;
    }
  }

  const Value* events = nullptr;
  if (!r.Array(doc, "events", "", events)) return nullptr;
  for (size_t i = 0; events && i < events->AsArray().size(); ++i) {
    const Value& e = events->AsArray()[i];
    std::string place = AssetReader::Index("", "events", i);
    if (!r.CheckObject(e, place, {"time", "message", "argument"})) return nullptr;
    AnimationEvent ev;
    // Checked separately because a missing time would otherwise pass as the default 0.
    if (!e.Find("time") || !e.Find("message")) {
      r.Fail(place, "an event needs a \"time\" and a \"message\"");
      return nullptr;
    }
    if (!r.Number(e, "time", place, ev.time) || !r.String(e, "message", place, ev.message)) return nullptr;
    if (ev.time < 0 || ev.message.empty()) {
      r.Fail(place, "an event needs a time of 0 or more and a message name");
      return nullptr;
    }
    if (const Value* a = e.Find("argument")) ev.argument = *a;
    lastKey = std::max(lastKey, ev.time);
    clip->events_.push_back(std::move(ev));
  }
  // Unlike keys, events may be listed in any order. The stable sort keeps events with equal times
  // in file order.
  std::stable_sort(clip->events_.begin(), clip->events_.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });

  // Without a given length the clip ends at its latest key or event: a last key at 1.2 and an
  // event at 1.5 give 1.5, and an empty clip gets 0. A given length may exceed the last key, but
  // may fall short of it only by the small rounding tolerance.
  if (length < 0) {
    length = lastKey;
  } else if (lastKey > length + 1e-6f) {
    r.Fail("length", "the clip is " + Value(length).ToJson() + " s long but has keys or events up to " +
                         Value(lastKey).ToJson() + " s");
    return nullptr;
  }
  clip->length_ = length;
  return clip;
}

}  // namespace fl
