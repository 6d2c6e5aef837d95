// The player rig with its weapons on a floor, past the level-start timers, and the targets shots
// are tested against: a dynamic crate, a prop that counts the "ApplyDamage" it receives, and an
// NPC's body part that takes the typed hit.
#pragma once

#include <string>
#include <vector>

#include "npc/ai.h"
#include "npc/character_damage.h"
#include "npc/location_damage.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/player/player_fixture.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl::test {

// Answers "ApplyDamage" like an NPC body part or a breakable, and remembers every hit.
class DamageTaker : public Component {
 public:
  std::vector<float> hits;
  static void Describe(TypeBuilder<DamageTaker>& t) { t.Message("ApplyDamage", &DamageTaker::ApplyDamage); }
  void ApplyDamage(float damage) { hits.push_back(damage); }
};

// The slots of the rig, by catalogue name.
inline constexpr int kUnarmed = 0, kKnife = 1, kRifle = 2, kBow = 3, kPistol = 4, kSmg = 5, kShotgun = 6,
                     kMachineGun = 7, kGrenade = 8;

class WeaponTest : public PlayerTest {
 protected:
  void SetUp() override {
    Floor();
    SpawnRig();
    inventory = engine.FindObjectOfType<PlayerWeapons>(true);
    ASSERT_NE(inventory, nullptr);
    Seconds(2.5f);  // the level-start timers run out
  }

  WeaponBehavior* Weapon(int slot) const { return inventory->WeaponAt(slot); }
  WeaponBehavior* Current() const { return inventory->CurrentWeaponBehaviorComponent.get(); }

  // Switches to `slot` and waits until the weapon may fire.
  void Select(int slot) {
    inventory->StartRoutine(inventory->SelectWeapon(slot, false, false));
    Seconds(1.2f);
    ASSERT_EQ(inventory->currentWeapon, slot);
  }

  // A target `distance` m in front of the camera, on `layer`, answering "ApplyDamage".
  DamageTaker* Target(float distance, Vector3 size, int layer, bool dynamic) {
    Transform& cam = camera->transform();
    SceneObject* o = engine.CreateObject("Target");
    o->SetLayer(layer);
    o->transform().SetPosition(cam.position() + cam.forward() * distance);
    o->transform().SetRotation(cam.rotation());
    o->AddComponent<BoxCollider>()->size = size;
    if (dynamic) o->AddComponent<Rigidbody>()->mass = 20;
    return o->AddComponent<DamageTaker>();
  }

  // An NPC `distance` m in front of the camera and facing it: a root with AI and CharacterDamage
  // (10000 hit points), its body part on layer 13 with LocationDamage (multiplier 1).
  struct NpcTarget {
    SceneObject* root = nullptr;
    SceneObject* part = nullptr;
    CharacterDamage* character = nullptr;
    LocationDamage* location = nullptr;
    float Lost() const { return character->initialHitPoints - character->hitPoints; }
  };
  NpcTarget BodyPart(float distance, Vector3 size) {
    Transform& cam = camera->transform();
    NpcTarget t;
    t.root = engine.CreateObject("Npc");
    t.root->transform().SetPosition(cam.position() + cam.forward() * distance);
    t.root->transform().SetRotation(Quaternion::LookRotation(-cam.forward()));
    AI* ai = t.root->AddComponent<AI>();
    t.character = t.root->AddComponent<CharacterDamage>();
    t.character->hitPoints = t.character->initialHitPoints = 10000;
    ai->CharacterDamageComponent = t.character;
    t.part = engine.CreateObject("Chest");
    t.part->transform().SetParent(&t.root->transform(), false);
    t.part->SetLayer(13);
    t.part->AddComponent<BoxCollider>()->size = size;
    t.location = t.part->AddComponent<LocationDamage>();
    t.location->AIComponent = ai;
    return t;
  }

  int ShotsOf(const WeaponBehavior& w, int bulletsBefore) const { return bulletsBefore - w.bulletsLeft; }

  PlayerWeapons* inventory = nullptr;
};

}  // namespace fl::test
