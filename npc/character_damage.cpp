/*
 * Takes an NPC from its first hit to its corpse. ApplyDamage settles retaliation and hit points
 * and stores the direction, origin and kind of the hit, which the death paths read afterwards.
 * With two or more rigid bodies, RagDollDie raises ragdollActive and SwitchBodyMode makes the
 * physical change in OnFrame. With fewer, Die may spawn a replacement body and destroy the NPC.
 * Both paths leave the registry and shut down the AI.
 */
#include "npc/character_damage.h"
#include "player/layers.h"

#include <functional>

#include "npc/ai.h"
#include "npc/level_watcher.h"
#include "npc/npc_attack.h"
#include "npc/npc_registry.h"
#include "npc/remove_body.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/one_shot_sound.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_pickup.h"

FL_REGISTER_COMPONENT(CharacterDamage)

using fl::Vector3;

namespace {
using fl::shooter::kNpcLayer;
constexpr float kReplacementImpulse = 10;
}  // namespace

void DieCall::Describe(fl::TypeBuilder<DieCall>& t) {
  t.Field("target", &DieCall::target);
  t.Field("message", &DieCall::message);
}

void CharacterDamage::Describe(fl::TypeBuilder<CharacterDamage>& t) {
  t.Field("hitPoints", &CharacterDamage::hitPoints);
  t.Field("attackForce", &CharacterDamage::attackForce);
  t.Field("gunItem", &CharacterDamage::gunItem);
  t.Field("gunObj", &CharacterDamage::gunObj);
  t.Field("gunItemRotation", &CharacterDamage::gunItemRotation);
  t.Field("gunStayTime", &CharacterDamage::gunStayTime);
  t.Field("deadReplacement", &CharacterDamage::deadReplacement);
  t.Field("dieSound", &CharacterDamage::dieSound);
  t.Field("notParent", &CharacterDamage::notParent);
  t.Field("removeBody", &CharacterDamage::removeBody);
  t.Field("bodyStayTime", &CharacterDamage::bodyStayTime);
  t.Field("sloMoDeathChance", &CharacterDamage::sloMoDeathChance);
  t.Field("sloMoBackstab", &CharacterDamage::sloMoBackstab);
  t.Field("sloMoDeathTime", &CharacterDamage::sloMoDeathTime);
  t.Field("sloMoBackstabTime", &CharacterDamage::sloMoBackstabTime);
  t.Field("thisai", &CharacterDamage::thisai);
  t.Field("onDie", &CharacterDamage::onDie);
  t.Field("ragdollActive", &CharacterDamage::ragdollActive);
  t.Message("ApplyDamage", &CharacterDamage::ApplyDamageFromPlayer);
}

void CharacterDamage::OnEnable() {
  if (!AIComponent) AIComponent = GetComponent<AI>();
  RemoveBodyComponent = GetComponent<RemoveBody>();
  // Each enabling takes the current hit points as the full amount for the retaliation test: an NPC
  // enabled again at 60 retaliates below 39, which is 0.65 x 60.
  initialHitPoints = hitPoints;
  // The NPC's own bodies: a dropped-weapon template kept (inactive) among its children is not one.
  bodies.clear();
  // The size of this list chooses the death path, so a counted weapon body would turn a one-body
  // NPC into a ragdoll.
  for (fl::Rigidbody* body : object().GetComponentsInChildren<fl::Rigidbody>(true))
    if (!gunItem || !body->transform().IsChildOf(gunItem->transform())) bodies.emplace_back(body);
  mylevels = engine().FindObjectOfType<fl::shooter::LevelWatcher>();
}

void CharacterDamage::OnStart() {
  // A second try, for a watcher that could not be found yet when this component was enabled.
  if (!mylevels) mylevels = engine().FindObjectOfType<fl::shooter::LevelWatcher>();
}

// Fills in what a one-number message lacks. Without an AI or a player object the hit is placed
// just behind the NPC, so its direction becomes the NPC's own forward, and the null attacker rules
// out retaliation.
void CharacterDamage::ApplyDamageFromPlayer(float damage) {
  Vector3 from = transform().position() - transform().forward();
  fl::Transform* attacker = nullptr;
  if (AIComponent && AIComponent->playerTransform) {
    from = AIComponent->playerTransform->transform().position();
    attacker = &AIComponent->playerTransform->transform();
  }
  Vector3 dir = (transform().position() - from).Normalized();
  ApplyDamage(damage, dir, from, attacker, true, false, nullptr, 0);
}

