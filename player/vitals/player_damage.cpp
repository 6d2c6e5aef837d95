// FPSPlayer's damage: the block of a melee-capable weapon, hit points, the health texts, the pain
// overlay and sound, the camera kick and death below 1 hit point.
#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/particle_system.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/pain_fade.h"
#include "player/vitals/block_rule.h"
#include "weapons/weapon_behavior.h"

using fl::Quaternion;
using fl::Vector3;

// The block is settled first because BlockHit rewrites the local damage, so hit points, pain sound
// and camera kick all work from what is left of the hit. A null attacker is allowed; such a hit
// cannot be blocked.
void FPSPlayer::ApplyDamage(float damage, fl::Transform* attacker, bool isMeleeAttack) {
  // A player already below 1 hit point leaves here, so a later hit does not send Die again.
  if (hitPoints < 1) {
    if (!showHpUnderZero) hitPoints = 0;
    return;
  }
  fl::Random& random = engine().random();
  float now = time().time;
  bool blocked = BlockHit(damage, attacker, isMeleeAttack);

  timeLastDamaged = now;
  // An invulnerable player keeps the hit points, yet the flash, sound and kick below still run.
  if (!invulnerable) hitPoints -= damage;
  ShowHealth();

  if (!blocked && painFadeObj) {
    painFadeColor = PainColor;
    painFadeColor.a += random.Range(0.0f, 0.1f);
    FlashPain(painFadeColor);
  }

  // Waits a random 0.5 to 0.75 s between pain sounds so that rapid hits do not pile up. The timer
  // restarts even when no clip was chosen, as on a blocked hit without held breath.
  if (now > gotHitTimer) {
    fl::Asset<fl::AudioClip> pain;
    if (FPSWalkerComponent && FPSWalkerComponent->holdingBreath)
      pain = painDrown;
    else if (!blocked && painBig && painLittle)
      pain = (damage > 30 || hitPoints < 40) ? painBig : painLittle;
    if (pain) PlayOther(pain);
    gotHitTimer = now + random.Range(0.5f, 0.75f);
  }

  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  if (!thirdPerson) KickCamera(damage, blocked);

  const fl::WeaponBehavior* weapon = WeaponBehaviorComponent.get();
  if (weapon && weapon->zoomIsBlock) {
    if (weapon->hitCancelsBlock)
      zoomed = false;
    else
      blockState = false;
  }
  if (hitPoints < 1) object().SendMessage("Die");
}

// A weapon that blocks while aiming takes part of a hit from an attacker in front of the player.
bool FPSPlayer::BlockHit(float& damage, fl::Transform* attacker, bool isMeleeAttack) {
  const fl::WeaponBehavior* weapon = WeaponBehaviorComponent.get();
  if (!attacker || !weapon) return false;
  BlockRule::Guard guard{.zoomIsBlock = weapon->zoomIsBlock,
                         .defense = weapon->blockDefenseAmt,
                         .onlyBlockMelee = weapon->onlyBlockMelee,
                         .coverage = weapon->blockCoverage,
                         .shootStartTime = weapon->shootStartTime,
                         .fireRate = weapon->fireRate};
  Vector3 toAttacker = (attacker->position() - transform().position()).Normalized();
  // The dot product is 1 straight ahead, 0 at the side and -1 behind; a coverage of 0.5 admits
  // attackers within 60 degrees of forward.
  float facing = Vector3::Dot(toAttacker, transform().forward());
  if (!BlockRule::Blocks(guard, zoomed, isMeleeAttack, time().time, facing)) return false;

  if (otherfx) {
    const std::string& clipName = weapon->blockSound;
    fl::Asset<fl::AudioClip> clip;
    // The weapon names its sound as text, so the field codec turns it into a clip using this
    // engine; if that fails, only the sound is skipped.
    fl::FieldContext ctx;
    ctx.engine = &engine();
    if (!clipName.empty() && fl::FieldCodec<fl::Asset<fl::AudioClip>>::Read(fl::Value(clipName), clip, ctx))
      otherfx->PlayOneShot(clip, 1.0f);
  }
  if (fl::SceneObject* particles = blockParticles.get(); particles && CameraControlComponent) {
    const CameraControl& cam = *CameraControlComponent;
    fl::Transform& camT = cam.transform();
    Vector3 at =
        cam.thirdPersonActive
            ? transform().position() + camT.forward() * blockParticlesPos + transform().up() * 0.5f
            : camT.position() + camT.forward() * (blockParticlesPos + cam.zoomDistance + cam.currentDistance);
    particles->transform().SetPosition(at);
    for (fl::ParticleSystem* ps : particles->GetComponentsInChildren<fl::ParticleSystem>(true)) {
      // The systems are fired by hand with the total of their bursts: bursts of 10 and 5 emit 15
      // at once.
      int count = 0;
      for (const fl::ParticleBurst& b : ps->bursts) count += b.count;
      if (count > 0) ps->Emit(count);
    }
  }
  // Written through the reference to the caller: 20 damage against a defense of 0.75 leaves 5.
  damage = BlockRule::Remaining(damage, guard.defense);
  blockState = true;
  return true;
}

// The view jerks away from the hit by a random angle, more for bigger hits.
void FPSPlayer::KickCamera(float damage, bool blocked) {
  if (!CameraControlComponent) return;
  fl::Random& random = engine().random();
  // Small draws are pushed out to 50 so that a kick stays noticeable: 12 becomes 50 and -12
  // becomes -50, while 0 stays 0.
  auto draw = [&random] {
    int v = random.Range(-100, 100);
    if (v >= 1 && v <= 49) v = 50;
    if (v >= -49 && v <= -1) v = -50;
    return static_cast<float>(v);
  };
  float a = draw();
  float b = draw();
  fl::Transform& cam = CameraControlComponent->transform();
  Vector3 target = cam.localEulerAngles() - Vector3{a, b, 0};

  const fl::WeaponBehavior* weapon = WeaponBehaviorComponent.get();
  // The share of the way to the target angle: with painScreenKickAmt at 10, 9 damage gives 0.09,
  // and 15 or more reaches the 0.15 cap below.
  float factor = damage / (10.0f * painScreenKickAmt);
  if (zoomed && !(weapon && weapon->zoomIsBlock)) factor /= 3.0f;
  // A blocked hit gets this small fixed kick whatever its damage, replacing the aiming reduction
  // too.
  if (blocked) factor = 0.025f;
  factor = fl::Mathf::Clamp(factor, 0.0f, 0.15f);
  cam.SetLocalRotation(Quaternion::Slerp(cam.localRotation(), Quaternion::Euler(target), factor));
}

void FPSPlayer::ApplyDamageEmerald(const fl::Value& DamageArray) {
  const fl::Value::Array* a = DamageArray.IsArray() ? &DamageArray.AsArray() : nullptr;
  bool valid = a && a->size() >= 3 && (*a)[0].IsNumber() && ((*a)[1].IsNull() || (*a)[1].IsString()) &&
               (*a)[2].IsBool();
  if (!valid) {
    fl::LogError("FPSPlayer.ApplyDamageEmerald: expected [damage, attacker path or null, melee flag], got " +
                 DamageArray.ToJson());
    return;
  }
  fl::Transform* attacker = nullptr;
  // A path that finds no object leaves the attacker null, so the damage still lands but cannot be
  // blocked.
  if ((*a)[1].IsString())
    if (fl::SceneObject* o = engine().FindByPath((*a)[1].AsString())) attacker = &o->transform();
  ApplyDamage(static_cast<float>((*a)[0].AsNumber()), attacker, (*a)[2].AsBool());
}
