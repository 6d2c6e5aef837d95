/*
 * Splits each run into words and stretches of spaces, gathers them into lines, then places the
 * lines once their total height is known. Placement has to be a second pass because vertical
 * alignment depends on every line's height and horizontal alignment on each line's final width.
 * Pieces keep the index of their run, from which size and style are looked up again.
 */
#include "platform/ui/backend/text_layout.h"

#include <algorithm>

namespace fl {
namespace {

struct Piece {
  size_t run;
  std::string text;
  float width;
  bool space;
};

struct Line {
  std::vector<Piece> pieces;
  float width = 0;         // without trailing spaces
  float widthSpaces = 0;   // with them
  float height = 0;
  bool wrapped = false;   // began by a wrap, not by '\n'
};

}  // namespace

std::vector<PlacedText> LayoutText(const std::vector<TextRun>& runs, const Rect& rect, float pixels,
                                   TextAnchor alignment, float lineSpacing, bool wrap, const TextMetrics& metrics) {
  auto runPixels = [&](size_t r) { return runs[r].size > 0 ? runs[r].size : pixels; };
  std::vector<Line> lines(1);
  auto lineHeightOf = [&](size_t r) { return metrics.LineHeight(runPixels(r)) * lineSpacing; };
  float baseHeight = metrics.LineHeight(pixels) * lineSpacing;

  auto addPiece = [&](Piece p) {
    Line& line = lines.back();
    // The line.pieces check lets an overlong word start a line, so no empty line is made before
    // it. In a width of 100, a word of 50, a space of 5 and another word of 50 reach 105 and wrap.
    if (!p.space && wrap && !line.pieces.empty() && line.widthSpaces + p.width > rect.width + 0.01f) {
      // Wrap: drop the spaces the old line ends with.
      while (!line.pieces.empty() && line.pieces.back().space) line.pieces.pop_back();
      line.widthSpaces = line.width;
      lines.emplace_back();
      lines.back().wrapped = true;
    }
    // Looked up again because emplace_back may have moved the lines and invalidated the earlier
    // reference.
    Line& target = lines.back();
    if (p.space && target.pieces.empty() && target.wrapped) return;  // no leading space after a wrap
    target.widthSpaces += p.width;
    // A word also takes in the spaces before it, so width covers inner spaces but not trailing
    // ones.
    if (!p.space) target.width = target.widthSpaces;
    target.height = std::max(target.height, lineHeightOf(p.run));
    target.pieces.push_back(std::move(p));
  };

  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& t = runs[r].text;
    float px = runPixels(r);
    size_t i = 0;
    while (i < t.size()) {
      if (t[i] == '\n') {
        // The newline's own run counts towards the height, so a blank line in large text is tall.
        lines.back().height = std::max(lines.back().height, lineHeightOf(r));
        lines.emplace_back();
        ++i;
        continue;
      }
      // Only the space character separates words; a tab stays inside its word.
      bool space = t[i] == ' ';
      size_t j = i;
      while (j < t.size() && t[j] != '\n' && (t[j] == ' ') == space) ++j;
      std::string text = t.substr(i, j - i);
      float w = metrics.Width(text, runs[r].bold, px);
      addPiece({r, std::move(text), w, space});
      i = j;
    }
  }

  float total = 0;
  for (auto& l : lines) {
    // A line that received no piece or newline, as with empty input or after a final newline,
    // still takes up the base height.
    if (l.height <= 0) l.height = baseHeight;
    total += l.height;
  }
  int vertical = static_cast<int>(alignment) / 3;    // 0 upper, 1 middle, 2 lower
  int horizontal = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
  float y = rect.y;
  if (vertical == 1) y = rect.y + (rect.height - total) * 0.5f;
  if (vertical == 2) y = rect.y + rect.height - total;

  std::vector<PlacedText> out;
  for (auto& l : lines) {
    float x = rect.x;
    if (horizontal == 1) x = rect.x + (rect.width - l.width) * 0.5f;
    if (horizontal == 2) x = rect.x + rect.width - l.width;
    for (auto& p : l.pieces) {
      const TextRun& run = runs[p.run];
      float px = runPixels(p.run);
      // Smaller runs sit on the line's baseline rather than its top.
      float dy = l.height - metrics.LineHeight(px) * lineSpacing;
      // Spaces produce no output but still advance x.
      if (!p.space) out.push_back({p.text, run.color, run.bold, px, {x, y + dy}});
      x += p.width;
    }
    y += l.height;
  }
  return out;
}

}  // namespace fl
