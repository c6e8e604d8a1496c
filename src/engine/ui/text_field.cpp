/*
 * Edits a UTF-8 string at a caret held as a byte offset. Typed text is filtered and inserted
 * there, while keys move or erase by whole code points through _prev and _next; signals go out
 * once text and caret are both updated. Drawing adjusts the horizontal scroll to keep the caret in
 * view, and a later click uses that scroll to find its place in the text.
 */
#include "engine/ui/text_field.h"

#include "engine/core/utf8.h"

#include <algorithm>

namespace quorl {

namespace {

// Counts code points, not bytes: a two-byte letter adds one.
size_t cp_count(std::string_view s) {
  size_t n = 0, i = 0;
  uint32_t cp = 0;
  while (i < s.size()) {
    utf8_next(s, i, cp);
    ++n;
  }
  return n;
}

// Covers the ASCII and C1 control ranges, DEL, and the Unicode line and paragraph separators,
// which would break the single line.
bool is_control(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

TextField::TextField(std::string t, int max_len) {
  focusable = true;
  mouse_filter = MouseFilter::STOP;
  // The limit is set first so that the initial text is cut to it.
  set_max_length(max_len);
  set_text(t);
}

size_t TextField::length() const { return cp_count(_text); }

void TextField::set_max_length(int n) {
  _max_length = std::max(n, 0);
  // Text that is now too long goes through set_text again, which cuts it, moves the caret to the
  // end and emits nothing. Passing _text is fine because set_text builds a new string before
  // replacing it.
  if (_max_length > 0 && length() > static_cast<size_t>(_max_length)) set_text(_text);
}

void TextField::set_text(std::string_view t) {
  std::string fixed = utf8_fix(t);
  std::string out;
  size_t i = 0, n = 0;
  uint32_t cp = 0;
  while (i < fixed.size()) {
    if (_max_length > 0 && n >= static_cast<size_t>(_max_length)) break;
    utf8_next(fixed, i, cp);
    // Dropped characters don't count towards the limit.
    if (is_control(cp)) continue;
    utf8_append(out, cp);
    ++n;
  }
  _text = std::move(out);
  _caret = _text.size();
  _scroll_x = 0.0f;
}

// Offsets past the end are clamped, and one inside a character moves back to its first byte: UTF-8
// continuation bytes have the top bits 10. Offset 1 in a leading two-byte letter becomes 0.
void TextField::set_caret(size_t off) {
  off = std::min(off, _text.size());
  while (off > 0 && off < _text.size() && (static_cast<unsigned char>(_text[off]) & 0xC0) == 0x80) --off;
  _caret = off;
}

size_t TextField::_prev(size_t i) const {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(_text[i]) & 0xC0) == 0x80) --i;
  return i;
}

size_t TextField::_next(size_t i) const {
  if (i >= _text.size()) return _text.size();
  uint32_t cp = 0;
  utf8_next(_text, i, cp);
  return i;
}

bool TextField::_on_text(const UiEvent& e) {
  if (!editable || !enabled()) return false;
  size_t have = length();
  std::string ins;
  size_t i = 0;
  uint32_t cp = 0;
  while (i < e.text.size()) {
    if (_max_length > 0 && have >= static_cast<size_t>(_max_length)) break;
    // Bytes that fail to decode are skipped here, not repaired as in set_text.
    if (!utf8_next(e.text, i, cp) || is_control(cp)) continue;
    utf8_append(ins, cp);
    ++have;
  }
  // The event is still handled when nothing could be inserted, but no change is signalled.
  if (ins.empty()) return true;
  _text.insert(_caret, ins);
  // Moved before the signal, so a handler sees the caret after the new text.
  _caret += ins.size();
  text_changed.emit(_text);
  return true;
}

bool TextField::_on_key(const UiEvent& e) {
  if (!enabled()) return false;
  switch (e.key) {
    case UiKey::BACKSPACE:
      // The key is handled even when there is nothing to erase or the field is read-only.
      if (editable && _caret > 0) {
        size_t p = _prev(_caret);
        _text.erase(p, _caret - p);
        _caret = p;
        text_changed.emit(_text);
      }
      return true;
    case UiKey::DELETE:
      if (editable && _caret < _text.size()) {
        // The caret stays, since the text after it closes up to the same offset.
        _text.erase(_caret, _next(_caret) - _caret);
        text_changed.emit(_text);
      }
      return true;
    case UiKey::LEFT: _caret = _prev(_caret); return true;
    case UiKey::RIGHT: _caret = _next(_caret); return true;
    case UiKey::HOME: _caret = 0; return true;
    case UiKey::END: _caret = _text.size(); return true;
    case UiKey::ENTER: text_submitted.emit(_text); return true;
    // Space arrives as text too; the key must not also press a button.
    case UiKey::SPACE: return true;
    default: return false;
  }
}

Rect2 TextField::_inner() const {
  const Theme& t = theme();
  return {rect().pos + Vec2(t.field_pad_h, t.field_pad_v),
          glm::max(rect().size - Vec2(2.0f * t.field_pad_h, 2.0f * t.field_pad_v), Vec2(0.0f))};
}

size_t TextField::_offset_at(float x) const {
  // Undoes the scroll, giving a distance from the start of the text.
  float rel = x - (_inner().left() - _scroll_x);
  size_t best = 0;
  float prev_w = 0.0f;
  for (size_t i = 0; i < _text.size();) {
    size_t n = _next(i);
    float w = fonts().text_size(std::string_view(_text).substr(0, n), _size(), theme().font).x;
    // The nearer side of a character wins. With characters ending at 10 and 20, a click at 12 is
    // before the midpoint 15 and lands between them; one at 16 lands after the second.
    if (rel < (prev_w + w) * 0.5f) return i;
    prev_w = w;
    i = n;
    best = n;
  }
  return best;
}

bool TextField::_on_pointer(const UiEvent& e) {
  if (!enabled()) return false;
  if (e.type == UiEvent::Type::POINTER_DOWN && e.button == 1) {
    _caret = _offset_at(e.pos.x);
    return true;
  }
  // Release and move change nothing but are reported as handled.
  return e.type == UiEvent::Type::POINTER_UP || e.type == UiEvent::Type::POINTER_MOVE;
}

Vec2 TextField::_content_min_size(float) const {
  const Theme& t = theme();
  return {2.0f * t.field_pad_h + 40.0f, fonts().line_height(_size(), t.font) + 2.0f * t.field_pad_v};
}

void TextField::_draw(Canvas& c) const {
  const Theme& t = theme();
  c.rect_filled(rect(), t.field_bg);
  float bw = t.field_border_width;
  c.rect_outline(Rect2(rect().pos + Vec2(bw * 0.5f), rect().size - Vec2(bw)), has_focus() ? t.accent : t.field_border, bw);
  Rect2 in = _inner();
  float caret_x = fonts().text_size(std::string_view(_text).substr(0, _caret), _size(), t.font).x;
  // Keep the caret inside the box, and scroll no further than the text needs.
  const float full = fonts().text_size(_text, _size(), t.font).x;
  _scroll_x = std::min(_scroll_x, std::max(0.0f, full - in.size.x));
  // In a box 100 wide, a caret at 130 with no scroll moves the scroll to 30, putting the caret at
  // the right edge.
  if (caret_x - _scroll_x > in.size.x) _scroll_x = caret_x - in.size.x;
  if (caret_x - _scroll_x < 0.0f) _scroll_x = caret_x;
  // The extra pixel keeps a caret standing on the edge from being cut.
  c.push_clip(in.grown(1.0f));
  // Starts left by the scroll and is widened by the same amount, so the right edge stays on the
  // box's.
  Rect2 line{{in.left() - _scroll_x, in.top()}, {in.size.x + _scroll_x, in.size.y}};
  if (_text.empty() && !placeholder.empty()) {
    c.text_in_box(line, placeholder, _size(), t.placeholder, HAlign::LEFT, VAlign::MIDDLE, t.font);
  } else {
    c.text_in_box(line, _text, _size(), enabled() ? t.text : t.text_disabled, HAlign::LEFT, VAlign::MIDDLE, t.font);
  }
  if (has_focus() && editable) {
    float x = in.left() - _scroll_x + caret_x;
    float h = fonts().line_height(_size(), t.font);
    c.line({x, in.center().y - h * 0.5f}, {x, in.center().y + h * 0.5f}, t.accent, 1.5f);
  }
  c.pop_clip();
}

}  // namespace quorl
