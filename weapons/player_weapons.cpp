// PlayerWeapons: type description, first activation, the switch routine, the frame step's
// commands, drops and the count of carried weapons.
#include "weapons/player_weapons.h"

#include <string>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "weapons/chosen_gun_source.h"
#include "weapons/ironsights.h"
#include "weapons/weapon_behavior.h"

namespace fl {

void PlayerWeapons::Describe(TypeBuilder<PlayerWeapons>& t) {
  t.Field("weaponOrder", &PlayerWeapons::weaponOrder);
  t.Field("shellParentTime", &PlayerWeapons::shellParentTime);
  t.Field("shellDzParentTime", &PlayerWeapons::shellDzParentTime);
  t.Field("shellBtParentTime", &PlayerWeapons::shellBtParentTime);
  t.Field("grenadeOrder", &PlayerWeapons::grenadeOrder);
  t.Field("firstWeapon", &PlayerWeapons::firstWeapon);
  t.Field("backupWeapon", &PlayerWeapons::backupWeapon);
  t.Field("maxWeapons", &PlayerWeapons::maxWeapons);
  t.Field("totalWeapons", &PlayerWeapons::totalWeapons);
  t.Field("currentWeapon", &PlayerWeapons::currentWeapon);
  t.Field("switchTime", &PlayerWeapons::switchTime);
  t.Field("switching", &PlayerWeapons::switching);
  t.Field("offhandThrowActive", &PlayerWeapons::offhandThrowActive);
  t.Field("grenadeWeapon", &PlayerWeapons::grenadeWeapon);
  t.Field("currentGrenade", &PlayerWeapons::currentGrenade);
  t.Field("prevWepToGrenIndex", &PlayerWeapons::prevWepToGrenIndex);
  t.Field("displayingGrenade", &PlayerWeapons::displayingGrenade);
  t.Field("pullGrenadeState", &PlayerWeapons::pullGrenadeState);
  t.Field("grenadeThrownState", &PlayerWeapons::grenadeThrownState);
  t.Field("changesnd", &PlayerWeapons::changesnd);
}
FL_REGISTER_COMPONENT(PlayerWeapons)

// ---- Slots --------------------------------------------------------------------------------------

bool PlayerWeapons::ValidSlot(int slot, std::string_view what) const {
  if (slot >= 0 && slot < SlotCount()) return true;
  Log("PlayerWeapons: " + std::string(what) + " names weapon slot " + std::to_string(slot) + ", outside the " +
      std::to_string(SlotCount()) + " slots of weaponOrder; ignored");
  return false;
}

WeaponBehavior* PlayerWeapons::WeaponAt(int slot) const {
  if (slot < 0 || slot >= SlotCount() || !weaponOrder[slot]) return nullptr;
  return weaponOrder[slot]->GetComponent<WeaponBehavior>();
}

// ---- Start-up -----------------------------------------------------------------------------------

void PlayerWeapons::OnEnable() {
  // The first enable maps the menu's choice at first activation, after the game layer's
  // assignment by name; later enables map it here.
  if (started_) InitWeapon();
}

// Turns the menu's gun number into a slot in two steps: the number indexes kGunNoSlots, and the
// entry found there must pass ValidSlot. A missing source or a failed check leaves firstWeapon as
// it was.
void PlayerWeapons::InitWeapon() {
  const shooter::ChosenGunSource* source = nullptr;
  for (Component* c : engine().FindObjectsOfType<Component>(true))
    if ((source = dynamic_cast<const shooter::ChosenGunSource*>(c))) break;
  if (!source) return;
  int gunNo = source->ChosenGunNo();
  Log("GUn No == " + std::to_string(gunNo));
  if (gunNo < 0 || gunNo >= static_cast<int>(std::size(kGunNoSlots))) return;
  int slot = kGunNoSlots[gunNo];
  if (ValidSlot(slot, "the menu's gun " + std::to_string(gunNo))) firstWeapon = slot;
}

// Works outward from the camera: its camera control names the player object, and the player
// carries the input, walker, player and aiming components. Links that are not found stay null, and
// the other methods test for that.
void PlayerWeapons::FindLinks() {
  Engine& e = engine();
  Camera* main = Camera::Main(e);
  CameraControlComponent = main ? main->GetComponent<CameraControl>() : nullptr;
  if (!CameraControlComponent) CameraControlComponent = e.FindObjectOfType<CameraControl>(true);
  if (CameraControlComponent) {
    playerObj = CameraControlComponent->playerObj;
    if (Transform* parent = CameraControlComponent->transform().parent()) cameraObj = &parent->object();
    CameraAnimatorComponent = CameraControlComponent->GetComponent<Animator>();
  }
  if (playerObj) {
    InputComponent = playerObj->GetComponent<::InputControl>();
    FPSWalkerComponent = playerObj->GetComponent<::FPSRigidBodyWalker>();
    FPSPlayerComponent = playerObj->GetComponent<::FPSPlayer>();
    IronsightsComponent = playerObj->GetComponent<Ironsights>();
  }
  weaponBehaviors.clear();
  for (WeaponBehavior* w : object().GetComponentsInChildren<WeaponBehavior>(true)) weaponBehaviors.push_back(w);
  aSources.clear();
  // Order matters: index 1 is the source that OnFrame pauses and DropWeapon stops.
  for (AudioSource* s : object().GetComponents<AudioSource>()) aSources.push_back(s);
  if (playerObj && !aSource) {
    aSource = playerObj->AddComponent<AudioSource>();
    aSource->spatialBlend = 0;
    aSource->playOnAwake = false;
  }
}

// The steps depend on each other: InitWeapon settles firstWeapon before it is selected, slots are
// numbered before grenadeWeapon copies a weaponNumber, and ownership is given before SelectWeapon,
// which refuses weapons the player does not have.
void PlayerWeapons::OnStart() {
  InitWeapon();
  started_ = true;
  // 1. and 2. Links; every slot's weapon learns its number.
  FindLinks();
  for (int i = 0; i < SlotCount(); ++i)
    if (WeaponBehavior* w = WeaponAt(i)) w->weaponNumber = i;
  // 3. The first grenade type.
  currentGrenade = 0;
  if (!grenadeOrder.empty() && grenadeOrder[0]) {
    GrenadeWeaponBehaviorComponent = grenadeOrder[0]->GetComponent<WeaponBehavior>();
    if (GrenadeWeaponBehaviorComponent) grenadeWeapon = GrenadeWeaponBehaviorComponent->weaponNumber;
  }
  // 4. to 6.
  GiveAllWeaponsAndAmmo();
  if (!ValidSlot(firstWeapon, "firstWeapon")) firstWeapon = SlotCount() > 1 ? 1 : 0;
  StartRoutine(SelectWeapon(firstWeapon, false, false), "SelectWeapon");
  if (WeaponBehavior* backup = WeaponAt(backupWeapon)) {
    backup->droppable = false;
    backup->addsToTotalWeaps = false;
  }
  UpdateTotalWeapons();
}

void PlayerWeapons::GiveAllWeaponsAndAmmo() {
  for (const Ref<WeaponBehavior>& ref : weaponBehaviors) {
    if (WeaponBehavior* w = ref.get()) {
      w->haveWeapon = true;
      w->ammo = w->maxAmmo;
    }
  }
}

void PlayerWeapons::UpdateTotalWeapons() {
  totalWeapons = 0;
  // Starts at 1 because slot 0 is the empty hands, which never count.
  for (int i = 1; i < SlotCount(); ++i)
    if (WeaponBehavior* w = WeaponAt(i); w && w->haveWeapon && w->addsToTotalWeaps) ++totalWeapons;
}

// ---- Switching ----------------------------------------------------------------------------------

Routine PlayerWeapons::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  const Time& t = engine().time();
  // 1. and 2. Refusals.
  if (!ValidSlot(index, "a weapon selection")) co_return;
  WeaponBehavior* target = WeaponAt(index);
  if (!target) co_return;
  // Slot 0 is exempt because taking up another weapon clears the hands' haveWeapon; without the
  // exemption holstering would be refused.
  if (!target->haveWeapon && index != 0) co_return;
  // A weapon outside the cycle can be brought up only as an offhand throw, which is how
  // SelectNextGrenadeType and GrenadeCommands ask for grenades.
  if (!target->cycleSelect && !isOffhandThrow) co_return;
  if ((FPSWalkerComponent && FPSWalkerComponent->hideWeapon) || pullGrenadeState) co_return;
  // Cleared only once the selection is accepted. After a refusal the flag stays set, and
  // ProcessCommands can try to cycle again on a later frame.
  dropWeapon = false;
  WeaponBehavior* current = WeaponAt(currentWeapon);
  Animator* oldAnimator = weaponOrder[currentWeapon] ? weaponOrder[currentWeapon]->GetComponent<Animator>() : nullptr;

