/*
 * Measures and draws text with the same font, size and wrapping, so the height asked for fits the
 * lines drawn as long as the width is the same.
 */
#include "engine/ui/label.h"

#include "engine/ui/ui_root.h"

namespace quorl {

Label::Label(std::string t) : text(std::move(t)) { mouse_filter = MouseFilter::IGNORE; }

std::vector<std::string> Label::lines(float width) const {
  const FontSet& f = fonts();
  if (autowrap && width > 0.0f) return f.wrap(text, effective_font_size(), width, effective_font());
  return f.wrap(text, effective_font_size(), 1e30f, effective_font());
}

Vec2 Label::_content_min_size(float width) const {
  const FontSet& f = fonts();
  float size = effective_font_size();
  // Empty text still takes up one line's height.
  if (text.empty()) return {0.0f, f.line_height(size, effective_font())};
  if (autowrap) {
    auto ls = lines(width);
    // Asks for no width, since the text wraps to what it is given; a width of 0 or less counts the
    // lines unwrapped.
    return {0.0f, f.line_height(size, effective_font()) * static_cast<float>(ls.size())};
  }
  return f.text_size(text, size, effective_font());
}

void Label::_draw(Canvas& c) const {
  if (text.empty()) return;
  Color col = color ? *color : theme().text;
  std::string joined;
  if (autowrap) {
    for (const auto& l : lines(rect().size.x)) {
      if (!joined.empty()) joined += '\n';
      joined += l;
    }
  } else {
    joined = text;
  }
  c.text_in_box(rect(), joined, effective_font_size(), col, h_align, v_align, effective_font());
}

}  // namespace quorl
