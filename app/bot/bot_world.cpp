/*
 * Keeps two layers of knowledge: links to the rig, soldiers and wires, found by a costly search at
 * intervals, and a list of soldier snapshots that Refresh rebuilds from those links on each call.
 * The queries for sight, paths, detours and cover then work from the current camera and body
 * positions, so Refresh has to succeed before their answers mean anything. Sight goes through
 * physics rays, walking through the navigation mesh, and CoverFrom combines both.
 */
#include "app/bot/bot_world.h"

#include <algorithm>
#include <cmath>

#include "npc/ai.h"
#include "npc/character_damage.h"
#include "platform/core/engine.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/layers.h"
#include "player/smooth_mouse_look.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl::bot {
namespace {

// Everything but the player's own colliders and triggers blocks the eye.
constexpr uint32_t kSightMask = ~(LayerBit(shooter::kPlayerLayer) | LayerBit(shooter::kLeanLayer));
constexpr float kSightRange = 80;
constexpr float kChestHeight = 1.25f;  // above the feet
constexpr float kHeadHeight = 1.65f;

// Soldiers whose hierarchy lacks the named part still get an aim point, at a fixed height above
// the feet.
Vector3 PartOr(const AI& ai, const char* path, Vector3 fallback) {
  if (Transform* part = ai.transform().Find(path)) return part->position();
  return fallback;
}

}  // namespace

void BotWorld::FindLinks() {
  linksFoundAt_ = engine_.time().frameCount;
  player_ = engine_.FindObjectOfType<FPSPlayer>();
  look_ = engine_.FindObjectOfType<SmoothMouseLook>();
  weapons_ = engine_.FindObjectOfType<PlayerWeapons>();
  camera_ = Camera::Main(engine_);
  soldiers_.clear();
  for (AI* ai : engine_.FindObjectsOfType<AI>())
    if (ai->factionNum != 1) soldiers_.emplace_back(ai);
  std::vector<WireFootprint> wires;
  for (SceneObject* wire : engine_.FindAllWithTag("Hurdle")) {
    if (!wire->activeInHierarchy()) continue;
    if (Collider* collider = wire->GetComponentInChildren<Collider>()) {
      Bounds b = collider->bounds();
      wires.push_back({{b.min.x, b.min.z}, {b.max.x, b.max.z}});
    }
  }
  wireRows_ = WireRows(wires);
}

Transform* BotWorld::camera() const { return camera_ ? &camera_->transform() : nullptr; }

bool BotWorld::Refresh() {
  // Every second, and every few frames while the rig is missing (a scene still starting).
  constexpr int64_t kLookAgainFrames = 60, kMissingLookAgainFrames = 5;
  // linksFoundAt_ starts at -1000, so the very first call already searches.
  int64_t since = engine_.time().frameCount - linksFoundAt_;
  if (since >= kLookAgainFrames || (since >= kMissingLookAgainFrames && (!player_ || !look_ || !camera_)))
    FindLinks();
  // The snapshots are replaced on each call; a pointer or reference to a Soldier must not be kept
  // across it.
  hostiles_.clear();
  for (const Ref<AI>& ref : soldiers_) {
    AI* ai = ref.get();
    if (!ai || !ai->object().activeInHierarchy()) continue;
    Soldier s;
    s.ai = ai;
    s.damage = ai->CharacterDamageComponent.get();
    if (!s.damage) s.damage = ai->GetComponent<CharacterDamage>();
    s.hitPoints = s.damage ? s.damage->hitPoints : 0;
    // A soldier without a damage component stays in the list, but with 0 hit points and not alive.
    s.alive = s.damage && s.damage->hitPoints > 0 && ai->enabled();
    s.feet = ai->transform().position();
    s.chest = PartOr(*ai, "Hips/Torso", s.feet + Vector3{0, kChestHeight, 0});
    s.head = PartOr(*ai, "Hips/Torso/Head", s.feet + Vector3{0, kHeadHeight, 0});
    hostiles_.push_back(s);
  }
  // The weapons are not required, so weapon() can still be null after a successful refresh.
  return player_ && look_ && camera_;
}

WeaponBehavior* BotWorld::weapon() const {
  return weapons_ ? weapons_->CurrentWeaponBehaviorComponent.get() : nullptr;
}

Vector3 BotWorld::eye() const { return camera() ? camera()->position() : Vector3{}; }
Vector3 BotWorld::viewForward() const { return camera() ? camera()->forward() : Vector3::Forward(); }

Vector3 BotWorld::feet() const {
  Vector3 body = player_ ? player_->transform().position() : Vector3{};
  return body - Vector3{0, 0.9f, 0};
}

float BotWorld::hitPoints() const { return player_ ? player_->hitPoints : 0; }

