/*
 * Turns marked-up text into runs of one style each by scanning it once from left to right. Plain
 * characters gather in a pending string; an accepted tag first flushes that string as a run in the
 * current style and then changes the style, while the open list remembers what each tag replaced.
 * ParseRichText starts from an empty vector, and ParseRichTextInto writes over the caller's runs.
 */
#include "platform/ui/rich_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace fl {
namespace {

struct NamedColor {
  const char* name;
  uint32_t rgb;
};

// Colours are packed as 0xRRGGBB. Names must be lower case here, since the lookup lowers its
// argument and compares exactly.
constexpr NamedColor kColors[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},   {"blue", 0x0000ff},   {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"gray", 0x808080},    {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},   {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080},  {"red", 0xff0000},    {"silver", 0xc0c0c0},
    {"teal", 0x008080},   {"white", 0xffffff},   {"yellow", 0xffff00},
};

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Style {
  Color color;
  bool bold = false;
  bool italic = false;
  float size = 0;
};

enum class TagKind { Bold, Italic, Color, Size };

}  // namespace

std::optional<Color> ParseRichTextColor(std::string_view colour) {
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (colour.size() >= 2 && colour.front() == '"' && colour.back() == '"') colour = colour.substr(1, colour.size() - 2);
  if (!colour.empty() && colour[0] == '#') {
    std::string_view hex = colour.substr(1);
    // With six or eight digits the pairs read below stay within the text. With six, ch[3] keeps
    // its 1 and the colour is opaque: "#ff8000" gives 1, 128/255, 0, 1.
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size(); i += 2) {
      int hi = Hex(hex[i]), lo = Hex(hex[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{ch[0], ch[1], ch[2], ch[3]};
  }
  std::string name = Lower(colour);
  for (auto& c : kColors)
    if (name == c.name)
      return Color{((c.rgb >> 16) & 0xff) / 255.0f, ((c.rgb >> 8) & 0xff) / 255.0f, (c.rgb & 0xff) / 255.0f, 1};
  return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, bool richText, bool bold) {
  std::vector<TextRun> runs;
  ParseRichTextInto(runs, text, baseColor, richText, bold);
  return runs;
}

// text must not point into the strings of runs, because these are overwritten while text is still
// being read.
void ParseRichTextInto(std::vector<TextRun>& runs, std::string_view text, Color baseColor, bool richText, bool bold) {
  Style base{baseColor, bold, false, 0};
  // Working lists kept per thread, so that text parsed every frame allocates nothing.
  thread_local std::vector<std::pair<TagKind, Style>> openScratch;
  thread_local std::string pendingScratch;
  std::vector<std::pair<TagKind, Style>>& open = openScratch;  // each open tag with the style it replaced
  std::string& pending = pendingScratch;
  open.clear();
  pending.clear();
  Style style = base;
  size_t used = 0;  // runs written so far; the rest of `runs` is old storage

  auto flush = [&] {
    if (pending.empty()) return;
    // Merging with the previous run keeps a tag without content from splitting text: "a<b></b>b"
    // flushes "a", then finds "b" in the same style and yields the single run "ab".
    if (used > 0) {
      TextRun& last = runs[used - 1];
      if (last.color == style.color && last.bold == style.bold && last.italic == style.italic && last.size == style.size) {
        last.text += pending;
        pending.clear();
        return;
      }
    }
    if (used < runs.size()) {
      TextRun& r = runs[used];
      r.text.assign(pending);
      r.color = style.color;
      r.bold = style.bold;
      r.italic = style.italic;
      r.size = style.size;
    } else {
      runs.push_back({pending, style.color, style.bold, style.italic, style.size});
    }
    ++used;
    pending.clear();
  };

  // Tries to read a tag at text[i] == '<'; returns its length, or 0 when it is not a tag.
  auto tryTag = [&](size_t i) -> size_t {
    size_t close = text.find('>', i + 1);
    if (close == std::string_view::npos) return 0;
    std::string_view body = text.substr(i + 1, close - i - 1);
    if (body.empty()) return 0;
    bool closing = body[0] == '/';
    if (closing) body.remove_prefix(1);
    std::string_view name = body;
    std::string_view value;
    if (size_t eq = body.find('='); eq != std::string_view::npos) {
      name = body.substr(0, eq);
      value = body.substr(eq + 1);
    }
    std::string lname = Lower(name);
    TagKind kind;
    if (lname == "b") kind = TagKind::Bold;
    else if (lname == "i") kind = TagKind::Italic;
    else if (lname == "color") kind = TagKind::Color;
    else if (lname == "size") kind = TagKind::Size;
    else return 0;

    if (closing) {
      if (!value.empty()) return 0;
      for (size_t k = open.size(); k-- > 0;) {
        if (open[k].first != kind) continue;
        flush();
        // Undo this tag's change only; tags opened after it keep theirs.
        Style before = open[k].second;
        // In "<b>1<i>2</b>3" the closing tag clears bold and leaves italic on, so 3 is italic
        // only. Restoring the whole saved style would switch italic off too.
        switch (kind) {
          case TagKind::Bold: style.bold = before.bold; break;
          case TagKind::Italic: style.italic = before.italic; break;
          case TagKind::Color: style.color = before.color; break;
          case TagKind::Size: style.size = before.size; break;
        }
        open.erase(open.begin() + static_cast<long>(k));
        return close - i + 1;
      }
      return 0;
    }
    Style next = style;
    switch (kind) {
      case TagKind::Bold:
      case TagKind::Italic:
        if (!value.empty()) return 0;
        (kind == TagKind::Bold ? next.bold : next.italic) = true;
        break;
      case TagKind::Color: {
        auto c = ParseRichTextColor(value);
        if (!c) return 0;
        next.color = *c;
        break;
      }
      case TagKind::Size: {
        std::string v(value);
        char* end = nullptr;
        float s = std::strtof(v.c_str(), &end);
        // strtof must use up the whole value, so "12px" is rejected. The comparison also turns
        // away NaN, and 0, which in a run means the text's own size.
        if (v.empty() || end != v.c_str() + v.size() || !(s > 0)) return 0;
        next.size = s;
        break;
      }
    }
    flush();
    open.emplace_back(kind, style);
    style = next;
    return close - i + 1;
  };

  for (size_t i = 0; i < text.size();) {
    if (richText && text[i] == '<') {
      if (size_t n = tryTag(i)) {
        i += n;
        continue;
      }
    }
    // After a rejected '<' only that one character is taken, so a tag right behind it is still
    // found: "<<b>x" shows '<' and then a bold x.
    pending += text[i++];
  }
  flush();
  // Runs left over from a longer earlier text are cut off here.
  runs.resize(used);
}

}  // namespace fl
