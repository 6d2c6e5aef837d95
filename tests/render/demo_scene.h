// A small outdoor scene for the rendering tests: lit boxes and a ball on a ground plane under a
// low sun, a particle burst, fog and sky. Built through the plain scene API, so it needs no engine.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/render.h"

namespace fl::testing {

// Sets up a fixed scene and hands it to a RenderSystem in three steps. Build comes first: it
// changes the system's settings, registers the materials and starts the burst. Advance then moves
// the particles on in fixed steps, and Submit appends camera, sun, draws and particles to the
// system's current FrameScene. The submitted entries hold raw pointers to materials and particles
// kept here, so the DemoScene must stay alive and unchanged until they have been rendered.
struct DemoScene {
  CameraView camera;
  LightDesc sun;
  std::shared_ptr<Material> ground, red, blue, yellow, white, sparks;
  ParticleSettings burstSettings;
  ParticleEmitter burst;
  Matrix4x4 burstPose;
  struct Box {
    Vector3 position, size;
    // Not owned: points at one of the materials held by the shared pointers above.
    const Material* material;
  };
  std::vector<Box> boxes;
  Vector3 ballPosition{2.2f, 0.6f, 1.5f};

  void Build(RenderSystem& rs) {
    RenderSettings& s = rs.settings();
    s.fog = true;
    s.fogMode = FogMode::ExponentialSquared;
    s.fogDensity = 0.012f;
    s.fogColor = {0.70f, 0.78f, 0.86f, 1};
    s.ambientLight = {0.36f, 0.40f, 0.46f, 1};
    s.skyColor = {0.30f, 0.52f, 0.86f, 1};
    s.skyHorizonColor = {0.80f, 0.87f, 0.94f, 1};

    Material g("DemoGround");
    g.color = {0.46f, 0.56f, 0.36f, 1};
    g.smoothness = 0.05f;
    ground = rs.RegisterMaterial("DemoGround", g);
    auto solid = [&](const char* name, Color c) {
      Material m(name);
      m.color = c;
      m.smoothness = 0.35f;
      return rs.RegisterMaterial(name, m);
    };
    red = solid("DemoRed", {0.85f, 0.18f, 0.14f, 1});
    blue = solid("DemoBlue", {0.16f, 0.34f, 0.85f, 1});
    yellow = solid("DemoYellow", {0.92f, 0.78f, 0.20f, 1});
    white = solid("DemoWhite", {0.9f, 0.9f, 0.88f, 1});
    Material sp("DemoSparks");
    sp.color = {1.0f, 0.62f, 0.22f, 1};
    sp.blend = BlendMode::Additive;
    sp.lit = false;
    sparks = rs.RegisterMaterial("DemoSparks", sp);

    // Filled after the materials are registered, as the raw pointers are taken from them here.
    boxes = {{{-2.5f, 1.0f, 1.0f}, {2, 2, 2}, red.get()},
             {{0.6f, 0.75f, 3.5f}, {1.5f, 1.5f, 1.5f}, blue.get()},
             {{3.8f, 1.5f, 6.0f}, {1.2f, 3.0f, 1.2f}, yellow.get()}};

    sun.type = LightType::Directional;
    sun.direction = Quaternion::Euler(50, -35, 0) * Vector3::Forward();
    sun.color = {1.0f, 0.96f, 0.86f, 1};
    sun.intensity = 1.0f;
    sun.shadows = true;

    camera.position = {0, 4.2f, -9.0f};
    camera.rotation = Quaternion::Euler(16, 0, 0);
    camera.fieldOfView = 60;
    camera.nearClip = 0.1f;
    camera.farClip = 400;
    camera.isMain = true;

    ParticleSettings ps;
    ps.looping = false;
    ps.duration = 1;
    // With no steady emission and no looping, the sparks come from the burst entry alone.
    ps.emissionRate = 0;
    ps.bursts = {{0, 60}};
    ps.shape = ParticleShape::Sphere;
    ps.shapeRadius = 0.15f;
    ps.startSpeed = 2.0f;
    ps.startSpeedRandom = 0.6f;
    ps.startLifetime = 2.0f;
    ps.startSize = 0.22f;
    ps.gravityModifier = 0.2f;
    // Fades the sparks out: alpha reaches 0 at the end of their life while the colour stays
    // unchanged.
    ps.colorOverLifeEnd = {1, 1, 1, 0};
    burstSettings = ps;
    // Places the burst above the red box, whose top is at y 2.
    burstPose = Matrix4x4::TRS({-2.5f, 3.0f, 1.0f}, Quaternion::Identity(), Vector3::One());
    burst.Play();
  }

  // Lets the burst spread for `seconds` of simulated time.
  void Advance(float seconds, float step = 1.0f / 60.0f) {
    // Runs whole steps, so the last one may pass the requested time: 0.25 s in steps of 0.1 gives
    // three steps, or 0.3 s. Zero seconds runs none, and step must be above zero for the loop to
    // end.
    for (float t = 0; t < seconds; t += step) burst.Simulate(burstSettings, step, burstPose);
  }

  void Submit(RenderSystem& rs, bool withBurst = true) {
    FrameScene& f = rs.scene();
    f.cameras.push_back(camera);
    f.lights.push_back(sun);
    // The plane is centred at z 60, so most of the ground lies in front of the camera, which
    // stands at z -9.
    f.draws.push_back({rs.FindMesh("Plane").get(), ground.get(),
                       Matrix4x4::TRS({0, 0, 60}, Quaternion::Identity(), {40, 1, 40}), 0});
    for (const Box& b : boxes)
      f.draws.push_back({rs.FindMesh("Cube").get(), b.material,
                         Matrix4x4::TRS(b.position, Quaternion::Identity(), b.size), 0});
    f.draws.push_back({rs.FindMesh("Sphere").get(), white.get(),
                       Matrix4x4::TRS(ballPosition, Quaternion::Identity(), {1.2f, 1.2f, 1.2f}), 0});
    if (withBurst) {
      ParticleDraw p;
      // A pointer to the burst's own particles, so calling Advance before rendering would change
      // what is drawn.
      p.particles = &burst.particles();
      p.material = sparks.get();
      f.particles.push_back(p);
    }
  }
};

}  // namespace fl::testing
