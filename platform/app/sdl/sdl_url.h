// Opening an address in the system browser through SDL (no shell involved).
#pragma once

#include <string>

namespace fl {
bool OpenUrlInBrowser(const std::string& url);
}  // namespace fl
