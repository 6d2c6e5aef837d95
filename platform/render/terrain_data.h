// Height-field terrain data: heights, texture layers and the splat weights that blend them.
//
// Contract:
// - The terrain occupies `size` metres (x width, y maximum height, z length) from its owner's
//   position towards +X and +Z. Heights are a square grid of heightmapResolution samples per side,
//   each 0..1 of size.y, row-major by z then x (heights[z * resolution + x]).
// - Splat weights are an alphamapWidth x alphamapHeight grid of cells, each holding one weight per
//   layer (at most four layers); weights of a cell normally sum to 1. alphamaps[(z * width + x) *
//   layerCount + layer].
// - LayerAt(local x, z) follows the footstep lookup: local x and z, divided by the terrain
//   size and multiplied by the map's width and height, truncated to integers, select one cell;
//   points outside the terrain use the nearest edge cell. DominantLayerAt returns the index of the
//   largest weight (the first when several are equal; 0 when none is above 0).
// - Edits go through the setters, which bump version(); the renderer rebuilds its mesh and splat
//   texture when the version changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/render/mesh.h"

namespace fl {

struct TerrainLayer {
  std::string texture;   // texture asset name ("" = plain colour)
  Color color = Color::White();
  float tileSize = 10;   // metres per texture repeat
  static void Describe(TypeBuilder<TerrainLayer>& t);  // scene fields "texture", "color", "tileSize"
};

class TerrainData {
 public:
  static constexpr int kMaxLayers = 4;
  // Grid sizes beyond these are refused from content and clamped in the setters: 4097 samples
  // per side is 64 MB of heights, 4096 splat cells per side 256 MB of weights.
  static constexpr int kMaxHeightmapResolution = 4097;
  static constexpr int kMaxAlphamapResolution = 4096;

  TerrainData();

  Vector3 size() const { return size_; }
  void SetSize(Vector3 s);

  int heightmapResolution() const { return resolution_; }
  // Resizes the grid (2 to kMaxHeightmapResolution samples per side), resetting the heights to 0.
  void SetHeightmapResolution(int samples);
  float GetHeight(int x, int z) const;  // 0..1, clamped indices
  void SetHeight(int x, int z, float h);
  // Writes a block of heights (rows of z, each a row of x) at (xBase, zBase); a block that is
  // empty still counts as an edit (the renderer refreshes).
  void SetHeights(int xBase, int zBase, const std::vector<std::vector<float>>& block);
  const std::vector<float>& heights() const { return heights_; }

  // Height in metres above the terrain's base at a local point (bilinear between samples).
  float SampleHeight(float localX, float localZ) const;
  // Surface normal at a local point.
  Vector3 SampleNormal(float localX, float localZ) const;

  const std::vector<TerrainLayer>& layers() const { return layers_; }
  int layerCount() const { return static_cast<int>(layers_.size()); }
  // Sets the layers (up to kMaxLayers; more are dropped with a log line) and resets the splat
  // weights so that layer 0 covers everything.
  void SetLayers(std::vector<TerrainLayer> layers);

  int alphamapWidth() const { return alphaWidth_; }
  int alphamapHeight() const { return alphaHeight_; }
  void SetAlphamapResolution(int width, int height);
  float GetAlpha(int x, int z, int layer) const;
  void SetAlpha(int x, int z, int layer, float weight);
  // Sets all weights of one cell; missing layers become 0.
  void SetAlphas(int x, int z, const std::vector<float>& weights);
  const std::vector<float>& alphamaps() const { return alphas_; }

  // The weights of the cell under a local point, one per layer.
  std::vector<float> LayerAt(float localX, float localZ) const;
  int DominantLayerAt(float localX, float localZ) const;

  uint64_t version() const { return version_; }

  // Backend slot (mesh and splat texture); the render device owns what it puts here.
  mutable std::unique_ptr<GpuResource> gpu;
  mutable uint64_t gpuVersion = 0;

 private:
  Vector3 size_{100, 20, 100};
  int resolution_ = 65;
  std::vector<float> heights_;
  std::vector<TerrainLayer> layers_;
  int alphaWidth_ = 64, alphaHeight_ = 64;
  std::vector<float> alphas_;
  uint64_t version_ = 1;
};

}  // namespace fl
