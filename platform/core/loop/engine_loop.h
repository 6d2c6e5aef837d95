// EngineLoop: the engine as the app and the tests drive it. It is the only kind of Engine that can
// be created, and it publishes the loop calls that gameplay does not get: running a frame, adding
// services, destroying everything, quitting.
//
// Contract:
// - Create one per run (`fl::EngineLoop engine;`), make it current, install the services, load a
//   scene, then call Frame(dt) until quitRequested().
// - Of(engine) turns the Engine& a platform service is handed into its loop view (every Engine is
//   an EngineLoop), for installers that add services.
// - Lives below platform/core, so the gameplay include root does not hold it.
#pragma once

#include "platform/core/engine.h"

namespace fl {

class EngineLoop final : public Engine {
 public:
  EngineLoop() = default;

  using Engine::AddAlias;
  using Engine::AddService;
  using Engine::CreateDetachedObject;
  using Engine::DestroyDetached;
  using Engine::DestroyAllObjects;
  using Engine::Frame;
  using Engine::RequestQuit;
  using Engine::subsystems;

  static EngineLoop& Of(Engine& engine) { return static_cast<EngineLoop&>(engine); }
};

}  // namespace fl
