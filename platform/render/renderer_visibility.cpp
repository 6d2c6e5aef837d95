// Which renderers the cameras drew: each camera pass lists the renderers of the items that passed
// its culling, and each of them (and its visibility group) remembers the frame. Renderer::isVisible
// compares that frame with the last one drawn, so nothing has to be cleared for the renderers that
// were not drawn.
#include "platform/render/backend/device.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"

namespace fl {

void RenderSystem::NoteDrawnRenderers(const CameraPass& pass) {
  for (Renderer* r : pass.drawnRenderers) {
    r->drawnFrame_ = drawnFrames_;
    if (r->group_) r->group_->drawnFrame = drawnFrames_;
  }
}

bool Renderer::JoinVisibilityGroup(const std::shared_ptr<VisibilityGroup>& group) {
  if (group_ && group_ != group && group_->watched) return false;
  group_ = group;
  return true;
}

bool Renderer::isVisible() const {
  return renderSlot_ >= 0 && system_ && drawnFrame_ != 0 && drawnFrame_ == system_->drawnFrames();
}

}  // namespace fl