  // 3. Choosing any other slot gives up the empty hands.
  if (index != 0)
    if (WeaponBehavior* hands = WeaponAt(0)) hands->haveWeapon = false;
  // 4. Out of the sights; the old weapon's reload ends.
  if (FPSPlayerComponent) FPSPlayerComponent->zoomed = false;
  if (current) {
    // The count must be tested before it is zeroed below: only a reload with a count above 0 sends
    // the view model back to Neutral.
    if (!current->IsMagazineWeapon() && current->bulletsReloaded > 0 && current->weaponMesh)
      if (Animator* vm = current->weaponMesh->GetComponent<Animator>(); vm && vm->isInitialized()) vm->SetTrigger("Neutral");
    if (!current->IsMagazineWeapon()) current->bulletsReloaded = 0;
    current->StopReload();
  }
  if (IronsightsComponent) IronsightsComponent->reloading = false;
  // Starts the 0.87 s window in which OnFrame keeps switching true and ProcessCommands ignores
  // commands. switching is also set here because OnFrame updates it only at its next timer step.
  switchTime = t.time;
  switching = true;
  // 5. The switch sound and camera dip.
  if (t.timeSinceLevelLoad > 1.0f) {
    // The sound is left out for an offhand throw and while a grenade is on display, which also
    // covers the switch back after the display.
    if (!isOffhandThrow && !displayingGrenade && aSource && changesnd) aSource->PlayOneShot(changesnd, 1);
    if (Animator* cam = CameraAnimatorComponent.get(); cam && cam->isInitialized()) {
      cam->speed = 1;
      cam->SetTrigger("CamSwitch");
    }
  }
  // 6. The old weapon goes down.
  bool canRun = FPSWalkerComponent && (FPSWalkerComponent->canRun || FPSWalkerComponent->proneMove);
  // canRun is read once, before the wait, and picks the triggers for both halves of the switch:
  // the old weapon's lowering here and the new one's rise below.
  if (weaponOrder[currentWeapon] && weaponOrder[currentWeapon]->activeSelf() && oldAnimator && oldAnimator->isInitialized()) {
    if (!canRun) {
      oldAnimator->SetTrigger("Switch");
    } else {
      oldAnimator->SetTrigger("SprintBack");
      if (current) current->sprintAnimState = true;
    }
  }
  // 7. Lowering (not at level start).
  if (t.timeSinceLevelLoad > 2.0f) {
    // The offset is -1.2 for a vertical weapon, but -0.4 for other weapons and for offhand throws.
    // It stays in force through the wait and returns to 0 when the new weapon's rise is triggered.
    if (IronsightsComponent)
      IronsightsComponent->switchMove = current && current->verticalWeapon && !isOffhandThrow ? -1.2f : -0.4f;
    co_await WaitSeconds{0.2f};
  }
  // 8. The new weapon comes up; the others are put away.
  for (int i = 0; i < SlotCount(); ++i) {
    SceneObject* slotObj = weaponOrder[i].get();
    if (!slotObj) continue;
    Animator* slotAnimator = slotObj->GetComponent<Animator>();
    if (i == index) {
      WeaponBehavior* w = WeaponAt(i);
      if (IronsightsComponent) {
        // The links change before the object is activated and initialised, so code run by those
        // two steps already finds the new weapon.
        IronsightsComponent->gunObj = slotObj;
        IronsightsComponent->WeaponBehaviorComponent = w;
      }
      if (FPSPlayerComponent) FPSPlayerComponent->WeaponBehaviorComponent = w;
      CurrentWeaponBehaviorComponent = w;
      slotObj->SetActive(true);
      if (endOffhandThrow && w) {
        w->isOffhandThrow = true;
        // Ends the switching window half a second earlier. With a switch begun at 10.0 s it closes
        // at 10.37 s instead of 10.87 s, about 0.17 s after the new weapon appears at 10.2 s.
        switchTime -= 0.5f;
      }
      currentWeapon = index;
      if (w) w->InitializeWeapon();
      // The rise from 0.3 m below is the aiming component's: it places the weapon every frame
      // and eases it up. Until it exists the weapon keeps its rest position, since lowering it
      // here with nothing to raise it again would sink it further on every switch.
      if (slotAnimator && slotAnimator->isInitialized()) {
        // In the first 2 s after the level load the lowering is skipped, so the weapon goes to its
        // idle pose instead of playing a rise.
        if (t.timeSinceLevelLoad < 2.0f) {
          slotAnimator->SetTrigger("IdleForward");
        } else {
          if (IronsightsComponent) IronsightsComponent->switchMove = 0;
          if (canRun) {
            slotAnimator->SetTrigger("SprintBack");
            if (w) w->sprintAnimState = true;
          } else {
            slotAnimator->SetTrigger("SwitchReverse");
          }
        }
      }
    } else {
      // Done for each other filled slot, not just the old weapon, so weapons left active in the
      // scene are put away too.
      slotObj->transform().SetPosition(transform().position());
      if (WeaponBehavior* w = WeaponAt(i)) w->sprintState = true;
      slotObj->SetActive(false);
    }
  }
}

