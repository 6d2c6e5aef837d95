// Text: a line or block of text in the object's rectangle.
//
// Contract:
// - text is drawn at fontSize canvas units (scaled to the screen with the canvas), in color, with
//   `font` (an Asset<Font>, regular when empty) and fontStyle, placed by alignment, wrapped at
//   word boundaries inside the rectangle's width, overflowing its height (no best fit).
// - With richText on, <b>, <i>, <color=...> and <size=...> tags style parts of the text (see
//   rich_text.h); with it off, tags show as written.
// - Gameplay sets `text` directly; the next drawn frame shows it.
#pragma once

#include <string>

#include "platform/core/registry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/sprite.h"

namespace fl {

enum class FontStyle { Normal, Bold };

class Text : public Graphic {
 public:
  Text() { color = Color{50.0f / 255, 50.0f / 255, 50.0f / 255, 1}; }

  std::string text;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  Asset<Font> font;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  bool wrap = true;

  // The styled runs of `text` (colours already tinted), sizes in canvas units.
  std::vector<TextRun> Runs() const;

  void Emit(UIDrawList& out, const GraphicFrame& frame) const override;

  static void Describe(TypeBuilder<Text>& t);
};

}  // namespace fl

FL_ENUM_NAMES(fl::TextAnchor, {fl::TextAnchor::UpperLeft, "UpperLeft"}, {fl::TextAnchor::UpperCenter, "UpperCenter"},
              {fl::TextAnchor::UpperRight, "UpperRight"}, {fl::TextAnchor::MiddleLeft, "MiddleLeft"},
              {fl::TextAnchor::MiddleCenter, "MiddleCenter"}, {fl::TextAnchor::MiddleRight, "MiddleRight"},
              {fl::TextAnchor::LowerLeft, "LowerLeft"}, {fl::TextAnchor::LowerCenter, "LowerCenter"},
              {fl::TextAnchor::LowerRight, "LowerRight"})
FL_ENUM_NAMES(fl::FontStyle, {fl::FontStyle::Normal, "Normal"}, {fl::FontStyle::Bold, "Bold"})
