// FPSPlayer: the player's state — hit points and the damage entry point, death and the hand-over
// to the in-level screens, pain feedback, hunger and thirst, bullet time and the game's time
// scale, and the shooter core's pause and in-game menu keys. It sits on the player object beside
// the movement, aiming and input components; PainFade and LevelLoadFade are its screen overlays.
//
// Contract:
// - ApplyDamage(damage, attacker, isMeleeAttack) is the one way hit points go down; the
//   "ApplyDamage" message (one number) and "ApplyDamageEmerald" ([damage, attacker path or null,
//   melee flag]) reach it too. HealPlayer raises the hit points up to maximumHitPoints while alive.
// - The player dies when the hit points fall below 1: Die() plays the death sound, stops the body
//   and calls GameOver() on the scene's game-over handler (the first component in the scene that
//   implements fl::shooter::GameOverHandler, found at start; the game layer's UIManager), whose
//   game-over sequence decides what follows. A scene without one just stops the body. A dead
//   player ignores further damage.
// - Links to the rest of the shooter core are typed and found once at start; the aiming component
//   (Ironsights on the player object) and the inventory (PlayerWeapons on weaponObj) are required,
//   and a rig without them logs an error naming the player object.
// - The frame step toggles the in-game menu ("Main Menu") and the pause ("Pause"), both by time
//   scale 0, and eases the time scale in and out of bullet time, scaling the fixed physics step
//   with it.
// - RestartMap() fades to black and loads the current scene again; `restarting` stops input and
//   movement meanwhile.
// - The aiming state (zoomed), the crosshair, the hit marker and the use interaction keep their
//   fields here with their start values; weapons, camera and movement read them.
// - The rules live in helper objects that work on these fields: BulletTime (the time scale's
//   easing), two NeedMeters (hunger and thirst) and BlockRule (the weapon's block), in
//   player/vitals/; this component runs them in its frame and damage steps and does the sounds,
//   the overlays and the HUD.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/value.h"
#include "player/vitals/bullet_time.h"
#include "player/vitals/need_meter.h"

namespace fl {
class Text;
}

class CameraControl;
class MainMenu;
class WorldRecenter;
namespace fl {
class Ironsights;
class PlayerWeapons;
class WeaponBehavior;
class WeaponEffects;
}  // namespace fl
namespace fl::shooter {
class GameOverHandler;
}  // namespace fl::shooter
class FPSRigidBodyWalker;
class InputControl;
class LevelLoadFade;
class PainFade;
class SmoothMouseLook;

class FPSPlayer : public fl::Component {
 public:
  // ---- Settings ----
  float hitPoints = 100;
  float maximumHitPoints = 200;
  bool invulnerable = false;
  bool showHpUnderZero = true;
  bool regenerateHealth = false;
  float maxRegenHealth = 100;
  float healthRegenDelay = 7;
  float healthRegenRate = 25;
  bool usePlayerHunger = false;
  float maxHungerPoints = 100;
  float hungerInterval = 7;
  float starveInterval = 3;
  float starveDmgAmt = -5;
  bool usePlayerThirst = false;
  float maxThirstPoints = 100;
  float thirstInterval = 7;
  float thirstDmgInterval = 3;
  float thirstDmgAmt = -5;
  bool allowBulletTime = true;
  float bulletTimeSpeed = 0.35f;
  float sloMoMoveSpeed = 2;
  float painScreenKickAmt = 0.016f;
  bool removePrefabRoot = true;
  bool showHealth = true;
  bool showAmmo = true;
  bool showHelpText = true;
  bool pauseHidesCursor = true;
  fl::Ref<fl::SceneObject> blockParticles;
  float blockParticlesPos = 0.5f;
  fl::Ref<fl::SceneObject> weaponObj;  // the weapon root

  // Sounds.
  fl::Asset<fl::AudioClip> painLittle, painBig, painDrown, gasp, catchBreath, die, dieDrown, jumpfx,
      enterBulletTimeFx, exitBulletTimeFx;

  // HUD objects.
  fl::Ref<fl::SceneObject> healthUiObj, healthUiObjShadow, ammoUiObj, ammoUiObjShadow, hungerUiObj,
      hungerUiObjShadow, thirstUiObj, thirstUiObjShadow, helpGuiObj, helpGuiObjShadow, waveUiObj,
      waveUiObjShadow, warmupUiObj, warmupUiObjShadow, canvasObj, painFadeObj, levelLoadFadeObj;

