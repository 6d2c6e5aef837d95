/*
 * Holds UI images as four bytes per pixel, decoding those that come from a file only when pixels()
 * is first called, and makes fonts by name.
 */
#include "platform/ui/sprite.h"

#include "platform/core/log.h"
#include "platform/ui/backend/sprite_file.h"

namespace fl {

Sprite::Sprite(std::string name, int width, int height)
    : name_(std::move(name)), width_(width), height_(height),
      pixels_(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 4, 255) {}

std::shared_ptr<Sprite> Sprite::FromFile(std::string name, const std::string& path, std::string& error) {
  int w = 0, h = 0;
  if (!ReadImageSize(path, w, h, error)) return nullptr;
  // Built as 0 x 0 so that no pixel storage is filled before the first decode.
  auto s = std::make_shared<Sprite>(std::move(name), 0, 0);
  s->width_ = w;
  s->height_ = h;
  s->path_ = path;
  s->decoded_ = false;
  return s;
}

const std::vector<uint8_t>& Sprite::pixels() const {
  if (!decoded_) {
    // Set before decoding, so a file that fails is tried once and then stays opaque white at its
    // recorded size.
    decoded_ = true;
    int w = 0, h = 0;
    std::string error;
    if (!DecodeImage(path_, w, h, pixels_, error) || w != width_ || h != height_) {
      LogError("UI: sprite \"" + name_ + "\": " + (error.empty() ? "the file changed size" : error));
      pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
    }
  }
  return pixels_;
}

void Sprite::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  // Short data is padded with 255 and excess is cut, so the buffer matches the new size.
  pixels_.resize(static_cast<size_t>(width) * height * 4, 255);
  decoded_ = true;
  ++version_;
}

// Each call with a known name makes a new font; an unknown name gives null.
std::shared_ptr<Font> Font::Named(const std::string& name) {
  bool bold;
  if (name == "Default" || name == "Regular" || name == "DejaVuSans") {
    bold = false;
  } else if (name == "Bold" || name == "DejaVuSans-Bold") {
    bold = true;
  } else {
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->name = name;
  f->bold = bold;
  return f;
}

}  // namespace fl
