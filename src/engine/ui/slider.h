// Horizontal slider from min_value to max_value, snapped to `step` (0: any
// value). Dragging sets the value under the pointer; left/right change it by
// one step while focused (a twentieth of the range without a step), Home and
// End jump to the ends. `value_changed` fires only when the value changes.
#pragma once

#include "engine/scene/signal.h"
#include "engine/ui/control.h"

namespace quorl {

class Slider : public Control {
 public:
  Slider(float min_value = 0.0f, float max_value = 1.0f, float step = 0.0f, float value = 0.0f);

  void set_range(float min_value, float max_value, float step);
  float min_value() const { return _min; }
  float max_value() const { return _max; }
  float step() const { return _step; }
  void set_value(float v);             // emits value_changed when it changed
  void set_value_no_signal(float v);
  float value() const { return _value; }
  // The value snapped and clamped as set_value would store it.
  float snapped(float v) const;
  // Value at screen x (from the last layout).
  float value_at(float x) const;
  float key_step() const;

  Signal<float> value_changed;

  bool _on_pointer(const UiEvent& e) override;
  bool _on_nav(UiNav n) override;
  bool _on_key(const UiEvent& e) override;
  void _on_pointer_cancel() override { _dragging = false; }

 protected:
  Vec2 _content_min_size(float width) const override;
  void _draw(Canvas& c) const override;

 private:
  float _track_left() const;
  float _track_right() const;

  float _min = 0.0f, _max = 1.0f, _step = 0.0f, _value = 0.0f;
  bool _dragging = false;
};

}  // namespace quorl
