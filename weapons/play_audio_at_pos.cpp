/*
 * Borrows a pooled sound object, sets up its source, plays it and leaves the switching off to its
 * timer.
 */
#include "weapons/play_audio_at_pos.h"

#include "platform/core/object.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/temp_audio_timer.h"

namespace fl {

AudioSource* PlayAudioAtPos::PlayClipAt(const Asset<AudioClip>& clip, Vector3 pos, float vol, float blend,
                                        float pitch, float minDist, float maxDist) {
  OrskObjectPool* pool = OrskObjectPool::instance;
  // Tested before the spawn, so a call without a clip does not use up a turn in the pool's
  // rotation.
  if (!clip || !pool) return nullptr;
  SceneObject* soundObj = pool->SpawnPooledObj(kSoundPoolIndex, pos, Quaternion::Identity());
  auto* timer = soundObj ? soundObj->GetComponent<TempAudioTimer>() : nullptr;
  AudioSource* source = timer ? timer->aSource.get() : nullptr;
  if (!source) return nullptr;
  source->clip = clip;
  source->spatialBlend = blend;
  source->minDistance = minDist;
  source->maxDistance = maxDist;
  source->volume = vol;
  source->pitch = pitch;
  source->Play();
  timer->DeactivateTimer();
  return source;
}

}  // namespace fl
