// Camera: a view into the world, drawn into the window (or a texture) every frame.
//
// Contract:
// - Every enabled camera on an active object draws each frame, lowest `depth` first; a camera
//   with a higher depth draws over the ones before inside its `rect` (normalised x, y, width,
//   height from the bottom-left). `clearFlags` say what is behind what it draws: the sky, a solid
//   `clearColor`, the earlier cameras' picture (Depth: a weapon camera) or nothing at all.
// - `cullingMask` picks the layers it draws. `fieldOfView` is vertical, in degrees.
// - Main(engine) is the first enabled camera tagged "MainCamera" (nullptr when there is none).
// - A camera with a `targetTexture` draws into that texture instead of the window, and the
//   texture's pixels are read back after it drew (the sky's cloud probe reads them). Render()
//   draws it at once, outside the frame.
// - Screen points are window pixels from the bottom-left (or the target texture's pixels), z the
//   distance along the view; without a render system the screen is 1280 x 720.
#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/render/material.h"
#include "platform/render/view_math.h"

namespace fl {

class Camera : public Component {
 public:
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  LayerMask cullingMask;
  ClearFlags clearFlags = ClearFlags::Skybox;
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  Vector4 rect{0, 0, 1, 1};
  bool orthographic = false;
  float orthographicSize = 5;
  bool renderShadows = true;
  Asset<Texture> targetTexture;

  static Camera* Main(Engine& engine);

  // The camera as the renderer sees it now.
  CameraView View() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  CameraRay ScreenPointToRay(Vector2 screen) const;
  CameraRay ViewportPointToRay(Vector2 viewport) const;

  // Draws this camera now with the current scene (into its target texture, if it has one).
  void Render();

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<Camera>& t);

 private:
  void TargetSize(int& w, int& h) const;
};

}  // namespace fl
