/*
 * Turns a hit, a shot or a blast into particles, sound and decals by reusing scene objects and
 * pooled marks. Impacts and marks both start from the object's tag, which SurfaceFor maps to one
 * row of effects, sounds and mark lists, so a new surface needs a branch there. The methods pass
 * data through members: ImpactEffects sets rotateParticle before EmitRotatedParticle reads it, and
 * hitSound survives from one impact to the next. Impacts and tracers share the activeParticles
 * buffer, which is refilled from the particle system right before each use. OnStart finds the
 * player through the main camera, and the tracer choice depends on that link.
 */
#include "weapons/weapon_effects.h"

#include <span>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/smooth_mouse_look.h"
#include "weapons/fade_out_decals.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/play_audio_at_pos.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

namespace {

// Covers both a null list, which SurfaceFor uses for surfaces without marks, and a list left
// empty. Callers need this check before indexing, since the random pick needs at least one entry.
template <class List>
bool HasEntries(const List* list) {
  return list && !list->empty();
}

}  // namespace

// The order of the checks matters: a weapon with two or more projectiles gets 0.2 even when it is
// semi-automatic, because the pellet check comes before the semiAuto check. A single-projectile
// semi-automatic weapon falls through to 1.
float ImpactVolume(const WeaponBehavior* weapon, bool npcAttack) {
  if (npcAttack || !weapon || weapon->meleeActive) return 1.0f;
  if (weapon->projectileCount >= 2) return 0.2f;
  if (!weapon->semiAuto) return 0.8f;
  return 1.0f;
}

// hitVolumeAmt is registered like a setting, but ImpactEffects overwrites it before playing a
// sound, so a configured value never reaches the audio call there.
void WeaponEffects::Describe(TypeBuilder<WeaponEffects>& t) {
  t.Field("dirtImpact", &WeaponEffects::dirtImpact);
  t.Field("metalImpact", &WeaponEffects::metalImpact);
  t.Field("woodImpact", &WeaponEffects::woodImpact);
  t.Field("waterImpact", &WeaponEffects::waterImpact);
  t.Field("glassImpact", &WeaponEffects::glassImpact);
  t.Field("fleshImpact", &WeaponEffects::fleshImpact);
  t.Field("stoneImpact", &WeaponEffects::stoneImpact);
  t.Field("explosion", &WeaponEffects::explosion);
  t.Field("defaultImpactSounds", &WeaponEffects::defaultImpactSounds);
  t.Field("metalImpactSounds", &WeaponEffects::metalImpactSounds);
  t.Field("woodImpactSounds", &WeaponEffects::woodImpactSounds);
  t.Field("waterImpactSounds", &WeaponEffects::waterImpactSounds);
  t.Field("glassImpactSounds", &WeaponEffects::glassImpactSounds);
  t.Field("fleshImpactSounds", &WeaponEffects::fleshImpactSounds);
  t.Field("stoneImpactSounds", &WeaponEffects::stoneImpactSounds);
  t.Field("defaultImpactSoundsMelee", &WeaponEffects::defaultImpactSoundsMelee);
  t.Field("metalImpactSoundsMelee", &WeaponEffects::metalImpactSoundsMelee);
  t.Field("woodImpactSoundsMelee", &WeaponEffects::woodImpactSoundsMelee);
  t.Field("fleshImpactSoundsMelee", &WeaponEffects::fleshImpactSoundsMelee);
  t.Field("stoneImpactSoundsMelee", &WeaponEffects::stoneImpactSoundsMelee);
  t.Field("hitVolumeAmt", &WeaponEffects::hitVolumeAmt);
  t.Field("dirtMarksID", &WeaponEffects::dirtMarksID);
  t.Field("metalMarksID", &WeaponEffects::metalMarksID);
  t.Field("woodMarksID", &WeaponEffects::woodMarksID);
  t.Field("glassMarksID", &WeaponEffects::glassMarksID);
  t.Field("stoneMarksID", &WeaponEffects::stoneMarksID);
  t.Field("dirtMarksMeleeID", &WeaponEffects::dirtMarksMeleeID);
  t.Field("metalMarksMeleeID", &WeaponEffects::metalMarksMeleeID);
  t.Field("woodMarksMeleeID", &WeaponEffects::woodMarksMeleeID);
  t.Field("npcTracerParticles", &WeaponEffects::npcTracerParticles);
  t.Field("playerTracerParticles", &WeaponEffects::playerTracerParticles);
  t.Field("bubbleParticles", &WeaponEffects::bubbleParticles);
}
FL_REGISTER_COMPONENT(WeaponEffects)

