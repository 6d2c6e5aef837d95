// FPSPlayer: type description, start-up, the frame step (menu, pause, bullet time, hunger and
// thirst), death, restart and the vitals updates. Damage is in vitals/player_damage.cpp.
#include "player/fps_player.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/camera_control.h"
#include "player/fps_rigid_body_walker.h"
#include "player/hud/health_text.h"
#include "player/hud/hunger_text.h"
#include "player/hud/thirst_text.h"
#include "player/input_control.h"
#include "player/level_load_fade.h"
#include "player/pain_fade.h"
#include "player/game_over_handler.h"
#include "player/main_menu.h"
#include "player/required_link.h"
#include "player/smooth_mouse_look.h"
#include "player/world_recenter.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

// The strings are the names by which a ComponentLink finds these members. A link answers an
// unknown name with its caller's fallback, so renaming a string here fails quietly at the reader
// instead of stopping the build. Members left out, such as pauseTime and lastHungerTime, can't be
// reached that way.
void FPSPlayer::Describe(fl::TypeBuilder<FPSPlayer>& t) {
  t.Field("hitPoints", &FPSPlayer::hitPoints);
  t.Field("maximumHitPoints", &FPSPlayer::maximumHitPoints);
  t.Field("invulnerable", &FPSPlayer::invulnerable);
  t.Field("showHpUnderZero", &FPSPlayer::showHpUnderZero);
  t.Field("regenerateHealth", &FPSPlayer::regenerateHealth);
  t.Field("maxRegenHealth", &FPSPlayer::maxRegenHealth);
  t.Field("healthRegenDelay", &FPSPlayer::healthRegenDelay);
  t.Field("healthRegenRate", &FPSPlayer::healthRegenRate);
  t.Field("usePlayerHunger", &FPSPlayer::usePlayerHunger);
  t.Field("maxHungerPoints", &FPSPlayer::maxHungerPoints);
  t.Field("hungerInterval", &FPSPlayer::hungerInterval);
  t.Field("starveInterval", &FPSPlayer::starveInterval);
  t.Field("starveDmgAmt", &FPSPlayer::starveDmgAmt);
  t.Field("usePlayerThirst", &FPSPlayer::usePlayerThirst);
  t.Field("maxThirstPoints", &FPSPlayer::maxThirstPoints);
  t.Field("thirstInterval", &FPSPlayer::thirstInterval);
  t.Field("thirstDmgInterval", &FPSPlayer::thirstDmgInterval);
  t.Field("thirstDmgAmt", &FPSPlayer::thirstDmgAmt);
  t.Field("allowBulletTime", &FPSPlayer::allowBulletTime);
  t.Field("bulletTimeSpeed", &FPSPlayer::bulletTimeSpeed);
  t.Field("sloMoMoveSpeed", &FPSPlayer::sloMoMoveSpeed);
  t.Field("painScreenKickAmt", &FPSPlayer::painScreenKickAmt);
  t.Field("removePrefabRoot", &FPSPlayer::removePrefabRoot);
  t.Field("showHealth", &FPSPlayer::showHealth);
  t.Field("showAmmo", &FPSPlayer::showAmmo);
  t.Field("showHelpText", &FPSPlayer::showHelpText);
  t.Field("pauseHidesCursor", &FPSPlayer::pauseHidesCursor);
  t.Field("blockParticles", &FPSPlayer::blockParticles);
  t.Field("blockParticlesPos", &FPSPlayer::blockParticlesPos);
  t.Field("weaponObj", &FPSPlayer::weaponObj);
  t.Field("painLittle", &FPSPlayer::painLittle);
  t.Field("painBig", &FPSPlayer::painBig);
  t.Field("painDrown", &FPSPlayer::painDrown);
  t.Field("gasp", &FPSPlayer::gasp);
  t.Field("catchBreath", &FPSPlayer::catchBreath);
  t.Field("die", &FPSPlayer::die);
  t.Field("dieDrown", &FPSPlayer::dieDrown);
  t.Field("jumpfx", &FPSPlayer::jumpfx);
  t.Field("enterBulletTimeFx", &FPSPlayer::enterBulletTimeFx);
  t.Field("exitBulletTimeFx", &FPSPlayer::exitBulletTimeFx);
  t.Field("healthUiObj", &FPSPlayer::healthUiObj);
  t.Field("healthUiObjShadow", &FPSPlayer::healthUiObjShadow);
  t.Field("ammoUiObj", &FPSPlayer::ammoUiObj);
  t.Field("ammoUiObjShadow", &FPSPlayer::ammoUiObjShadow);
  t.Field("hungerUiObj", &FPSPlayer::hungerUiObj);
  t.Field("hungerUiObjShadow", &FPSPlayer::hungerUiObjShadow);
  t.Field("thirstUiObj", &FPSPlayer::thirstUiObj);
  t.Field("thirstUiObjShadow", &FPSPlayer::thirstUiObjShadow);
  t.Field("helpGuiObj", &FPSPlayer::helpGuiObj);
  t.Field("helpGuiObjShadow", &FPSPlayer::helpGuiObjShadow);
  t.Field("waveUiObj", &FPSPlayer::waveUiObj);
  t.Field("waveUiObjShadow", &FPSPlayer::waveUiObjShadow);
  t.Field("warmupUiObj", &FPSPlayer::warmupUiObj);
  t.Field("warmupUiObjShadow", &FPSPlayer::warmupUiObjShadow);
  t.Field("canvasObj", &FPSPlayer::canvasObj);
  t.Field("painFadeObj", &FPSPlayer::painFadeObj);
  t.Field("levelLoadFadeObj", &FPSPlayer::levelLoadFadeObj);
  t.Field("rayMask", &FPSPlayer::rayMask);
  t.Field("reachDistance", &FPSPlayer::reachDistance);
  t.Field("crosshairEnabled", &FPSPlayer::crosshairEnabled);
  t.Field("useSwapReticle", &FPSPlayer::useSwapReticle);
  t.Field("raycastCrosshair", &FPSPlayer::raycastCrosshair);
  t.Field("pickupReticleColor", &FPSPlayer::pickupReticleColor);
  t.Field("reticleColor", &FPSPlayer::reticleColor);
  t.Field("hitmarkerColor", &FPSPlayer::hitmarkerColor);
  t.Field("hitMarker", &FPSPlayer::hitMarker);
  t.Field("aimingReticle", &FPSPlayer::aimingReticle);
  t.Field("hitmarkerReticle", &FPSPlayer::hitmarkerReticle);
  t.Field("pickupReticle", &FPSPlayer::pickupReticle);
  t.Field("swapReticle", &FPSPlayer::swapReticle);
  t.Field("noPickupReticle", &FPSPlayer::noPickupReticle);
  t.Field("crosshairObj", &FPSPlayer::crosshairObj);
  t.Field("hitmarkerObj", &FPSPlayer::hitmarkerObj);
  t.Field("hitTime", &FPSPlayer::hitTime);
  t.Field("crosshairPos", &FPSPlayer::crosshairPos);
  t.Field("crosshairTextureState", &FPSPlayer::crosshairTextureState);
  t.Field("zoomed", &FPSPlayer::zoomed);
  t.Field("zoomDelay", &FPSPlayer::zoomDelay);
  t.Field("canBackstab", &FPSPlayer::canBackstab);
  t.Field("blockState", &FPSPlayer::blockState);
  t.Field("timeLastDamaged", &FPSPlayer::timeLastDamaged);
  t.Field("gotHitTimer", &FPSPlayer::gotHitTimer);
  t.Field("bulletTimeActive", &FPSPlayer::bulletTimeActive);
  t.Field("paused", &FPSPlayer::paused);
  t.Field("menuDisplayed", &FPSPlayer::menuDisplayed);
  t.Field("restarting", &FPSPlayer::restarting);
  t.Field("hungerPoints", &FPSPlayer::hungerPoints);
  t.Field("thirstPoints", &FPSPlayer::thirstPoints);
  t.Field("PainColor", &FPSPlayer::PainColor);
  // The message carries a single number, so it goes to the wrapper that fills in a null attacker
  // and no melee flag.
  t.Message("ApplyDamage", &FPSPlayer::ApplyDamageAmount);
  t.Message("ApplyDamageEmerald", &FPSPlayer::ApplyDamageEmerald);
  t.Message("Die", &FPSPlayer::Die);
  t.Message("RestartMap", &FPSPlayer::RestartMap);
  t.Message("UpdateHunger", &FPSPlayer::UpdateHunger);
  t.Message("UpdateThirst", &FPSPlayer::UpdateThirst);
  t.Message("ActivateBulletTime", &FPSPlayer::ActivateBulletTime);
  t.Message("UpdateHitTime", &FPSPlayer::UpdateHitTime);
}
FL_REGISTER_COMPONENT(FPSPlayer)

