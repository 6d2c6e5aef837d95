// SpeedRamp: how the walker's speed and its speed factors move, once per physics step.
//
// Contract:
// - Ramp(): the speed moves by rate x dt toward its target, and stays put within a dead band of
//   +-0.1 around it; it may overshoot the target by less than one step, so at walking speed (4, 16
//   per second, 0.02 s steps) it alternates between 3.84 and 4.16.
// - Toward(): a factor (zoom, crouch, prone, backward, strafe) falls by dt per step while its
//   condition holds until it is at or below its bound, and rises by dt per step back toward 1
//   otherwise; it may pass either end by less than one step.
// - Pure: the values stay in the walker's fields.
#pragma once

class SpeedRamp {
 public:
  static constexpr float kDeadBand = 0.1f;

  static void Ramp(float& value, float target, float rate, float dt);
  static void Toward(float& factor, bool lower, float bound, float dt);
};
