/*
 * Implements the CPU side of textures, stored as tightly packed RGBA8 bytes, and the lookup of
 * material colours by property name.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <cmath>

namespace fl {
namespace {

// Rounds to nearest after clamping, so 0.5 becomes 128 and values above 1 stay at 255 instead of
// wrapping.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

}  // namespace

Texture::Texture(std::string name, int width, int height) : name_(std::move(name)) { Resize(width, height); }

// Old pixels are not kept: everything becomes opaque white. Sizes below 1 are raised to 1, so
// GetPixel always has a pixel to clamp to. The version rises here without a call to Apply.
void Texture::Resize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
  ++version_;
}

// Coordinates outside the image read the nearest edge pixel, while SetPixel ignores them. With
// width 4, pixel (1,2) starts at byte (2 * 4 + 1) * 4 = 36.
Color Texture::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

void Texture::Fill(Color c) {
  uint8_t v[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) std::copy(v, v + 4, &pixels_[i]);
}

void Material::SetColor(std::string_view property, Color c) {
  if (property == "_Color") color = c;
  else if (property == "_TintColor") tint = c;
  else if (property == "_EmissionColor") emission = c;
  else if (auto it = extraColors_.find(property); it != extraColors_.end()) it->second = c;
  else extraColors_.emplace(std::string(property), c);
}

// An unknown name gives white, which is neutral when multiplied, and is not stored, so HasProperty
// stays false until SetColor adds it.
Color Material::GetColor(std::string_view property) const {
  if (property == "_Color") return color;
  if (property == "_TintColor") return tint;
  if (property == "_EmissionColor") return emission;
  auto it = extraColors_.find(property);
  return it != extraColors_.end() ? it->second : Color::White();
}

bool Material::HasProperty(std::string_view property) const {
  return property == "_Color" || property == "_TintColor" || property == "_EmissionColor" ||
         extraColors_.find(property) != extraColors_.end();
}

}  // namespace fl