// ---- Start-up -----------------------------------------------------------------------------------

void FPSPlayer::OnStart() {
  fl::Engine& e = engine();
  FindGameOverHandler();
  if (removePrefabRoot) DropPrefabRoot();
  FindLinks();
  ReadPainColor();
  if (canvasObj) canvasObj->SetActive(true);
  NPCMgrObj = e.Find("NPC Manager");

  auto sources = object().GetComponents<fl::AudioSource>();
  // The order of the audio sources on the object decides their roles: the first plays the general
  // sounds, the second is kept for the hit marker. With a single source hitmarkfx stays empty, so
  // its uses need a null test.
  if (!sources.empty()) otherfx = sources[0];
  if (sources.size() > 1) hitmarkfx = sources[1];
  if (otherfx) otherfx->spatialBlend = 0;
  if (hitmarkfx) hitmarkfx->spatialBlend = 0;

  e.time().timeScale = 1;
  // UpdateBulletTime works out each scaled physics step from this stored value and not from the
  // current step, so the scaling doesn't build up from frame to frame.
  initialFixedTime = e.time().fixedDeltaTime;
  if (fl::Physics* physics = e.Find<fl::Physics>()) {
    // Each pair names two layers whose collisions are switched off; {12, 12} does so between
    // objects that are both on layer 12.
    for (auto [a, b] : {std::pair{11, 12}, {12, 12}, {8, 2}, {8, 13}, {8, 12}, {8, 11}, {8, 10}})
      physics->IgnoreLayerCollision(a, b, true);
  }
  if (levelLoadFadeObj) {
    levelLoadFadeObj->SetActive(true);
    LevelLoadFadeComponent = levelLoadFadeObj->GetComponent<LevelLoadFade>();
    if (LevelLoadFadeComponent) LevelLoadFadeComponent->FadeAndLoadLevel(fl::Color::Black(), 1.5f, true);
  }
  SetUpHud();
  SetUpCrosshair();
}

