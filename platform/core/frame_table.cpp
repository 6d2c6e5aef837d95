/*
 * Gives each start-up slot and each frame slot a fixed text name through two separate switches.
 * The results are string literals, so callers never free them.
 */
#include "platform/core/frame_table.h"

namespace fl {

const char* ServiceSlotName(ServiceSlot slot) {
  switch (slot) {
    case ServiceSlot::Prefs: return "prefs";
    case ServiceSlot::Render: return "render";
    case ServiceSlot::Physics: return "physics";
    case ServiceSlot::Navigation: return "nav";
    case ServiceSlot::NavColliders: return "nav-colliders";
    case ServiceSlot::Animation: return "anim";
    case ServiceSlot::Audio: return "audio";
    case ServiceSlot::Input: return "input";
    case ServiceSlot::UI: return "ui";
    case ServiceSlot::Ads: return "ads";
    // Count is not a slot; it and values outside the enum come out as "?".
    case ServiceSlot::Count: break;
  }
  return "?";
}

const char* FrameSlotName(FrameSlot slot) {
  // There is no default label, so compilers that warn about unhandled enumerators can flag a new
  // slot. Names need not match the start-up ones: Navigation is "navigation" here and "nav" there.
  switch (slot) {
    case FrameSlot::Render: return "render";
    case FrameSlot::Animation: return "animation";
    case FrameSlot::Input: return "input";
    case FrameSlot::UI: return "ui";
    case FrameSlot::Navigation: return "navigation";
    case FrameSlot::NpcThinking: return "npc-thinking";
    case FrameSlot::AdNetwork: return "ad-network";
    case FrameSlot::Physics: return "physics";
    case FrameSlot::Projectiles: return "projectiles";
    case FrameSlot::Effects: return "effects";
    case FrameSlot::Sky: return "sky";
    case FrameSlot::Audio: return "audio";
    case FrameSlot::AdPlaceholders: return "ad-placeholders";
    case FrameSlot::Count: break;
  }
  return "?";
}

}  // namespace fl
