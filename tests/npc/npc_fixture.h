// Soldiers from the real template on a 60 m floor with a baked navigation mesh, real Bullet
// physics and the player rig; the player's weapon state is added in one helper (ArmPlayer) until
// the weapons land. Frames are one physics step of 0.02 s each.
#pragma once

#include <string>

#include "npc/ai.h"
#include "npc/character_damage.h"
#include "npc/level_watcher.h"
#include "npc/location_damage.h"
#include "npc/npc_attack.h"
#include "npc/npc_registry.h"
#include "npc/waypoint_group.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_system.h"
#include "platform/render/render.h"
#include "tests/player/player_fixture.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl::test {

// Counts hostile deaths the way the level's watcher does.
class CountingWatcher : public Component, public shooter::LevelWatcher {
 public:
  int killed = 0;
  void EnemyKilled() override { ++killed; }
};

class NpcTest : public PlayerTest {
 protected:
  NpcTest() : nav(InstallNavigationSystem(engine)) {
    InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null, WindowSettings{}));
    nav.SetCacheDirectory("");
    nav.AddGeometryProvider([](Engine&, NavMeshBuildInput& in) { in.AddBox({0, -0.5f, 0}, {60, 1, 60}); });
    nav.BuildNavMesh("npc-test");
    Floor();
    watcher = engine.CreateObject("Level")->AddComponent<CountingWatcher>();
    registry = engine.CreateObject("NPC Manager")->AddComponent<NPCRegistry>();
  }

  // The player at `feet`, armed with one rifle (the weapon state NPCs listen to).
  void SpawnArmedPlayer(Vector3 feet) {
    SpawnRig(feet);
    player->invulnerable = true;
    ArmPlayer();
  }
  void ArmPlayer() {
    SceneObject* root = camera->weaponObj.get();
    ASSERT_NE(root, nullptr);
    // The rig's own inventory, once it has started and selected its first weapon.
    weapons = root->GetComponent<PlayerWeapons>();
    ASSERT_NE(weapons, nullptr);
    for (int i = 0; i < 120 && !weapons->CurrentWeaponBehaviorComponent; ++i) Steps(1);
    weapon = weapons->CurrentWeaponBehaviorComponent.get();
    ASSERT_NE(weapon, nullptr);
  }
  void PlacePlayer(Vector3 feet) {
    body->transform().SetPosition(feet + Vector3{0, 1, 0});
    physics->SyncTransforms();
  }

  // A soldier from the template, facing `yaw` degrees (0 is +Z).
  AI* SpawnSoldier(Vector3 feet, float yaw = 0, int faction = 2, const std::string& name = "Soldier") {
    std::string error;
    SceneObject* o = engine.scenes().InstantiateTemplate("Soldier", nullptr, &error);
    EXPECT_NE(o, nullptr) << error;
    if (!o) return nullptr;
    o->SetName(name);
    o->transform().SetPositionAndRotation(feet, Quaternion::Euler(0, yaw, 0));
    AI* ai = o->GetComponent<AI>();
    ai->factionNum = faction;
    return ai;
  }
  // Runs the start-up to its end (0.1 s wait, placement) and the one-second perception grace.
  void PastGrace() { Seconds(1.3f); }

  SceneObject* Wall(Vector3 centre, Vector3 size) { return StaticBox("Wall", centre, size); }

  static LocationDamage* Part(AI* ai, const std::string& path) {
    Transform* t = ai->transform().Find(path);
    return t ? t->object().GetComponent<LocationDamage>() : nullptr;
  }
  static CharacterDamage* Damage(AI* ai) { return ai->GetComponent<CharacterDamage>(); }
  static NPCAttack* Attack(AI* ai) { return ai->GetComponent<NPCAttack>(); }

  NavigationSystem& nav;
  CountingWatcher* watcher = nullptr;
  NPCRegistry* registry = nullptr;
  PlayerWeapons* weapons = nullptr;
  WeaponBehavior* weapon = nullptr;
};

}  // namespace fl::test
