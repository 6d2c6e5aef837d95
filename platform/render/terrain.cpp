/*
 * Builds a ground's heights and layer weights from textures or noise, answers queries about them
 * and submits the ground for drawing. Rebuild works in a fixed order, size and heights before
 * layers and weights, because painted weights are sampled from the finished heights. The noise
 * depends only on position and seed, so the same fields give the same hills again. Queries
 * subtract the object's position and pass the local point to TerrainData.
 */
#include "platform/render/terrain.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace fl {
namespace {

uint32_t Hash(int x, int z, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Lattice(int x, int z, int seed) { return static_cast<float>(Hash(x, z, seed) & 0xFFFFFF) / 16777215.0f; }

// Smooth value noise, 0..1.
float ValueNoise(float x, float z, int seed) {
  // Clamped before converting: a far-off or huge terrain must not overflow the lattice index.
  x = std::isnan(x) ? 0 : Mathf::Clamp(x, -1e9f, 1e9f);
  z = std::isnan(z) ? 0 : Mathf::Clamp(z, -1e9f, 1e9f);
  // floor, unlike a plain cast, keeps cells even across zero: x = -0.25 lies in cell -1 with fx =
  // 0.75.
  int x0 = static_cast<int>(std::floor(x)), z0 = static_cast<int>(std::floor(z));
  float fx = x - x0, fz = z - z0;
  // Eases the fraction so the slope is zero at lattice lines and cells join without creases; 0.25
  // becomes 0.0625 * 2.5 = 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fz = fz * fz * (3 - 2 * fz);
  float a = Lattice(x0, z0, seed), b = Lattice(x0 + 1, z0, seed);
  float c = Lattice(x0, z0 + 1, seed), d = Lattice(x0 + 1, z0 + 1, seed);
  return (a * (1 - fx) + b * fx) * (1 - fz) + (c * (1 - fx) + d * fx) * fz;
}

// The four octaves weigh 0.5, 0.25, 0.125 and 0.0625; dividing by their sum, 0.9375, brings the
// result back to 0..1. The seed offset gives each octave its own lattice values.
float Fractal(float x, float z, int seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < 4; ++o) {
    sum += ValueNoise(x, z, seed + o * 101) * amp;
    norm += amp;
    x *= 2.03f;
    z *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;
}

float SmoothStep01(float a, float b, float v) {
  float t = Mathf::Clamp01((v - a) / (b - a));
  return t * t * (3 - 2 * t);
}

}  // namespace

void TerrainLayer::Describe(TypeBuilder<TerrainLayer>& t) {
  t.Field("texture", &TerrainLayer::texture);
  t.Field("color", &TerrainLayer::color);
  t.Field("tileSize", &TerrainLayer::tileSize);
}

void Terrain::Describe(TypeBuilder<Terrain>& t) {
  t.Base<Renderer>().AlsoKnownAs("Renderer");
  t.Field("size", &Terrain::size);
  t.Field("heightmapResolution", &Terrain::heightmapResolution, 2, TerrainData::kMaxHeightmapResolution);
  t.Field("alphamapResolution", &Terrain::alphamapResolution, 1, TerrainData::kMaxAlphamapResolution);
  t.Field("layers", &Terrain::layers);
  t.Field("heightmap", &Terrain::heightmap);
  t.Field("splatmap", &Terrain::splatmap);
  t.Field("hillHeight", &Terrain::hillHeight);
  t.Field("hillSize", &Terrain::hillSize);
  t.Field("seed", &Terrain::seed);
  t.Field("steepSlope", &Terrain::steepSlope);
  t.Field("castShadows", &Terrain::castShadows);
}

void Terrain::OnCreate() {
  // A Rebuild called before creation stands, along with edits made to its data since.
  if (!built_) Rebuild();
}

void Terrain::Rebuild() {
  built_ = true;
  TerrainData& d = *data_;
  d.SetSize(size);
  d.SetHeightmapResolution(heightmapResolution);
  // Read back after clamping: it is at least 2, so the n - 1 divisors below are not zero. Resizing
  // also zeroed the heights, which leaves the ground flat when neither branch runs.
  int n = d.heightmapResolution();
  if (const Texture* hm = heightmap.get()) {
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // Bilinear read of the red channel at the sample's place on the map.
        float u = static_cast<float>(x) / (n - 1) * (hm->width() - 1);
        float v = static_cast<float>(z) / (n - 1) * (hm->height() - 1);
        int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
        float fu = u - u0, fv = v - v0;
        float h = (hm->GetPixel(u0, v0).r * (1 - fu) + hm->GetPixel(u0 + 1, v0).r * fu) * (1 - fv) +
                  (hm->GetPixel(u0, v0 + 1).r * (1 - fu) + hm->GetPixel(u0 + 1, v0 + 1).r * fu) * fv;
        d.SetHeight(x, z, h);
      }
  } else if (hillHeight > 0) {
    float scale = 1.0f / std::max(1.0f, hillSize);
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        float wx = static_cast<float>(x) / (n - 1) * size.x, wz = static_cast<float>(z) / (n - 1) * size.z;
        d.SetHeight(x, z, Fractal(wx * scale, wz * scale, seed) * Mathf::Clamp01(hillHeight));
      }
  }

  std::vector<TerrainLayer> ls = layers;
  if (ls.empty()) ls.push_back(TerrainLayer{});
  d.SetLayers(ls);
  int aw = std::max(1, alphamapResolution);
  d.SetAlphamapResolution(aw, aw);
  // Read back because SetLayers drops layers past the limit, and the splatmap branch uses this
  // count to index its four channels.
  int count = d.layerCount();
  std::vector<float> w(count);
  for (int z = 0; z < aw; ++z)
    for (int x = 0; x < aw; ++x) {
      std::fill(w.begin(), w.end(), 0.0f);
      if (const Texture* sm = splatmap.get()) {
        Color c = sm->GetPixel(x * sm->width() / aw, z * sm->height() / aw);
        float ch[4] = {c.r, c.g, c.b, c.a};
        for (int l = 0; l < count; ++l) w[l] = ch[l];
      } else {
        // Paint from the shape at the centre of the cell.
        float lx = (x + 0.5f) / aw * size.x, lz = (z + 0.5f) / aw * size.z;
        // Layers claim their shares in turn from what is left: slope first, then low ground, then
        // patches. Layer 0 takes the remainder, so the weights sum to 1.
        float rest = 1;
        if (count > 1) {
          float slope = std::acos(Mathf::Clamp(d.SampleNormal(lx, lz).y, -1.0f, 1.0f)) * kRad2Deg;
          // The blend spans 12 degrees: with steepSlope 32 it starts at 26, is half at 32 and full
          // at 38.
          w[1] = SmoothStep01(steepSlope - 6, steepSlope + 6, slope);
          rest -= w[1];
        }
        if (count > 3 && size.y > 0) {
          float h = d.SampleHeight(lx, lz) / size.y;
          float maxH = std::max(0.001f, Mathf::Clamp01(hillHeight));
          // With hillHeight 0.5 and h = 0.045, h / maxH is 0.09, midway between the bounds, so
          // half of the rest goes to this layer.
          w[3] = rest * (1 - SmoothStep01(0.06f, 0.12f, h / maxH));
          rest -= w[3];
        }
        if (count > 2) {
          float patch = Fractal(lx / 14.0f, lz / 14.0f, seed + 7);
          w[2] = rest * SmoothStep01(0.55f, 0.68f, patch);
          rest -= w[2];
        }
        w[0] = rest;
      }
      d.SetAlphas(x, z, w);
    }
  // Makes the next Submit look the textures up again even if the layer count is the same.
  layerTextures_.clear();
}