// The player objects arrive under one root object (the rig's); they become roots of the scene and
// the enclosing object goes.
void FPSPlayer::DropPrefabRoot() {
  fl::Transform* root = transform().parent();
  if (!root) return;
  // Works on a copy of the child list, because SetParent takes children away from the root while
  // the loop runs. The root is destroyed only after they have left it, otherwise the player would
  // go with it.
  std::vector<fl::Transform*> children = root->children();
  for (fl::Transform* child : children) child->SetParent(nullptr, true);
  engine().Destroy(&root->object());
}

void FPSPlayer::FindLinks() {
  if (fl::Camera* main = fl::Camera::Main(engine()))
    CameraControlComponent = main->GetComponent<CameraControl>();
  // Runs when there is no main camera and also when the main camera has no CameraControl; the true
  // extends the search to inactive objects.
  if (!CameraControlComponent) CameraControlComponent = engine().FindObjectOfType<CameraControl>(true);
  IronsightsComponent = GetComponent<fl::Ironsights>();
  InputComponent = GetComponent<InputControl>();
  FPSWalkerComponent = GetComponent<FPSRigidBodyWalker>();
  WorldRecenterComponent = GetComponent<WorldRecenter>();
  if (CameraControlComponent) {
    // The look object is the camera's direct parent. If the camera has none, MouseLookComponent
    // and MainMenuComponent stay empty, and ToggleMenu then ignores the menu key.
    if (fl::Transform* look = CameraControlComponent->transform().parent()) {
      MouseLookComponent = look->object().GetComponent<SmoothMouseLook>();
      MainMenuComponent = look->object().GetComponent<MainMenu>();
    }
  }
  if (weaponObj) PlayerWeaponsComponent = weaponObj->GetComponent<fl::PlayerWeapons>();
  fl::shooter::RequireLink(*this, "FPSPlayer", IronsightsComponent, "an Ironsights on the same object");
  fl::shooter::RequireLink(*this, "FPSPlayer", PlayerWeaponsComponent, "a PlayerWeapons on its weaponObj");
}