void CharacterDamage::ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, fl::Transform* attacker,
                                  bool isPlayer, bool isExplosion, fl::Rigidbody* hitBody, float bodyForce) {
  // 1. A dead NPC takes no more hits.
  if (hitPoints <= 0) return;
  AI* ai = AIComponent.get();

  // 2. Retaliation, judged on the hit points before this hit.
  if (ai && !ai->damaged && !ai->huntPlayer && hitPoints / initialHitPoints < kRetaliateFraction && attacker &&
      !isExplosion) {
    // Starting from 100 hit points, a hit that takes 70 to 50 provokes nothing, because 0.7 is not
    // below 0.65; the next hit sees 0.5 and does. Setting ai->damaged with the new target keeps
    // later hits from choosing again while it stays set.
    if (isPlayer) {
      if (!ai->ignoreFriendlyFire) {
        ai->target = ai->playerTransform;
        ai->targetEyeHeight = ai->PlayerAimHeight();
        ai->playerAttacked = true;
        ai->TargetAIComponent = nullptr;
        ai->damaged = true;
      }
    } else if (AI* attackerAI = attacker->object().GetComponent<AI>(); attackerAI && attackerAI->factionNum != ai->factionNum) {
      ai->target = &attacker->object();
      ai->TargetAIComponent = attackerAI;
      ai->targetEyeHeight = attackerAI->eyeHeight;
      ai->damaged = true;
    }
  }

  // 3. Hit points. A back-stab needs the player's own hit: an explosion behind the NPC is not one.
  fl::WeaponBehavior* weapon = nullptr;
  if (ai && ai->PlayerWeaponsComponent) weapon = ai->PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get();
  bool backstab = isPlayer && !isExplosion && ai && ai->playerIsBehind && weapon && weapon->meleeActive;
  // The plain damage is tried first, so a back-stab that would kill without its factor starts no
  // back-stab slow motion. Otherwise, at 100 hit points, damage 2 takes 64 and leaves 36, while
  // damage 5 takes 160 and leaves -60, which the test in step 5 also treats as death.
  if (hitPoints - damage <= 0) {
    hitPoints = 0;
  } else if (backstab) {
    hitPoints -= kBackstabFactor * damage;
    if (sloMoBackstab) StartPlayerSlowMotion(sloMoBackstabTime);
  } else {
    hitPoints -= damage;
    if (thisai && thisai->AnimatorComponent) thisai->AnimatorComponent->SetInteger("AnimState", 4);
  }

  // 4.
  attackDir2 = attackDir;
  // The hit is kept in members because ApplyForce reads it after a wait and Die takes no
  // arguments.
  attackerPos2 = attackerPos;
  explosionCheck = isExplosion;
  if (ai) ai->attackedTime = engine().time().time;

  // 5. Death.
  if (hitPoints > 0) return;
  // The callbacks run while the NPC is still registered and its AI has not been shut down; both
  // change only in RagDollDie or Die.
  for (const DieCall& call : onDie)
    if (call.target) call.target->SendMessage(call.message);
  for (const auto& listener : onDieListeners) listener();
  if (ai && ai->vocalFx) ai->vocalFx->Stop();
  // The test for a chance above 0 covers a random value of exactly 0, which would otherwise pass
  // `<=` with the chance at 0.
  if (isPlayer && engine().random().Value() <= sloMoDeathChance && sloMoDeathChance > 0) StartPlayerSlowMotion(sloMoDeathTime);
  if (bodies.size() <= 1) {
    // Counted before Die, which can end by destroying this object. RagDollDie does its own
    // counting.
    CountEnemyDown();
    Die();
  } else if (!ragdollActive) {
    RagDollDie(hitBody, bodyForce);
  }
}

void CharacterDamage::CountEnemyDown() {
  // Only a hostile soldier counts towards winning the level, and only once.
  if (enemyCounted) return;
  enemyCounted = true;
  // An NPC without an AI counts as hostile. The flag above is set whatever the outcome, so a death
  // that did not count is not looked at again.
  bool hostile = !AIComponent || AIComponent->factionNum != 1;
  if (hostile && mylevels) mylevels->EnemyKilled();
}

void CharacterDamage::Unregister() {
  if (!AIComponent) return;
  if (AIComponent->NPCRegistryComponent) AIComponent->NPCRegistryComponent->UnregisterNPC(AIComponent.get());
}

void CharacterDamage::PlayDieSound() {
  if (dieSound) PlayClipAt(engine(), dieSound, transform().position(), 1, 1, 1, 1, 500);
}

void CharacterDamage::StartPlayerSlowMotion(float duration) {
  // PlayerWeapons declares its FPSPlayerComponent as fl::FPSPlayer, which is not the player type:
  // reach the player through the AI's player object until that header is fixed.
  if (!AIComponent || !AIComponent->playerObj) return;
  if (FPSPlayer* player = AIComponent->playerObj->GetComponent<FPSPlayer>()) player->ActivateBulletTime(duration);
}

