// TouchControls: the on-screen controls of slot 0, read by its InputSource:
// a movement stick for the left thumb, look by dragging anywhere else, the
// round buttons of `BTN`, a two-slot weapon hotbar, and on desktop a mode in
// which holding ALT frees the cursor so the buttons can be clicked. Touches
// become held states and one-shot edges, as a gamepad gives them.
//
// The player view of slot 0 makes it as its child, sets `view`, drives its
// visibility, resets and `show_*` flags, and draws it. The layout editor
// (`start_edit`) and the drawing live here too (touch_drawing.cpp). Keeps
// running while the tree is paused. Main thread only.
#pragma once

#include "core/api/input_touch.h"
#include "engine/input/input_event.h"
#include "engine/math/math.h"
#include "engine/scene/connection.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas_image_cache.h"
#include "engine/ui/color.h"
#include "engine/ui/rect2.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class Actor;
class Canvas;
class PlayerView;

class TouchControls : public Node, public InputTouch {
 public:
  struct Btn {
    const char* key;
    const char* label;
    const char* desktop_key;
    int anchor;  // 0 bottom-right, 1 bottom-left, 2 top-right, 3 centre
    float x, y, r;  // units u
  };
  static const std::array<Btn, 17> BTN;  // hit-testing and drawing order
  static constexpr float SLOT_W = 118.0f;
  static constexpr float SLOT_H = 54.0f;
  static constexpr float STICK_R = 78.0f;
  static constexpr int MOUSE_FINGER = 99;  // the left mouse button on desktop
  static constexpr int PHONE_MOUSE_FINGER = 98;  // a mouse used as the finger on a phone build
  static constexpr float R_MIN = 0.6f, R_MAX = 1.8f;  // radius factors the editor allows
  static constexpr float TOOL_W = 96.0f, TOOL_H = 40.0f, TOOL_GAP = 8.0f;
  static constexpr float EDIT_MARGIN = 20.0f;
  // The size a view without a window lays out for.
  static constexpr float VIRTUAL_W = 1280.0f, VIRTUAL_H = 720.0f;

  TouchControls();
  ~TouchControls() override;

  // --- InputTouch
  bool visible() const override { return _visible; }
  Vec2 move() const override { return _move; }
  bool fire() const override { return _fire; }
  bool ads() const override { return _ads; }
  bool sprint() const override { return _sprint; }
  bool talk() const override { return _talk; }
  bool scoreboard() const override { return _scoreboard; }
  Vec2 take_look() override;
  bool take(std::string_view edge) override;
  bool claims(const InputEvent& e) const override;

  // --- what the view drives
  PlayerView* view = nullptr;
  bool show_interact = false;
  bool show_mic = false;
  void set_visible(bool on);
  // Back to rest: no fingers, no move, fire, sprint, talk or scoreboard.
  // Leaves the aim toggle, the push-through lock, edges and look alone.
  void reset();
  void aim_off() { _ads = false; }
  // The tap made while the artillery map is open, in window pixels, taken.
  bool take_tap(Vec2& at);
  std::optional<Vec2> tap_pos;  // overlay pixels
  // Lays out again (the view's graphics refresh, settings changes).
  void _layout();
  // The overlay's place in the window; lays out again when the size changes.
  void set_rect(Vec2 origin, Vec2 size, Vec2 screen);
  Vec2 size() const { return _size; }
  // Overlay pixels as window pixels and as the screen's 0..1 (touch events).
  Vec2 to_window(Vec2 p) const { return p + _origin; }
  Vec2 to_screen01(Vec2 p) const { return (p + _origin) / _screen; }
  float u = 1.0f;
  bool pc = false;
  bool alt_free = false;

  // --- input (overlay pixels; events are turned into these)
  void handle_event(const InputEvent& e);
  // Whether the controls took the last device event handed to them; the
  // window's hook clears it before each event and then keeps the event from
  // the menu.
  static bool took_event() { return _took; }
  static void clear_took() { _took = false; }
  void touch_begin(int64_t finger, Vec2 p);
  void touch_end(int64_t finger);
  void touch_drag(int64_t finger, Vec2 p, Vec2 rel);
  // The desktop ALT check, every rendered frame.
  void alt_frame();

