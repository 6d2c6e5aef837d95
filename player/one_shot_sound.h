// PlayClipAt: plays a clip once at a point of the world, for the player's own sounds (jump,
// landing, out of breath) that are not tied to one of its audio sources.
//
// Contract:
// - When the scene has an object pool with sound objects (`OrskObjectPool`, entry 0), the clip
//   plays through `PlayAudioAtPos::PlayClipAt`: nothing is created during play.
// - Without one (test rigs, scenes without a pool), a temporary object named "One shot audio" carries an AudioSource with the given volume,
//   spatial blend, pitch and roll-off distances; it plays the clip once and is destroyed when the
//   clip has finished (clip length / pitch of game time later).
// - Without an audio service, or without a clip, nothing happens.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace fl {
class Engine;
}

void PlayClipAt(fl::Engine& engine, const fl::Asset<fl::AudioClip>& clip, fl::Vector3 position, float volume,
                float spatialBlend, float pitch, float minDistance, float maxDistance);
