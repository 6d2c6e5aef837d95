/*
 * Computes the scale of a canvas and keeps the UI system told which canvases are enabled.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui_system.h"

namespace fl {

float CanvasScaleFactor(Vector2 screen, Vector2 reference, float match) {
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  float lw = std::log(screen.x / reference.x);
  float lh = std::log(screen.y / reference.y);
  // Averaging logarithms makes opposite ratios cancel: twice the width and half the height at
  // match 0.5 gives exp(0) = 1, where a plain average would give 1.25.
  return std::exp(Mathf::LerpUnclamped(lw, lh, Mathf::Clamp01(match)));
}

void Canvas::OnEnable() {
  if (UISystem* ui = engine().Find<UISystem>()) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
  if (UISystem* ui = engine().Find<UISystem>()) ui->RemoveCanvas(this);
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution);
  t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  t.Field("sortOrder", &Canvas::sortOrder);
}

FL_REGISTER_COMPONENT(Canvas)

}  // namespace fl
