// Texts: rich-text parsing and the placement of lines by alignment and word wrap.
#include <gtest/gtest.h>

#include "platform/ui/backend/text_layout.h"
#include "platform/ui/rich_text.h"

namespace fl::test {
namespace {

// Checks the two stages a text passes through: ParseRichText splits a string into styled runs, and
// LayoutText places those runs inside a rectangle. Show flattens runs into one string, so a table
// row can state a whole parse result. Lay feeds parsed text to the layout with made-up metrics,
// which makes every position computable by hand. Positions are measured from the top-left, with y
// growing downward.
const Color kBase{0.2f, 0.2f, 0.2f, 1};
const Color kRed{1, 0, 0, 1};

// Writes each run as its text followed by the styles that are set, in a fixed order: b, i, size,
// colour. A colour equal to kBase is left out, and no runs at all give an empty string.
std::string Show(const std::vector<TextRun>& runs) {
  std::string s;
  for (auto& r : runs) {
    s += "[" + r.text;
    if (r.bold) s += "|b";
    if (r.italic) s += "|i";
    if (r.size > 0) s += "|" + std::to_string(static_cast<int>(r.size));
    if (!(r.color == kBase)) {
      char buf[32];
      // Adding 0.5 rounds to the nearest byte, so a channel parsed from hex prints as the same two
      // digits even if the float product falls slightly short.
      std::snprintf(buf, sizeof buf, "|%02x%02x%02x%02x", static_cast<int>(r.color.r * 255 + 0.5f),
                    static_cast<int>(r.color.g * 255 + 0.5f), static_cast<int>(r.color.b * 255 + 0.5f),
                    static_cast<int>(r.color.a * 255 + 0.5f));
      s += buf;
    }
    s += "]";
  }
  return s;
}

TEST(RichTextTest, TagsStyleRunsAndAnythingElseShowsAsWritten) {
  struct Case {
    const char* text;
    const char* runs;
  } cases[] = {
      {"plain", "[plain]"},
      {"TotalCash 450 $", "[TotalCash 450 $]"},
      {"<color=red>NPC can't find Navmesh:</color> Please bake", "[NPC can't find Navmesh:|ff0000ff][ Please bake]"},
      {"<color=#00ff00>go</color>", "[go|00ff00ff]"},
      {"<color=#11223344>x</color>", "[x|11223344]"},
      {"<b>Missions</b>", "[Missions|b]"},
      {"a<b>b<color=red>c</color>d</b>e", "[a][b|b][c|b|ff0000ff][d|b][e]"},
      {"<b><i>both</i></b>", "[both|b|i]"},
      {"<size=40>Big</size> small", "[Big|40][ small]"},
      {"<color=red>never closed", "[never closed|ff0000ff]"},
      {"<b>bold <color=blue>and blue</b> still blue</color>", "[bold |b][and blue|b|0000ffff][ still blue|0000ffff]"},
      {"a < b and c > d", "[a < b and c > d]"},
      {"<u>under</u>", "[<u>under</u>]"},
      {"<color=nope>x</color>", "[<color=nope>x</color>]"},
      {"<color=#12345>x", "[<color=#12345>x]"},
      {"</b>stray", "[</b>stray]"},
      {"<size=-3>x</size>", "[<size=-3>x</size>]"},
      {"<COLOR=RED>caps</COLOR>", "[caps|ff0000ff]"},
      {"", ""},
      {"<b></b>", ""},
  };
  // Closing a tag ends its own style alone, so blue outlives the bold it was opened in. A tag with
  // an unknown name or a bad value stays in the text, and so does its closing tag. Tags around
  // nothing produce no run.
  for (auto& c : cases) EXPECT_EQ(Show(ParseRichText(c.text, kBase, true)), c.runs) << c.text;
}

TEST(RichTextTest, WithRichTextOffTagsAreText) {
  EXPECT_EQ(Show(ParseRichText("<b>x</b>", kBase, false)), "[<b>x</b>]");
  // The last argument makes the starting style bold, independently of whether tags are parsed.
  EXPECT_EQ(Show(ParseRichText("x", kBase, false, true)), "[x|b]") << "a bold text style";
}

// Every character is half the font size wide; a line is the font size tall.
class FixedMetrics : public TextMetrics {
 public:
  // At size 10 a regular character is 5 pixels wide and a bold one 6. The count is in bytes, so
  // these tests keep to ASCII text.
  float Width(std::string_view text, bool bold, float px) const override {
    return static_cast<float>(text.size()) * px * (bold ? 0.6f : 0.5f);
  }
  float LineHeight(float px) const override { return px; }
};

// Uses font size 10, so lines without a size tag are 10 pixels tall.
std::vector<PlacedText> Lay(const std::string& text, Rect rect, TextAnchor a, bool wrap = true) {
  return LayoutText(ParseRichText(text, kBase, true), rect, 10, a, 1, wrap, FixedMetrics());
}

TEST(TextLayoutTest, TheNineAlignments) {
  const Rect r{0, 0, 100, 40};
  struct Case {
    TextAnchor anchor;
    Vector2 at;
  } cases[] = {
      {TextAnchor::UpperLeft, {0, 0}},     {TextAnchor::UpperCenter, {45, 0}},   {TextAnchor::UpperRight, {90, 0}},
      {TextAnchor::MiddleLeft, {0, 15}},   {TextAnchor::MiddleCenter, {45, 15}}, {TextAnchor::MiddleRight, {90, 15}},
      {TextAnchor::LowerLeft, {0, 30}},    {TextAnchor::LowerCenter, {45, 30}},  {TextAnchor::LowerRight, {90, 30}},
  };
  // "ab" measures 10 x 10, leaving 90 free across and 30 down; middle alignments take half of
  // that, 45 and 15.
  for (auto& c : cases) {
    auto placed = Lay("ab", r, c.anchor);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].position, c.at) << static_cast<int>(c.anchor);
  }
}

