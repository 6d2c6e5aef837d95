#include "player/one_shot_sound.h"

#include <algorithm>

#include "platform/core/engine.h"

void PlayClipAt(fl::Engine& engine, const fl::Asset<fl::AudioClip>& clip, fl::Vector3 position, float volume,
                float spatialBlend, float pitch, float minDistance, float maxDistance) {
  if (!clip || !engine.Find<fl::AudioSystem>()) return;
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
  float seconds = clip->length() / std::max(0.01f, pitch);
  engine.Destroy(holder, seconds + 0.1f);
}
