// A button that shows one of several choices, "label:   choice". A press or
// accept moves to the next choice (wrapping), or with `use_popup` opens a
// list of every item to choose from; left and right step back and forth
// while it has focus. Items may carry an icon, drawn at the right of the
// button and of its row in the pop-up, and may be disabled: stepping passes
// over them and their rows cannot be chosen.
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/canvas_image.h"
#include "engine/ui/control_ref.h"

#include <vector>

namespace quorl {

class OptionList : public Button {
 public:
  explicit OptionList(std::string label = {}, std::vector<std::string> items = {}, int selected = 0);
  ~OptionList() override;

  std::string label;
  std::string separator = ":   ";

  void set_items(std::vector<std::string> items);
  const std::vector<std::string>& items() const { return _items; }
  // Index clamped into the list (no signal).
  void select(int index);
  int selected() const { return _selected; }
  const std::string& selected_text() const;

  // One icon per item (null: none), at most `icon_max_width` wide.
  void set_icons(std::vector<ImageHandle> icons) { _icons = std::move(icons); }
  ImageHandle icon(int index) const;
  float icon_max_width = 96.0f;
  void set_item_disabled(int index, bool disabled);
  bool item_disabled(int index) const;

  // A press opens the pop-up instead of stepping. In it up and down move
  // between the rows that can be chosen, accept or a click chooses one,
  // back (Esc, the pad's B) or a click outside closes it unchanged; the
  // focus then returns to the list.
  bool use_popup = false;
  void open_popup();
  void close_popup();
  // The open pop-up (null: closed) and its row for each item.
  Control* popup() const { return _popup.get(); }
  Button* popup_row(int index) const;

  // A choice made by stepping, or in the pop-up when it differs from the
  // selected item.
  Signal<int> item_selected;

  bool _on_nav(UiNav n) override;

 protected:
  void _activate() override;
  // With icons a long text is fitted beside the icon instead of widening
  // the list.
  Vec2 _content_min_size(float width) const override;
  void _draw(Canvas& c) const override;

 private:
  friend class OptionPopup;
  void _step(int by);
  void _choose(int index);
  void _refresh_text();
  bool _has_icons() const;

  std::vector<std::string> _items;
  std::vector<ImageHandle> _icons;
  std::vector<bool> _disabled;
  int _selected = 0;
  ControlRef<Control> _popup;
};

}  // namespace quorl
