/*
 * Turns a terrain's grid into a height-field shape, taking a grid set from code first and
 * otherwise one built from the fields and kept for later calls.
 */
#include "platform/physics/terrain_collider.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace fl {

void TerrainCollider::Describe(TypeBuilder<TerrainCollider>& t) {
  t.Base<Collider>();
  t.Field("samplesX", &TerrainCollider::samplesX);
  t.Field("samplesZ", &TerrainCollider::samplesZ);
  t.Field("size", &TerrainCollider::size);
  t.Field("heights", &TerrainCollider::heights);
}

void TerrainCollider::SetHeightField(std::shared_ptr<const HeightField> field) { shared_ = std::move(field); }

phys::Shape TerrainCollider::MakeShape() const {
  phys::Shape s;
  s.type = phys::ShapeType::HeightField;
  if (shared_) {
    s.heightField = shared_;
    return s;
  }
  // Runs only while no built grid is held: later calls share the one in fromFields_, so edits to
  // the fields go unseen. With samplesX at 0 and no grid held, the shape's heightField stays null.
  if (!fromFields_ && samplesX > 0) {
    if (samplesX < 2 || samplesZ < 2 || heights.size() != size_t(samplesX) * size_t(samplesZ)) {
      LogError("TerrainCollider on \"" + object().name() + "\": expected " + std::to_string(samplesX) + " x " +
               std::to_string(samplesZ) + " heights (at least 2 x 2), got " + std::to_string(heights.size()));
    }
    auto f = std::make_shared<HeightField>();
    f->samplesX = samplesX;
    f->samplesZ = samplesZ;
    f->heights = heights;
    f->size = size;
    fromFields_ = std::move(f);
  }
  s.heightField = fromFields_;
  return s;
}

FL_REGISTER_COMPONENT(TerrainCollider)

}  // namespace fl