  // --- layout and hit-testing
  struct Placed {
    Vec2 pos{0.0f};
    float r = 0.0f;
  };
  const Placed& button(std::string_view key) const;
  Rect2 slot(int i) const { return _slots[static_cast<size_t>(i & 1)]; }
  Vec2 stick_origin() const { return _stick_origin; }
  bool stick_active() const { return _stick_active; }
  bool _shown(std::string_view key) const;
  // The shown button nearest the point, "slot0"/"slot1", or "".
  std::string _button_at(Vec2 p) const;
  bool _on_stick_side(Vec2 p) const;
  void _save_layout();
  // Defaults for every key under the current size, u and "lefty".
  Placed default_button(size_t i) const;

  // --- editor
  bool editing = false;
  std::string _sel;
  Vec2 _drag_off{0.0f};
  struct Tool {
    Rect2 rect;
    std::string action;
    std::string label;
  };
  std::vector<Tool> _tool;
  void start_edit(std::function<void()> done);
  bool editor_open() const { return editing; }
  void _edit_press(int64_t finger, Vec2 p);
  void _edit_drag(int64_t finger, Vec2 p);
  void _tool_action(std::string_view action);
  // The header line of the editor.
  std::string edit_header() const;

  // --- drawing
  void redraw() {}  // drawn afresh every frame
  // Draws in the view's rectangle of a `screen`-sized window.
  void draw(Canvas& c, Vec2 screen);
  // Draws the overlay at its own rectangle.
  void draw_overlay(Canvas& c);

  // finger records
  struct Finger {
    std::string role;
    Vec2 start{0.0f};
    Vec2 pos{0.0f};
  };
  const std::map<int64_t, Finger>& fingers() const { return _touches; }

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _process(double dt) override;

 private:
  const Actor* _actor() const;
  void _press(const std::string& key);
  void _release(const std::string& key);
  void _stick_update(Vec2 p);
  void _end_alt();
  void _end_edit();
  void _lay_toolbar();
  bool _fire_held_elsewhere(int64_t finger) const;
  Vec2 _to_overlay_screen01(Vec2 p01) const { return p01 * _screen - _origin; }
  bool _inside(Vec2 p) const { return p.x >= 0.0f && p.y >= 0.0f && p.x < _size.x && p.y < _size.y; }
  float _stick_radius() const { return STICK_R * u; }

  // drawing pieces (touch_drawing.cpp)
  float _op() const;
  void _text(Canvas& c, Vec2 at, std::string_view s, float size, Color col, bool left = false) const;
  void _draw_stick(Canvas& c, float op);
  void _draw_hotbar(Canvas& c, float op);
  void _draw_button(Canvas& c, size_t i, float op);
  void _draw_icon(Canvas& c, std::string_view key, Vec2 at, float s, Color col) const;
  void _draw_toolbar(Canvas& c, float op);

  bool _visible = false;
  Vec2 _move{0.0f};
  bool _fire = false, _ads = false, _sprint = false, _talk = false, _scoreboard = false;
  Vec2 _look{0.0f};
  std::map<std::string, bool, std::less<>> _edges;
  std::map<int64_t, Finger> _touches;
  std::array<Placed, 17> _buttons{};
  std::array<Rect2, 2> _slots{};
  Vec2 _stick_origin{0.0f};
  bool _stick_active = false;
  bool _sprint_lock = false, _sprint_toggle = false;
  std::function<void()> _on_done;

  Vec2 _origin{0.0f};
  Vec2 _size{VIRTUAL_W, VIRTUAL_H};
  Vec2 _screen{VIRTUAL_W, VIRTUAL_H};
  inline static bool _took = false;
  bool _mouse_claimed = false;  // a left press we took: its release is ours too
  Connection _conn;
  CanvasImageCache _images;
};

}  // namespace quorl
