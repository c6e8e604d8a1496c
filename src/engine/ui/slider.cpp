/*
 * Turns pointer positions and keys into a value on a bounded, optionally stepped range. Input goes
 * through set_value, which snaps the request, drops it if nothing changes, and otherwise stores it
 * before emitting. A press starts a drag that lasts until release or cancel, and drawing maps the
 * stored value back to a grabber position.
 */
#include "engine/ui/slider.h"

#include <cmath>

namespace quorl {

Slider::Slider(float mn, float mx, float st, float v) {
  focusable = true;
  mouse_filter = MouseFilter::STOP;
  set_range(mn, mx, st);
  // Must follow set_range, because snapping uses the range and step.
  set_value_no_signal(v);
}

void Slider::set_range(float mn, float mx, float st) {
  if (!std::isfinite(mn)) mn = 0.0f;
  // A reversed range collapses to the minimum, which keeps the clamp bounds in order.
  if (!std::isfinite(mx) || mx < mn) mx = mn;
  _min = mn;
  _max = mx;
  _step = std::isfinite(st) && st > 0.0f ? st : 0.0f;
  // The old value is fitted to the new range without a signal.
  _value = snapped(_value);
}

float Slider::snapped(float v) const {
  if (!std::isfinite(v)) v = _min;
  // Steps count from the minimum, not zero: minimum 1 and step 2 turn 4.2 into 5. Rounding can
  // overshoot, hence the clamp: on 0 to 8 by 3, 8 rounds to 9 and returns to 8.
  if (_step > 0.0f) v = _min + std::round((v - _min) / _step) * _step;
  return clampf(v, _min, _max);
}

void Slider::set_value_no_signal(float v) { _value = snapped(v); }

void Slider::set_value(float v) {
  float nv = snapped(v);
  // Compared after snapping, so pointer moves within one step emit nothing.
  if (nv == _value) return;
  _value = nv;
  value_changed.emit(_value);
}

float Slider::key_step() const { return _step > 0.0f ? _step : (_max - _min) / 20.0f; }

// The track is inset by the grabber's radius, so the grabber stays inside the control at both
// ends.
float Slider::_track_left() const { return rect().left() + theme().slider_grabber_radius; }
float Slider::_track_right() const { return rect().right() - theme().slider_grabber_radius; }

float Slider::value_at(float x) const {
  float l = _track_left(), r = _track_right();
  // A control too narrow for a track gives the minimum and avoids a division by zero.
  if (!(r > l)) return _min;
  float t = clampf((x - l) / (r - l), 0.0f, 1.0f);
  return snapped(_min + t * (_max - _min));
}

bool Slider::_on_pointer(const UiEvent& e) {
  if (!enabled()) return false;
  switch (e.type) {
    case UiEvent::Type::POINTER_DOWN:
      if (e.button != 1) return false;
      _dragging = true;
      set_value(value_at(e.pos.x));
      return true;
    case UiEvent::Type::POINTER_MOVE:
      // A drag may leave the track; value_at then holds the nearest end.
      if (_dragging) set_value(value_at(e.pos.x));
      return _dragging;
    case UiEvent::Type::POINTER_UP: {
      bool was = _dragging;
      _dragging = false;
      return was;
    }
    default:
      return false;
  }
}

bool Slider::_on_nav(UiNav n) {
  if (!enabled()) return false;
  // Left and right count as handled even at an end, where the value stays put.
  if (n == UiNav::LEFT) set_value(_value - key_step());
  else if (n == UiNav::RIGHT) set_value(_value + key_step());
  else return false;
  return true;
}

bool Slider::_on_key(const UiEvent& e) {
  if (!enabled()) return false;
  if (e.key == UiKey::HOME) set_value(_min);
  else if (e.key == UiKey::END) set_value(_max);
  else return false;
  return true;
}

Vec2 Slider::_content_min_size(float) const {
  const Theme& t = theme();
  return {t.slider_grabber_radius * 2.0f + 64.0f, std::max(t.slider_min_height, t.slider_grabber_radius * 2.0f)};
}

void Slider::_draw(Canvas& c) const {
  const Theme& t = theme();
  float cy = rect().center().y;
  float l = _track_left(), r = _track_right();
  // An empty range draws the grabber at the left instead of dividing by zero.
  float frac = _max > _min ? (_value - _min) / (_max - _min) : 0.0f;
  float gx = l + (r - l) * frac;
  Rect2 track{{l, cy - t.slider_track * 0.5f}, {std::max(r - l, 0.0f), t.slider_track}};
  c.rect_filled(track, t.slider_track_color, t.slider_track * 0.5f);
  Color fill = enabled() ? t.accent : t.text_disabled;
  if (gx > l) c.rect_filled({track.pos, {gx - l, track.size.y}}, fill, t.slider_track * 0.5f);
  bool lit = has_focus() || is_hovered() || _dragging;
  c.circle_filled({gx, cy}, t.slider_grabber_radius, lit ? t.accent : t.text);
  if (has_focus()) c.circle_outline({gx, cy}, t.slider_grabber_radius + 3.0f, t.accent.faded(0.7f), 1.5f);
}

}  // namespace quorl
