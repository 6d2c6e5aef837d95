// The catalogue of textures the game ships: each entry names a PNG file, its size, whether it
// tiles and whether it carries alpha, and knows how to paint itself.
//
// Contract:
// - Make() is a pure function of the recipe: it seeds from SeedFor(name) (the sound
//   catalogue's hash), so recipes can run in parallel and give identical files every run.
// - A tileable texture repeats seamlessly in both directions: everything on it is drawn with
//   the wrapped calls or from periodic noise.
// - Alpha textures are written as RGBA; the rest as RGB.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image.h"
#include "rng.h"

namespace fl::gen {

struct TextureRecipe {
  std::string name;
  std::string purpose;
  int width = 256;
  int height = 256;
  bool tileable = false;
  bool alpha = false;
  std::function<Image(const TextureRecipe& self, Rng& rng)> make;
};

using TextureList = std::vector<TextureRecipe>;

void AddTerrainTextures(TextureList& out);   // grass, dirt, rock, sand, gravel (tileable)
void AddMaterialTextures(TextureList& out);  // concrete, brick, planks, metal plate, camo (tileable)
void AddEffectTextures(TextureList& out);    // decals and particles (alpha)
void AddUiTextures(TextureList& out);        // buttons, panels, icons, HUD sprites (alpha)
void AddGunTextures(TextureList& out);       // gun store pictures
void AddArtTextures(TextureList& out);       // logo plate, menu background
void AddWeaponTextures(TextureList& out);    // first-person weapon surfaces (tileable)
void AddProjectileTextures(TextureList& out);  // arrow and grenade surfaces (tileable)

TextureList AllTextures();

// --- Shared painting helpers -----------------------------------------------------------------

// A height field of the image's size, with wrap-around access.
class HeightField {
 public:
  HeightField(int w, int h) : w_(w), h_(h), v_(static_cast<size_t>(w) * h, 0.0f) {}
  float& At(int x, int y) { return v_[static_cast<size_t>(Wy(y)) * w_ + Wx(x)]; }
  float At(int x, int y) const { return v_[static_cast<size_t>(Wy(y)) * w_ + Wx(x)]; }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  int Wx(int x) const { return ((x % w_) + w_) % w_; }
  int Wy(int y) const { return ((y % h_) + h_) % h_; }
  int w_, h_;
  std::vector<float> v_;
};

// Lights the image as if its surface had the given heights, light from the upper left.
// `strength` scales the slopes; the result multiplies each pixel's colour.
void ShadeByHeight(Image& img, const HeightField& h, float strength, float ambient = 0.55f);

// Brightness jitter per pixel: film grain that keeps flat areas from looking synthetic.
void AddGrain(Image& img, Rng& rng, float amount);

// Muted palette shared by the interface art.
namespace palette {
inline const Rgba kOliveDark = Hex(0x2F3A1F);
inline const Rgba kOlive = Hex(0x556B2F);
inline const Rgba kOliveLight = Hex(0x7C8E48);
inline const Rgba kSand = Hex(0xD9C59A);
inline const Rgba kSandLight = Hex(0xF1E6C8);
inline const Rgba kSandDark = Hex(0xA38C62);
inline const Rgba kOrange = Hex(0xE8801E);
inline const Rgba kOrangeLight = Hex(0xFFB04A);
inline const Rgba kCharcoal = Hex(0x1E211A);
inline const Rgba kRed = Hex(0xC23B22);
inline const Rgba kGold = Hex(0xF2C14E);
}  // namespace palette

}  // namespace fl::gen
