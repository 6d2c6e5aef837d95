// UIRenderer: the drawing backend of the UI (Dear ImGui in a window; none headless).
//
// Contract:
// - The UI system calls Submit once per frame from its OnRender, after the 3D scene has been
//   gathered; the backend draws the list over the scene when the window presents the frame (the
//   render system's overlay drawers), and may keep a copy until then.
// - Backends register a factory at static-initialisation time (link the library whole); the UI
//   installer asks for it in a windowed run.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/draw_list.h"

namespace fl {

class Engine;

class UIRenderer {
 public:
  virtual ~UIRenderer() = default;
  virtual void Submit(const UIDrawList& list) = 0;
};

// nullptr when drawing cannot start (no GL window); the factory logs why.
using UIRendererFactory = std::function<std::unique_ptr<UIRenderer>(Engine&)>;
void RegisterUIRendererFactory(UIRendererFactory factory);
const UIRendererFactory* FindUIRendererFactory();

}  // namespace fl