void WeaponEffects::OnCreate() { weaponObj = &object(); }

// The walker is reached by way of the main camera's CameraControl and its playerObj. If any link
// of that chain is missing, FPSWalkerComponent stays null, and HeadUnderWater and
// PlayerInThirdPerson then both answer false, so tracers behave as on dry land in first person.
void WeaponEffects::OnStart() {
  PlayerWeaponsComponent = GetComponentInChildren<PlayerWeapons>(true);
  Camera* camera = Camera::Main(engine());
  auto* cameraControl = camera ? camera->GetComponent<::CameraControl>() : nullptr;
  SceneObject* player = cameraControl ? cameraControl->playerObj.get() : nullptr;
  FPSWalkerComponent = player ? player->GetComponent<::FPSRigidBodyWalker>() : nullptr;
  EnsureParticleBuffer();
}

// Resizes only when the size is wrong, so repeated calls cost one comparison. The emitting methods
// call it again before reading particles, which lets them work even if they run before OnStart.
void WeaponEffects::EnsureParticleBuffer() {
  if (activeParticles.size() != kParticleBufferSize) activeParticles.assign(kParticleBufferSize, Particle{});
}

// ---- Surface table -----------------------------------------------------------------------------

WeaponEffects::Surface WeaponEffects::SurfaceFor(const SceneObject& hitObject) const {
  // The tags are compared exactly, including case. The returned row points into this component's
  // own lists, so it must be used right away and not kept beyond the component's life or a change
  // to its members.
  std::string_view tag = hitObject.tag();
  if (tag == "Dirt")
    return {dirtImpact.get(), true, &defaultImpactSounds, &defaultImpactSoundsMelee, &dirtMarksID, &dirtMarksMeleeID};
  if (tag == "Metal")
    return {metalImpact.get(), true, &metalImpactSounds, &metalImpactSoundsMelee, &metalMarksID, &metalMarksMeleeID};
  if (tag == "Wood")
    return {woodImpact.get(), true, &woodImpactSounds, &woodImpactSoundsMelee, &woodMarksID, &woodMarksMeleeID};
  // Water has no separate melee sounds, so both columns point to the same list. The null mark
  // lists make BulletMarks stop at HasEntries.
  if (tag == "Water") return {waterImpact.get(), false, &waterImpactSounds, &waterImpactSounds, nullptr, nullptr};
  // Glass likewise shares one sound list and one mark list between bullets and melee.
  if (tag == "Glass")
    return {glassImpact.get(), false, &glassImpactSounds, &glassImpactSounds, &glassMarksID, &glassMarksID};
  if (tag == "Flesh")
    return {fleshImpact.get(), false, &fleshImpactSounds, &fleshImpactSoundsMelee, nullptr, nullptr};
  // There is no melee mark list for stone; a melee strike on it takes its mark from the dirt melee
  // list.
  if (tag == "Stone")
    return {stoneImpact.get(), true, &stoneImpactSounds, &stoneImpactSoundsMelee, &stoneMarksID, &dirtMarksMeleeID};
  // Objects with any other tag get a mixed row: the metal particles without re-aiming, the default
  // sounds and the dirt marks.
  return {metalImpact.get(), false, &defaultImpactSounds, &defaultImpactSoundsMelee, &dirtMarksID, &dirtMarksMeleeID};
}

// ---- Impacts -----------------------------------------------------------------------------------

bool WeaponEffects::ImpactEffects(Collider* hitcol, Vector3 hitPoint, bool NpcAttack, bool meleeAttack,
                                  Vector3 rayNormal) {
  // Looked up on each impact because the player may have switched weapons since the last one. It
  // is refreshed even when there is no collider, and it also feeds the volume choice below.
  WeaponBehaviorComponent = PlayerWeaponsComponent ? PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get()
                                                   : nullptr;
  if (!hitcol) return true;
  Surface surface = SurfaceFor(hitcol->object());
  impactObj = surface.impact;
  // Must be set before the particle loop, since EmitRotatedParticle takes no flag and reads this
  // member instead.
  rotateParticle = surface.rotate;
  const SoundList* sounds = meleeAttack ? surface.meleeSounds : surface.bulletSounds;

  // The first entry decides for the whole list: if it is unset, no pick is made and hitSound keeps
  // its earlier value. The random upper bound is the list size, so the pick relies on Range
  // leaving that bound out for integers.
  if (HasEntries(sounds) && (*sounds)[0]) {
    hitSound = (*sounds)[static_cast<size_t>(engine().random().Range(0, static_cast<int>(sounds->size())))];
  }

  if (SceneObject* impact = impactObj.get()) {
    impact->SetActive(true);
    impact->transform().SetPosition(hitPoint);
    // Only direct children are searched for particle systems; one on the impact object itself or
    // deeper down is not fired.
    for (Transform* child : impact->transform().children()) {
      partSys = child->object().GetComponent<ParticleSystem>();
      if (partSys) EmitRotatedParticle(partSys.get(), rayNormal);
    }
  }

  // Computed before the sound call that uses it. NPC hits pass through ImpactVolume as 1, whatever
  // weapon the player holds.
  hitVolumeAmt = ImpactVolume(WeaponBehaviorComponent.get(), NpcAttack);
  PlayAudioAtPos::PlayClipAt(hitSound, hitPoint, hitVolumeAmt, 1, 1, 3, 500);
  return true;
}