// Passes both throw flags as false, so the cycleSelect refusal applies. The call only starts a
// routine: currentWeapon may still be the old slot when it returns.
void PlayerWeapons::StartSelect(int index) { StartRoutine(SelectWeapon(index, false, false), "SelectWeapon"); }

// ---- Frame step ---------------------------------------------------------------------------------

void PlayerWeapons::OnFrame() {
  const Time& t = engine().time();
  float now = t.time;
  // 1. A camera view change puts the weapon in its resting pose.
  if (cameraToggleState) {
    if (Animator* cam = CameraAnimatorComponent.get(); cam && cam->isInitialized()) {
      cam->speed = 1;
      cam->SetTrigger("CamIdle");
    }
    cameraToggleState = false;
  }
  // 2. An offhand throw is out: back to the weapon before, with the quick draw.
  if (grenadeThrownState) {
    StartRoutine(SelectWeapon(prevWepToGrenIndex, false, true), "SelectWeapon");
    offhandThrowActive = pullGrenadeState = grenadeThrownState = false;
  }
  // 3. to 9. The commands.
  ProcessCommands(now);
  // 10. Timers.
  switching = now < switchTime + 0.87f;
  // Outlasts the display itself: for a grenade shown at 10 s the switch back starts at 11 s and
  // the flag drops after 12 s, so that switch is silent and no other grenade command starts
  // meanwhile.
  if (now - grenDisplayTime > 2.0f) displayingGrenade = false;
  sprintSwitching = now < sprintSwitchTime + 0.44f;
  // 11. Pause holds the weapons' other sounds.
  if (aSources.size() > 1 && aSources[1]) {
    if (t.timeScale <= 0) {
      // audioPaused records that this code did the pausing, so a source that was silent when the
      // pause began is not resumed.
      if (aSources[1]->isPlaying()) {
        aSources[1]->Pause();
        audioPaused = true;
      }
    } else if (audioPaused) {
      aSources[1]->UnPause();
      audioPaused = false;
    }
  }
}