// The first component in the scene that takes the game-over hand-over.
void FPSPlayer::FindGameOverHandler() {
  for (fl::Component* c : engine().FindObjectsOfType<fl::Component>(true)) {
    // GameOverHandler is an interface beside the component type, so every component is tried with
    // a cast. The raw handler pointer can't tell when its object dies; gameOverOwner_ refers to
    // the same component and is tested before the pointer is used.
    if (auto* handler = dynamic_cast<fl::shooter::GameOverHandler*>(c)) {
      gameOverHandler_ = handler;
      gameOverOwner_ = c;
      UIManagerObj = &c->object();
      return;
    }
  }
}

// Takes the pain colour from the overlay's own image; without an image PainColor keeps the value
// it had. The overlay is left inactive until FlashPain shows it.
void FPSPlayer::ReadPainColor() {
  if (!painFadeObj) return;
  painFadeObj->SetActive(true);
  PainFadeComponent = painFadeObj->GetComponent<PainFade>();
  if (fl::Image* image = painFadeObj->GetComponent<fl::Image>()) PainColor = image->color;
  painFadeObj->SetActive(false);
}

void FPSPlayer::SetUpHud() {
  for (auto* help : {&helpGuiObj, &helpGuiObjShadow})
    if (*help) (*help)->SetActive(showHelpText);
  ShowHealth();
  if (healthUiObj)
    if (fl::Text* text = healthUiObj->GetComponent<fl::Text>()) text->color = fl::Color::White();
  // ShowVitals only fills in number and colour and doesn't activate the objects; from the first
  // frame on, UpdateHungerAndThirst sets their visibility.
  if (usePlayerHunger)
    ShowVitals(hungerUiObj, hungerUiObjShadow, hungerPoints);
  else
    for (auto* o : {&hungerUiObj, &hungerUiObjShadow})
      if (*o) (*o)->SetActive(false);
  if (usePlayerThirst)
    ShowVitals(thirstUiObj, thirstUiObjShadow, thirstPoints);
  else
    for (auto* o : {&thirstUiObj, &thirstUiObjShadow})
      if (*o) (*o)->SetActive(false);

  const fl::Prefs* prefs = engine().Find<fl::Prefs>();
  // Missing preferences or a missing key count as 0, which leaves the wave and warm-up texts
  // hidden.
  bool waveMode = prefs && prefs->GetInt("Game Type", 0) == 2;
  for (auto* o : {&waveUiObj, &waveUiObjShadow, &warmupUiObj, &warmupUiObjShadow})
    if (*o) (*o)->SetActive(waveMode);
}

// ---- Frame step ---------------------------------------------------------------------------------

void FPSPlayer::OnFrame() {
  float now = time().time;
  // The two key handlers run before UpdateBulletTime, so a time scale they set to 0 is already
  // seen there and the easing is skipped in the same frame.
  ToggleMenu();
  TogglePause();
  UpdateBulletTime();
  // Turns the zoom mode into the time that separates a tap from a hold: 0 leaves no room for a
  // tap, 999 seconds makes practically every press one, and 0.4 allows both. Without an Ironsights
  // the mode counts as both.
  switch (IronsightsComponent ? IronsightsComponent->zoomMode : fl::zoomType::both) {
    case fl::zoomType::hold:
      zoomDelay = 0;
      break;
    case fl::zoomType::toggle:
      zoomDelay = 999;
      break;
    case fl::zoomType::both:
      zoomDelay = 0.4f;
      break;
  }
  UpdateHungerAndThirst(now);
  UpdateAiming(now);
}

