/*
 * Chooses one preference store from the run's configuration and hands its ownership to the engine
 * loop as a service.
 */
#include "platform/prefs/prefs_service.h"

#include "platform/core/loop/engine_loop.h"
#include "platform/core/engine.h"

namespace fl {

std::unique_ptr<Prefs> OpenPrefsForRun(const RunConfig& config) {
  if (!config.prefsPath.empty()) return OpenPrefsFile(config.prefsPath);
  if (config.headless) return OpenMemoryPrefs();
  // Passing true lets a damaged file without a database header be moved aside; a configured path
  // keeps the default false, so such a file stays put.
  return OpenPrefsFile(DefaultPrefsPath(), /*gamesOwnPath=*/true);
}

FL_SERVICE_INSTALLER(Prefs, [](Engine& engine, const RunConfig& config) {
  EngineLoop::Of(engine).AddService<Prefs>(OpenPrefsForRun(config));
})

}  // namespace fl
