// UISystem: lays out the canvases, routes the pointer to buttons and touch controls, and hands the
// frame's drawing to the backend. The same logic runs headless, where nothing is drawn but the
// draw list is kept.
//
// Contract:
// - Frame: OnFrameBegin (after the input poll) lays every active canvas out for the screen,
//   carries out replayed script commands ("click /path", "press-overlay LABEL"), lets the overlay
//   take its fingers and routes the other pointer events (pointer.h); then every handler's
//   OnPointerFrame runs. OnRender lays out again (gameplay may have moved things), builds the
//   draw list (canvases in drawing order, then the overlay) and submits it.
// - A mouse press in a scene that asks for mouse look captures the mouse when it lands on no UI
//   graphic or on a look pad (input.h).
// - The screen size comes from the input service (the window's drawable, the run's configured size
//   headless, the recording's during a replay); without one it is 1280 x 720.
// - Sprite assets load from spriteDirectories in order; fonts by name (sprite.h).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/overlay.h"

namespace fl {

class Canvas;
class Graphic;
class Input;
class PointerHandler;
class RectTransform;

// One laid-out UI object of this frame, in drawing order.
struct UIElement {
  SceneObject* object = nullptr;
  Canvas* canvas = nullptr;
  int parent = -1;          // index of the parent element in the same canvas, or -1
  Rect rect;                // canvas units, origin bottom-left
  Rect screenRect;          // screen pixels, origin bottom-left
  float scale = 1;          // screen pixels per canvas unit
  std::vector<Graphic*> graphics;
  PointerHandler* handler = nullptr;
  Component* handlerComponent = nullptr;
  std::string path;
};

class UISystem final : public Subsystem {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem() override;

  void SetRenderer(std::unique_ptr<UIRenderer> renderer) { renderer_ = std::move(renderer); }
  Overlay& overlay() { return overlay_; }
  std::vector<std::string> spriteDirectories;

  // Lays out every active canvas now; elements() holds the result in drawing order.
  void Layout();
  const std::vector<UIElement>& elements() const { return elements_; }
  // The topmost raycast graphic's object under a screen point (pixels, origin bottom-left) and
  // the handler the touch would go to; nullptr when the point is over no UI.
  SceneObject* Raycast(Vector2 screenPoint, Component** handler = nullptr) const;
  // The last frame's draw list.
  const UIDrawList& drawList() const { return drawList_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  void OnFrameBegin(Engine& engine) override;
  void OnRender(Engine& engine) override;
  void OnSceneUnload(Engine& engine) override;
  FrameSlot slot() const override { return FrameSlot::UI; }

  // Canvas use.
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);

  // Loads a sprite by name from spriteDirectories.
  std::shared_ptr<Sprite> LoadSprite(const std::string& name, std::string& error) const;

 private:
  struct Owner {
    Ref<Component> component;
    PointerHandler* handler = nullptr;
    Vector2 pressPosition;
  };
  void Visit(SceneObject& o, const Rect& parentRect, Canvas* canvas, float scale, int parent, bool isRoot);
  int HitElement(Vector2 screenPoint) const;
  int HandlerElement(int element) const;
  const UIElement* FindElement(const Component* handlerComponent) const;
  void RoutePointer(Input* input);
  void RunReplayedCommands(Input& input);
  void BuildDrawList();

  Engine& engine_;
  std::unique_ptr<UIRenderer> renderer_;
  Overlay overlay_;
  std::vector<Canvas*> canvases_;
  std::vector<UIElement> elements_;
  size_t usedElements_ = 0;            // elements written by the current Layout
  std::vector<Canvas*> rootCanvases_;  // Layout's list, kept from frame to frame
  std::unordered_map<int, Owner> owners_;
  UIDrawList drawList_;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
};

// Adds the UI system (and the overlay as a service of its own) to `engine`, registers the sprite
// and font asset loaders, and picks the drawing backend when `withRenderer` and one is linked.
// spriteDirectories: where sprites load from (empty: <generated>/textures and <content>/ui).
UISystem& InstallUI(Engine& engine, bool withRenderer, std::vector<std::string> spriteDirectories = {});

}  // namespace fl
