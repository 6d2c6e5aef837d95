// Terrain: a height-field ground with up to four texture layers blended by splat weights.
//
// Contract:
// - The terrain spans `size` metres from its object's position towards +X and +Z (size.y is the
//   height of a full-white height sample). Its shape comes from `heightmap` (a texture asset; red
//   0..1 is the height) when set, else from smooth procedural hills (`hillHeight` 0..1 of size.y,
//   `hillSize` metres across, `seed`); a flat terrain when both are absent.
// - Layer weights come from `splatmap` (a texture asset; red, green, blue, alpha are the weights of
//   layers 0..3) when set; else they are painted from the shape: layer 0 on flat ground, layer 1
//   on slopes steeper than `steepSlope` degrees, layer 2 in patches, layer 3 in the lowest tenth.
// - The data is built when the component is created; Rebuild() builds it again after the fields
//   changed. Gameplay may edit terrainData() directly (the renderer follows its version).
// - Queries take world points: LayerAt (one weight per layer, the footstep lookup of
//   TerrainData), DominantLayerAt, SampleHeight (world height of the ground under the point).
// - activeTerrain(engine) is the first enabled terrain on an active object, or nullptr.
// - The terrain is not rotated or scaled by its transform; only the position counts.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/terrain_data.h"

namespace fl {

class Terrain : public Renderer {
 public:
  Vector3 size{200, 30, 200};
  int heightmapResolution = 129;
  int alphamapResolution = 128;
  std::vector<TerrainLayer> layers;
  Asset<Texture> heightmap;
  Asset<Texture> splatmap;
  float hillHeight = 0;
  float hillSize = 60;
  int seed = 1;
  float steepSlope = 32;
  bool castShadows = true;

  TerrainData& terrainData() { return *data_; }
  const TerrainData& terrainData() const { return *data_; }
  void Rebuild();

  std::vector<float> LayerAt(Vector3 world) const;
  int DominantLayerAt(Vector3 world) const;
  float SampleHeight(Vector3 world) const;
  Vector3 SampleNormal(Vector3 world) const;

  static Terrain* activeTerrain(Engine& engine);

  void OnCreate() override;
  void Submit(RenderSystem& system, FrameScene& out) override;
  static void Describe(TypeBuilder<Terrain>& t);

 private:
  std::unique_ptr<TerrainData> data_ = std::make_unique<TerrainData>();
  std::vector<std::shared_ptr<Texture>> layerTextures_;
  bool built_ = false;
};

}  // namespace fl
