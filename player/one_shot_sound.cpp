/*
 * Plays through the object pool when it can, and otherwise builds a temporary sound object that
 * removes itself.
 */
#include "player/one_shot_sound.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/play_audio_at_pos.h"

void PlayClipAt(fl::Engine& engine, const fl::Asset<fl::AudioClip>& clip, fl::Vector3 position, float volume,
                float spatialBlend, float pitch, float minDistance, float maxDistance) {
  if (!clip || !engine.Find<fl::AudioSystem>()) return;
  fl::OrskObjectPool* pool = fl::OrskObjectPool::instance;
  // The pool pointer is static, so it is used only if it belongs to the engine passed in.
  if (pool && &pool->engine() == &engine && pool->HasCopies(fl::PlayAudioAtPos::kSoundPoolIndex)) {
    fl::PlayAudioAtPos::PlayClipAt(clip, position, volume, spatialBlend, pitch, minDistance, maxDistance);
    return;
  }
  fl::SceneObject* holder = engine.CreateObject("One shot audio");
  holder->transform().SetPosition(position);
  auto* source = holder->AddComponent<fl::AudioSource>();
  source->playOnAwake = false;
  source->clip = clip;
  source->volume = volume;
  source->spatialBlend = spatialBlend;
  source->pitch = pitch;
  source->minDistance = minDistance;
  source->maxDistance = maxDistance;
  source->Play();
  // A 2 s clip at pitch 0.5 sounds for 4 s and is destroyed after 4.1 s; the 0.01 floor prevents
  // division by zero.
  float seconds = clip->length() / std::max(0.01f, pitch);
  engine.Destroy(holder, seconds + 0.1f);
}