void FPSPlayer::ToggleMenu() {
  if (!InputComponent || !InputComponent->menuPress) return;
  if (!MainMenuComponent || !MainMenuComponent->useMainMenu) return;
  fl::Time& t = engine().time();
  menuDisplayed = !menuDisplayed;
  MainMenuComponent->SetEnabled(menuDisplayed);
  // Closing the menu ends a pause as well, so the else branch below goes back to menuTime instead
  // of holding the scale at 0.
  if (!menuDisplayed) paused = false;
  // Opening at scale 1 stores 1 in menuTime and stops time; the next press finds scale 0 and puts
  // the 1 back. Opening during a pause finds scale 0 with paused set, so time stays stopped and
  // menuTime is not overwritten with 0.
  if (t.timeScale > 0) {
    if (!paused) menuTime = t.timeScale;
    t.timeScale = 0;
  } else {
    t.timeScale = paused ? 0.0f : menuTime;
  }
}

void FPSPlayer::TogglePause() {
  // pauseHidesCursor also decides whether the pause key works at all: when it is false the key is
  // ignored.
  if (!InputComponent || !InputComponent->pausePress || !pauseHidesCursor) return;
  fl::Time& t = engine().time();
  if (t.timeScale > 0) {
    paused = true;
    // Keeps the scale at the moment of the pause, so a pause at 0.35 in bullet time resumes at
    // 0.35 and not at full speed.
    pauseTime = t.timeScale;
    t.timeScale = 0;
  } else {
    paused = false;
    t.timeScale = pauseTime;
  }
}

void FPSPlayer::UpdateBulletTime() {
  if (!allowBulletTime) return;
  fl::Time& t = engine().time();
  if (InputComponent && InputComponent->bulletTimePress) {
    float walkFactor = bulletTime_.Toggle(sloMoMoveSpeed);
    if (FPSWalkerComponent) FPSWalkerComponent->moveSpeedMult = walkFactor;
  }
  // The pitch is set before the early return below, so the sounds follow the time scale down to 0
  // during a pause too.
  if (otherfx) otherfx->pitch = t.timeScale;
  if (hitmarkfx) hitmarkfx->pitch = t.timeScale;
  // At scale 0 the easing must not run, since the assignment at the end would overwrite the value
  // that the pause or the menu has set. During a restart it would disturb the scale of 1 set by
  // RestartMap.
  if (t.timeScale <= 0 || restarting) return;

  // Uses the scale from before this frame's easing, so the physics step follows a change of scale
  // one frame later.
  t.fixedDeltaTime = BulletTime::FixedStep(initialFixedTime, t.timeScale);
  BulletTime::Eased eased = bulletTime_.Ease(t.timeScale, bulletTimeSpeed, t.deltaTime);
  if (eased.cue == BulletTime::Cue::entered) PlayOther(enterBulletTimeFx);
  // Bullet time can also end through TimedBulletTime or Die, which only clear the flag. Resetting
  // the walk factor on this cue covers those cases as well as the key.
  if (eased.cue == BulletTime::Cue::left) {
    PlayOther(exitBulletTimeFx);
    if (FPSWalkerComponent) FPSWalkerComponent->moveSpeedMult = 1;
  }
  t.timeScale = eased.timeScale;
}