TEST(TextLayoutTest, WordsWrapAtTheRightEdgeAndLinesBreakAtNewlines) {
  // Words of 15 pixels, spaces of 5: "aaa bbb" is 35 wide and fits in 40, "ccc" goes below.
  auto placed = Lay("aaa bbb ccc", {0, 0, 40, 100}, TextAnchor::UpperLeft);
  // Each word is placed as a piece of its own, even when two share a line: "bbb" starts at 15 + 5
  // = 20.
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[1].position, (Vector2{20, 0}));
  EXPECT_EQ(placed[2].text, "ccc");
  EXPECT_EQ(placed[2].position, (Vector2{0, 10})) << "no leading space on the wrapped line";

  // Centred lines are centred without their trailing space.
  placed = Lay("aaa bbb ccc", {0, 0, 40, 100}, TextAnchor::UpperCenter);
  // The first line is 35 wide, so it starts at (40 - 35) / 2; "ccc" starts at (40 - 15) / 2.
  EXPECT_EQ(placed[0].position.x, 2.5f);
  EXPECT_EQ(placed[2].position.x, 12.5f);

  placed = Lay("one\ntwo", {0, 0, 100, 100}, TextAnchor::LowerLeft);
  ASSERT_EQ(placed.size(), 2u);
  // Lower alignment moves the block of lines as a whole: two lines of 10 in a height of 100 start
  // at 80.
  EXPECT_EQ(placed[0].position, (Vector2{0, 80}));
  EXPECT_EQ(placed[1].position, (Vector2{0, 90}));

  // A word wider than the line overflows on a line of its own; with wrap off nothing wraps.
  placed = Lay("x supercalifragilistic y", {0, 0, 40, 100}, TextAnchor::UpperLeft);
  // The long word has 20 letters, 100 pixels in a line of 40. It is not split, and "y" has to go
  // below it.
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[1].position, (Vector2{0, 10}));
  EXPECT_EQ(placed[2].position, (Vector2{0, 20}));
  placed = Lay("aaa bbb ccc", {0, 0, 40, 100}, TextAnchor::UpperLeft, false);
  EXPECT_EQ(placed[2].position, (Vector2{40, 0}));
}

TEST(TextLayoutTest, StyledRunsMeasureWithTheirStyle) {
  auto placed = Lay("ab<b>cd</b>ef", {0, 0, 100, 20}, TextAnchor::UpperLeft);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[1].position.x, 10.0f);
  EXPECT_TRUE(placed[1].bold);
  // The bold "cd" takes 2 * 6 pixels, so "ef" starts at 10 + 12.
  EXPECT_EQ(placed[2].position.x, 22.0f) << "bold letters are wider in these metrics";
  // A larger run makes its line taller; smaller runs sit at the bottom of it.
  placed = Lay("a<size=20>B</size>", {0, 0, 100, 100}, TextAnchor::UpperLeft);
  ASSERT_EQ(placed.size(), 2u);
  // The line is 20 tall because of "B", and the 10-pixel "a" drops by the difference.
  EXPECT_EQ(placed[0].position.y, 10.0f);
  EXPECT_EQ(placed[1].position.y, 0.0f);
  EXPECT_EQ(placed[1].pixels, 20.0f);
}

}  // namespace
}  // namespace fl::test
