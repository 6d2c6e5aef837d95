// Input recordings: every frame's input state, written to and read from a file, so that a run can
// be replayed exactly.
//
// Contract:
// - An InputFrame is everything the game could read of one frame's input: the named buttons held,
//   gone down and gone up, the named axes that were not 0, the pointer events (touches and the
//   mouse acting as a touch), the mouse position, the frame's real duration and the commands the
//   script runner issued before it (UI clicks by object path, overlay presses by label). The
//   virtual buttons and axes are not stored: the touch controls rebuild them from the pointer
//   events.
// - File format: text, one JSON document per line. The first line is the header
//   {"format": "frontline input", "version": 1, "screen": [width, height]}; each further line is
//   one frame, empty members left out:
//   {"dt": 0.0166667, "held": ["Fire"], "down": ["Fire"], "up": [], "axes": {"Mouse X": 1.5},
//    "pointer": [[finger, "Began", x, y, dx, dy], ...], "mouse": [x, y], "commands": ["click /A/B"]}
//   Numbers are written in their shortest exact form, so a file read back gives the same floats.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/device_event.h"

namespace fl {

struct PointerEvent {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;  // screen pixels, origin bottom-left, y up
  Vector2 delta;     // movement since this finger's previous event
  bool operator==(const PointerEvent&) const = default;
};

struct InputFrame {
  float deltaTime = 0;
  std::vector<std::string> held;
  std::vector<std::string> down;
  std::vector<std::string> up;
  std::vector<std::pair<std::string, float>> axes;
  std::vector<PointerEvent> pointer;
  Vector2 mousePosition;
  std::vector<std::string> commands;
  bool operator==(const InputFrame&) const = default;
};

struct InputRecording {
  int screenWidth = 1280;
  int screenHeight = 720;
  std::vector<InputFrame> frames;

  bool Write(const std::string& path, std::string& error) const;
  // Replaces this recording with the file's; false with a message naming the line on failure.
  bool Read(const std::string& path, std::string& error);
  std::string ToText() const;
  bool FromText(std::string_view text, std::string& error);
};

const char* TouchPhaseName(TouchPhase phase);
// The header line and one frame's line of the file format (no newline).
std::string InputRecordingHeader(int screenWidth, int screenHeight);
std::string InputFrameLine(const InputFrame& frame);

}  // namespace fl