std::optional<Vector3> BotWorld::beacon() const {
  for (SceneObject* zone : engine_.FindAllWithTag("FinalDestinatin"))
    if (zone->activeInHierarchy()) return zone->transform().position();
  return std::nullopt;
}

std::optional<Vector3> BotWorld::SeenPoint(const Soldier& soldier) const {
  const Physics* physics = engine_.Find<Physics>();
  if (!physics || !camera_) return std::nullopt;
  Vector3 from = eye();
  // The chest is tried first, so the head is returned only when the chest is hidden or out of
  // range.
  for (Vector3 point : {soldier.chest, soldier.head}) {
    if (Vector3::Distance(from, point) > kSightRange) continue;
    // The ray runs 0.3 past the point, 10.3 for a point 10 away, so that it can reach a collider
    // whose surface lies at or just behind the point.
    auto hit = physics->Raycast(Linecast(from, point + (point - from).Normalized() * 0.3f, kSightMask));
    if (hit && hit->collider && hit->collider->transform().IsChildOf(soldier.ai->transform())) return point;
  }
  return std::nullopt;
}

bool BotWorld::Clear(Vector3 from, Vector3 to) const {
  const Physics* physics = engine_.Find<Physics>();
  if (!physics) return true;
  // Unlike SeenPoint, soldiers do not block here: only the rest of the world counts, so a spot
  // behind another soldier is no cover.
  auto hit = physics->Raycast(Linecast(from, to, kSightMask & ~LayerBit(shooter::kNpcLayer)));
  return !hit;
}

std::vector<Vector3> BotWorld::Path(Vector3 to) const {
  const NavigationSystem* nav = engine_.Find<NavigationSystem>();
  if (!nav || !nav->navMesh()) return {};
  NavMeshPath path = nav->navMesh()->CalculatePath(feet(), to);
  // Only an invalid path is dropped. One that is not complete still gives its corners, so the last
  // corner need not be `to`.
  if (path.status == NavMeshPathStatus::Invalid) return {};
  return path.corners;
}

std::optional<Vector3> BotWorld::WireDetour(Vector3 to) const {
  if (wireRows_.empty()) return std::nullopt;
  const NavigationSystem* nav = engine_.Find<NavigationSystem>();
  const NavMesh* mesh = nav ? nav->navMesh().get() : nullptr;
  // The qualifier is needed because the member of the same name hides the free function. Without a
  // mesh every leg counts as walkable.
  return bot::WireDetour(feet(), to, wireRows_, [&](Vector3 a, Vector3 b) {
    if (!mesh) return true;
    // Both ends dropped onto the mesh (the feet are off it in a jump).
    auto start = mesh->SamplePosition(a, 1.5f);
    auto end = mesh->SamplePosition(b, 1.5f);
    return start && end && !mesh->Raycast(start->position, end->position);
  });
}

// Probes 16 directions, 22.5 degrees apart, on rings of 3, 6 and 10 around the feet. The search
// stops at the first ring that offers cover, and within it the shortest path wins. With no threats
// every point counts as hidden.
std::optional<Vector3> BotWorld::CoverFrom(const std::vector<Vector3>& threatEyes) const {
  const NavigationSystem* nav = engine_.Find<NavigationSystem>();
  if (!nav || !nav->navMesh()) return std::nullopt;
  const NavMesh& mesh = *nav->navMesh();
  Vector3 here = feet();
  std::optional<Vector3> best;
  float bestLength = INFINITY;
  for (float radius : {3.0f, 6.0f, 10.0f}) {
    for (int k = 0; k < 16; ++k) {
      float a = static_cast<float>(k) * (2 * kPi / 16);
      Vector3 probe = here + Vector3{std::sin(a) * radius, 0, std::cos(a) * radius};
      auto onMesh = mesh.SamplePosition(probe, 1.5f);
      if (!onMesh) continue;
      Vector3 spot = onMesh->position;
      // Hidden when no threat sees the spot at chest height nor at head height.
      bool hidden = std::all_of(threatEyes.begin(), threatEyes.end(), [&](Vector3 eyeOf) {
        return !Clear(eyeOf, spot + Vector3{0, 1.0f, 0}) && !Clear(eyeOf, spot + Vector3{0, 1.7f, 0});
      });
      if (!hidden) continue;
      // The path is computed only for hidden spots, and must be complete so that the bot can
      // really get there.
      NavMeshPath path = mesh.CalculatePath(here, spot);
      if (path.status != NavMeshPathStatus::Complete) continue;
      float length = path.Length();
      // Spots behind long ways round are refused: the path may be at most 8, 14 or 22 long on the
      // three rings.
      if (length > radius * 2.0f + 2.0f || length >= bestLength) continue;
      best = spot;
      bestLength = length;
    }
    if (best) return best;
  }
  return best;
}

}  // namespace fl::bot
