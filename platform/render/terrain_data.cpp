/*
 * Stores a terrain's height samples and per-cell layer weights in flat arrays and reads them by
 * local position. Heights are fractions of size_.y, stored row by row along z. A cell's weights
 * lie next to each other, so the layer count is part of the index and replacing the layers resets
 * them. Writes outside the grid are ignored, while reads clamp to its edge. Edits raise version_,
 * so a reader can notice a change.
 */
#include "platform/render/terrain_data.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace fl {

TerrainData::TerrainData() {
  SetHeightmapResolution(resolution_);
  SetLayers({TerrainLayer{}});
}

void TerrainData::SetSize(Vector3 s) {
  // x and z stay above zero because the samplers divide by them; y may be zero, which gives flat
  // ground.
  size_ = {std::max(0.01f, s.x), std::max(0.0f, s.y), std::max(0.01f, s.z)};
  ++version_;
}

void TerrainData::SetHeightmapResolution(int samples) {
  // Two samples a side are the least that SampleHeight can interpolate between.
  resolution_ = std::clamp(samples, 2, kMaxHeightmapResolution);
  heights_.assign(static_cast<size_t>(resolution_) * resolution_, 0.0f);
  ++version_;
}

float TerrainData::GetHeight(int x, int z) const {
  x = std::clamp(x, 0, resolution_ - 1);
  z = std::clamp(z, 0, resolution_ - 1);
  return heights_[static_cast<size_t>(z) * resolution_ + x];
}

void TerrainData::SetHeight(int x, int z, float h) {
  if (x < 0 || z < 0 || x >= resolution_ || z >= resolution_) return;
  heights_[static_cast<size_t>(z) * resolution_ + x] = Mathf::Clamp01(h);
  ++version_;
}

// Rows of the block run along z and columns along x. Parts outside the grid are skipped, and the
// version rises once for the whole block.
void TerrainData::SetHeights(int xBase, int zBase, const std::vector<std::vector<float>>& block) {
  for (size_t r = 0; r < block.size(); ++r)
    for (size_t c = 0; c < block[r].size(); ++c) {
      int x = xBase + static_cast<int>(c), z = zBase + static_cast<int>(r);
      if (x < 0 || z < 0 || x >= resolution_ || z >= resolution_) continue;
      heights_[static_cast<size_t>(z) * resolution_ + x] = Mathf::Clamp01(block[r][c]);
    }
  ++version_;
}

float TerrainData::SampleHeight(float localX, float localZ) const {
  // NaN reads the first sample rather than reaching the conversion below.
  float gx = std::isnan(localX) ? 0.0f : Mathf::Clamp(localX / size_.x, 0.0f, 1.0f) * (resolution_ - 1);
  float gz = std::isnan(localZ) ? 0.0f : Mathf::Clamp(localZ / size_.z, 0.0f, 1.0f) * (resolution_ - 1);
  // Capped so that x0 + 1 exists: with 129 samples the far edge has gx = 128, x0 = 127 and fx = 1,
  // which reads the last sample.
  int x0 = std::min(static_cast<int>(gx), resolution_ - 2);
  int z0 = std::min(static_cast<int>(gz), resolution_ - 2);
  float fx = gx - x0, fz = gz - z0;
  float h00 = GetHeight(x0, z0), h10 = GetHeight(x0 + 1, z0);
  float h01 = GetHeight(x0, z0 + 1), h11 = GetHeight(x0 + 1, z0 + 1);
  float h = (h00 * (1 - fx) + h10 * fx) * (1 - fz) + (h01 * (1 - fx) + h11 * fx) * fz;
  return h * size_.y;
}

