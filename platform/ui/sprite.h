// Sprite and Font: the picture and typeface assets of the UI.
//
// Contract:
// - A Sprite is an RGBA8 picture, top row first. Scene fields of type Asset<Sprite> name one:
//   "<name>" is loaded from "<dir>/<name>.png" of the UI's sprite folders (the generated textures
//   of the build first, then content/ui). A sprite read from a file knows its size at once and
//   decodes its pixels only when something draws it (headless runs never do). An optional
//   "<dir>/<name>.sprite.json" with {"border": [left, bottom, right, top]} gives the border, in
//   pixels, that Sliced images keep unstretched.
// - A name that matches no file fails the scene field with a message naming the folders.
// - Sprites are shared by pointer; SetPixels replaces the picture and bumps version() so the
//   drawing backend uploads it again.
// - A Font names one of the UI's faces: "Default" / "Regular" / "DejaVuSans" (the regular face) or
//   "Bold" / "DejaVuSans-Bold". The windowed backend draws DejaVu Sans when the system has it,
//   else Dear ImGui's built-in face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace fl {

class Sprite {
 public:
  static constexpr const char* kAssetKind = "sprite";

  Sprite(std::string name, int width, int height);
  // A sprite whose pixels come from `path` (a PNG) on first use.
  static std::shared_ptr<Sprite> FromFile(std::string name, const std::string& path, std::string& error);

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& path() const { return path_; }

  // RGBA8, width x height, top row first.
  const std::vector<uint8_t>& pixels() const;
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);
  uint64_t version() const { return version_; }

  Vector4 border;  // left, bottom, right, top, in pixels
  bool filtered = true;

 private:
  std::string name_;
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  mutable std::vector<uint8_t> pixels_;
  mutable bool decoded_ = true;
  uint64_t version_ = 1;
};

struct Font {
  static constexpr const char* kAssetKind = "font";
  std::string name;
  bool bold = false;
  // nullptr when `name` is not one of the faces.
  static std::shared_ptr<Font> Named(const std::string& name);
};

}  // namespace fl