std::vector<float> Terrain::LayerAt(Vector3 world) const {
  Vector3 p = transform().position();
  return data_->LayerAt(world.x - p.x, world.z - p.z);
}

int Terrain::DominantLayerAt(Vector3 world) const {
  Vector3 p = transform().position();
  return data_->DominantLayerAt(world.x - p.x, world.z - p.z);
}

float Terrain::SampleHeight(Vector3 world) const {
  Vector3 p = transform().position();
  return p.y + data_->SampleHeight(world.x - p.x, world.z - p.z);
}

Vector3 Terrain::SampleNormal(Vector3 world) const {
  Vector3 p = transform().position();
  return data_->SampleNormal(world.x - p.x, world.z - p.z);
}

// With a render system, its list alone decides, and finding no terrain there gives nullptr.
// Without one, the objects are scanned and their enabled state is tested here.
Terrain* Terrain::activeTerrain(Engine& engine) {
  if (RenderSystem* rs = engine.Find<RenderSystem>()) {
    for (Renderer* r : rs->renderers())
      if (auto* t = dynamic_cast<Terrain*>(r)) return t;
    return nullptr;
  }
  for (Terrain* t : engine.FindObjectsOfType<Terrain>())
    if (t->isActiveAndEnabled()) return t;
  return nullptr;
}

void Terrain::Submit(RenderSystem& system, FrameScene& out) {
  const auto& ls = data_->layers();
  if (layerTextures_.size() != ls.size()) {
    layerTextures_.clear();
    for (const TerrainLayer& l : ls)
      layerTextures_.push_back(l.texture.empty() ? nullptr : system.FindTexture(l.texture));
  }
  TerrainDraw d;
  d.renderer = this;
  // The draw holds raw pointers; data_ and layerTextures_ own what they point to and must outlive
  // its use.
  d.data = data_.get();
  d.position = transform().position();
  d.layer = object().layer();
  d.castShadows = castShadows;
  for (size_t i = 0; i < layerTextures_.size() && i < TerrainData::kMaxLayers; ++i)
    d.layerTextures[i] = layerTextures_[i].get();
  out.terrains.push_back(d);
}

FL_REGISTER_COMPONENT(Terrain)

}  // namespace fl