void PlayerWeapons::OnLateFrame() {
  if (CameraControlComponent) transform().SetPosition(CameraControlComponent->transform().position());
}

void PlayerWeapons::ProcessCommands(float now) {
  const Time& t = engine().time();
  const InputControl* in = InputComponent.get();
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  WeaponBehavior* current = WeaponAt(currentWeapon);
  float hitPoints = FPSPlayerComponent ? FPSPlayerComponent->hitPoints : 100.0f;
  if (!in || t.timeSinceLevelLoad <= 2.0f || t.timeScale <= 0) return;
  if (w && ((w->sprintActive && !w->grounded) || w->holdingObject)) return;
  // OnFrame updates switching after this call, so the value seen here comes from the last frame or
  // from a SelectWeapon run since.
  if (switching || in->toggleCameraHold) return;
  // The hit point test lets a player who died while shooting reach the death drop below.
  if (current && current->shooting && hitPoints >= 1) return;
  // 4. and 5.
  if (GrenadeCommands(now)) return;
  // 6.
  if (sprintSwitching) return;
  // 7. Drop on command.
  if ((in->dropPress || in->xboxDpadDownPress) && currentWeapon != 0 && !pullGrenadeState &&
      !(w && w->sprintActive) && current && current->droppable && !current->dropWillDupe)
    DropWeapon(currentWeapon);
  // 8. Death drops the weapon in hand once.
  if (hitPoints < 1 && !deadDropped) {
    if (current) current->droppable = true;
    deadDropped = true;
    DropWeapon(currentWeapon);
    return;
  }
  // 9. Cycling and direct selection.
  bool rotating = CameraControlComponent && CameraControlComponent->rotating;
  // dropWeapon acts like a press of the next command, so after a drop the inventory moves on to
  // another weapon while countable ones remain.
  bool next = in->selectNextPress || in->xboxDpadRightPress || (in->mouseWheel > 0 && !rotating) ||
              (dropWeapon && totalWeapons != 0);
  bool prev = in->selectPrevPress || in->xboxDpadLeftPress || (in->mouseWheel < 0 && !rotating);
  if (next) {
    Cycle(true);
  } else if (prev) {
    Cycle(false);
  } else if (in->holsterPress) {
    if (currentWeapon != 0) StartSelect(0);
  } else {
    const bool numbers[] = {in->selectWeap1Press, in->selectWeap2Press, in->selectWeap3Press,
                            in->selectWeap4Press, in->selectWeap5Press, in->selectWeap6Press,
                            in->selectWeap7Press, in->selectWeap8Press, in->selectWeap9Press};
    // Number n selects slot n and the lowest pressed number wins: with 2 and 5 down only slot 2 is
    // tried. If slot 2 is already in hand the scan ends there and 5 is ignored.
    for (int n = 1; n <= 9; ++n) {
      if (!numbers[n - 1]) continue;
      if (n == currentWeapon) break;
      if (ValidSlot(n, "number key " + std::to_string(n))) StartSelect(n);
      break;
    }
  }
}

