#pragma once
// `TempAudioTimer`: the component of a pooled one-shot sound object (pool entry 0). After
// `PlayAudioAtPos::PlayClipAt` starts its clip, `DeactivateTimer` waits the clip's length in game
// time and switches the object off where it stands; the pool takes it again in its turn.
#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class TempAudioTimer : public Component {
 public:
  Ref<AudioSource> aSource;  // set in the template; the object's own source when left empty
  Ref<SceneObject> obj;      // its own object

  // Starts (or restarts) the wait that switches the object off after the clip.
  void StartDeactivateTimer();
  Routine DeactivateTimer();

  static void Describe(TypeBuilder<TempAudioTimer>& t);
  void OnCreate() override;
};

}  // namespace fl
