/*
 * Steps the time scale toward its goal and reports a cue when the phase changes. Toggle only flips
 * the shared flag; the next Ease acts on it.
 */
#include "player/vitals/bullet_time.h"

#include <algorithm>
#include <cmath>

#include "platform/core/math.h"

float BulletTime::Toggle(float sloMoMoveSpeed) {
  active_ = !active_;
  return active_ ? std::max(sloMoMoveSpeed, 1.0f) : 1.0f;
}

BulletTime::Eased BulletTime::Ease(float timeScale, float bulletTimeScale, float frameTime) {
  Eased out;
  float step = 3.0f * frameTime;
  if (active_) {
    if (!enterCuePlayed_) {
      out.cue = Cue::entered;
      enterCuePlayed_ = true;
    }
    out.timeScale = fl::Mathf::MoveTowards(timeScale, bulletTimeScale, step);
    return out;
  }
  // Switching on and off between two Ease calls gives no cue at all.
  if (enterCuePlayed_) {
    out.cue = Cue::left;
    enterCuePlayed_ = false;
  }
  out.timeScale = std::fabs(timeScale - 1.0f) < 0.05f ? 1.0f : fl::Mathf::MoveTowards(timeScale, 1.0f, step);
  return out;
}