// ---- Grenades ----------------------------------------------------------------------------------

bool PlayerWeapons::GrenadeCommands(float now) {
  // A true result ends ProcessCommands for this frame. Selecting a type returns displayingGrenade,
  // which stays false when no type is usable, so the other commands still run. The input link is
  // used untested because ProcessCommands has already checked it.
  const InputControl* in = InputComponent.get();
  WeaponBehavior* current = WeaponAt(currentWeapon);
  // 4. The next grenade type, shown for a moment (not in the middle of an offhand throw).
  if (in->selectGrenPress && !displayingGrenade && !offhandThrowActive && !grenadeOrder.empty()) {
    SelectNextGrenadeType(now);
    return displayingGrenade;
  }
  // 5. The offhand throw: the grenade comes up at once and pulls while the command is held.
  WeaponBehavior* grenade = GrenadeWeaponBehaviorComponent.get();
  bool rotating = CameraControlComponent && CameraControlComponent->rotating;
  bool pulling = pullGrenadeState || (current && current->pullAnimState);
  if (grenade && currentWeapon != grenadeWeapon && grenade->ammo > 0 && !displayingGrenade && in->grenadeHold &&
      !pulling && !rotating) {
    if (current) current->CancelWeaponPull(false);
    offhandThrowActive = true;
    // Kept for the way back: OnFrame selects this slot once grenadeThrownState is set.
    prevWepToGrenIndex = currentWeapon;
    StartRoutine(SelectWeapon(grenadeWeapon, true, false), "SelectWeapon");
    pullGrenadeState = true;
    grenadeThrownState = false;
    return true;
  }
  return false;
}