void FPSPlayer::UpdateHungerAndThirst(float now) {
  // Set on every frame, so switching usePlayerHunger during play shows or hides the texts without
  // a further call.
  SetShown(hungerUiObj, hungerUiObjShadow, usePlayerHunger);
  if (usePlayerHunger) {
    // The rise comes before the harm test, so a point that fills the meter already counts in the
    // same frame.
    if (hunger_.RiseDue(now, hungerInterval)) UpdateHunger(1);
    if (hunger_.HarmDue(maxHungerPoints, hitPoints, now, starveInterval)) {
      FlashPain(PainColor);
      if (hitPoints < 1) object().SendMessage("Die");
      timeLastDamaged = now;
      hunger_.MarkHarm(now);
    }
  }
  SetShown(thirstUiObj, thirstUiObjShadow, usePlayerThirst);
  if (usePlayerThirst) {
    // Thirst keeps its own meter and timers, so its rise is timed independently of hunger.
    if (thirst_.RiseDue(now, thirstInterval)) UpdateThirst(1);
    if (thirst_.HarmDue(maxThirstPoints, hitPoints, now, thirstDmgInterval)) {
      FlashPain(PainColor);
      if (hitPoints < 1) Die();
      timeLastDamaged = now;
      thirst_.MarkHarm(now);
    }
  }
}

void FPSPlayer::SetShown(const fl::Ref<fl::SceneObject>& text, const fl::Ref<fl::SceneObject>& shadow, bool shown) {
  for (const auto* o : {&text, &shadow})
    if (*o) (*o)->SetActive(shown);
}

// ---- Death and restart --------------------------------------------------------------------------

void FPSPlayer::Die() {
  // Clearing the flag lets UpdateBulletTime ease back to normal speed and ends a running
  // TimedBulletTime at its next check.
  bulletTimeActive = false;
  PlayOther(FPSWalkerComponent && FPSWalkerComponent->drowning ? dieDrown : die);
  if (FPSWalkerComponent) {
    FPSWalkerComponent->inputX = 0;
    FPSWalkerComponent->inputY = 0;
    FPSWalkerComponent->cancelSprint = true;
  }
  // The owner reference is tested first because it becomes empty when the handler's component is
  // destroyed, while the raw pointer would still look valid.
  if (gameOverOwner_ && gameOverHandler_) gameOverHandler_->GameOver();
}

void FPSPlayer::RestartMap() {
  fl::Engine& e = engine();
  // A restart can come while time is stopped or slowed. Once restarting is set below,
  // UpdateBulletTime leaves this 1 alone.
  e.time().timeScale = 1;
  if (LevelLoadFadeComponent) {
    // Ends fades that are still running, such as the one begun in OnStart, before the new one
    // starts. Without a fade component the scene is loaded directly.
    LevelLoadFadeComponent->StopFades();
    LevelLoadFadeComponent->FadeAndLoadLevel(fl::Color::Black(), 1.2f, false);
  } else {
    e.scenes().Load(e.scenes().activeScene());
  }
  restarting = true;
  if (FPSWalkerComponent) {
    FPSWalkerComponent->inputX = 0;
    FPSWalkerComponent->inputY = 0;
    FPSWalkerComponent->cancelSprint = true;
  }
  if (WeaponBehaviorComponent) WeaponBehaviorComponent->shooting = false;
}

// ---- Vitals -------------------------------------------------------------------------------------

// Raises the hit points by healAmt, up to maximumHitPoints, while the player is alive.
void FPSPlayer::HealPlayer(float healAmt, bool) {
  // A dead player can't be healed back to life, and an amount of zero or less is ignored, so this
  // method can't be used to do damage.
  if (hitPoints < 1 || healAmt <= 0) return;
  // With a maximum of 200, 195 plus 15 gives 200, not 210. Hit points that were set above the
  // maximum are brought down to it by the same step.
  hitPoints = std::min(hitPoints + healAmt, maximumHitPoints);
  ShowHealth();
}

// Positive amounts raise the hunger and negative ones lower it, which is how the food pickup uses
// it. The meter holds a reference to hungerPoints, so the value shown afterwards is the new one.
void FPSPlayer::UpdateHunger(float hungerAmt) {
  if (hitPoints < 1) return;
  hunger_.Add(hungerAmt, maxHungerPoints, hitPoints, time().time);
  ShowVitals(hungerUiObj, hungerUiObjShadow, hungerPoints);
}

// Works as UpdateHunger does, on the thirst meter; a dead player's thirst no longer changes.
void FPSPlayer::UpdateThirst(float thirstAmt) {
  if (hitPoints < 1) return;
  thirst_.Add(thirstAmt, maxThirstPoints, hitPoints, time().time);
  ShowVitals(thirstUiObj, thirstUiObjShadow, thirstPoints);
}

