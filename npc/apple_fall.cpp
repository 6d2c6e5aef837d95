/*
 * Damage messages and first contacts both end in Fall, which reads the body's own gravity flag as
 * the sign of having dropped, so later hits and bumps do nothing.
 */
#include "npc/apple_fall.h"

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"

void AppleFall::Describe(fl::TypeBuilder<AppleFall>& t) { t.Message("ApplyDamage", &AppleFall::ApplyDamage); }
FL_REGISTER_COMPONENT(AppleFall)

void AppleFall::OnStart() { myTransform = &transform(); }

void AppleFall::ApplyDamage(float) { Fall(); }

void AppleFall::OnContactBegin(const fl::Contact&) { Fall(); }

void AppleFall::Fall() {
  auto* body = GetComponent<fl::Rigidbody>();
  if (!body || body->useGravity) return;
  if (auto* source = GetComponent<fl::AudioSource>(); source && source->clip) {
    source->pitch = engine().random().Range(0.75f, 1.0f) * time().timeScale;
    source->Play();
  }
  body->useGravity = true;
  // A body that has hung still may be asleep; waking it lets the new gravity act.
  body->WakeUp();
}
