/*
 * Holds a camera's settings and turns them into a CameraView, the plain snapshot that the
 * projection helpers and the renderer work from. The size queries and point conversions all take
 * the same path: TargetSize finds the pixels being drawn into, View() captures the current pose
 * and settings, and a free function does the maths. Nothing is cached, so a result reflects the
 * transform and fields at the moment of the call. Enabling and disabling keep the render system's
 * list of cameras up to date.
 */
#include "platform/render/camera.h"

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace fl {

// Lists the fields by name for the type builder; a new public field is unknown to it until it is
// added here.
void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("depth", &Camera::depth);
  t.Field("cullingMask", &Camera::cullingMask);
  t.Field("clearFlags", &Camera::clearFlags);
  t.Field("clearColor", &Camera::clearColor);
  t.Field("rect", &Camera::rect);
  t.Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("renderShadows", &Camera::renderShadows);
  t.Field("targetTexture", &Camera::targetTexture);
}

Camera* Camera::Main(Engine& engine) {
  // With a render system its answer is final, even when that is nullptr; the tag search below runs
  // only without one.
  if (RenderSystem* rs = engine.Find<RenderSystem>()) return rs->mainCamera();
  // No render system: look through the scene (tests of camera-driven gameplay without drawing).
  for (SceneObject* o : engine.FindAllWithTag("MainCamera"))
    for (Camera* c : o->GetComponents<Camera>())
      if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

CameraView Camera::View() const {
  CameraView v;
  v.position = transform().position();
  v.rotation = transform().rotation();
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  v.orthographic = orthographic;
  v.orthographicSize = orthographicSize;
  v.depth = depth;
  v.cullingMask = cullingMask.value;
  v.clearFlags = clearFlags;
  v.clearColor = clearColor;
  // rect is a Vector4, so its z and w are the viewport's width and height.
  v.viewport = {rect.x, rect.y, rect.z, rect.w};
  v.renderShadows = renderShadows;
  v.isMain = object().CompareTag("MainCamera");
  v.targetTexture = targetTexture.ptr;
  return v;
}

// The target texture wins over the window, and the fixed size at the end lets the conversions work
// without a render system.
void Camera::TargetSize(int& w, int& h) const {
  if (targetTexture.ptr) {
    w = targetTexture.ptr->width();
    h = targetTexture.ptr->height();
    return;
  }
  if (RenderSystem* rs = engine().Find<RenderSystem>()) {
    w = rs->screenWidth();
    h = rs->screenHeight();
    return;
  }
  w = 1280;
  h = 720;
}

int Camera::pixelWidth() const {
  int w, h;
  TargetSize(w, h);
  // The cast drops any fraction of a pixel.
  return static_cast<int>(PixelViewport(View(), w, h).width);
}

int Camera::pixelHeight() const {
  int w, h;
  TargetSize(w, h);
  return static_cast<int>(PixelViewport(View(), w, h).height);
}

float Camera::aspect() const {
  int w, h;
  TargetSize(w, h);
  return ViewportAspect(View(), w, h);
}

Vector3 Camera::WorldToScreenPoint(Vector3 p) const {
  int w, h;
  TargetSize(w, h);
  // The fl:: is needed: inside the class the plain name finds this member, which hides the free
  // function.
  return fl::WorldToScreenPoint(View(), p, w, h);
}

Vector3 Camera::WorldToViewportPoint(Vector3 p) const {
  int w, h;
  TargetSize(w, h);
  return fl::WorldToViewportPoint(View(), p, w, h);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 p) const {
  int w, h;
  TargetSize(w, h);
  return fl::ScreenToWorldPoint(View(), p, w, h);
}

Vector3 Camera::ViewportToWorldPoint(Vector3 p) const {
  int w, h;
  TargetSize(w, h);
  return fl::ViewportToWorldPoint(View(), p, w, h);
}

CameraRay Camera::ScreenPointToRay(Vector2 p) const {
  int w, h;
  TargetSize(w, h);
  return fl::ScreenPointToRay(View(), p, w, h);
}

CameraRay Camera::ViewportPointToRay(Vector2 p) const {
  int w, h;
  TargetSize(w, h);
  return fl::ViewportPointToRay(View(), p, w, h);
}

// Gathers a scene of its own, so it costs a full gather per call and sees objects as they are now.
// Does nothing without a render system.
void Camera::Render() {
  RenderSystem* rs = engine().Find<RenderSystem>();
  if (!rs) return;
  FrameScene scene;
  rs->GatherScene(scene, false);
  rs->RenderCamera(scene, View());
}

void Camera::OnEnable() {
  if (RenderSystem* rs = engine().Find<RenderSystem>()) rs->Register(this);
}

// Mirrors OnEnable, so that the render system does not keep a pointer to a disabled camera.
void Camera::OnDisable() {
  if (RenderSystem* rs = engine().Find<RenderSystem>()) rs->Unregister(this);
}

FL_REGISTER_COMPONENT(Camera)

}  // namespace fl
