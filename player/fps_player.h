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
// - Aiming (zoomed) follows "Zoom" by the aiming component's zoomMode: hold aims while held,
//   toggle flips on each press, both toggles on a tap and aims while held on a longer hold.
//   Crawling ends it. UpdateHitTime shows the hit marker for 0.3 s with one sound per hit.
// - The crosshair hides while reloading and while aiming (unless the weapon shows a zoomed
//   crosshair); its alpha stays in 0..1. Over a "Usable" object it shows the pickup's reticle.
// - A "Use" tap (under 0.4 s) on the same usable collider as at the press sends "PickUpItem" (with
//   the player object's path) and then "ActivateObject" upward from it; a longer hold does nothing.
// - Late in the frame the target test colours the crosshair red over a target and, in auto-fire
//   mode, writes the input record's fireHold.
// - The rules live in helper objects that work on these fields: BulletTime (the time scale's
//   easing), two NeedMeters (hunger and thirst) and BlockRule (the weapon's block), in
//   player/vitals/; this component runs them in its frame and damage steps and does the sounds,
//   the overlays and the HUD.
#pragma once

#include <optional>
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
#include "platform/physics/physics.h"
#include "platform/ui/sprite.h"

namespace fl {
class Image;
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

  // ---- Aiming, crosshair and use (player/aiming/*.cpp) ----
  // Settings.
  fl::LayerMask rayMask;
  float reachDistance = 2.1f;
  bool crosshairEnabled = true;
  bool useSwapReticle = true;
  bool raycastCrosshair = false;
  fl::Color pickupReticleColor = fl::Color::White();
  fl::Color reticleColor = fl::Color::White();
  fl::Color hitmarkerColor = fl::Color::White();
  fl::Asset<fl::AudioClip> hitMarker;
  fl::Asset<fl::Sprite> aimingReticle, hitmarkerReticle, pickupReticle, swapReticle, noPickupReticle;
  fl::Ref<fl::SceneObject> crosshairObj;  // HUD image of the crosshair
  fl::Ref<fl::SceneObject> hitmarkerObj;  // HUD image of the hit marker
  // State.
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
  fl::Color initialReticleColor = fl::Color::White();
  fl::Asset<fl::Sprite> pickupTex;
  fl::Vector2 camCrosshairPos{0.5f, 0.5f};
  fl::Vector2 crosshairPos{0.5f, 0.5f};  // fraction of the screen size
  bool canBackstab = false;
  float usePressTime = 0;
  float useReleaseTime = -8;
  bool useState = false;
  bool pickUpBtnState = true;
  fl::Ref<fl::Component> objToPickup;  // the collider under the use ray when "Use" went down
  float moveCommandedTime = 0;
  std::optional<fl::RaycastHit> hit, hit2, hit3;  // use ray, move orders, target test

  // A weapon or arrow hit something: the hit marker shows.
  void UpdateHitTime();
  void UpdateHitmarker();
  // true: the aiming reticle in reticleColor; false: pickupTex in pickupReticleColor.
  void UpdateReticle(bool reticleType);
  void OnLateFrame() override;

 private:
  void SetUpCrosshair();
  void UpdateAiming(float now);  // the four aiming steps of the frame, in order
  void AimingState(float now);
  void CrosshairVisibility(float now);
  void UseInteraction(float now);
  void ChoosePickupReticle(fl::SceneObject& usable);
  fl::Vector3 LookDirection() const;
  fl::Vector3 RayOrigin() const;
  void CrosshairPosition();
  void TargetTest();
  fl::Image* CrosshairImage() const;
  fl::Image* HitmarkerImage() const;

 public:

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
