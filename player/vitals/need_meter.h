// NeedMeter: one of the player's needs (hunger or thirst), for FPSPlayer.
//
// Contract:
// - FPSPlayer keeps the fields (hungerPoints, lastHungerTime, lastStarveTime and the thirst ones)
//   where the HUD, the pickups and scene files read them; a meter works on three of them through
//   the references it is built with.
// - Add() moves the points by an amount (a pickup passes a negative one), kept within 0 and the
//   maximum, and stamps the time of the change; nothing changes for a dead player.
// - RiseDue() says the points are due to rise by one: more than the interval has passed since the
//   last change.
// - HarmDue() says the need hurts now: the points stand at the maximum, the player is alive (hit
//   points above 0) and more than the harm interval has passed since the last harm. The caller
//   stamps the harm with MarkHarm().
#pragma once

class NeedMeter {
 public:
  NeedMeter(float& points, float& lastChange, float& lastHarm)
      : points_(points), lastChange_(lastChange), lastHarm_(lastHarm) {}

  void Add(float amount, float maxPoints, float hitPoints, float now);
  bool RiseDue(float now, float interval) const { return now - lastChange_ > interval; }
  bool HarmDue(float maxPoints, float hitPoints, float now, float harmInterval) const;
  void MarkHarm(float now) { lastHarm_ = now; }
  float points() const { return points_; }

 private:
  float& points_;
  float& lastChange_;
  float& lastHarm_;
};
