#pragma once
// `PlayerWeapons`: the player's weapon inventory on the weapon root. Slot i of `weaponOrder` holds
// the weapon whose `weaponNumber` is i; slot 0 is the empty hands. Other parts of the shooter core
// read the public state below directly (the player's camera, NPC hearing): keep these names.
//
// Contract:
// - First activation (OnStart): maps the menu's gun (`GunNo`, through the scene's
//   fl::shooter::ChosenGunSource) to `firstWeapon` and logs "GUn No == <n>" (so the menu's choice
//   comes last, after the game layer's assignment by name), numbers the slots, gives every weapon
//   and full ammunition, selects `firstWeapon`, protects the backup slot. Later enables map the
//   choice again.
// - SelectWeapon is a routine (lower 0.2 s, then raise; no wait at level start); run it on the
//   caller (StartRoutine(inventory->SelectWeapon(i, false, false))). A slot index outside
//   `weaponOrder` is refused with a log line, as is an unowned, unselectable or hidden target.
// - The frame step processes the drop, death, cycling, number and holster commands once the level
//   has run 2 s and no switch is in progress; the late step keeps the root on the camera.
// - Grenades: `grenadeOrder` lists the grenade types (each also a slot, not reachable by cycling).
//   "Select Next Grenade" (selectGrenPress) moves to the next owned type with grenades and shows it
//   for 1 s (DisplayGrenadeSwitch), then returns to the weapon before. Holding "Throw Grenade"
//   (grenadeHold) with another weapon in hand switches to the selected type at once, pulls while
//   held, throws on release and, once the throw is out (grenadeThrownState), returns to the
//   weapon before with a quick draw (0.4 x its readyTime).
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

class CameraControl;
class FPSPlayer;
class FPSRigidBodyWalker;
class InputControl;

namespace fl {

class Animator;
class Ironsights;
class SceneObject;
class WeaponBehavior;

class PlayerWeapons : public Component {
 public:
  // The menu's gun index to the starting slot.
  static constexpr int kGunNoSlots[] = {2, 4, 5, 6, 3, 7};

  std::vector<Ref<SceneObject>> weaponOrder;          // the slots
  std::vector<Ref<SceneObject>> grenadeOrder;         // grenade types, each also a slot
  int firstWeapon = 1;                                // slot selected when the level starts
  int backupWeapon = 1;                               // never dropped; chosen when all else is gone
  int maxWeapons = 10;
  int totalWeapons = 0;
  int currentWeapon = 0;                              // active slot
  int grenadeWeapon = 0;
  int currentGrenade = 0;
  int prevWepToGrenIndex = 0;
  Ref<WeaponBehavior> CurrentWeaponBehaviorComponent; // component of the active slot
  Ref<WeaponBehavior> GrenadeWeaponBehaviorComponent;
  Ref<::FPSPlayer> FPSPlayerComponent;                // the player state
  float switchTime = 0;                               // game time the last switch began
  bool switching = false;
  float sprintSwitchTime = 0;
  bool sprintSwitching = false;
  bool displayingGrenade = false;
  float grenDisplayTime = 0;
  bool pullGrenadeState = false;
  bool grenadeThrownState = false;
  bool offhandThrowActive = false;                    // a grenade is being thrown offhand
  bool dropWeapon = false;
  bool deadDropped = false;
  bool cameraToggleState = false;
  bool audioPaused = false;
  // How long a thrown shell case rides with the weapon: normally, while free-aiming in the dead
  // zone, in slow motion.
  float shellParentTime = 0.5f, shellDzParentTime = 0.1f, shellBtParentTime = 0.2f;
  Asset<AudioClip> changesnd;

  // ---- Links ----
  Ref<SceneObject> playerObj, cameraObj;
  Ref<::InputControl> InputComponent;
  Ref<::FPSRigidBodyWalker> FPSWalkerComponent;
  Ref<Ironsights> IronsightsComponent;
  Ref<::CameraControl> CameraControlComponent;
  Ref<Animator> CameraAnimatorComponent;
  std::vector<Ref<WeaponBehavior>> weaponBehaviors;
  std::vector<Ref<AudioSource>> aSources;
  Ref<AudioSource> aSource;

  static void Describe(TypeBuilder<PlayerWeapons>& t);

  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;
  void OnLateFrame() override;

  Routine SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow);
  // Maps the menu's gun to `firstWeapon` and logs "GUn No == <n>".
  void InitWeapon();
  void DropWeapon(int weapon);
  void UpdateTotalWeapons();
  void GiveAllWeaponsAndAmmo();
  // Shows the selected grenade type for 1 s, then returns to `prevWepToGrenIndex`.
  Routine DisplayGrenadeSwitch();

  // The weapon component of slot `slot`, or nullptr (also for an index outside the slots).
  WeaponBehavior* WeaponAt(int slot) const;
  int SlotCount() const { return static_cast<int>(weaponOrder.size()); }
  // Whether `slot` names a slot; logs the refusal with `what` when it does not.
  bool ValidSlot(int slot, std::string_view what) const;

 private:
  void FindLinks();
  void ProcessCommands(float now);
  // Grenade-type selection and the offhand throw; true when one of them started a switch.
  bool GrenadeCommands(float now);
  void SelectNextGrenadeType(float now);
  void Cycle(bool next);
  void StartSelect(int index);
  bool Candidate(int slot, bool excludeBackup) const;
  bool started_ = false;
};

}  // namespace fl
