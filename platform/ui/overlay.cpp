/*
 * Collects the boxes, labels and buttons that gameplay code describes during a frame and turns
 * them into draw commands at its end. BeginFrame turns pointer events into held fingers and
 * releases, testing new touches against drawn_, the items of the previous frame. Button then
 * consumes those releases, or a press queued by PressButton, while the drawing calls fill items_.
 * EndFrame moves items_ into drawn_, which makes them the hit targets of the next BeginFrame, so
 * the two must alternate.
 */
#include "platform/ui/overlay.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/draw_list.h"

namespace fl {
namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// All four edges count as inside, so rectangles that touch share the points on their common edge.
bool Inside(const Rect& r, Vector2 p) { return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height; }

}  // namespace

OverlayStyle OverlayStyle::DefaultBox() {
  OverlayStyle s;
  s.alignment = TextAnchor::UpperCenter;
  s.background = {0.08f, 0.08f, 0.08f, 0.8f};
  return s;
}

OverlayStyle OverlayStyle::DefaultButton() { return OverlayStyle{}; }

OverlayStyle OverlayStyle::DefaultLabel() {
  OverlayStyle s;
  s.alignment = TextAnchor::UpperLeft;
  s.background = Color::Clear();
  s.outline = Color::Clear();
  s.wordWrap = true;
  return s;
}

void Overlay::Add(OverlayItemKind kind, const Rect& rect, std::string_view text, const OverlayStyle& style, bool pressed) {
  OverlayItem item;
  item.kind = kind;
  item.rect = rect;
  item.text = std::string(text);
  item.style = style;
  // The item takes the tint of this moment, so a later change of tint leaves items already added
  // alone.
  item.tint = tint;
  item.pressed = pressed;
  items_.push_back(std::move(item));
}

void Overlay::Box(const Rect& rect, std::string_view text, const OverlayStyle& style) {
  Add(OverlayItemKind::Box, rect, text, style, false);
}

void Overlay::Label(const Rect& rect, std::string_view text, const OverlayStyle& style) {
  Add(OverlayItemKind::Label, rect, text, style, false);
}

bool Overlay::Button(const Rect& rect, std::string_view text, const OverlayStyle& style) {
  bool pressed = false;
  // Both the start and the current point must be inside, so sliding off a button shows it released
  // and sliding back shows it pressed again.
  for (auto& [id, f] : fingers_)
    if (Inside(rect, f.start) && Inside(rect, f.now)) pressed = true;
  bool clicked = false;
  for (Release& r : releases_) {
    if (!r.used && Inside(rect, r.start) && Inside(rect, r.end)) {
      // One release clicks one button: where buttons overlap, the first one called takes it and
      // the mark hides it from the rest.
      r.used = true;
      clicked = true;
      break;
    }
  }
  // A queued press is looked at only when no finger clicked, so a tap leaves it for a later call
  // with the same text. One call removes one entry, so two queued presses need two calls.
  if (!clicked) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const QueuedPress& q) { return q.label == text; });
    if (it != presses_.end()) {
      presses_.erase(it);
      clicked = true;
    }
  }
  Add(OverlayItemKind::Button, rect, text, style, pressed);
  return clicked;
}

bool Overlay::PressButton(std::string_view label) {
  // The count of 1 lets the press outlive one EndFrame; the second EndFrame finds 0 and drops it.
  presses_.push_back({std::string(label), 1});
  if (input_) input_->RecordCommand("press-overlay " + std::string(label));
  for (auto& item : drawn_)
    if (item.kind == OverlayItemKind::Button && item.text == label) return true;
  return false;
}

const OverlayItem* Overlay::FindDrawn(std::string_view text) const {
  for (auto& item : drawn_)
    if (item.text == text) return &item;
  return nullptr;
}

bool Overlay::OverItem(Vector2 p) const {
  for (auto& item : drawn_)
    if (item.kind != OverlayItemKind::Label && Inside(item.rect, p)) return true;
  return false;
}

void Overlay::BeginFrame(const std::vector<PointerEvent>& events, int screenWidth, int screenHeight) {
  // The size has to be stored before the loop, because ToOverlay flips y with it: at height 720 an
  // event at y 700 becomes 20.
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  releases_.clear();
  claimedThisFrame_.clear();
  auto find = [this](int id) {
    return std::find_if(fingers_.begin(), fingers_.end(), [id](auto& f) { return f.first == id; });
  };
  for (const PointerEvent& e : events) {
    Vector2 p = ToOverlay(e.position);
    auto it = find(e.fingerId);
    switch (e.phase) {
      case TouchPhase::Began:
        if (it != fingers_.end()) fingers_.erase(it);
        if (OverItem(p)) {
          fingers_.push_back({e.fingerId, {p, p}});
          claimedThisFrame_.push_back(e.fingerId);
        }
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (it != fingers_.end()) it->second.now = p;
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        if (it == fingers_.end()) break;
        if (e.phase == TouchPhase::Ended) releases_.push_back({it->second.start, p});
        // The finger's entry is erased next, so this list keeps ClaimsFinger true for the rest of
        // the frame in which it lifts.
        claimedThisFrame_.push_back(e.fingerId);
        fingers_.erase(it);
        break;
    }
  }
}

bool Overlay::ClaimsFinger(int finger) const {
  for (auto& [id, f] : fingers_)
    if (id == finger) return true;
  return std::find(claimedThisFrame_.begin(), claimedThisFrame_.end(), finger) != claimedThisFrame_.end();
}

void Overlay::EndFrame(UIDrawList& out) {
  drawn_ = std::move(items_);
  items_.clear();
  tint = Color::White();
  for (auto it = presses_.begin(); it != presses_.end();) {
    if (it->framesLeft-- <= 0) {
      Log("Overlay: no button \"" + it->label + "\" was drawn; the press was dropped");
      it = presses_.erase(it);
    } else {
      ++it;
    }
  }
  for (const OverlayItem& item : drawn_) {
    const OverlayStyle& s = item.style;
    bool pressed = item.kind == OverlayItemKind::Button && item.pressed;
    if (item.kind != OverlayItemKind::Label) {
      UIDrawCommand box;
      box.kind = UIDrawCommand::Kind::Rect;
      box.rect = item.rect;
      box.color = Mul(pressed ? s.pressedBackground : s.background, item.tint);
      box.outline = Mul(s.outline, item.tint);
      box.rounding = s.rounding;
      box.source = item.text;
      out.commands.push_back(std::move(box));
    }
    if (item.text.empty()) continue;
    UIDrawCommand text;
    text.kind = UIDrawCommand::Kind::Text;
    float pad = item.kind == OverlayItemKind::Label ? 0.0f : 4.0f;
    // Box and button text is inset by 4 pixels on each side: a 100 x 30 button at (10, 10) gets a
    // text rectangle of 92 x 22 at (14, 14).
    text.rect = {item.rect.x + pad, item.rect.y + pad, item.rect.width - 2 * pad, item.rect.height - 2 * pad};
    text.color = Mul(pressed ? s.pressedTextColor : s.textColor, item.tint);
    text.runs = ParseRichText(item.text, text.color, true, s.font && s.font->bold);
    text.fontPixels = s.fontSize;
    text.alignment = s.alignment;
    text.wrap = s.wordWrap;
    text.source = item.text;
    out.commands.push_back(std::move(text));
  }
}

}  // namespace fl