// Emits a burst, then rewrites the velocity of its particles so they fly along the given
// direction. Without rotateParticle the burst keeps the velocities the particle system gave it.
void WeaponEffects::EmitRotatedParticle(ParticleSystem* partSysToRotate, Vector3 direction) {
  if (!partSysToRotate) return;
  partSysToRotate->Emit(Mathf::RoundToInt(partSysToRotate->emissionRate));
  if (!rotateParticle) return;
  EnsureParticleBuffer();
  numParticlesAlive = partSysToRotate->GetParticles(std::span<Particle>(activeParticles));
  float speed = partSysToRotate->startSpeed;
  Random& random = engine().random();
  // Walks back from the end of the buffer over about emissionRate entries, which leaves earlier
  // particles on their course. With 20 alive and a rate of 5, i runs from 19 down to 15, because
  // 14 is not greater than 19 - 5. The test for i >= 0 stops the walk when fewer are alive than
  // the rate.
  for (int i = numParticlesAlive - 1;
       i >= 0 && static_cast<float>(i) > static_cast<float>(numParticlesAlive - 1) - partSysToRotate->emissionRate;
       --i) {
    float u = random.Value();
    float u2 = random.Value();
    // Half of the particles are fast and half slow, which spreads the burst. At a start speed of
    // 10 the fast ones get 12.5 to 17.5 and the slow ones 1 to 10.
    randvel = u <= 0.5f ? speed + speed * Mathf::Clamp(u2, 0.25f, 0.75f) : speed * Mathf::Clamp(u2, 0.1f, 1.0f);
    activeParticles[static_cast<size_t>(i)].velocity = direction * randvel;
  }
  // The buffer is only a copy, so the new velocities take effect when it is written back.
  partSysToRotate->SetParticles(std::span<const Particle>(activeParticles), numParticlesAlive);
}

// ---- Bullet marks ------------------------------------------------------------------------------

void WeaponEffects::BulletMarks(const RaycastHit& hit, bool meleeAttack) {
  // Surfaces that take no marks are sorted out before a mark list is picked.
  Collider* collider = hit.collider;
  if (!collider) return;
  SceneObject& hitObject = collider->object();
  int layer = hitObject.layer();
  if (layer == kNoMarkLayer || layer == kNpcBodyLayer) return;
  for (std::string_view noMark : {"NoHitMark", "PickUp", "Flesh", "Usable", "Water"})
    if (hitObject.CompareTag(noMark)) return;

  Surface surface = SurfaceFor(hitObject);
  const MarkList* marks = meleeAttack ? surface.meleeMarks : surface.bulletMarks;
  if (!HasEntries(marks)) return;
  markObjID = (*marks)[static_cast<size_t>(engine().random().Range(0, static_cast<int>(marks->size())))];

  OrskObjectPool* pool = OrskObjectPool::instance;
  if (!pool) return;
  // The mark is placed 0.025 units off the surface along the normal, so that the decal does not
  // lie in the same plane as the surface and flicker.
  SceneObject* mark = pool->SpawnPooledObj(markObjID, hit.point + hit.normal * 0.025f, Quaternion::Identity());
  if (!mark) return;
  Transform& markTransform = mark->transform();
  // A mark is expected to have its visible decal as first child. The parent carries the scale
  // correction while the child carries the orientation and size.
  Transform* decal = markTransform.GetChild(0);
  if (!decal) return;
  if (auto* fade = decal->object().GetComponent<FadeOutDecals>()) fade->InitializeDecal();

  // Lay the decal on the surface, then hang the mark on the hit object.
  decal->SetParent(nullptr, true);
  decal->SetRotation(Quaternion::FromToRotation(Vector3::Up(), hit.normal));
  // Read while the decal has no parent, so it is its size free of any parent scale. It is put back
  // after reparenting, which would otherwise alter the local scale to keep the world size.
  Vector3 decalScale = decal->localScale();

  Transform* host = hit.transform ? hit.transform : &collider->transform();
  markTransform.SetParent(host, true);
  markTransform.SetLocalScale(Vector3::One());
  markTransform.SetRotation(host->rotation());

  // Undo the host's stretching so the mark keeps its shape.
  auto inverse = [](Vector3 s) { return Vector3{1 / s.x, 1 / s.y, 1 / s.z}; };
  Vector3 hostScale = host->localScale();
  if (hostScale != Vector3::One()) {
    // A host scaled (2, 1, 4) gives the mark (0.5, 1, 0.25), and the two multiply to one. The
    // parent's scale is looked at only when the host's own is exactly one.
    markTransform.SetLocalScale(inverse(hostScale));
  } else if (Transform* hostParent = host->parent()) {
    Vector3 parentScale = hostParent->localScale();
    markTransform.SetLocalScale(parentScale != Vector3::One() ? inverse(parentScale) : Vector3::One());
  }

  decal->SetParent(&markTransform, true);
  decal->SetLocalScale(decalScale);

  Random& random = engine().random();
  if (!meleeAttack) {
    float r = random.Range(-0.25f, 0.25f);
    // The same r goes to x and z, so the decal's width and length change by an equal amount; y is
    // its thickness axis, aligned with the normal. Melee marks keep their size and get only a
    // random turn.
    decal->SetLocalScale(decal->localScale() + Vector3{r, 0, r});
    decal->RotateAround(hit.point, hit.normal, static_cast<float>(random.Range(-50, 50)));
  } else {
    decal->RotateAround(hit.point, hit.normal, static_cast<float>(random.Range(-70, 70)));
  }
}

