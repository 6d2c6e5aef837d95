// BotWorld: the world as the autoplay bot knows it, read as a player would know it: the view and
// body of the player (its own hit points, the rounds in its gun), where the soldiers stand and
// whether they are alive and hostile, what the eye can see, the navigation mesh's paths, the
// finish beacon. It reads state only; nothing here changes the game.
//
// Contract:
// - Refresh() reads the soldiers' poses and hit points anew; false while the scene has no player.
//   The rig's components and the list of soldiers are looked up again once a second (a scene load
//   replaces them, a spawn adds soldiers), not every frame: a search walks every object.
// - A soldier is seen when a ray from the player's eye to its head or chest meets the soldier
//   first (walls, props and sandbags block; other soldiers block too).
// - The wires ("Hurdle" objects, which end the level on contact and are not in the navigation
//   mesh) are read with the soldiers, as rows of footprints (bot_wires.h).
// - Path() gives the navigation service's path corners from the player's feet; an empty list
//   when there is no mesh or the player is off it.
#pragma once

#include <optional>
#include <vector>

#include "app/bot/bot_wires.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace fl {
class Engine;
class SceneObject;
class Camera;
class Transform;
class PlayerWeapons;
class WeaponBehavior;
}  // namespace fl
class AI;
class CharacterDamage;
class FPSPlayer;
class SmoothMouseLook;

namespace fl::bot {

struct Soldier {
  AI* ai = nullptr;
  CharacterDamage* damage = nullptr;
  Vector3 feet;
  Vector3 chest;
  Vector3 head;
  bool alive = false;
  float hitPoints = 0;
};

class BotWorld {
 public:
  explicit BotWorld(Engine& engine) : engine_(engine) {}
  bool Refresh();

  Engine& engine() const { return engine_; }
  FPSPlayer* player() const { return player_.get(); }
  SmoothMouseLook* look() const { return look_.get(); }
  PlayerWeapons* weapons() const { return weapons_.get(); }
  WeaponBehavior* weapon() const;
  // The living and dead hostile soldiers of the active level, in scene order.
  const std::vector<Soldier>& hostiles() const { return hostiles_; }

  Vector3 eye() const;        // the camera
  Vector3 viewForward() const;
  Vector3 feet() const;       // the player's body centre dropped to the ground below it
  float hitPoints() const;
  // The finish beacon's zone, when the level has one.
  std::optional<Vector3> beacon() const;

  // The point of the soldier the eye sees (head or chest), or nothing.
  std::optional<Vector3> SeenPoint(const Soldier& soldier) const;
  // Whether the straight line from `from` to `to` is clear of the world (not of the player).
  bool Clear(Vector3 from, Vector3 to) const;
  std::vector<Vector3> Path(Vector3 to) const;
  // The corner to walk to first so that the walk toward `to` keeps off the wires, or nothing.
  std::optional<Vector3> WireDetour(Vector3 to) const;
  // A nearby walkable point hidden from every threat's eyes, nearest by path first.
  std::optional<Vector3> CoverFrom(const std::vector<Vector3>& threatEyes) const;

 private:
  void FindLinks();
  Transform* camera() const;

  Engine& engine_;
  int64_t linksFoundAt_ = -1000;
  Ref<FPSPlayer> player_;
  Ref<SmoothMouseLook> look_;
  Ref<PlayerWeapons> weapons_;
  Ref<Camera> camera_;
  std::vector<Ref<AI>> soldiers_;
  std::vector<Soldier> hostiles_;
  std::vector<WireFootprint> wireRows_;
};

}  // namespace fl::bot
