// The frame table: the platform services in the order they start, and every phase of a frame in
// the order the loop runs it. This is the one place that decides either order; a service names
// its row (ServiceSlot for start-up, FrameSlot for the frame) and nothing else.
//
// Contract:
// - Start-up: InstallServices runs the installers in ServiceSlot order. Two installers never
//   share a slot (the second one is refused at start-up), so no order depends on which library's
//   static initialisers happen to run first. Services are torn down in reverse order of adding.
// - Frame: Engine::Frame runs the phases below top to bottom. Within each engine hook the
//   subsystems run in FrameSlot order; two subsystems in one slot run in the order they were added.
// - A slot marked "(reserved)" has no service yet; it is where the named work goes when it
//   arrives, so the order of the rest stays as it is.
//
// One frame (Engine::Frame), top to bottom:
//
//   phase                  what runs                                        hook / slot
//   ---------------------  -----------------------------------------------  -------------------------
//   1  input               window events, then input devices fill the       OnFrameBegin:
//                          input records, UI pointer and clicks, ad events    Render, Animation, Input,
//                                                                             UI, AdNetwork
//   2  starts              OnStart of components added since last frame
//   3  physics (0..n)      fixed steps: components' OnPhysicsStep,          OnPhysicsStep: Physics,
//                          world step and contact/trigger callbacks,          Projectiles
//                          routines waiting for a physics step
//   4  starts              OnStart of components the physics steps added
//   5  gameplay steps      components' OnFrame, routines that are due,
//                          components' OnLateFrame
//   6  animation           animators advance and move their transforms      OnLateFrame: Animation
//   7  AI and navigation   agents follow their paths; NPC thinking          OnLateFrame: Navigation,
//                                                                             NpcThinking
//   8  effects, sky        pooled effects, clouds and sun                   OnLateFrame: Effects, Sky
//   9  audio               sources follow their objects; ad placeholders    OnLateFrame: Audio,
//                                                                             AdPlaceholders
//   10 render and UI       cameras draw, then the UI canvas and overlay     OnRender: Render, UI
//   11 end of frame        destruction, scene swaps, frame statistics       OnFrameEnd: Render
//
// Scene loads call OnSceneUnload (Render, Input, UI, Navigation) before the old objects go and
// OnSceneLoaded (Render, Input, Navigation) once the new ones are placed, in the same slot order.
#pragma once

#include <cstdint>

namespace fl {

// Start-up order of the platform services (one installer each).
enum class ServiceSlot : uint8_t {
  Prefs,         // the preference store: every later service may read settings
  Render,        // window (or null renderer), cameras, meshes
  Physics,       // the physics world
  Navigation,    // navigation mesh and agents
  NavColliders,  // lets navigation bake from the physics colliders (needs both above)
  Animation,     // animators
  Audio,         // audio device (or null device) and the audio clock
  Input,         // devices, engine inputs, the virtual input layer, touch controls
  UI,            // canvases and the overlay (draws through Render, reads Input)
  Ads,           // ad network and placeholders (placeholders draw through the UI)
  Count
};

// Order in which the subsystems' loop hooks run within every hook of a frame.
enum class FrameSlot : uint8_t {
  Render,          // begin: window events; render: cameras; end: frame statistics; scene hooks
  Animation,       // begin: triggers of the frame; late: animators advance
  Input,           // begin: devices fill the input records; scene hooks
  UI,              // begin: pointer and clicks; render: canvas and overlay; scene unload
  Navigation,      // late: agents move along their paths; scene hooks
  NpcThinking,     // (reserved) late: NPC decisions after the agents moved
  AdNetwork,       // begin: ad load and show events
  Physics,         // physics step: world step, contacts, triggers
  Projectiles,     // (reserved) physics step: projectiles sweep the stepped world
  Effects,         // (reserved) late: pooled effects follow and expire
  Sky,             // (reserved) late: clouds and sun move
  Audio,           // late: sources follow their objects, the audio clock advances
  AdPlaceholders,  // late: placeholder ads draw through the UI
  Count
};

const char* ServiceSlotName(ServiceSlot slot);
const char* FrameSlotName(FrameSlot slot);

}  // namespace fl
