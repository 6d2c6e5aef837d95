/*
 * Keeps one installer per service slot in a table filled during static initialisation, then runs
 * the filled slots in slot order, whatever order they registered in.
 */
#include "platform/core/services.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#ifndef FL_GENERATED_DIR
#define FL_GENERATED_DIR "generated"
#endif

namespace fl {
namespace {
// The function-local static is built on first use, so registrations from other files' static
// initialisers find it ready in any initialisation order.
std::array<ServiceInstaller, size_t(ServiceSlot::Count)>& Installers() {
  static std::array<ServiceInstaller, size_t(ServiceSlot::Count)> slots;
  return slots;
}
}  // namespace

void RegisterServiceInstaller(ServiceSlot slot, ServiceInstaller installer) {
  ServiceInstaller& place = Installers()[size_t(slot)];
  if (place) {
    std::fprintf(stderr, "Two service installers for the slot \"%s\"; give each service its own row\n",
                 ServiceSlotName(slot));
    std::fflush(stderr);
    std::abort();
  }
  place = std::move(installer);
}

std::vector<std::string> InstallServices(Engine& engine, const RunConfig& config) {
  std::vector<std::string> names;
  for (size_t i = 0; i < Installers().size(); ++i) {
    if (!Installers()[i]) continue;  // a service library this program does not link
    Installers()[i](engine, config);
    names.push_back(ServiceSlotName(ServiceSlot(i)));
  }
  return names;
}

std::string DefaultGeneratedRoot() {
  // Only an unset variable falls through to the built-in folder; a non-null empty value is
  // returned as is.
  if (const char* env = std::getenv("FRONTLINE_GENERATED")) return env;
  return FL_GENERATED_DIR;
}

}  // namespace fl