// The dead NPC stops thinking, moving and shooting, and is no longer anyone's target.
void CharacterDamage::StopThinking() {
  AI* ai = AIComponent.get();
  if (!ai) return;
  if (ai->NPCAttackComponent) {
    if (ai->NPCAttackComponent->muzzleFlash) ai->NPCAttackComponent->muzzleFlash->SetEnabled(false);
    ai->NPCAttackComponent->SetEnabled(false);
  }
  ai->StopAllRoutines();
  if (ai->agent) ai->agent->SetEnabled(false);
  ai->SetEnabled(false);
}

// Pairs each collider found under `root` with the player's walking capsule, so that a corpse
// cannot block or push the player. Die passes the replacement body and SwitchBodyMode the NPC
// itself. Without an active player nothing is changed.
void CharacterDamage::IgnorePlayerCollisions(fl::SceneObject& root) {
  AI* ai = AIComponent.get();
  if (!ai || !ai->playerObj || !ai->playerObj->activeInHierarchy() || !ai->FPSWalker || !ai->FPSWalker->capsule) return;
  fl::Physics& physics = engine().Get<fl::Physics>();
  for (fl::Collider* c : root.GetComponentsInChildren<fl::Collider>(true))
    physics.IgnoreCollision(*c, *ai->FPSWalker->capsule, true);
}

void CharacterDamage::RagDollDie(fl::Rigidbody* hitBody, float bodyForce) {
  PlayDieSound();
  Unregister();
  AI* ai = AIComponent.get();
  if (ai && ai->AnimatorComponent) ai->AnimatorComponent->SetEnabled(false);
  // This only asks for the ragdoll: SwitchBodyMode sees the flag in OnFrame and then frees the
  // bodies.
  ragdollActive = true;
  StopThinking();
  StartRoutine(ApplyForce(hitBody, bodyForce), "ApplyForce");
  if (RemoveBodyComponent) {
    if (removeBody) {
      RemoveBodyComponent->bodyStayTime = bodyStayTime;
      RemoveBodyComponent->SetEnabled(true);
    } else {
      RemoveBodyComponent->SetEnabled(false);
    }
  }
  CountEnemyDown();
}

fl::Routine CharacterDamage::ApplyForce(fl::Ref<fl::Rigidbody> body, float) {
  // The parts are kinematic while animated and would not answer an impulse; the wait gives OnFrame
  // time to free them.
  co_await fl::WaitSeconds{0.02f};
  if (explosionCheck) {
    // Lowering the origin by 2.5 tilts the push upwards: a blast 2.5 away at the NPC's own height
    // pushes at 45 degrees. Each part draws its own strength, so the parts do not all move alike.
    Vector3 from = attackerPos2 + Vector3::Down() * 2.5f;
    Vector3 dir = (transform().position() - from).Normalized();
    for (const fl::Ref<fl::Rigidbody>& b : bodies)
      if (b) b->AddForce(dir * engine().random().Range(2.5f, 4.5f), fl::ForceMode::Impulse);
  } else if (body) {
    body->AddForce(attackDir2 * attackForce, fl::ForceMode::Impulse);
  }
}

void CharacterDamage::OnFrame() {
  if (bodies.size() > 1) SwitchBodyMode();
}

