// Menu: the one menu layer of a player's process. Every screen is built in
// code, on demand, into a panel at the left of the window; one screen exists
// at a time. The layer owns the back stack, the pause toggle of a running
// match, and small widget builders that bind a control to a settings key.
//
// The shell makes it through MainHooks::make_menu and calls it as a
// ShellMenu; the client feeds it the window's input (`feed`) and draws it on
// overlay layer 10. It keeps running while the tree is paused.
//
// Files: menu.cpp (frame, navigation, builders), menu_screens.cpp (main,
// play, split-screen, loadout, settings, controls, pause, levels), menu_online.cpp
// (online, host, connecting, the join routine, the half-second refresh).
#pragma once

#include "core/api/shell_menu.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/option_list.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/vbox.h"
#include "frontend/overlay_item.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class Main;
class Match;

class Menu : public Node, public ShellMenu, public OverlayItem {
 public:
  // What the menu does outside itself; each defaults to the live service.
  struct Services {
    std::function<void(std::string_view sound, float db)> play;
    std::function<void()> apply_volume;
    std::function<void(bool captured)> set_mouse_captured;
    std::function<int()> gamepads;
  };

  Menu();
  ~Menu() override;

  // --- set-up
  Main* main = nullptr;  // set by the shell before the menu enters the tree
  Services services;
  // The menu that takes the window's input now, or null.
  static Menu* current();

  // --- ShellMenu
  void show_screen(const std::string& s, const std::string& note = "") override;
  bool is_open() const override;
  void toggle_pause() override;
  void clear_stack() override { _stack.clear(); }
  std::string screen_id() const override { return _screen; }

  // --- navigation
  void _go(const std::string& s);
  void _back();
  const std::string& screen() const { return _screen; }
  const std::vector<std::string>& stack() const { return _stack; }

  // --- input and drawing
  // One event of the window; true when the menu used it.
  bool feed(const UiEvent& e);
  UiRoot& ui() { return _ui; }
  VBox* box() const { return _box; }
  Label* title_label() const { return _title_lbl; }
  Label* note_label() const { return _note_lbl; }
  Control* panel() const { return _panel; }
  int overlay_layer() const override { return MENU_LAYER; }
  void draw_overlay(Canvas& c, Vec2 screen) override;

  // --- widget builders (each appends to the widget list)
  Button* _btn(const std::string& text, std::function<void()> action, bool accent = false);
  Label* _label(const std::string& text, float size = 14.0f, Color color = Color(1.0f, 1.0f, 1.0f, 0.7f));
  Button* _cycle(const std::string& label, std::vector<std::string> options, std::function<int()> getter,
                 std::function<void(int)> setter);
  Button* _toggle(const std::string& label, const std::string& key, std::function<void()> after = {});
  Slider* _slider(const std::string& label, const std::string& key, float lo, float hi, float step);
  // The BOTS choices; a stored count not among them shows (and starts) as 1.
  static const std::vector<int64_t>& bot_choices();
  static int _setting_idx(const std::string& key, const std::vector<int64_t>& values);
  void _map_option();
  void _match_options();
  void _mode_option();   // "MODE" on the setting "mode"
  void _skill_option();  // "BOT SKILL" on the setting "difficulty"
  // The index a cycle press stores: the shown option's successor.
  static int next_cycle_index(int got, int count);
  // A focusable button under `parent` whose text never widens the panel.
  static Button* _row_button(Control& parent, const std::string& text);

  // --- online
  // Joins by address ("a.b.c.d[:port]") or room code; see menu_online.cpp.
  void _join(const std::string& text);
  // Milliseconds on the clock the network service stamps its beacons with.
  double now_ms() const;
  // The split-screen player count and the host screen's options (never saved).
  int ss_players = 2;
  bool host_bots = true;
  bool upnp = true;
  // Widgets later code updates; forgotten whenever a screen is built.
  Control* lan_box() const { return _lan_box; }
  TextField* ip_edit() const { return _ip_edit; }
  Label* status_label() const { return _status_lbl; }
  Label* pause_info() const { return _pause_info; }

  // --- per frame (also run by tests)
  void frame(double dt);

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _process(double dt) override { frame(dt); }

 private:
  void _build();
  void _sound(std::string_view s, float db);
  void _set_mouse(bool captured);
  Match* _match() const;
  std::string _net_mode() const;
  void _refresh();
  void _refresh_lan();

  // screens
  void _screen_main();
  void _screen_play();
  void _screen_local();
  void _screen_online();
  void _screen_host();
  void _screen_connecting();
  void _screen_loadout();
  void _screen_settings();
  void _screen_controls();
  void _screen_pause();
  void _screen_levels();
  void _weapon_picker(const std::string& slot, const std::string& key, const std::string& other_key);
  void _start_offline(int local_players);
  void _edit_hud_layout();

  UiRoot _ui;
  std::shared_ptr<Theme> _theme;
  Control* _root = nullptr;
  Control* _panel = nullptr;
  VBox* _box = nullptr;
  ScrollContainer* _scroll = nullptr;
  Label* _title_lbl = nullptr;
  Label* _note_lbl = nullptr;
  std::string _screen;
  std::vector<std::string> _stack;
  double _refresh_t = 0.0;
  Control* _lan_box = nullptr;
  TextField* _ip_edit = nullptr;
  TextField* _name_edit = nullptr;
  Label* _status_lbl = nullptr;
  Label* _pause_info = nullptr;
  bool _focus_first = false;
  bool _apply_pending = false;
  bool _editing = false;  // the layout editor runs with the menu hidden
};

// A dotted IPv4 address with an optional port ("a.b.c.d[:port]"): four
// decimal parts 0..255, a port 1..65535 (G::PORT when none). False for
// anything else; `ip` and `port` are then left unspecified.
bool parse_address(const std::string& text, std::string& ip, int& port);
// The line under a weapon picker: kind, damage, rate, magazine.
std::string weapon_description(const std::string& wid);

// The shell's menu hook.
std::unique_ptr<Node> make_menu(Main& main);

}  // namespace quorl
