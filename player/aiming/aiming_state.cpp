// FPSPlayer, aiming: the frame's aiming steps in order (zoom latching, hit marker, crosshair
// visibility and alpha, use), the hit marker and the HUD images they drive.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "weapons/ironsights.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_pivot.h"

// The crosshair shows the aiming reticle in its starting colour (transparent when switched off);
// the hit marker is hidden until a hit.
void FPSPlayer::SetUpCrosshair() {
  if (fl::Image* image = CrosshairImage()) {
    if (aimingReticle) image->SetSprite(aimingReticle);
    else aimingReticle = image->sprite;
    if (!crosshairEnabled) image->color.a = 0;
    initialReticleColor = image->color;
    reticleColor = image->color;
  }
  if (fl::Image* marker = HitmarkerImage()) {
    if (hitmarkerReticle) marker->SetSprite(hitmarkerReticle);
    hitmarkerColor.a = 0.95f;
    marker->color = hitmarkerColor;
    marker->SetEnabled(false);
  }
}

fl::Image* FPSPlayer::CrosshairImage() const {
  return crosshairObj ? crosshairObj->GetComponent<fl::Image>() : nullptr;
}

fl::Image* FPSPlayer::HitmarkerImage() const {
  return hitmarkerObj ? hitmarkerObj->GetComponent<fl::Image>() : nullptr;
}

void FPSPlayer::UpdateAiming(float now) {
  AimingState(now);
  UpdateHitmarker();
  CrosshairVisibility(now);
  UseInteraction(now);
  pickUpBtnState = !(InputComponent && InputComponent->useHold);
}

// "Zoom" held starts aiming (flipping it); on release it ends when the button was held longer
// than zoomDelay: 0 holds, 999 toggles, 0.4 does both.
void FPSPlayer::AimingState(float now) {
  const fl::WeaponBehavior* w = WeaponBehaviorComponent.get();
  bool zoomHeld = InputComponent && InputComponent->zoomHold;
  bool reloading = IronsightsComponent && IronsightsComponent->reloading;
  bool hidden = FPSWalkerComponent && FPSWalkerComponent->hideWeapon;
  bool allowed = zoomHeld && w && w->canZoom && !blockState && !reloading && !hidden;
  float timeScale = time().timeScale;
  if (allowed) {
    if (!zoomStartState) {
      zoomStart = now;
      zoomStartState = true;
      zoomEndState = false;
      zoomed = !zoomed;
    }
  } else {
    if (!zoomHeld) blockState = false;
    if (!zoomEndState) {
      zoomEnd = now;
      zoomEndState = true;
      zoomStartState = false;
      if (zoomEnd - zoomStart > zoomDelay * timeScale) zoomed = false;
    }
  }
  if (FPSWalkerComponent && FPSWalkerComponent->proneMove) {
    zoomed = false;
    zoomStartState = false;
    zoomEndState = true;
  }
  if (zoomed) {
    zoomBtnState = false;
  } else if (!zoomBtnState) {
    zoomStopTime = now;
    zoomBtnState = true;
  }
}

void FPSPlayer::UpdateHitTime() {
  hitTime = time().time;
  hitMarkerState = false;
}

// For 0.3 s after a hit the marker shows, its sound played once.
void FPSPlayer::UpdateHitmarker() {
  float since = time().time - hitTime;
  const fl::WeaponBehavior* w = WeaponBehaviorComponent.get();
  bool swinging = w && (w->meleeSwingDelay != 0 || w->meleeActive);
  fl::Image* marker = HitmarkerImage();
  if (since < 0.3f) {
    if (!hitMarkerState && !swinging) {
      if (marker) marker->SetEnabled(true);
      if (hitmarkfx && hitMarker) hitmarkfx->PlayOneShot(hitMarker, 1.0f);
      hitMarkerState = true;
    }
  } else {
    hitMarkerState = false;
    if (marker) marker->SetEnabled(false);
  }
}

// Hidden while reloading and while aiming (unless the weapon keeps a zoomed crosshair); back 0.2 s
// after aiming ends once no reload is under way. The alpha follows the free-aim mode.
void FPSPlayer::CrosshairVisibility(float now) {
  fl::Image* image = CrosshairImage();
  const fl::WeaponBehavior* w = WeaponBehaviorComponent.get();
  if (!image || !w) return;
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  bool reloading = IronsightsComponent && IronsightsComponent->reloading;
  fl::WeaponPivot* pivot = IronsightsComponent ? IronsightsComponent->WeaponPivotComponent.get() : nullptr;
  bool dzLooking = MouseLookComponent && MouseLookComponent->dzAiming;
  bool blocks = w->zoomIsBlock;
  bool showZoomed = dzLooking ? (blocks && w->showZoomedCrosshair) || !blocks : w->showZoomedCrosshair;
  bool swinging = w->meleeSwingDelay != 0 || w->meleeActive;
  bool hide = (!thirdPerson && reloading) || (zoomed && !thirdPerson && !showZoomed);
  if (hide && (!swinging || blocks) && !w->unarmed) {
    image->SetEnabled(false);
    crosshairVisibleState = false;
  } else {
    bool reloadDone = w->reloadEndTime >= w->reloadStartTime || w->IsMagazineWeapon();
    if (reloadDone && now - zoomStopTime > 0.2f) {
      image->SetEnabled(true);
      crosshairVisibleState = true;
    }
  }
  float alpha = initialReticleColor.a;
  if (!crosshairEnabled || !w->showAimingCrosshair) {
    alpha = 0;
  } else if (pivot && pivot->deadzoneZooming) {
    if (thirdPerson) alpha = initialReticleColor.a;
    else if (zoomed) alpha = 1;
    else if (pivot->swayLeadingMode) alpha = initialReticleColor.a;
    else alpha = 0;
  } else if (pivot && pivot->deadzoneLooking) {
    alpha = 1;
  }
  // A scene colour above 1 or below 0 would draw wrongly: the alpha stays in range.
  reticleColor.a = std::clamp(alpha, 0.0f, 1.0f);
  image->color = crosshairTextureState ? fl::Color{pickupReticleColor.r, pickupReticleColor.g,
                                                   pickupReticleColor.b, reticleColor.a}
                                       : reticleColor;
}

void FPSPlayer::UpdateReticle(bool reticleType) {
  fl::Image* image = CrosshairImage();
  if (reticleType) {
    if (image) {
      image->SetSprite(aimingReticle);
      image->color = reticleColor;
    }
    crosshairTextureState = false;
  } else {
    if (image) {
      image->SetSprite(pickupTex ? pickupTex : pickupReticle);
      image->color = pickupReticleColor;
    }
    crosshairTextureState = true;
  }
}
