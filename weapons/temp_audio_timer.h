#pragma once
// `TempAudioTimer`: the component of a pooled one-shot sound object (pool entry 0). After
// `PlayAudioAtPos::PlayClipAt` starts its clip, `DeactivateTimer` arms a wait of the clip's length
// in game time (length / pitch); when it has passed the object switches itself off where it stands
// and the pool takes it again in its turn. The wait is a deadline checked every frame rather than a
// routine, so a shot's sound allocates nothing.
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
  void DeactivateTimer();

  static void Describe(TypeBuilder<TempAudioTimer>& t);
  void OnCreate() override;
  void OnFrame() override;

 private:
  float deactivateTime_ = 0;
  bool waiting_ = false;
};

}  // namespace fl
