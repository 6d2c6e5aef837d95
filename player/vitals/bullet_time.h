// BulletTime: how the game's time scale eases in and out of bullet time, for FPSPlayer.
//
// Contract:
// - FPSPlayer keeps the state other components and scene files read (bulletTimeActive,
//   bullettimefxstate, initialFixedTime); this helper works on those fields through the references
//   it is built with and holds no copy of them.
// - Toggle() flips bulletTimeActive and returns the walking speed factor that goes with the new
//   state: max(slow-motion factor, 1) when it switched on, 1 when it switched off.
// - Ease() is one frame while the game runs (time scale above 0, not restarting): while active the
//   scale moves toward the bullet-time scale by 3 x the frame time, while inactive toward 1, and
//   it snaps to exactly 1 once within 0.05 of it. The enter sound is due once per slow phase, the
//   exit sound once when it ends (and with it the walking factor goes back to 1).
// - FixedStep() is the physics step for a time scale: the start-up step times the scale.
#pragma once

class BulletTime {
 public:
  enum class Cue { none, entered, left };
  struct Eased {
    float timeScale = 1;
    Cue cue = Cue::none;
  };

  BulletTime(bool& active, bool& enterCuePlayed) : active_(active), enterCuePlayed_(enterCuePlayed) {}

  float Toggle(float sloMoMoveSpeed);
  Eased Ease(float timeScale, float bulletTimeScale, float frameTime);
  static float FixedStep(float initialFixedStep, float timeScale) { return initialFixedStep * timeScale; }

 private:
  bool& active_;
  bool& enterCuePlayed_;
};
