/*
 * Turns a Text component into a draw command: the string is parsed into styled runs, sizes go from
 * canvas units to screen pixels, and the rest of the layout settings are passed on.
 */
#include "platform/ui/text.h"

#include "platform/ui/draw_list.h"

namespace fl {

std::vector<TextRun> Text::Runs() const {
  bool bold = fontStyle == FontStyle::Bold || (font && font->bold);
  return ParseRichText(text, TintedColor(), richText, bold);
}

void Text::Emit(UIDrawList& out, const GraphicFrame& frame) const {
  if (text.empty()) return;
  UIDrawCommand& cmd = out.Add(UIDrawCommand::Kind::Text);
  cmd.color = TintedColor();
  cmd.rect = frame.drawRect;
  ParseRichTextInto(cmd.runs, text, TintedColor(), richText, fontStyle == FontStyle::Bold || (font && font->bold));
  // At scale 2 a run of size 20 becomes 40; runs without a positive size stay as they are.
  for (TextRun& r : cmd.runs)
    if (r.size > 0) r.size *= frame.scale;
  cmd.fontPixels = static_cast<float>(fontSize) * frame.scale;
  cmd.alignment = alignment;
  cmd.lineSpacing = lineSpacing;
  cmd.wrap = wrap;
  cmd.source = frame.source;
  // When parsing leaves no runs, the command added above is taken back.
  if (cmd.runs.empty()) out.DropLast();
}

void Text::Describe(TypeBuilder<Text>& t) {
  t.Base<Graphic>();
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("alignment", &Text::alignment);
  t.Field("richText", &Text::richText);
  t.Field("font", &Text::font);
  t.Field("fontStyle", &Text::fontStyle);
  t.Field("lineSpacing", &Text::lineSpacing);
  t.Field("wrap", &Text::wrap);
}

FL_REGISTER_COMPONENT(Text)

}  // namespace fl
