// Image: a sprite (or a plain colour) drawn in the object's rectangle.
//
// Contract:
// - sprite names a picture (Asset<Sprite>, see sprite.h); without one the image is a plain
//   rectangle of `color`. What is drawn is the sprite times color times the button state tint.
// - type (written "imageType" in a scene file's component object, whose "type" key names the
//   component) Simple stretches the sprite over the rectangle; Sliced keeps the sprite's border
//   unstretched (a sprite without a border draws as Simple); Filled draws the part given by
//   fillMethod, fillOrigin, fillClockwise and fillAmount (see backend/geometry.h for origins).
// - fillAmount always lies in 0..1: SetFillAmount clamps, and so does the scene value.
// - preserveAspect fits the sprite's proportions inside the rectangle, centred.
#pragma once

#include "platform/core/registry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace fl {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  Asset<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return Mathf::Clamp01(fillAmount_); }
  void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }
  // Shows another picture (SpriteChanger, settings switches); an empty asset shows plain colour.
  void SetSprite(Asset<Sprite> s) { sprite = std::move(s); }

  void Emit(UIDrawList& out, const GraphicFrame& frame) const override;
  void OnCreate() override { fillAmount_ = Mathf::Clamp01(fillAmount_); }

  static void Describe(TypeBuilder<Image>& t);

 private:
  float fillAmount_ = 1;
};

}  // namespace fl

FL_ENUM_NAMES(fl::ImageType, {fl::ImageType::Simple, "Simple"}, {fl::ImageType::Sliced, "Sliced"},
              {fl::ImageType::Filled, "Filled"})
FL_ENUM_NAMES(fl::FillMethod, {fl::FillMethod::Horizontal, "Horizontal"}, {fl::FillMethod::Vertical, "Vertical"},
              {fl::FillMethod::Radial360, "Radial360"})
