// Base of the retained widget tree the menus are built from. A Control owns
// its children, has a place inside its parent (anchors and offsets, or the
// parent container decides), draws itself on a Canvas and takes input that
// its UiRoot routes to it. None of it needs a window.
//
// Removal is deferred: queue_free detaches the control at once and destroys
// it when its UiRoot ends the frame, so a button may rebuild the screen it
// sits on from its own `pressed` signal.
#pragma once

#include "engine/ui/canvas.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_event.h"

#include <memory>
#include <string>
#include <vector>

namespace quorl {

class UiRoot;

// Size flags: how a container uses the room it gives a child.
inline constexpr int SIZE_FILL = 1;           // take the whole cell across
inline constexpr int SIZE_EXPAND = 2;         // share the room left along the container
inline constexpr int SIZE_SHRINK_CENTER = 4;  // without FILL: centred at minimum size
inline constexpr int SIZE_SHRINK_END = 8;     // without FILL: at the end
inline constexpr int SIZE_EXPAND_FILL = SIZE_FILL | SIZE_EXPAND;

enum class MouseFilter { STOP, PASS, IGNORE };

enum class AnchorPreset { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, CENTER, FULL_RECT, LEFT_WIDE, RIGHT_WIDE,
                          TOP_WIDE, BOTTOM_WIDE, CENTER_TOP, CENTER_BOTTOM };

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // tree
  template <class T>
  T* add(std::unique_ptr<T> child) {
    T* raw = child.get();
    _add_child(std::unique_ptr<Control>(std::move(child)));
    return raw;
  }
  template <class T, class... A>
  T* add_new(A&&... args) {
    return add(std::make_unique<T>(std::forward<A>(args)...));
  }
  // Detaches `child` and hands it back; null when it is not a child.
  std::unique_ptr<Control> remove(Control* child);
  // Detaches now, destroys at the end of the frame (at once outside a UiRoot).
  void queue_free();
  void clear_children();
  bool is_queued_for_deletion() const { return _free_queued; }
  Control* parent() const { return _parent; }
  size_t child_count() const { return _children.size(); }
  Control* child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
  UiRoot* ui_root() const;
  // First control named `name` in this subtree (this one included).
  Control* find(const std::string& name);
  std::weak_ptr<const void> lifetime_token() const { return _token; }
  std::string name;

  // placement: inside a plain parent, edges sit at anchor (0..1 of the
  // parent's rect) plus offset (pixels); containers place children themselves
  void set_anchors(float left, float top, float right, float bottom);
  void set_offsets(float left, float top, float right, float bottom);
  // Anchors and offsets for `p`, with the control at `size` and `margin`
  // pixels from the edges it is anchored to.
  void set_preset(AnchorPreset p, Vec2 size = {0, 0}, float margin = 0.0f);
  Vec2 custom_min_size{0.0f};
  int size_flags_h = SIZE_FILL;
  int size_flags_v = SIZE_FILL;
  float stretch_ratio = 1.0f;
  // Smallest size the control can take when given `width` (0: not known
  // yet; only wrapping text looks at it).
  Vec2 min_size(float width = 0.0f) const;
  // Screen rectangle from the last layout.
  const Rect2& rect() const { return _rect; }

  // state
  void set_visible(bool v);
  bool visible() const { return _visible; }
  bool is_visible_in_tree() const;
  void set_enabled(bool e) { _enabled = e; }
  bool enabled() const { return _enabled; }
  bool focusable = false;
  MouseFilter mouse_filter = MouseFilter::PASS;
  // Focus changes wait for the end of the frame.
  void grab_focus();
  void release_focus();
  bool has_focus() const;
  bool is_hovered() const;
  bool can_take_focus() const { return focusable && _enabled && is_visible_in_tree() && !_free_queued; }

  // theme
  void set_theme(std::shared_ptr<const Theme> t) { _theme = std::move(t); }
  const Theme& theme() const;
  // Fonts layout measures with: the UiRoot's (the canvas's set should match).
  const FontSet& fonts() const;

  // drawing and layout, run by UiRoot
  void layout_in(const Rect2& r);
  void draw_tree(Canvas& c) const;
  // Deepest control under `p` that takes the pointer (mouse_filter not IGNORE).
  Control* control_at(Vec2 p);

  // input hooks for UiRoot: return true when the event was used
  virtual bool _on_pointer(const UiEvent&) { return false; }
  virtual bool _on_key(const UiEvent&) { return false; }
  virtual bool _on_text(const UiEvent&) { return false; }
  virtual bool _on_nav(UiNav) { return false; }
  virtual void _on_pointer_cancel() {}
  virtual void _on_focus_changed(bool) {}
  // A descendant took focus: scroll containers bring it into view.
  virtual void _on_descendant_focused(Control*) {}
  virtual bool _wants_text_input() const { return false; }

 protected:
  virtual Vec2 _content_min_size(float) const { return {0.0f, 0.0f}; }
  // Default: children by their anchors and offsets.
  virtual void _layout_children();
  virtual void _draw(Canvas&) const {}
  virtual void _draw_over(Canvas&) const {}
  virtual bool _clips_children() const { return false; }
  // Places one child (a container's helper).
  static void _place(Control* c, const Rect2& r) { c->layout_in(r); }
  std::vector<Control*> _visible_children() const;

 private:
  friend class UiRoot;
  void _add_child(std::unique_ptr<Control> c);

  Control* _parent = nullptr;
  UiRoot* _root = nullptr;  // set on the top control a UiRoot owns
  std::vector<std::unique_ptr<Control>> _children;
  std::shared_ptr<int> _token = std::make_shared<int>(0);
  std::shared_ptr<const Theme> _theme;
  float _anchor[4] = {0, 0, 0, 0};
  float _offset[4] = {0, 0, 0, 0};
  Rect2 _rect;
  bool _visible = true;
  bool _enabled = true;
  bool _free_queued = false;
};

}  // namespace quorl
