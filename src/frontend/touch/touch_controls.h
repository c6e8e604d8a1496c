// TouchControls: the on-screen controls of slot 0, read by its InputSource.
// This is their least form: hidden, no buttons, every value at rest; the view
// already drives their visibility, resets and button states.
#pragma once

#include "core/api/input_touch.h"
#include "engine/math/math.h"
#include "engine/scene/node.h"

#include <functional>
#include <string_view>

namespace quorl {

class Canvas;

class TouchControls : public Node, public InputTouch {
 public:
  TouchControls() : Node("TouchControls") {}

  // InputTouch
  bool visible() const override { return _visible; }
  Vec2 move() const override { return Vec2(0.0f); }
  bool fire() const override { return false; }
  bool ads() const override { return _ads; }
  bool sprint() const override { return false; }
  bool talk() const override { return false; }
  bool scoreboard() const override { return false; }
  Vec2 take_look() override { return Vec2(0.0f); }
  bool take(std::string_view /*edge*/) override { return false; }

  // what the view drives
  void set_visible(bool on) { _visible = on; }
  // Back to rest: no held fingers, toggles off.
  void reset();
  void aim_off() { _ads = false; }
  // The one pending tap in window pixels, consumed; false when none.
  bool take_tap(Vec2& at);
  bool editor_open() const { return false; }
  // Opens the layout editor; `done` runs when it closes (at once here: there
  // is no editor yet).
  void start_edit(std::function<void()> done) {
    if (done) done();
  }
  void redraw() {}
  void draw(Canvas&, Vec2 /*screen*/) {}

  bool show_interact = false;
  bool show_streak = false;
  bool show_mic = false;
  // Whether the controls are drawn over the view; the HUD makes room only
  // then. They draw nothing yet.
  bool drawn = false;

 private:
  bool _visible = false;
  bool _ads = false;
};

}  // namespace quorl
