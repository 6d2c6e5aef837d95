// TerrainCollider: a height field whose first sample sits at the object's origin: `samplesX` ×
// `samplesZ` heights (row by row along +Z) spread over `size` (x extent, height scale, z extent);
// see fl::HeightField. Static geometry; rays only hit it from above. The fields are read when
// the collider is enabled; later changes need SetHeightField (or a disable and enable).
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/collider.h"

namespace fl {

class TerrainCollider : public Collider {
 public:
  int samplesX = 0;
  int samplesZ = 0;
  Vector3 size{1, 1, 1};
  std::vector<float> heights;

  // Replaces the grid (takes precedence over the fields until cleared with nullptr).
  void SetHeightField(std::shared_ptr<const HeightField> field);

  static void Describe(TypeBuilder<TerrainCollider>& t);

 protected:
  phys::Shape MakeShape() const override;

 private:
  friend class PhysicsWorld;
  std::shared_ptr<const HeightField> shared_;
  // The grid built from the fields when the collider was enabled.
  mutable std::shared_ptr<const HeightField> fromFields_;
};

}  // namespace fl
