/*
 * Loads and saves images through stb, which works top row first, so both directions pass through
 * FlipRows to keep the bottom row first in memory.
 */
#include "platform/render/image/image_io.h"

#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

namespace fl {
namespace {

void FlipRows(std::vector<uint8_t>& rgba, int width, int height) {
  size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> row(stride);
  // Swaps rows from the outside in; with height 5, rows 0-4 and 1-3 trade places and the middle
  // one stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + y * stride;
    uint8_t* b = rgba.data() + (height - 1 - y) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

}  // namespace

bool ReadPng(const std::string& path, PixelImage& out, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 forces RGBA output whatever the file holds; channels only receives the file's own
  // count.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  FlipRows(out.rgba, w, h);
  return true;
}

bool WritePng(const std::string& path, const PixelImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  // Flips a copy, since the caller's image is const. Its rgba must hold width * height * 4 bytes.
  std::vector<uint8_t> topDown = image.rgba;
  FlipRows(topDown, image.width, image.height);
  return stbi_write_png(path.c_str(), image.width, image.height, 4, topDown.data(), image.width * 4) != 0;
}

}  // namespace fl
