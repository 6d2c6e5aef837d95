// Sprite files through stb_image (the implementation is prebuilt in the system's libstb).
#include "platform/ui/backend/sprite_file.h"

#include <stb_image.h>

namespace fl {

// stb_image reads just the header here, so the size comes without decoding any pixels. On failure
// `error` gets the path and, when stb has one, its reason.
bool ReadImageSize(const std::string& path, int& width, int& height, std::string& error) {
  int channels = 0;
  if (!stbi_info(path.c_str(), &width, &height, &channels)) {
    const char* why = stbi_failure_reason();
    error = "cannot read " + path + (why ? std::string(" (") + why + ")" : std::string());
    return false;
  }
  return true;
}

bool DecodeImage(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba, std::string& error) {
  int channels = 0;
  stbi_set_flip_vertically_on_load(0);
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = "cannot decode " + path + (why ? std::string(" (") + why + ")" : std::string());
    return false;
  }
  // The 4 passed to stbi_load forces RGBA whatever the file holds, so a 2 x 3 picture copies 24
  // bytes. The cast makes the product size_t rather than int.
  rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace fl
