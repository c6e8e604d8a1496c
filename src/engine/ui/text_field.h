// One line of editable text. Typed text arrives as TEXT events (SDL's text
// input; the root's wants_text_input tells the input layer when to turn it
// on), editing keys as KEY events: Backspace, Delete, Left, Right, Home, End,
// Enter (submits). Control characters are dropped and `max_length` (code
// points, 0: no limit) cuts what doesn't fit.
#pragma once

#include "engine/scene/signal.h"
#include "engine/ui/control.h"

namespace quorl {

class TextField : public Control {
 public:
  explicit TextField(std::string text = {}, int max_length = 0);

  // Replaces the text (repaired to valid UTF-8, cut to max_length); caret to
  // the end; no signal.
  void set_text(std::string_view t);
  const std::string& text() const { return _text; }
  void set_max_length(int n);
  int max_length() const { return _max_length; }
  // Caret as a byte offset into text(), always on a code point boundary.
  size_t caret() const { return _caret; }
  void set_caret(size_t byte_offset);
  size_t length() const;  // code points

  std::string placeholder;
  bool editable = true;
  float font_size = 0.0f;  // 0: the theme's

  Signal<const std::string&> text_changed;
  Signal<const std::string&> text_submitted;

  bool _on_pointer(const UiEvent& e) override;
  bool _on_key(const UiEvent& e) override;
  bool _on_text(const UiEvent& e) override;
  bool _wants_text_input() const override { return editable && enabled(); }

 protected:
  Vec2 _content_min_size(float width) const override;
  void _draw(Canvas& c) const override;

 private:
  float _size() const { return font_size > 0.0f ? font_size : theme().font_size; }
  Rect2 _inner() const;
  size_t _prev(size_t i) const;
  size_t _next(size_t i) const;
  size_t _offset_at(float x) const;

  std::string _text;
  size_t _caret = 0;
  int _max_length = 0;
  mutable float _scroll_x = 0.0f;
};

}  // namespace quorl
