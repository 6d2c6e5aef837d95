// Overlay: the immediate-mode UI for gameplay code (the shooter core's in-game menu): boxes,
// labels and buttons described afresh every frame they are shown.
//
// Contract:
// - Coordinates are screen pixels with the origin at the top-left corner, y down (unlike canvas
//   and input positions); screenWidth() / screenHeight() give the screen. Font sizes are pixels.
// - Calls made during a frame (frame and late steps) draw in that frame, after every canvas, in
//   call order. An item not described in a frame is gone in that frame.
// - Button(rect, text) returns true in the frame in which a finger (or the mouse) that went down
//   inside rect lifts inside rect. Pointer hits use the items of the previous frame: a touch that
//   begins on any overlay box or button belongs to the overlay and reaches no canvas control.
// - tint multiplies every colour drawn (text, backgrounds) by the calls that follow; it returns
//   to white at the end of every frame.
// - Headless, nothing is drawn but everything is recorded: drawnItems() lists the last frame's
//   items, and PressButton(label) makes the next Button call with that text return true (in this
//   frame if it is still to be drawn, else in the next), as if tapped. A press that no Button
//   call claims by the end of the next frame is dropped with a log line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input_recording.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/sprite.h"

namespace fl {

class Input;
struct UIDrawList;

struct OverlayStyle {
  Color textColor = Color::White();
  Color pressedTextColor = Color::White();
  Color background{0.15f, 0.15f, 0.15f, 0.85f};
  Color pressedBackground{0.35f, 0.35f, 0.35f, 0.95f};
  Color outline{1, 1, 1, 0.25f};
  float fontSize = 14;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  float rounding = 4;
  std::shared_ptr<const Font> font;  // none: the regular face
  bool wordWrap = false;

  static OverlayStyle DefaultBox();
  static OverlayStyle DefaultButton();
  static OverlayStyle DefaultLabel();
};

enum class OverlayItemKind { Box, Button, Label };

struct OverlayItem {
  OverlayItemKind kind = OverlayItemKind::Box;
  Rect rect;
  std::string text;
  OverlayStyle style;
  Color tint = Color::White();
  bool pressed = false;  // a button held down under a finger this frame
};

class Overlay {
 public:
  Color tint = Color::White();

  float screenWidth() const { return static_cast<float>(screenWidth_); }
  float screenHeight() const { return static_cast<float>(screenHeight_); }

  void Box(const Rect& rect, std::string_view text, const OverlayStyle& style = OverlayStyle::DefaultBox());
  bool Button(const Rect& rect, std::string_view text, const OverlayStyle& style = OverlayStyle::DefaultButton());
  void Label(const Rect& rect, std::string_view text, const OverlayStyle& style = OverlayStyle::DefaultLabel());

  // ---- Tests and scripts ----
  // True when a button with this text was drawn in the last frame; the press is queued either way.
  bool PressButton(std::string_view label);
  const std::vector<OverlayItem>& drawnItems() const { return drawn_; }
  const OverlayItem* FindDrawn(std::string_view text) const;

  // ---- UI system use ----
  // Scripted presses are kept in the input recording through `input` (may be null).
  void SetInput(Input* input) { input_ = input; }
  // Starts a frame: the pointer events of the frame and the screen size.
  void BeginFrame(const std::vector<PointerEvent>& events, int screenWidth, int screenHeight);
  // The overlay took this finger this frame (it began on an overlay item).
  bool ClaimsFinger(int finger) const;
  // Ends the frame: its items become drawnItems() and are appended to `out`.
  void EndFrame(UIDrawList& out);

 private:
  struct Finger {
    Vector2 start;
    Vector2 now;
  };
  struct Release {
    Vector2 start;
    Vector2 end;
    bool used = false;
  };
  struct QueuedPress {
    std::string label;
    int framesLeft;
  };
  Vector2 ToOverlay(Vector2 screen) const { return {screen.x, static_cast<float>(screenHeight_) - screen.y}; }
  bool OverItem(Vector2 p) const;
  void Add(OverlayItemKind kind, const Rect& rect, std::string_view text, const OverlayStyle& style, bool pressed);

  Input* input_ = nullptr;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  std::vector<OverlayItem> items_;
  std::vector<OverlayItem> drawn_;
  std::vector<std::pair<int, Finger>> fingers_;
  std::vector<Release> releases_;
  std::vector<int> claimedThisFrame_;
  std::vector<QueuedPress> presses_;
};

}  // namespace fl
