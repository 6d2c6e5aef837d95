// PNG reading for sprites (the stb backend). Rows come out top row first, RGBA8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fl {

// The picture's size without decoding it; false with a message when it is not a readable PNG.
bool ReadImageSize(const std::string& path, int& width, int& height, std::string& error);
bool DecodeImage(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba, std::string& error);

}  // namespace fl