// ---- Tracers and explosions --------------------------------------------------------------------

bool WeaponEffects::HeadUnderWater() const {
  const ::FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  return walker && walker->holdingBreath;
}

// Answers false if any component on the way is missing, so a player shot then counts as first
// person.
bool WeaponEffects::PlayerInThirdPerson() const {
  const ::FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  auto* player = walker ? walker->GetComponent<::FPSPlayer>() : nullptr;
  return player && player->MouseLookComponent && player->MouseLookComponent->thirdPerson;
}

void WeaponEffects::BulletTracers(Vector3 direction, Vector3 position, float tracerDist, float tracerDistSwim,
                                  bool isPlayer) {
  // A player in third person uses the NPC tracer, as the first-person one is reserved for the view
  // from the player's own eyes. The water test below asks about the player's head even when an NPC
  // fired.
  tracerParticles = isPlayer && !PlayerInThirdPerson() ? playerTracerParticles.get() : npcTracerParticles.get();
  if (!HeadUnderWater()) {
    ParticleSystem* tracer = tracerParticles.get();
    if (!tracer) return;
    tracer->transform().SetPosition(position + direction * tracerDist);
    tracer->Emit(Mathf::RoundToInt(tracer->emissionRate));
    EnsureParticleBuffer();
    numParticlesAlive = tracer->GetParticles(std::span<Particle>(activeParticles));
    if (numParticlesAlive > 0) {
      // Only the last particle in the buffer is aimed along the shot; the others keep the velocity
      // they had.
      activeParticles[static_cast<size_t>(numParticlesAlive - 1)].velocity = direction * tracer->startSpeed;
      tracer->SetParticles(std::span<const Particle>(activeParticles), numParticlesAlive);
    }
    return;
  }
  if (ParticleSystem* bubbles = bubbleParticles.get()) {
    // The trail starts behind the given position, against the shot direction, while the tracer
    // above starts ahead of it.
    bubbles->transform().SetPosition(position - direction * tracerDistSwim);
    bubbles->transform().SetRotation(Quaternion::LookRotation(direction));
    bubbles->Emit(Mathf::RoundToInt(bubbles->emissionRate));
  }
}

// Uses one shared object, so a second explosion moves it to the new place. Particle systems are
// fired only on its direct children, after it has been activated and moved.
void WeaponEffects::ExplosionEffect(Vector3 position) {
  explosionObj = explosion.get();
  SceneObject* boom = explosionObj.get();
  if (!boom) return;
  boom->SetActive(true);
  boom->transform().SetPosition(position);
  for (Transform* child : boom->transform().children())
    if (auto* particles = child->object().GetComponent<ParticleSystem>())
      particles->Emit(Mathf::RoundToInt(particles->emissionRate));
}

}  // namespace fl
