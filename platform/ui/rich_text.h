// Rich text: the markup of UI texts, parsed into runs of one style each.
//
// Contract:
// - Tags: <b>...</b> bold, <i>...</i> italic, <color=NAME>...</color> or <color=#rrggbb> /
//   <color=#rrggbbaa>, <size=N>...</size> (N in canvas units). Tags nest; a closing tag ends the
//   innermost open tag of its kind; tags left open run to the end of the text.
// - Colour names: aqua, black, blue, brown, cyan, darkblue, fuchsia, green, grey, gray, lightblue,
//   lime, magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow.
// - Anything that is not a well-formed known tag (an unknown tag, a bad colour, a closing tag with
//   nothing open, a lone '<') is shown as written. With rich text off every character is shown.
// - Runs keep the text's order; adjacent characters of the same style form one run; empty runs
//   are left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace fl {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextRun {
  std::string text;
  Color color;
  bool bold = false;
  bool italic = false;
  float size = 0;  // 0: the text's own size; else a <size> value
  bool operator==(const TextRun&) const = default;
};

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, bool richText, bool bold = false);
// The same runs written over `runs`, reusing its elements (and their strings' storage).
void ParseRichTextInto(std::vector<TextRun>& runs, std::string_view text, Color baseColor, bool richText,
                       bool bold = false);

// A colour by rich-text name or "#rrggbb(aa)"; nullopt when it is neither.
std::optional<Color> ParseRichTextColor(std::string_view colour);

}  // namespace fl
