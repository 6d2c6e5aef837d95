// The UI's draw list: what one frame of canvases and overlay draws, in drawing order, in the form
// a drawing backend consumes. The UI system builds it every frame (headless too, so tests can
// look at it); the ImGui backend draws it, the null backend keeps it.
//
// Coordinates are screen pixels with the origin at the top-left corner, y down (the drawing
// convention; the UI's layout works bottom-up and converts when it emits).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/sprite.h"

namespace fl {

struct UIVertex {
  Vector2 position;
  Vector2 uv;  // 0..1 over the sprite, (0, 0) its top-left pixel
};

struct UIDrawCommand {
  enum class Kind {
    Triangles,  // vertices (3 a triangle) textured with sprite (none: plain colour) times color
    Rect,       // a filled rectangle with rounded corners and an optional outline
    Text,       // runs laid out inside rect
  };
  Kind kind = Kind::Triangles;
  Color color;
  std::shared_ptr<const Sprite> sprite;
  std::vector<UIVertex> vertices;

  Rect rect;  // x, y: top-left corner
  float rounding = 0;
  Color outline = Color::Clear();

  std::vector<TextRun> runs;  // run sizes in pixels (0: fontPixels)
  float fontPixels = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;
  bool wrap = true;

  std::string source;  // the object path or overlay label that drew it
};

struct UIDrawList {
  int screenWidth = 0;
  int screenHeight = 0;
  std::vector<UIDrawCommand> commands;
};

}  // namespace fl