void PlayerWeapons::SelectNextGrenadeType(float now) {
  auto usable = [&](size_t i) -> WeaponBehavior* {
    WeaponBehavior* w = grenadeOrder[i] ? grenadeOrder[i]->GetComponent<WeaponBehavior>() : nullptr;
    return w && w->haveWeapon && w->ammo > 0 ? w : nullptr;
  };
  size_t count = grenadeOrder.size();
  size_t from = currentGrenade >= 0 ? static_cast<size_t>(currentGrenade) % count : 0;
  // Starts one past the current type and ends on it, so the current type is the last choice. With
  // 3 types and current 2 the order is 0, 1, 2. The caller makes sure count is not 0, which the
  // remainder needs.
  for (size_t k = 1; k <= count; ++k) {
    size_t i = (from + k) % count;
    if (usable(i)) {
      currentGrenade = static_cast<int>(i);
      break;
    }
  }
  // The search leaves currentGrenade alone when nothing is usable, so the result is tested again
  // before any weapon state changes.
  WeaponBehavior* selected = usable(static_cast<size_t>(currentGrenade) % count);
  if (!selected) return;
  GrenadeWeaponBehaviorComponent = selected;
  grenadeWeapon = selected->weaponNumber;
  prevWepToGrenIndex = currentWeapon;
  displayingGrenade = true;
  grenDisplayTime = now;
  StartRoutine(SelectWeapon(grenadeWeapon, true, false), "SelectWeapon");
  StartRoutine(DisplayGrenadeSwitch(), "DisplayGrenadeSwitch");
}

Routine PlayerWeapons::DisplayGrenadeSwitch() {
  // The wait runs alongside the switch that brings the grenade up, which spends 0.2 s lowering the
  // old weapon, so the grenade is up for about 0.8 s before the switch back begins.
  co_await WaitSeconds{1.0f};
  co_await SelectWeapon(prevWepToGrenIndex, false, true);
}

bool PlayerWeapons::Candidate(int slot, bool excludeBackup) const {
  const WeaponBehavior* w = WeaponAt(slot);
  return w && w->haveWeapon && w->cycleSelect && slot != currentWeapon && !(excludeBackup && slot == backupWeapon);
}

