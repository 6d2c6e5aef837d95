// PNG reading and writing for the render service (stb_image / stb_image_write underneath).
// Pixels are RGBA8 with row 0 at the bottom, as Texture keeps them; the files are top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fl {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // bottom row first
};

// false when the file is missing or unreadable; `error` then says why.
bool ReadPng(const std::string& path, PixelImage& out, std::string* error = nullptr);
bool WritePng(const std::string& path, const PixelImage& image);

}  // namespace fl