Vector3 TerrainData::SampleNormal(float localX, float localZ) const {
  float dx = size_.x / (resolution_ - 1), dz = size_.z / (resolution_ - 1);
  float hl = SampleHeight(localX - dx, localZ), hr = SampleHeight(localX + dx, localZ);
  float hd = SampleHeight(localX, localZ - dz), hu = SampleHeight(localX, localZ + dz);
  // The normal leans towards the lower side: hl = 1, hr = 3 and dx = 1.5625 give x = -2 / 3.125 =
  // -0.64 before normalising.
  return Vector3{(hl - hr) / (2 * dx), 1.0f, (hd - hu) / (2 * dz)}.Normalized();
}

void TerrainData::SetLayers(std::vector<TerrainLayer> layers) {
  if (static_cast<int>(layers.size()) > kMaxLayers) {
    Log("Terrain: only " + std::to_string(kMaxLayers) + " texture layers are drawn; the others are dropped");
    layers.resize(kMaxLayers);
  }
  if (layers.empty()) layers.push_back(TerrainLayer{});
  layers_ = std::move(layers);
  // Must follow the assignment above, since the weights are sized by the layer count; earlier
  // weights are lost.
  SetAlphamapResolution(alphaWidth_, alphaHeight_);
}

void TerrainData::SetAlphamapResolution(int width, int height) {
  alphaWidth_ = std::clamp(width, 1, kMaxAlphamapResolution);
  alphaHeight_ = std::clamp(height, 1, kMaxAlphamapResolution);
  int n = layerCount();
  alphas_.assign(static_cast<size_t>(alphaWidth_) * alphaHeight_ * n, 0.0f);
  // Starts each cell fully on layer 0. The step n must not be zero, which the fallback layer in
  // SetLayers ensures.
  for (size_t i = 0; i < alphas_.size(); i += n) alphas_[i] = 1.0f;
  ++version_;
}

float TerrainData::GetAlpha(int x, int z, int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  x = std::clamp(x, 0, alphaWidth_ - 1);
  z = std::clamp(z, 0, alphaHeight_ - 1);
  return alphas_[(static_cast<size_t>(z) * alphaWidth_ + x) * layerCount() + layer];
}

void TerrainData::SetAlpha(int x, int z, int layer, float w) {
  if (layer < 0 || layer >= layerCount() || x < 0 || z < 0 || x >= alphaWidth_ || z >= alphaHeight_) return;
  alphas_[(static_cast<size_t>(z) * alphaWidth_ + x) * layerCount() + layer] = w;
  ++version_;
}

// Missing weights become 0 and extra ones are ignored. Values are stored as given, so their sum is
// up to the caller.
void TerrainData::SetAlphas(int x, int z, const std::vector<float>& w) {
  if (x < 0 || z < 0 || x >= alphaWidth_ || z >= alphaHeight_) return;
  for (int l = 0; l < layerCount(); ++l)
    alphas_[(static_cast<size_t>(z) * alphaWidth_ + x) * layerCount() + l] = l < static_cast<int>(w.size()) ? w[l] : 0.0f;
  ++version_;
}

std::vector<float> TerrainData::LayerAt(float localX, float localZ) const {
  // Clamped to the edge cells before converting (a far-off point must not overflow an int); NaN
  // reads the first cell.
  auto cell = [](float local, float size, int cells) {
    float c = local / size * static_cast<float>(cells);
    if (!(c >= 0)) return 0;
    return c >= static_cast<float>(cells - 1) ? cells - 1 : static_cast<int>(c);
  };
  int x = cell(localX, size_.x, alphaWidth_);
  int z = cell(localZ, size_.z, alphaHeight_);
  std::vector<float> out(layerCount());
  for (int l = 0; l < layerCount(); ++l) out[l] = GetAlpha(x, z, l);
  return out;
}

int TerrainData::DominantLayerAt(float localX, float localZ) const {
  std::vector<float> w = LayerAt(localX, localZ);
  int best = 0;
  float bestWeight = 0;
  // The strict comparison gives ties to the lower index, and a cell with no weight above zero
  // yields 0.
  for (int l = 0; l < static_cast<int>(w.size()); ++l)
    if (w[l] > bestWeight) {
      best = l;
      bestWeight = w[l];
    }
  return best;
}

}  // namespace fl