// ragdollActive is the wanted mode, while ragdollState is true as long as the animated setup is in
// force. Both false, as on a first frame, sets up the animated mode; both true releases the
// ragdoll. Unequal flags mean there is nothing to do, so each change runs once. Clearing
// ragdollActive later brings the animated NPC back.
void CharacterDamage::SwitchBodyMode() {
  AI* ai = AIComponent.get();
  if (!ragdollActive && !ragdollState) {
    // The animated parts share one entry in the physics world; the ragdoll's parts have their own.
    for (const fl::Ref<fl::Rigidbody>& b : bodies)
      if (b) {
        b->isKinematic = true;
        b->SetKinematicGroup(&object());
      }
    SetJointsEnabled(false);  // the animation drives the parts; joints only matter to a ragdoll
    if (ai && ai->AnimatorComponent) ai->AnimatorComponent->SetEnabled(true);
    if (gunObj) gunObj->SetActive(true);
    // An NPC that returns to the animated mode holds gunObj again, so the dropped copy has to go.
    if (gunInst) engine().Destroy(gunInst.get());
    ragdollState = true;
  } else if (ragdollActive && ragdollState) {
    if (ai && ai->AnimatorComponent) ai->AnimatorComponent->SetEnabled(false);
    IgnorePlayerCollisions(object());
    for (const fl::Ref<fl::Rigidbody>& b : bodies)
      if (b) {
        b->isKinematic = false;
        b->WakeUp();
      }
    SetJointsEnabled(true);
    if (gunObj) {
      gunObj->SetActive(false);
      if (gunItem) {
        gunInst = engine().Instantiate(*gunItem, gunObj->transform().position(), gunObj->transform().rotation());
        // The template may be inactive, and its copy with it, so the copy is switched on here.
        gunInst->SetActive(true);
        gunInst->transform().Rotate(gunItemRotation);
        gunInst->transform().SetPosition(gunInst->transform().position() + transform().forward() * 0.45f);
        fl::Physics& physics = engine().Get<fl::Physics>();
        if (fl::Collider* gunCollider = gunInst->GetComponentInChildren<fl::Collider>())
          for (fl::Collider* c : object().GetComponentsInChildren<fl::Collider>(true)) physics.IgnoreCollision(*c, *gunCollider, true);
        // Zero or less, such as the default -1, leaves the weapon lying. The routine is started on
        // the pickup, so it belongs to the copy and not to this NPC.
        if (gunStayTime > 0)
          if (fl::WeaponPickup* pickup = gunInst->GetComponent<fl::WeaponPickup>())
            pickup->StartRoutine(pickup->DestroyWeapon(gunStayTime), "DestroyWeapon");
      }
    }
    ragdollState = false;
  }
}

void CharacterDamage::SetJointsEnabled(bool on) {
  for (fl::Joint* joint : object().GetComponentsInChildren<fl::Joint>(true)) joint->SetEnabled(on);
}

namespace {
// Gives one hierarchy the pose of another, matching children by name level by level. Parents are
// set before their children, because moving a parent afterwards would carry the children out of
// place. A child without a namesake keeps its place relative to its parent; among source children
// of the same name the first is used.
void CopyTransformsRecurse(fl::Transform& from, fl::Transform& to) {
  to.SetPositionAndRotation(from.position(), from.rotation());
  for (fl::Transform* child : to.children())
    for (fl::Transform* source : from.children())
      if (source->object().name() == child->object().name()) {
        CopyTransformsRecurse(*source, *child);
        break;
      }
}
}  // namespace

void CharacterDamage::Die() {
  PlayDieSound();
  Unregister();
  // Without a replacement body the NPC stays where it fell: it must not go on thinking or firing.
  StopThinking();
  if (!deadReplacement) return;

  fl::SceneObject* body = engine().Instantiate(*deadReplacement, transform().position(), transform().rotation());
  body->SetActive(true);
  dead = body;
  // From here on this refers to the replacement's component, so the stay time set below applies to
  // the new body and not to the NPC about to be destroyed.
  RemoveBodyComponent = body->GetComponent<RemoveBody>();
  CopyTransformsRecurse(transform(), body->transform());
  IgnorePlayerCollisions(*body);

  std::vector<fl::Rigidbody*> deadBodies = body->GetComponentsInChildren<fl::Rigidbody>();
  // Die is not told which body was hit, so a sphere cast along the stored hit looks for the part
  // to push. A direction with x equal to 0, such as the (0, 1, 0) that DamageZone passes, goes to
  // the other branch even if the cast finds a body.
  auto hit = engine().Get<fl::Physics>().SphereCast({attackerPos2, 0.2f, attackDir2, 750, fl::LayerBit(kNpcLayer)});
  if (hit && hit->rigidbody && attackDir2.x != 0) {
    hit->rigidbody->AddForce(attackDir2 * kReplacementImpulse, fl::ForceMode::Impulse);
  } else {
    for (fl::Rigidbody* b : deadBodies) {
      if (explosionCheck) {
        Vector3 dir = (transform().position() - (attackerPos2 + Vector3::Down() * 2.5f)).Normalized();
        b->AddForce(dir * engine().random().Range(4.5f, 7.5f), fl::ForceMode::Impulse);
      } else if (b->object().name() == "Chest") {
        b->AddForce((transform().position() - attackerPos2).Normalized() * kReplacementImpulse, fl::ForceMode::Impulse);
      }
    }
  }
  if (RemoveBodyComponent) {
    if (removeBody) {
      RemoveBodyComponent->bodyStayTime = bodyStayTime;
      RemoveBodyComponent->SetEnabled(true);
    } else {
      RemoveBodyComponent->SetEnabled(false);
    }
  }
  // This comes last because the steps above still read the NPC's transform. With notParent the
  // parent is destroyed and takes the NPC along; an NPC without a parent is destroyed itself.
  fl::SceneObject* gone = &object();
  if (notParent && transform().parent()) gone = &transform().parent()->object();
  engine().Destroy(gone);
}
