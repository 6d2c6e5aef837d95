/*
 * Holds the GL function pointers, null at first, and fills them in list order from the context
 * that is current, stopping at the first name the lookup cannot find, so later ones stay null.
 */
#include "platform/render/gl/gl_api.h"

#include <SDL.h>

namespace fl::gl {

#define FL_GL_DEFINE(type, name) type name = nullptr;
FL_GL_FUNCTIONS(FL_GL_DEFINE)
#undef FL_GL_DEFINE

bool LoadFunctions(const char** missing) {
#define FL_GL_LOAD(type, name)                                          \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));          \
  if (!name) {                                                          \
    if (missing) *missing = #name;                                      \
    return false;                                                       \
  }
  FL_GL_FUNCTIONS(FL_GL_LOAD)
#undef FL_GL_LOAD
  return true;
}

}  // namespace fl::gl
