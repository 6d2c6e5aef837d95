// Materials and textures.
//
// Contract:
// - A Texture is RGBA8 pixels, row 0 at the bottom (as the GPU stores them). Textures loaded from
//   the generated PNGs and ones made with RenderSystem::CreateTexture are named assets shared by
//   pointer. SetPixel/SetPixels change the CPU copy only; Apply() hands the change to the GPU on
//   the next frame. A camera that renders into a texture writes the CPU copy back after it drew
//   (so gameplay can read the pixels it saw).
// - A Material is a plain value: colour, texture, tiling, emission, blending. The asset library
//   keeps shared materials by name; a renderer that needs its own copy (fading one decal, tinting
//   one muzzle flash) clones it. Changes to a material show from the next frame drawn.
// - Named colour properties: "_Color" is `color`, "_TintColor" is `tint`, "_EmissionColor" is
//   `emission`. Both colours multiply: what is drawn is texture x color x tint x vertex colour.
//   Any other name is stored and returned by GetColor, but no shader reads it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/render/mesh.h"

namespace fl {

class Texture {
 public:
  static constexpr const char* kAssetKind = "texture";
  Texture(std::string name, int width, int height);
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels as RGBA8, width x height, row 0 at the bottom.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  std::vector<uint8_t>& mutablePixels() { return pixels_; }
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  void Fill(Color c);
  void Resize(int width, int height);
  // Publishes CPU changes to the GPU (next frame).
  void Apply() { ++version_; }
  uint64_t version() const { return version_; }

  bool repeat = true;       // wrap (tiling) or clamp at the edges
  bool filtered = true;     // bilinear with mipmaps, or nearest
  // True when this texture stands in for a missing file (a checker).
  bool placeholder = false;

  mutable std::unique_ptr<GpuResource> gpu;
  mutable uint64_t gpuVersion = 0;

 private:
  std::string name_;
  int width_, height_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
};

enum class BlendMode {
  Opaque,       // depth-tested and -written, no blending
  Cutout,       // opaque, but pixels with alpha below `alphaCutoff` are dropped
  Transparent,  // alpha blended, drawn back to front after the opaque objects
  Additive,     // added onto what is behind (flashes, sparks, tracers)
};

class Material {
 public:
  static constexpr const char* kAssetKind = "material";
  Material() = default;
  explicit Material(std::string n) : name(std::move(n)) {}

  std::string name;
  Color color = Color::White();
  Color tint = Color::White();
  Color emission = Color::Black();    // added after lighting; alpha unused
  std::string textureName;            // "" = plain colour
  std::shared_ptr<Texture> texture;   // resolved from textureName by the asset library
  Vector2 tiling{1, 1};
  Vector2 offset{0, 0};
  BlendMode blend = BlendMode::Opaque;
  float alphaCutoff = 0.5f;
  bool lit = true;          // false: colour as is, no lights or shadows (sky sprites, flashes)
  bool doubleSided = false;
  bool receiveFog = true;
  float smoothness = 0.25f; // 0 matte .. 1 shiny highlight

  void SetColor(std::string_view property, Color c);
  Color GetColor(std::string_view property) const;
  bool HasProperty(std::string_view property) const;
  bool transparent() const { return blend == BlendMode::Transparent || blend == BlendMode::Additive; }

 private:
  std::map<std::string, Color, std::less<>> extraColors_;
};

}  // namespace fl

FL_ENUM_NAMES(fl::BlendMode, {fl::BlendMode::Opaque, "Opaque"}, {fl::BlendMode::Cutout, "Cutout"},
              {fl::BlendMode::Transparent, "Transparent"}, {fl::BlendMode::Additive, "Additive"})
