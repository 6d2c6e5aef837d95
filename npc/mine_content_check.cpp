#include "npc/mine_content_check.h"

#include "npc/explosive_object.h"
#include "npc/mine_explosion.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace {

// Why this solid collider of a mine would set off the mine's own sphere, or empty.
std::string SetsOffOwnSphere(fl::Collider& c) {
  int layer = c.object().layer();
  if (layer == ExplosiveObject::kPlayerLayer || layer == ExplosiveObject::kNpcLayer)
    return "is on layer " + std::to_string(layer) + ", which its proximity sphere reacts to";
  if (c.object().GetComponentInParent<fl::Rigidbody>()) return "belongs to a rigid body, which its proximity sphere reacts to";
  return {};
}

// The first solid collider of the mine that would set the mine off, described, or empty.
std::string SelfTriggeringCollider(const MineExplosion& mine) {
  for (fl::Collider* c : mine.object().GetComponentsInChildren<fl::Collider>(true)) {
    if (c->isTrigger) continue;
    std::string why = SetsOffOwnSphere(*c);
    if (!why.empty())
      return c->object().Path() + " > MineExplosion: the mine's own collider " + why + ", so the mine sets itself off";
  }
  return {};
}

}  // namespace

void CheckMineTriggerMasks(const std::string& file, const std::vector<fl::SceneObject*>& roots,
                           std::vector<std::string>& problems) {
  for (fl::SceneObject* root : roots) {
    if (!root) continue;
    for (MineExplosion* mine : root->GetComponentsInChildren<MineExplosion>(true))
      if (!mine->isRadiusCollider)
        if (std::string problem = SelfTriggeringCollider(*mine); !problem.empty()) problems.push_back(file + ": " + problem);
  }
}

// The content check (--check-content) asks every mine of a scene.
void MineExplosion::CheckContent(std::vector<std::string>& problems) const {
  if (isRadiusCollider) return;
  if (std::string problem = SelfTriggeringCollider(*this); !problem.empty()) problems.push_back(problem);
}