void FPSPlayer::ShowHealth() {
  // Only the number shown is rounded; the colour limits below use the exact value. At 25.4 hit
  // points the text reads 25 but is yellow, because 25.4 is above the limit for red.
  float shown = fl::Mathf::Round(hitPoints);
  for (auto* o : {&healthUiObj, &healthUiObjShadow})
    if (*o)
      if (HealthText* h = (*o)->GetComponent<HealthText>()) h->healthGui = shown;
  if (!healthUiObj) return;
  fl::Text* text = healthUiObj->GetComponent<fl::Text>();
  // The normal colour has to come from HealthText, since the text itself may still be red or
  // yellow from an earlier call. Without a HealthText, the colour stays as it was once the hit
  // points are above 40.
  HealthText* h = healthUiObj->GetComponent<HealthText>();
  if (!text) return;
  if (hitPoints <= 25)
    text->color = fl::Color::Red();
  else if (hitPoints <= 40)
    text->color = fl::Color::Yellow();
  else if (h)
    text->color = h->textColor;
}

// Hunger and thirst texts: the value rounded, red above 85, yellow above 65.
void FPSPlayer::ShowVitals(const fl::Ref<fl::SceneObject>& main, const fl::Ref<fl::SceneObject>& shadow,
                           float value) {
  float shown = fl::Mathf::Round(value);
  for (const auto* o : {&main, &shadow}) {
    if (!*o) continue;
    // Hunger and thirst share this method, so both text types are tried on each object and the one
    // present takes the number.
    if (HungerText* h = (*o)->GetComponent<HungerText>()) h->hungerGui = shown;
    if (ThirstText* th = (*o)->GetComponent<ThirstText>()) th->thirstGui = shown;
  }
  if (!main) return;
  fl::Text* text = main->GetComponent<fl::Text>();
  if (!text) return;
  // The text's present colour serves only when neither component is there to give one. The limits
  // are exclusive and use the unrounded value: 65 keeps the own colour, 66 is yellow, 85 is still
  // yellow and 85.4 is red although it reads 85.
  fl::Color own = text->color;
  if (HungerText* h = main->GetComponent<HungerText>()) own = h->textColor;
  if (ThirstText* th = main->GetComponent<ThirstText>()) own = th->textColor;
  text->color = value > 85 ? fl::Color::Red() : (value > 65 ? fl::Color::Yellow() : own);
}

void FPSPlayer::FlashPain(fl::Color color) {
  if (!painFadeObj) return;
  // The overlay is hidden between flashes, so it is activated before the fade is started on it.
  painFadeObj->SetActive(true);
  // Looks the component up again if the link from start-up is empty.
  if (!PainFadeComponent) PainFadeComponent = painFadeObj->GetComponent<PainFade>();
  if (PainFadeComponent) PainFadeComponent->FadeIn(color, 0.75f);
}

void FPSPlayer::PlayOther(const fl::Asset<fl::AudioClip>& clip) {
  if (clip && otherfx) otherfx->PlayOneShot(clip, 1.0f);
}

// ---- Bullet time --------------------------------------------------------------------------------

void FPSPlayer::ActivateBulletTime(float duration) {
  // A second call while bullet time is on is ignored, so it neither extends nor restarts the
  // running time.
  if (bulletTimeActive) return;
  // Must be set before the routine starts, because its loop runs only while the flag is true.
  bulletTimeActive = true;
  StartRoutine(TimedBulletTime(duration), "ActivateBulletTime");
}

fl::Routine FPSPlayer::TimedBulletTime(float duration) {
  float start = time().time;
  while (bulletTimeActive) {
    // The end is checked about every 0.1 s, so it can come slightly late: a duration of 0.25 ends
    // at the third check, near 0.3. Even a duration of 0 lasts until the first check. If the flag
    // is cleared elsewhere, the loop stops by its own condition.
    co_await fl::WaitSeconds{0.1f};
    if (time().time - start >= duration) {
      bulletTimeActive = false;
      break;
    }
  }
}
