// Owner of a Control tree on one screen: routes input to controls, keeps
// hover, pointer capture and keyboard/gamepad focus, lays the tree out at the
// screen size and draws it.
//
// A frame: set_size, feed each event, end_frame (focus changes and frees take
// effect), draw. Works without a window; the SDL input layer and tests feed
// the same UiEvents.
#pragma once

#include "engine/scene/signal.h"
#include "engine/ui/control_ref.h"

#include <map>
#include <memory>
#include <vector>

namespace quorl {

class UiRoot {
 public:
  UiRoot();
  ~UiRoot();
  UiRoot(const UiRoot&) = delete;
  UiRoot& operator=(const UiRoot&) = delete;

  // set-up
  Control& root() { return *_top; }
  template <class T>
  T* add(std::unique_ptr<T> c) {
    return _top->add(std::move(c));
  }
  template <class T, class... A>
  T* add_new(A&&... args) {
    return _top->add_new<T>(std::forward<A>(args)...);
  }
  void set_theme(std::shared_ptr<const Theme> t);
  const Theme& theme() const { return *_theme; }
  // Fonts for measuring text; must outlive the root. Default: FontSet::default_set().
  void set_fonts(const FontSet& f) { _fonts = &f; }
  const FontSet& fonts() const { return *_fonts; }
  void set_size(Vec2 size);
  Vec2 size() const { return _size; }

  // per frame
  void layout();
  // True when a control used the event or a control that stops the pointer
  // lies under it (the game behind should not see it).
  bool feed(const UiEvent& e);
  void end_frame();
  void draw(Canvas& c);

  // focus and pointer
  Control* focused() const { return _focus.get(); }
  Control* hovered() const { return _hover.get(); }
  // Focus requests are applied by end_frame; the last request wins.
  void request_focus(Control* c);
  // The focusable control nearest to `from` in direction `dir` (null: none).
  Control* neighbour(Control* from, UiNav dir);
  // Focusable controls in tree order.
  std::vector<Control*> focusable_controls();
  bool wants_text_input() const;
  // A BACK (Esc, the pad's B) reached the root since the last end_frame,
  // whether or not anyone listens to back_requested.
  bool cancel_pressed() const { return _cancel; }

  // signals
  Signal<> back_requested;          // BACK nobody used (Esc, the pad's B)
  Signal<Control*> focus_changed;   // after end_frame moved the focus (null: none)

 private:
  friend class Control;
  void _bury(std::unique_ptr<Control> c) { _graveyard.push_back(std::move(c)); }
  bool _nav(UiNav n);
  bool _pointer(const UiEvent& e);
  Control* _effective_focus() const;

  std::shared_ptr<const Theme> _theme;
  const FontSet* _fonts = &FontSet::default_set();
  std::unique_ptr<Control> _top;
  Vec2 _size{0.0f};
  ControlRef<Control> _focus;
  ControlRef<Control> _pending_focus;
  bool _focus_request = false;
  bool _pending_release = false;
  bool _cancel = false;
  ControlRef<Control> _hover;
  std::map<int, ControlRef<Control>> _captures;  // pointer id -> control holding it
  std::vector<std::unique_ptr<Control>> _graveyard;
};

}  // namespace quorl
