// The SDL2 window and GL context behind RenderBackend::GL, for the platform services that must
// talk to SDL or GL directly: input (keyboard, mouse, touch, game pads) and the UI (Dear ImGui's
// SDL2 and OpenGL3 backends). Gameplay never includes this header.
//
// Contract:
// - The render system owns the window and the context; they live from CreateRenderSystem until
//   the RenderSystem is destroyed. Do not destroy them or change the current context.
// - Events: the window is the only place that polls SDL events. RenderSystem::PumpEvents (called
//   by the app once per frame, before the engine's input poll) hands every event to each listener
//   in the order they were added, then handles the window's own (close, resize, F3 overlay, F11
//   fullscreen). Listeners run on the main thread and must not poll SDL themselves.
// - Overlays: RenderSystem::Present runs the overlay drawers after the scene has been drawn and
//   scaled into the window, with the window's framebuffer bound and the viewport set to the whole
//   drawable; a drawer may change GL state (the render system restores its own). A screenshot
//   includes what the drawers drew.
// - glslVersion() is the "#version" line that matches the context ("#version 330 core" or
//   "#version 300 es"), as ImGui_ImplOpenGL3_Init expects.
#pragma once

#include <functional>

#include <SDL.h>

#include "platform/render/render.h"

namespace fl {

class GlWindow {
 public:
  virtual ~GlWindow() = default;
  virtual SDL_Window* window() const = 0;
  virtual SDL_GLContext context() const = 0;
  virtual bool isGles() const = 0;
  virtual const char* glslVersion() const = 0;

  using EventListener = std::function<void(const SDL_Event&)>;
  virtual int AddEventListener(EventListener listener) = 0;
  virtual void RemoveEventListener(int id) = 0;

  using OverlayDrawer = std::function<void()>;
  virtual int AddOverlayDrawer(OverlayDrawer drawer) = 0;
  virtual void RemoveOverlayDrawer(int id) = 0;
};

// The window of a GL render system; nullptr for the null backend.
GlWindow* GetGlWindow(RenderSystem& renderSystem);

}  // namespace fl
