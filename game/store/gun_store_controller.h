// GunStoreController: the persistent weapon catalogue. For each weapon name it stores whether the
// weapon is owned, and it stores the name of the equipped weapon ("_Equiped").
//
// Contract:
// - One catalogue per run. The first one created survives scene loads, becomes `_instacne` and sets
//   `ObjCreated`; every later one destroys its own object. Every new catalogue, kept or not, seeds
//   the store once at creation (SetInitialReference): absent weapon names become "NON", and the
//   first seeding of a player's store sets "_Equiped" to "NON" and "Set_WeaponsRef" to "Set".
// - Instacne() returns `_instacne`, or adopts the first catalogue found in the scene, or nullptr.
// - Ownership and the equipped name are plain preference strings; no cash changes hands here
//   (cash purchases belong to the menu's gun panel).
// - `_instacne` and `ObjCreated` are static names for fields of the engine's run-wide state
//   (GunStoreRunState), so every new engine starts without a catalogue.
#pragma once

#include <string>
#include <vector>

#include "game/store/weapons.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/core/run_state.h"

class GunStoreController;

// The run's catalogue (held by the engine's RunState).
struct GunStoreRunState {
  fl::Ref<GunStoreController> _instacne;
  bool ObjCreated = false;
};

class GunStoreController : public fl::Component {
 public:
  static constexpr const char* kNotOwned = "NON";
  static constexpr const char* kOwned = "Purchase";

  static inline fl::RunWide<&GunStoreRunState::_instacne> _instacne;
  static inline fl::RunWide<&GunStoreRunState::ObjCreated> ObjCreated;

  std::vector<Weapons> AllWeapons;

  static GunStoreController* Instacne();

  void SetInitialReference();
  void EquipWeapon(std::string WeaponName);
  std::string GetEquipedWeapon() const;
  void PurchaseWeapon(std::string WeaponName);
  std::string GetWeaponStatus(const std::string& WeaponName) const;
  int GetWeaponPrice(const std::string& WeaponName) const;

  void OnCreate() override;
  void OnDestroy() override;

  static void Describe(fl::TypeBuilder<GunStoreController>& t);
};
