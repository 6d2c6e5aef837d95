// Start-up of the preference store: which store a run gets.
//
// Contract:
// - A run with a --prefs file uses that file. Otherwise a windowed run uses DefaultPrefsPath(), and
//   a headless run gets a memory store, so scripted runs and tests never touch the player's
//   progress unless they name a file.
// - The service installer (registered by this library, order 0 so that later installers can read
//   preferences) adds the result to the Engine as the service `Prefs`. Programs that install
//   services must link fl_prefs whole (fl_link_components) for the installer to be present.
#pragma once

#include <memory>

#include "platform/core/services.h"
#include "platform/prefs/prefs.h"

namespace fl {

std::unique_ptr<Prefs> OpenPrefsForRun(const RunConfig& config);

}  // namespace fl
