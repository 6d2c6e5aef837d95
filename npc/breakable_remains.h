#pragma once
// What a destructible leaves to others when it goes away. Explosives, mines and breakable objects
// call these just before they destroy themselves, so that nothing borrowed dies with them.
//
// Contract:
// - FreeStuckDecals hands every pooled mark stuck below `host` back to the object pool: the mark's
//   pooled parent is re-parented under the pool's root and deactivated. Without a pool the marks
//   are only deactivated.
// - ReleaseStuckArrows frees the projectiles stuck in `host`: every object below it tagged
//   "Usable" that carries a rigid body (a stuck arrow) is detached keeping its world pose, its body
//   made non-kinematic and its colliders solid, so it falls and can still be picked up. The arrow's
//   own `falling` state is its business: it notices that its host collider went away.
// - ShowRenderers switches the given meshes on or off (the destructible's own look, collected
//   before anything was stuck to it).
#include <vector>

#include "platform/core/ref.h"

namespace fl {
class MeshRenderer;
class SceneObject;
}  // namespace fl

void FreeStuckDecals(fl::SceneObject& host);
void ReleaseStuckArrows(fl::SceneObject& host);
void ShowRenderers(const std::vector<fl::Ref<fl::MeshRenderer>>& renderers, bool visible);
// The mesh renderers of `host` and its children as they are now (particle systems excluded).
std::vector<fl::Ref<fl::MeshRenderer>> OwnRenderers(fl::SceneObject& host);
