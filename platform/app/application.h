// Application services that gameplay may call: quit, open an address in the browser, the app's
// package identifier.
//
// Contract:
// - OpenURL hands an http or https address to the platform's browser (never through a shell) and
//   returns whether the platform accepted it; any other scheme is refused with a log line.
//   Headless runs only log the address.
// - Quit ends the main loop after the current frame; QuitWithStatus ends it with that exit status
//   (a headless run that cannot go on reports a failure this way).
// - identifier() is the package identifier from the build settings (content/build_settings.json).
#pragma once

#include <string>
#include <string_view>

namespace fl {

class Engine;

class Application {
 public:
  virtual ~Application() = default;
  virtual void Quit() = 0;
  virtual void QuitWithStatus(int exitStatus) = 0;
  virtual bool OpenURL(std::string_view url) = 0;
  virtual const std::string& identifier() const = 0;
  // "desktop" for a windowed run, "headless" otherwise.
  virtual const std::string& platformName() const = 0;
};

// True for addresses OpenURL accepts: http:// or https:// followed by a host, no control
// characters or spaces.
bool IsOpenableUrl(std::string_view url);

}  // namespace fl
