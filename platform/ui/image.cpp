/*
 * Turns an image into one triangle command: the rectangle is first fitted to the sprite if asked,
 * then the image type picks the geometry written to the command's vertices, and a command left
 * without any is taken back.
 */
#include "platform/ui/image.h"

#include <algorithm>

#include "platform/ui/draw_list.h"
#include "platform/ui/backend/geometry.h"

namespace fl {

void Image::Emit(UIDrawList& out, const GraphicFrame& frame) const {
  UIDrawCommand& cmd = out.Add(UIDrawCommand::Kind::Triangles);
  cmd.color = TintedColor();
  cmd.sprite = sprite.ptr;
  cmd.source = frame.source;
  Rect r = frame.drawRect;
  const Sprite* s = sprite.get();
  // The size tests keep zero out of the divisions below. A square sprite in a 200 x 100 rectangle
  // has aspect 1 against 2, so it becomes 100 wide and moves right by 50.
  if (preserveAspect && s && s->width() > 0 && s->height() > 0 && r.width > 0 && r.height > 0) {
    float aspect = static_cast<float>(s->width()) / s->height();
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r = {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    } else {
      float h = r.width / aspect;
      r = {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
    }
  }
  switch (type) {
    case ImageType::Simple:
      AppendQuad(cmd.vertices, r);
      break;
    case ImageType::Sliced:
      if (s && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0)) {
        AppendSliced(cmd.vertices, r, s->border, {static_cast<float>(s->width()), static_cast<float>(s->height())},
                     frame.scale);
      } else {
        AppendQuad(cmd.vertices, r);
      }
      break;
    case ImageType::Filled:
      AppendFilled(cmd.vertices, r, fillMethod, fillOrigin, fillAmount(), fillClockwise);
      break;
  }
  // DropLast removes whichever command is last, so nothing else may be added to the list before
  // this point.
  if (cmd.vertices.empty()) out.DropLast();
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Base<Graphic>();
  t.Field("sprite", &Image::sprite);
  // A component's "type" key names its component type in scene files, so scenes write the image
  // type as "imageType"; overrides and scripts may use either name.
  t.Field("imageType", &Image::type);
  t.Field("type", &Image::type);
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillClockwise", &Image::fillClockwise);
  // Binds the raw field, so a write through it bypasses SetFillAmount; the getter clamps again
  // when drawing.
  t.Field("fillAmount", &Image::fillAmount_);
  t.Field("preserveAspect", &Image::preserveAspect);
}

FL_REGISTER_COMPONENT(Image)

}  // namespace fl
