#pragma once
// `PlayAudioAtPos`: one-shot positional sounds through the pool's sound objects (entry 0).
//
// Contract:
// - `PlayClipAt` takes the next sound object of `OrskObjectPool::instance` entry 0 at `pos`, sets
//   its source (clip, spatial blend, roll-off distances, volume, pitch), plays it and lets its
//   `TempAudioTimer` switch it off once the clip has played. It returns that source.
// - With no clip, no pool, or an entry 0 without a usable sound object it plays nothing and returns
//   nullptr. Nothing is created: when every sound object is busy, the oldest one is cut off.
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace fl {

class PlayAudioAtPos {
 public:
  static constexpr int kSoundPoolIndex = 0;

  static AudioSource* PlayClipAt(const Asset<AudioClip>& clip, Vector3 pos, float vol, float blend, float pitch,
                                 float minDist, float maxDist);
};

}  // namespace fl
