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

  // Empties the list; the commands' storage is kept for Add, so that a list rebuilt every frame
  // allocates nothing once it has held as many commands of each kind.
  void Clear() {
    for (UIDrawCommand& c : commands) (c.kind == UIDrawCommand::Kind::Text ? spareText_ : spareOther_).push_back(std::move(c));
    commands.clear();
  }
  // A new command of that kind at the end, as a default one would be, on a cleared command's
  // storage. A Text command keeps its old runs (their strings' storage): the caller writes them
  // whole, as ParseRichTextInto does.
  UIDrawCommand& Add(UIDrawCommand::Kind kind) {
    bool text = kind == UIDrawCommand::Kind::Text;
    std::vector<UIDrawCommand>& spare = text ? spareText_ : spareOther_;
    if (spare.empty()) {
      commands.emplace_back().kind = kind;
      return commands.back();
    }
    UIDrawCommand& c = commands.emplace_back(std::move(spare.back()));
    spare.pop_back();
    std::vector<UIVertex> vertices = std::move(c.vertices);
    std::vector<TextRun> runs = std::move(c.runs);
    std::string source = std::move(c.source);
    vertices.clear();
    if (!text) runs.clear();
    source.clear();
    c = UIDrawCommand{};
    c.kind = kind;
    c.vertices = std::move(vertices);
    c.runs = std::move(runs);
    c.source = std::move(source);
    return c;
  }
  // Takes back the last command added (one that turned out to draw nothing).
  void DropLast() {
    UIDrawCommand& c = commands.back();
    (c.kind == UIDrawCommand::Kind::Text ? spareText_ : spareOther_).push_back(std::move(c));
    commands.pop_back();
  }

 private:
  std::vector<UIDrawCommand> spareText_, spareOther_;
};

}  // namespace fl
