/*
 * Hands the address to SDL; true means the request was accepted, not that a page loaded.
 */
#include "platform/app/sdl/sdl_url.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace fl {

bool OpenUrlInBrowser(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    LogWarning("Could not open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace fl
