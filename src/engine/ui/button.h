// A focusable push button: `pressed` fires on a click (press and release
// inside) and on accept (Enter, Space, the pad's A) while focused.
#pragma once

#include "engine/scene/signal.h"
#include "engine/ui/control.h"

#include <optional>

namespace quorl {

class Button : public Control {
 public:
  explicit Button(std::string text = {});

  std::string text;
  HAlign align = HAlign::LEFT;
  std::optional<Color> text_color;
  float font_size = 0.0f;  // 0: the theme's button size
  std::optional<FontId> font;

  Signal<> pressed;

  // Acts as a click would (disabled buttons ignore it).
  void press();
  // Held down by a pointer right now.
  bool is_held() const { return _held; }

  bool _on_pointer(const UiEvent& e) override;
  bool _on_nav(UiNav n) override;
  void _on_pointer_cancel() override { _held = false; }

 protected:
  Vec2 _content_min_size(float width) const override;
  void _draw(Canvas& c) const override;
  virtual void _activate() { pressed.emit(); }
  // Drawing pieces for derived buttons.
  void _draw_frame(Canvas& c) const;
  Rect2 _inner_rect() const;
  float _font_size() const { return font_size > 0.0f ? font_size : theme().button_font_size; }
  FontId _font() const { return font ? *font : theme().button_font; }
  Color _text_color() const;
  Vec2 _pads() const;

 private:
  bool _held = false;
};

}  // namespace quorl
