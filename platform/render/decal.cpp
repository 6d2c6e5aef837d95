#include "platform/render/decal.h"

#include "platform/render/render.h"

namespace fl {

void Decal::Describe(TypeBuilder<Decal>& t) {
  t.Base<Renderer>().AlsoKnownAs("Renderer");
  t.Field("size", &Decal::size);
  t.Field("offset", &Decal::offset);
  t.Field("receiveShadows", &Decal::receiveShadows);
}

Matrix4x4 Decal::quadToWorld() const {
  // The Quad primitive faces -Z; a quarter turn about X makes it face +Y (the surface normal).
  static const Quaternion kFaceUp = Quaternion::Euler(90, 0, 0);
  return transform().localToWorld() * Matrix4x4::TRS({0, offset, 0}, kFaceUp, {size.x, size.y, 1});
}

void Decal::Submit(RenderSystem& system, FrameScene& out) {
  if (!quad_) quad_ = system.FindMesh("Quad");
  if (!quad_) return;
  DrawItem d;
  d.renderer = this;
  d.mesh = quad_.get();
  d.material = DrawMaterial(system);
  d.localToWorld = quadToWorld();
  d.layer = object().layer();
  d.shadows = ShadowCasting::Off;
  d.receiveShadows = receiveShadows;
  d.decal = true;
  out.draws.push_back(d);
}

FL_REGISTER_COMPONENT(Decal)

}  // namespace fl
