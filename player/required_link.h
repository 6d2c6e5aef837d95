#pragma once
// Reporting a missing link of the shooter core. Components find each other once at start; a
// component the rig must carry that is not there is a scene error, logged once with the object
// that looked for it, never read as silent defaults.
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace fl::shooter {

// Logs "Error: <owner type> on "<path>" needs <what>" when `found` is empty; returns whether found.
template <class R>
bool RequireLink(const Component& owner, std::string_view ownerType, const R& found, std::string_view what) {
  if (found) return true;
  LogError(std::string(ownerType) + " on \"" + owner.object().Path() + "\" needs " + std::string(what));
  return false;
}

}  // namespace fl::shooter
