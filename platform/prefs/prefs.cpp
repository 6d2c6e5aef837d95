#include "platform/prefs/prefs.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"
#include "platform/prefs/memory/memory_prefs.h"

namespace fl {

std::unique_ptr<Prefs> OpenMemoryPrefs() { return std::make_unique<MemoryPrefs>(); }

std::filesystem::path DefaultPrefsPath() {
  namespace fs = std::filesystem;
  fs::path dataHome;
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    dataHome = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dataHome = fs::path(home) / ".local" / "share";
  } else {
    // No home at all (a bare service account): keep progress beside the working directory.
    std::error_code ec;
    dataHome = fs::current_path(ec);
    LogWarning("Prefs: neither XDG_DATA_HOME nor HOME is set; keeping progress under " + dataHome.string());
  }
  fs::path folder = dataHome / "frontline";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) LogWarning("Prefs: cannot create the folder " + folder.string() + " (" + ec.message() + ")");
  return folder / "prefs.sqlite";
}

}  // namespace fl
