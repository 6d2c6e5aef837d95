// Start-up of the platform services.
//
// Contract:
// - Each platform service library registers an installer (FL_SERVICE_INSTALLER) that adds its
//   service to a fresh Engine according to the run's configuration: the real backend for a
//   windowed run, the null backend for a headless one. The app calls InstallServices once, before
//   the first scene loads; installers run in the order of their ServiceSlot (frame_table.h), one
//   installer per slot (a second one for a taken slot stops the program at start-up).
// - Headless is a choice made here, at start-up, never by #ifdef in gameplay code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/frame_table.h"

namespace fl {

class Engine;

struct RunConfig {
  bool headless = false;
  float fixedFrameTime = 1.0f / 60.0f;  // headless frame time
  uint32_t seed = 0;
  bool seedGiven = false;
  std::string prefsPath;       // empty: the user's data folder
  std::string contentRoot;     // empty: the build's content folder
  std::string generatedRoot;   // generated sounds and textures; empty: the build's
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;           // a windowed run waits for the display's refresh
  bool adsEnabled = true;
};

using ServiceInstaller = std::function<void(Engine&, const RunConfig&)>;

void RegisterServiceInstaller(ServiceSlot slot, ServiceInstaller installer);
// Runs every registered installer; returns the names installed, in order.
std::vector<std::string> InstallServices(Engine& engine, const RunConfig& config);
// The folder of generated content of this build (set by CMake), overridable by FRONTLINE_GENERATED.
std::string DefaultGeneratedRoot();

#define FL_SERVICE_INSTALLER_CAT2(a, b) a##b
#define FL_SERVICE_INSTALLER_CAT(a, b) FL_SERVICE_INSTALLER_CAT2(a, b)
// FL_SERVICE_INSTALLER(Physics, fn): installs a service in the slot ServiceSlot::Physics.
#define FL_SERVICE_INSTALLER(slot, fn)                                                          \
  namespace {                                                                                  \
  [[maybe_unused]] const bool FL_SERVICE_INSTALLER_CAT(flInstaller_, __COUNTER__) =               \
      (::fl::RegisterServiceInstaller(::fl::ServiceSlot::slot, fn), true);                      \
  }

}  // namespace fl
