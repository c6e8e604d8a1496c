// The menu on a real headless shell in lockstep, with its sounds, volume
// applies and mouse capture recorded.
#pragma once

#include "core/shell/shell_fixture.h"
#include "frontend/menu/menu.h"

#include <string>
#include <vector>

namespace quorl::test {

// SetUp only installs the hook. The menu exists once start() has run, so a test can change
// settings or globals before it is built.
class MenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The recorders are put in before the shell receives the node. The raw pointer is borrowed,
    // since the node itself is returned to the caller.
    hooks.make_menu = [this](Main& m) {
      auto menu_node = make_menu(m);
      real = static_cast<Menu*>(menu_node.get());
      // The level is cut to a whole number, so a sound at -8 dB is recorded as "ui -8".
      real->services.play = [this](std::string_view s, float db) { sounds.push_back(std::string(s) + " " + std::to_string(int(db))); };
      real->services.apply_volume = [this] { ++volume_applies; };
      real->services.set_mouse_captured = [this](bool on) { mouse.push_back(on); };
      real->services.gamepads = [] { return 0; };
      return menu_node;
    };
  }
  Menu* start() {
    start_shell();
    tree->step_lockstep();
    // Opening sounds are dropped here, but volume_applies is not reset.
    sounds.clear();
    return real;
  }
  // Lists direct children only, in order; widgets that are neither button nor label are left out.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < real->box()->child_count(); ++i) {
      Control* c = real->box()->child(i);
      if (c->is_queued_for_deletion()) continue;
      if (auto* b = dynamic_cast<Button*>(c)) out.push_back(b->text);
      else if (auto* l = dynamic_cast<Label*>(c)) out.push_back(l->text);
    }
    return out;
  }
  // The first button of the screen, at any depth, whose text starts with `prefix`.
  Button* button(const std::string& prefix) const { return find_button(real->box(), prefix); }
  // Depth first in child order: a button is tested before its own children, and an empty prefix
  // matches the first live button.
  static Button* find_button(Control* c, const std::string& prefix) {
    for (size_t i = 0; i < c->child_count(); ++i) {
      Control* k = c->child(i);
      if (k->is_queued_for_deletion()) continue;
      if (auto* b = dynamic_cast<Button*>(k); b && b->text.rfind(prefix, 0) == 0) return b;
      if (Button* b = find_button(k, prefix)) return b;
    }
    return nullptr;
  }
  // A failed ASSERT returns from this helper only, and the calling test goes on.
  void press(const std::string& prefix) {
    Button* b = button(prefix);
    ASSERT_NE(b, nullptr) << prefix;
    b->press();
  }
  void start_offline_match() {
    shell->start_match(Value::map({{"mode", "tdm"}, {"map", shell->map_id()}, {"net", "off"}}));
    tree->step_lockstep();
    ASSERT_NE(shell->game.get(), nullptr);
  }

  Menu* real = nullptr;
  std::vector<std::string> sounds;
  int volume_applies = 0;
};

}  // namespace quorl::test
