// The game clock.
//
// Contract:
// - The engine loop owns the clock and advances it once per frame; gameplay only reads it, apart
//   from timeScale and fixedDeltaTime, which gameplay may set (pause sets timeScale 0; bullet time
//   lowers both).
// - deltaTime is the frame's game time (unscaled frame time x timeScale, so 0 while paused); inside
//   a physics step it reads fixedDeltaTime. time advances by deltaTime; unscaledTime by the real
//   frame time; timeSinceLevelLoad restarts at every scene activation.
// - smoothDeltaTime is a running average of deltaTime (for displays, not for simulation).
// - A headless run feeds a fixed frame time, which makes all of this deterministic.
#pragma once

#include <cstdint>

namespace fl {

struct Time {
  float time = 0;
  float deltaTime = 0;
  float unscaledTime = 0;
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float fixedTime = 0;
  float timeScale = 1;
  float timeSinceLevelLoad = 0;
  // A frame longer than this (a hitch, a breakpoint) is cut down to it for game time.
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;
  bool inPhysicsStep = false;

  // Exact accumulators behind the float views above.
  double timeExact = 0;
  double unscaledTimeExact = 0;
  double levelLoadTimeExact = 0;
  double physicsAccumulator = 0;
};

}  // namespace fl
