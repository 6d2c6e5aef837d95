// Text layout: rich-text runs placed in a rectangle, with word wrap and the nine alignments.
// Backend-independent: the drawing backend supplies the font measurements.
//
// Contract:
// - Lines break at '\n' and, with wrap on, before a word that would cross the right edge (a word
//   wider than the whole line stays on a line of its own and overflows). Spaces at a wrapped
//   line's end do not count for alignment. Text that does not fit the height overflows it
//   (best fit is off).
// - Each line is as tall as its largest run's line height times lineSpacing; lines stack from the
//   top (Upper), centre (Middle) or bottom (Lower) of the rectangle; each line sits at the left,
//   centre or right.
// - Coordinates: pixels, origin top-left, y down; positions are the top-left of each piece.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/rich_text.h"

namespace fl {

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual float Width(std::string_view text, bool bold, float pixels) const = 0;
  virtual float LineHeight(float pixels) const = 0;
};

struct PlacedText {
  std::string text;
  Color color;
  bool bold = false;
  float pixels = 0;
  Vector2 position;
};

std::vector<PlacedText> LayoutText(const std::vector<TextRun>& runs, const Rect& rect, float pixels,
                                   TextAnchor alignment, float lineSpacing, bool wrap, const TextMetrics& metrics);

}  // namespace fl