// Next: upward from the current slot, then from slot 0 up to the second-last slot. Previous:
// downward, wrapping from slot 0 to the last slot.
void PlayerWeapons::Cycle(bool next) {
  int count = SlotCount();
  if (count == 0) return;
  if (next) {
    // With 5 slots and slot 3 in hand, next tries 4, 0, 1, 2 and previous tries 2, 1, 0, 4.
    bool excludeBackup = dropWeapon;
    for (int i = currentWeapon + 1; i < count; ++i)
      if (Candidate(i, excludeBackup)) return StartSelect(i);
    for (int i = 0; i <= count - 2 && i < currentWeapon; ++i)
      if (Candidate(i, excludeBackup)) return StartSelect(i);
    // No candidate was found; clearing the flag stops ProcessCommands from cycling again on every
    // frame.
    dropWeapon = false;
    return;
  }
  for (int i = currentWeapon - 1; i >= 0; --i)
    if (Candidate(i, false)) return StartSelect(i);
  for (int i = count - 1; i > currentWeapon; --i)
    if (Candidate(i, false)) return StartSelect(i);
}

// ---- Drops --------------------------------------------------------------------------------------

void PlayerWeapons::DropWeapon(int weapon) {
  WeaponBehavior* dropped = WeaponAt(weapon);
  // 1. Only an owned slot drops.
  if (!dropped || !dropped->haveWeapon) return;
  // Cleared before the count is updated so that this weapon is left out; a second call for the
  // same slot then does nothing.
  dropped->haveWeapon = false;
  if (aSources.size() > 1 && aSources[1]) aSources[1]->Stop();
  // 2. The throw.
  float hitPoints = FPSPlayerComponent ? FPSPlayerComponent->hitPoints : 100.0f;
  bool dead = hitPoints < 1;
  float inputY = FPSWalkerComponent ? FPSWalkerComponent->inputY : 0.0f;
  // Alive, the impulse is 8 with forward input, 2 with backward input and 4 with none; dead, it is
  // 4 with forward input and 2 otherwise.
  float impulse = dead ? (inputY > 0 ? 4.0f : 2.0f) : (inputY > 0 ? 8.0f : inputY < 0 ? 2.0f : 4.0f);
  // 3. The next frame cycles on.
  if ((currentWeapon != backupWeapon || dead) && currentWeapon != 0) dropWeapon = true;
  // 4.
  UpdateTotalWeapons();
  // 5. The thrown copy.
  Transform* player = playerObj ? &playerObj->transform() : nullptr;
  // Without a drop object, player or camera control nothing is thrown, but the weapon is still
  // given up.
  if (dropped->weaponDropObj && player && CameraControlComponent) {
    const Transform& cam = CameraControlComponent->transform();
    Vector3 from = CameraControlComponent->thirdPersonActive ? player->position() : cam.position();
    Vector3 at = from + player->forward() * 0.25f - Vector3::Up() * 0.25f;
    if (SceneObject* copy = engine().Instantiate(*dropped->weaponDropObj, at, cam.rotation())) {
      copy->SetActive(true);
      if (Rigidbody* body = copy->GetComponent<Rigidbody>()) {
        Random& random = engine().random();
        body->AddForce(player->forward() * impulse, ForceMode::Impulse);
        float up = random.Range(0, 2) == 0 ? -7.0f : 7.0f;
        float right = random.Range(0, 2) == 0 ? -7.0f : 7.0f;
        body->AddRelativeTorque(Vector3::Up() * up, ForceMode::Impulse);
        body->AddRelativeTorque(Vector3::Right() * right, ForceMode::Impulse);
      }
    }
  }
  // 6. With nothing countable left, the backup weapon or the empty hands.
  if (dead) {
    StartSelect(0);
  } else if (totalWeapons == 0 && currentWeapon != 0 && currentWeapon != backupWeapon) {
    // Reached only when the total is 0, the case in which ProcessCommands does not act on
    // dropWeapon, so the next weapon has to be chosen here.
    WeaponBehavior* backup = WeaponAt(backupWeapon);
    StartSelect(backup && backup->haveWeapon && hitPoints > 1 ? backupWeapon : 0);
  }
}

}  // namespace fl
