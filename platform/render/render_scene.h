// The plain scene API: what one frame draws, as lists of cameras, meshes, lights, particles,
// lines and terrains, plus the scene-wide look (fog, ambient light, sky).
//
// Contract:
// - A FrameScene is filled for one frame and handed to RenderSystem::RenderFrame, which draws
//   every camera in order of depth (lowest first; equal depths keep their order) and then clears
//   the lists. The pointers inside the items (meshes, materials, particles) must stay valid until
//   RenderFrame returns; the caller keeps ownership.
// - The component layer (MeshRenderer, Camera, Light, ...) fills these lists from the active
//   objects in Subsystem::OnRender; tests and tools may fill them by hand.
// - Layers are 0..31; a camera draws an item when bit `layer` of its cullingMask is set, and only
//   items whose world bounds touch its view frustum. Lights use the same mask against the item.
// - Everything is in world space, metres and degrees, left-handed with +Z ahead of a camera.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/terrain_data.h"

namespace fl {

class Renderer;

// Renderers watched as one (all those below an animator): the render system stamps the group with
// the frame whenever it draws any of them, so that the watcher asks one number instead of each
// renderer. A renderer belongs to at most one watched group.
struct VisibilityGroup {
  uint64_t drawnFrame = 0;  // the render system's frame that last drew one of its renderers
  bool watched = true;      // false once its watcher let it go; its renderers may then join another
};

enum class ClearFlags {
  Skybox,      // the sky gradient of RenderSettings
  SolidColor,  // clearColor
  Depth,       // keep the colour of the cameras drawn before (weapon cameras)
  Nothing,     // keep colour and depth
};

struct CameraView {
  Vector3 position;
  Quaternion rotation;
  float fieldOfView = 60;       // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  bool orthographic = false;
  float orthographicSize = 5;   // half the view height in metres
  float depth = 0;
  uint32_t cullingMask = 0xFFFFFFFFu;
  ClearFlags clearFlags = ClearFlags::Skybox;
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  Rect viewport{0, 0, 1, 1};    // normalised, origin bottom-left
  bool renderShadows = true;
  bool isMain = false;          // the camera gameplay calls main (drives shadows, the listener)
  // Draw into this texture instead of the window; its pixels are read back after drawing.
  std::shared_ptr<Texture> targetTexture;
};

// One byte, so that a DrawItem with its renderer pointer stays 96 bytes (25,000 of them a frame).
enum class ShadowCasting : uint8_t { Off, On, ShadowsOnly };

struct DrawItem {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Matrix4x4 localToWorld;
  int layer = 0;
  ShadowCasting shadows = ShadowCasting::On;
  bool receiveShadows = true;
  bool decal = false;           // pulled towards the camera in depth so it sits on its surface
  Renderer* renderer = nullptr; // the component that submitted it: told when a camera draws it
};

enum class LightType { Directional, Point, Spot };

struct LightDesc {
  LightType type = LightType::Point;
  Vector3 position;
  Vector3 direction{0, 0, 1};   // where the light shines (directional, spot)
  Color color = Color::White();
  float intensity = 1;
  float range = 10;             // point and spot: no light beyond this distance
  float spotAngle = 30;         // full cone angle, degrees
  bool shadows = false;         // directional only: the sun's shadow map
  float shadowStrength = 1;     // 0 no darkening .. 1 full
  uint32_t cullingMask = 0xFFFFFFFFu;
};

struct ParticleDraw {
  const std::vector<Particle>* particles = nullptr;
  const Material* material = nullptr;
  Matrix4x4 simulationToWorld;  // identity for world-space simulation
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  float lengthScale = 2;
  float velocityScale = 0;
  int layer = 0;
  Renderer* renderer = nullptr;
};

struct LinePoint {
  Vector3 position;
  float width = 0.1f;
  Color color = Color::White();
};

// A camera-facing ribbon through the points (tracers, trails, laser lines).
struct LineDraw {
  std::vector<LinePoint> points;
  const Material* material = nullptr;
  int layer = 0;
  Renderer* renderer = nullptr;
};

struct TerrainDraw {
  const TerrainData* data = nullptr;
  Vector3 position;
  int layer = 0;
  bool castShadows = true;
  // The textures of the data's layers, in layer order (nullptr: plain layer colour).
  const Texture* layerTextures[TerrainData::kMaxLayers] = {};
  Renderer* renderer = nullptr;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Color fogColor{0.62f, 0.68f, 0.74f, 1};
  float fogDensity = 0.01f;
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  Color ambientLight{0.32f, 0.34f, 0.38f, 1};
  Color skyColor{0.36f, 0.56f, 0.86f, 1};         // overhead
  Color skyHorizonColor{0.78f, 0.85f, 0.92f, 1};  // at the horizon
  Color groundColor{0.36f, 0.35f, 0.33f, 1};      // below the horizon
  bool sunDisc = true;                            // draw the sun in the sky gradient
};

struct FrameScene {
  std::vector<CameraView> cameras;
  std::vector<DrawItem> draws;
  std::vector<LightDesc> lights;
  std::vector<ParticleDraw> particles;
  std::vector<LineDraw> lines;
  std::vector<TerrainDraw> terrains;

  void Clear() {
    cameras.clear();
    draws.clear();
    lights.clear();
    particles.clear();
    lines.clear();
    terrains.clear();
  }
};

struct FrameStats {
  int drawCalls = 0;        // draw commands sent (instanced draws count once)
  int triangles = 0;
  int visibleItems = 0;     // meshes that passed culling, summed over cameras
  int shadowCasters = 0;
  int lights = 0;           // point and spot lights used
  int particles = 0;
  float cpuMilliseconds = 0;  // wall-clock time of the last RenderFrame
};

}  // namespace fl

FL_ENUM_NAMES(fl::FogMode, {fl::FogMode::Linear, "Linear"}, {fl::FogMode::Exponential, "Exponential"},
              {fl::FogMode::ExponentialSquared, "ExponentialSquared"})
FL_ENUM_NAMES(fl::ClearFlags, {fl::ClearFlags::Skybox, "Skybox"}, {fl::ClearFlags::SolidColor, "SolidColor"},
              {fl::ClearFlags::Depth, "Depth"}, {fl::ClearFlags::Nothing, "Nothing"})
FL_ENUM_NAMES(fl::LightType, {fl::LightType::Directional, "Directional"}, {fl::LightType::Point, "Point"},
              {fl::LightType::Spot, "Spot"})
FL_ENUM_NAMES(fl::ShadowCasting, {fl::ShadowCasting::Off, "Off"}, {fl::ShadowCasting::On, "On"},
              {fl::ShadowCasting::ShadowsOnly, "ShadowsOnly"})