  // ---- Aiming, crosshair and use (their rules build on these fields) ----
  fl::LayerMask rayMask;
  float reachDistance = 2.1f;
  bool crosshairEnabled = true;
  bool useSwapReticle = true;
  bool raycastCrosshair = false;
  fl::Color pickupReticleColor = fl::Color::White();
  fl::Color reticleColor = fl::Color::White();
  fl::Color hitmarkerColor = fl::Color::White();
  fl::Asset<fl::AudioClip> hitMarker;
  bool zoomed = false;
  float zoomStart = 0;
  float zoomEnd = 0;
  bool zoomStartState = false;
  bool zoomEndState = false;
  float zoomDelay = 0.4f;
  bool zoomBtnState = true;
  float zoomStopTime = 0;
  float hitTime = -10;
  bool hitMarkerState = false;
  bool crosshairVisibleState = true;
  bool crosshairTextureState = false;
  bool canBackstab = false;
  float usePressTime = 0;
  float useReleaseTime = -8;
  bool useState = false;
  bool pickUpBtnState = true;
  float moveCommandedTime = 0;

  // ---- State ----
  bool blockState = false;
  float timeLastDamaged = 0;
  float gotHitTimer = -1;
  bool bulletTimeActive = false;
  bool bullettimefxstate = false;
  float initialFixedTime = 0.02f;
  bool paused = false;
  float pauseTime = 1;
  bool menuDisplayed = false;
  float menuTime = 1;
  bool restarting = false;
  float hungerPoints = 0;
  float thirstPoints = 0;
  float lastHungerTime = 0;
  float lastStarveTime = 0;
  float lastThirstTime = 0;
  float lastThirstDmgTime = 0;
  fl::Color PainColor{0.8f, 0, 0, 0.4f};
  fl::Color painFadeColor;
  fl::Ref<fl::AudioSource> otherfx;
  fl::Ref<fl::AudioSource> hitmarkfx;

  // ---- Links ----
  fl::Ref<fl::SceneObject> UIManagerObj;  // the object carrying the game-over handler
  fl::Ref<CameraControl> CameraControlComponent;
  fl::Ref<InputControl> InputComponent;
  fl::Ref<FPSRigidBodyWalker> FPSWalkerComponent;
  fl::Ref<SmoothMouseLook> MouseLookComponent;
  fl::Ref<PainFade> PainFadeComponent;
  fl::Ref<LevelLoadFade> LevelLoadFadeComponent;
  fl::Ref<fl::SceneObject> NPCMgrObj;
  // The current weapon; the weapon inventory sets it on every switch.
  fl::Ref<fl::WeaponBehavior> WeaponBehaviorComponent;
  fl::Ref<fl::Ironsights> IronsightsComponent;        // required, on the player object
  fl::Ref<fl::PlayerWeapons> PlayerWeaponsComponent;  // required, on weaponObj
  fl::Ref<WorldRecenter> WorldRecenterComponent;      // optional, on the player object
  fl::Ref<MainMenu> MainMenuComponent;                // optional, on the look object
  // The effects component below the weapon root and the NPC registry on "NPC Manager" are linked
  // by the issues that build them.

  static void Describe(fl::TypeBuilder<FPSPlayer>& t);

  void OnStart() override;
  void OnFrame() override;

  // The damage entry point; attacker may be null.
  void ApplyDamage(float damage, fl::Transform* attacker = nullptr, bool isMeleeAttack = false);
  // [damage, attacker (object path or null), melee flag].
  void ApplyDamageEmerald(const fl::Value& DamageArray);
  void Die();
  void RestartMap();
  void HealPlayer(float healAmt, bool isHungryThirsty = false);
  void UpdateHunger(float hungerAmt);
  void UpdateThirst(float thirstAmt);
  void ActivateBulletTime(float duration);

 private:
  void ApplyDamageAmount(float damage) { ApplyDamage(damage, nullptr, false); }
  void FindLinks();
  void FindGameOverHandler();
  fl::shooter::GameOverHandler* gameOverHandler_ = nullptr;
  fl::Ref<fl::Component> gameOverOwner_;  // the component behind gameOverHandler_, for its lifetime
  void DropPrefabRoot();
  void ReadPainColor();
  void SetUpHud();
  void ToggleMenu();
  void TogglePause();
  void UpdateBulletTime();
  void UpdateHungerAndThirst(float now);
  bool BlockHit(float& damage, fl::Transform* attacker, bool isMeleeAttack);
  void KickCamera(float damage, bool blocked);
  void ShowHealth();
  void ShowVitals(const fl::Ref<fl::SceneObject>& text, const fl::Ref<fl::SceneObject>& shadow, float value);
  // Shows the pain overlay and runs its flash.
  void FlashPain(fl::Color color);
  void PlayOther(const fl::Asset<fl::AudioClip>& clip);
  fl::Routine TimedBulletTime(float duration);
  void SetShown(const fl::Ref<fl::SceneObject>& text, const fl::Ref<fl::SceneObject>& shadow, bool shown);

  // The rules of bullet time and of the two needs, working on the fields above.
  BulletTime bulletTime_{bulletTimeActive, bullettimefxstate};
  NeedMeter hunger_{hungerPoints, lastHungerTime, lastStarveTime};
  NeedMeter thirst_{thirstPoints, lastThirstTime, lastThirstDmgTime};
};
