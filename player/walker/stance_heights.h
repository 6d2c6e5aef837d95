// StanceHeights: the walker's capsule height and the camera's stance height (the walker's midPos)
// for the stance the body is in, stepped once per physics step.
//
// Contract:
// - The stance: standing while neither crouched nor prone and alive (at least 1 hit point),
//   crouching while crouched, not prone and alive, lying otherwise; a dead player drops to the
//   lying heights whatever the stance flags say.
// - Standing: the camera height is the standing one at once; the capsule grows by k x 4 x dt up to
//   the standing height, k = 0.9 f in first person and 2 f in third person, f = heightMod / 2.24 + 1
//   (heightMod: the standing capsule height less 2.24, so f is 1 for the stock 2.24 m capsule).
// - Crouching: the crouching camera height; the capsule shrinks by f x 4 x dt down to the crouching
//   height.
// - Lying: the prone camera height; the capsule is the crouching height / 1.15 at once.
// - Pure: the walker keeps the heights in its fields (capsule, midPos) and writes the result there.
#pragma once

class StanceHeights {
 public:
  enum class Stance { standing, crouching, lying };
  struct Settings {
    float standingCapsule = 2;
    float crouchingCapsule = 1.25f;
    float standingCam = 0.89f;
    float crouchingCam = 0.45f;
    float proneCam = -0.2f;
    float heightMod = 0;
  };
  struct Heights {
    float capsule = 0;
    float camera = 0;
  };

  static Stance Of(bool crouched, bool prone, float hitPoints);
  static Heights Step(Stance stance, const Settings& s, float capsuleHeight, bool thirdPerson, float dt);
};
