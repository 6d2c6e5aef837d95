/*
 * Runs the help overlay as a small state machine on one Text. OnStart shows the hint and finds the
 * walker and input record through the main camera's player. OnFrame then waits for movement or a
 * help press, ends the hint, swaps in the controls list once, and afterwards only toggles its
 * visibility.
 */
#include "player/hud/help_text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"

const char* const HelpText::kHint = "Press F1 for controls";
const char* const HelpText::kControls =
    "Mouse 1 : fire weapon\n"
    "Mouse 2 : raise sights or block\n"
    "Mouse 3 or C : toggle camera mode, hold in third person to zoom and rotate when moving\n"
    "W : forward\n"
    "S : backward\n"
    "A : strafe left\n"
    "D : strafe right\n"
    "Left Shift : sprint\n"
    "Left Ctrl : crouch\n"
    "X : prone\n"
    "Q : lean left\n"
    "E : lean right\n"
    "Space : jump\n"
    "F : use item, move item, move NPC\n"
    "R : reload\n"
    "B : fire mode\n"
    "H : holster weapon\n"
    "Backspace : drop weapon\n"
    "G : throw grenade\n"
    "Backslash : select grenade\n"
    "V : melee attack\n"
    "L : toggle flashlight (if weapon has one)\n"
    "T : enter bullet time\n"
    "Z : toggle deadzone aiming\n"
    "Esc or F2: Main Menu\n"
    "Tab : Pause\n";

void HelpText::Describe(fl::TypeBuilder<HelpText>& t) {
  t.Field("textColor", &HelpText::textColor);
  t.Field("horizontalOffset", &HelpText::horizontalOffset);
  t.Field("fadeTime", &HelpText::fadeTime);
}
FL_REGISTER_COMPONENT(HelpText)

void HelpText::OnStart() {
  uiTextComponent = GetComponent<fl::Text>();
  if (fl::Text* text = uiTextComponent.get()) {
    text->text = kHint;
    text->color = textColor;
    text->SetEnabled(true);
  }
  fl::Camera* camera = fl::Camera::Main(engine());
  auto* cameraControl = camera ? camera->GetComponent<CameraControl>() : nullptr;
  // A missing camera, control or player leaves the later references empty; without a walker the
  // hint waits for a help press, and without an input record presses are never seen.
  playerObj = cameraControl ? cameraControl->playerObj.get() : nullptr;
  walker_ = playerObj ? playerObj->GetComponent<FPSRigidBodyWalker>() : nullptr;
  input_ = playerObj ? playerObj->GetComponent<InputControl>() : nullptr;
  startTime = time().time;
}

void HelpText::OnFrame() {
  fl::Text* text = uiTextComponent.get();
  if (!text) return;
  float now = time().time;
  const FPSRigidBodyWalker* walker = walker_.get();
  bool helpPress = input_ && input_->helpPress;

  if (moveState && walker && (std::abs(walker->inputX) > 0.75f || std::abs(walker->inputY) > 0.75f)) {
    moveState = false;
    // The fade cannot begin before fadeTime is over: with a start at 0 and fadeTime 5, moving at 2
    // gives 5 and moving at 8 gives 8.
    moveTime = std::max(now, startTime + fadeTime);
  }
  // Runs at most once, since it clears moveState and sets moveTime to now. A press during the fade
  // itself is ignored.
  if (helpPress && (moveState || now < moveTime)) {
    moveState = false;
    F1pressed = true;
    moveTime = now;
  }

  if (!fadeState && !F1pressed) {
    if (!moveState && now - startTime > fadeTime) {
      if (now < moveTime + 1) {
        // Subtracting frame time takes an alpha of 1 to 0 in one second, the same span as the test
        // above.
        text->color.a = std::max(0.0f, text->color.a - time().deltaTime);
      } else {
        fadeState = true;
      }
    }
    return;
  }

  // Runs for one frame only. It restores the alpha that the fade used up and hides the Text to
  // agree with helpTextEnabled, so the press that dismissed the hint does not also open the list.
  if (initialHide) {
    text->text = kControls;
    text->SetEnabled(false);
    text->color.a = 1;
    initialHide = false;
    return;
  }
  if (helpPress) {
    // helpTextState lets a press toggle once; helpPress must be seen false before the next toggle,
    // even if the flag stays set for several frames.
    if (helpTextState) {
      helpTextEnabled = !helpTextEnabled;
      text->SetEnabled(helpTextEnabled);
      helpTextState = false;
    }
  } else {
    helpTextState = true;
  }
}
