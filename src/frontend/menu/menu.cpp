/*
 * Builds the menu's fixed frame once and swaps screens inside it: show_screen empties the widget
 * list and calls the requested screen's builder, which refills it through helpers such as _btn and
 * _cycle. Events go from feed to the UI root and on to button handlers, which write G::settings or
 * move along the back stack with _go and _back. frame does the follow-up work, applying slider
 * changes, refreshing live texts and focusing the first button. An empty _screen means no screen
 * is shown, and widget pointers kept by one screen are dropped before the next is built.
 */
#include "frontend/menu/menu.h"

#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/shell/main.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/panel.h"
#include "frontend/sound/sfx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorl {
namespace {

Menu* g_current = nullptr;

constexpr float PANEL_W = 470.0f;
constexpr Color SHADE{0.02f, 0.03f, 0.04f, 0.22f};

Color accent() { return Color(G::ACCENT.x, G::ACCENT.y, G::ACCENT.z, 1.0f); }

// A menu button never widens the panel: a text too long for it is drawn
// smaller instead.
class MenuButton : public Button {
 public:
  using Button::Button;

 protected:
  // Reporting zero width keeps long text from pushing the layout wider, while the height still
  // comes from the base class for the width on offer.
  Vec2 _content_min_size(float width) const override { return Vec2(0.0f, Button::_content_min_size(width).y); }
  void _draw(Canvas& c) const override {
    _draw_frame(c);
    c.text_fitted(_inner_rect(), text, _font_size(), _text_color(), align, VAlign::MIDDLE, _font());
  }
};

std::shared_ptr<Theme> make_theme() {
  auto t = std::make_shared<Theme>();
  t->font_size = 18.0f;
  t->accent = accent();
  t->bold_font = FONT_BOLD;
  t->button_font = FONT_BOLD;
  t->button_font_size = 18.0f;
  t->button_edge_width = 4.0f;
  t->button_pad_left = 18.0f;
  t->button_pad_right = 14.0f;
  t->button_pad_top = 12.0f;
  t->button_pad_bottom = 12.0f;
  t->panel = StyleBox{};
  t->panel.bg = Color(0.04f, 0.05f, 0.07f, 0.86f);
  t->panel.border = t->accent;
  t->panel.border_right = 2.0f;
  t->field_border_width = 1.0f;
  t->field_pad_h = 12.0f;
  t->field_pad_v = 10.0f;
  return t;
}

// "0.35" for a step of 0.05, "72" for a step of 1.
std::string step_text(double v, double step) {
  int decimals = 0;
  // Counts how many times the step must be multiplied by 10 to become whole, up to four: 0.05 goes
  // to 0.5 and then 5, so two decimals. The tolerance absorbs binary rounding in the step.
  for (double s = step; decimals < 4 && std::fabs(s - std::round(s)) > 1e-6; s *= 10.0) ++decimals;
  // Snaps the value to the nearest step before printing: 0.34 on a step of 0.05 is 6.8 steps,
  // rounds to 7 and prints "0.35". A step of zero skips the division and prints the value
  // unsnapped.
  double snapped = step > 0.0 ? std::round(v / step) * step : v;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, snapped);
  return buf;
}

}  // namespace

Menu::Menu() : Node("Menu") {
  set_process_mode(ProcessMode::ALWAYS);
  // Each default service looks up its target when called, not here, so a menu built before the
  // sound or input devices exist still works and simply does nothing until they do. Callers can
  // replace any of these functions.
  services.play = [](std::string_view s, float db) {
    if (Sfx* sfx = Sfx::get()) sfx->play(s, db);
  };
  services.apply_volume = [] {
    if (Sfx* sfx = Sfx::get()) sfx->apply_volume();
  };
  services.set_mouse_captured = [](bool on) {
    if (auto d = InputSource::devices()) d->set_mouse_captured(on);
  };
  services.gamepads = [] {
    auto d = InputSource::devices();
    return d ? static_cast<int>(d->pads().size()) : 0;
  };
}

Menu::~Menu() {
  // Only clears the pointer if it still names this menu; a newer menu that has entered the tree
  // since must stay current.
  if (g_current == this) g_current = nullptr;
}

Menu* Menu::current() { return g_current; }

std::unique_ptr<Node> make_menu(Main& main) {
  auto m = std::make_unique<Menu>();
  m->main = &main;
  return m;
}

// --- set-up ------------------------------------------------------------------

void Menu::_enter_tree() {
  add_to_group(GROUP);
  g_current = this;
  // The frame is built once and kept, so entering the tree again reuses it and only the screen is
  // rebuilt.
  if (!_root) _build();
  show_screen("main");
}

void Menu::_exit_tree() {
  if (g_current == this) g_current = nullptr;
}

void Menu::_build() {
  _theme = make_theme();
  // The theme must be set before the widgets are laid out and drawn, as the buttons take their
  // fonts and padding from it.
  _ui.set_theme(_theme);
  _root = _ui.add_new<Control>();
  _root->name = "MenuRoot";
  _root->set_preset(AnchorPreset::FULL_RECT);
  _root->mouse_filter = MouseFilter::IGNORE;

  // The shade catches every click, so none reaches the game behind.
  StyleBox shade;
  shade.bg = SHADE;
  auto* shade_panel = _root->add_new<Panel>(shade);
  shade_panel->name = "Shade";
  shade_panel->set_preset(AnchorPreset::FULL_RECT);
  shade_panel->mouse_filter = MouseFilter::STOP;

  StyleBox ps = _theme->panel;
  ps.set_margins(44.0f, 28.0f, 28.0f, 28.0f);
  auto* panel = _root->add_new<Panel>(ps);
  panel->name = "Panel";
  // Left and right anchors both sit on the window's left edge, so the offsets below give a fixed
  // width of PANEL_W, while the bottom anchor of 1 makes the panel span the full height.
  panel->set_anchors(0.0f, 0.0f, 0.0f, 1.0f);
  panel->set_offsets(0.0f, 0.0f, PANEL_W, 0.0f);
  _panel = panel;

  auto* col = panel->add_new<VBox>();
  col->separation = 10.0f;
  _title_lbl = col->add_new<Label>();
  _title_lbl->name = "Title";
  _title_lbl->font = FONT_BOLD;
  _title_lbl->font_size = 34.0f;
  _title_lbl->color = accent();
  _note_lbl = col->add_new<Label>();
  _note_lbl->name = "Note";
  _note_lbl->font_size = 14.0f;
  _note_lbl->color = Color(1.0f, 1.0f, 1.0f, 0.65f);
  _note_lbl->autowrap = true;
  // Only the widget list scrolls. Title, note and version line are its siblings in the column, so
  // they stay in place, and show_screen can empty _box without touching them.
  _scroll = col->add_new<ScrollContainer>();
  _scroll->scroll_horizontal = false;
  _scroll->size_flags_v = SIZE_EXPAND_FILL;
  _box = _scroll->add_new<VBox>();
  _box->name = "Box";
  _box->separation = 8.0f;
  auto* version = col->add_new<Label>("v" + std::string(G::VERSION) +
                                      "  -  original game, not affiliated with any other franchise");
  version->font_size = 11.0f;
  version->color = Color(1.0f, 1.0f, 1.0f, 0.35f);
  version->autowrap = true;
}

// --- services ----------------------------------------------------------------

void Menu::_sound(std::string_view s, float db) {
  if (services.play) services.play(s, db);
}

void Menu::_set_mouse(bool captured) {
  if (!G::mobile && services.set_mouse_captured) services.set_mouse_captured(captured);
}

Match* Menu::_match() const { return main ? main->game.get() : nullptr; }

std::string Menu::_net_mode() const {
  Net* net = Net::get();
  return net ? net->mode : "off";
}

// --- screens and navigation ---------------------------------------------------

void Menu::show_screen(const std::string& s, const std::string& note) {
  if (!_root) _build();
  // Discovery runs only while the online screen is up. Going from "online" to "online" does not
  // stop it, and the old id must be tested before _screen is overwritten.
  if (_screen == "online" && s != "online")
    if (Net* net = Net::get()) net->stop_discovery();
  _screen = s;
  // Set before the early return below, so hiding the menu with an empty id also clears the flag.
  G::ui_open = !s.empty();
  if (s.empty()) {
    _root->set_visible(false);
    return;
  }
  _root->set_visible(true);
  // Freed at the end of the frame: the button whose press got here may
  // still be running.
  while (_box->child_count() > 0) _box->child(0)->queue_free();
  // These point into the list just emptied. They must be null before the builder runs, because a
  // screen sets only the ones it uses and _refresh tests them for null.
  _lan_box = nullptr;
  _ip_edit = nullptr;
  _name_edit = nullptr;
  _status_lbl = nullptr;
  _pause_info = nullptr;
  _note_lbl->text = note;
  _note_lbl->set_visible(!note.empty());
  // An id that matches none of these leaves the panel with an empty list.
  if (s == "main") _screen_main();
  else if (s == "play") _screen_play();
  else if (s == "local") _screen_local();
  else if (s == "online") _screen_online();
  else if (s == "host") _screen_host();
  else if (s == "connecting") _screen_connecting();
  else if (s == "loadout") _screen_loadout();
  else if (s == "settings") _screen_settings();
  else if (s == "controls") _screen_controls();
  else if (s == "pause") _screen_pause();
  else if (s == "levels") _screen_levels();
  _scroll->set_scroll(Vec2(0.0f));
  // Focus is only requested here and given in frame, once the screen is complete. Mobile gets no
  // initial focus.
  _focus_first = !G::mobile;
}

// The layout editor counts as open, so focus loss opens no pause menu over it.
bool Menu::is_open() const { return !_screen.empty() || _editing; }

void Menu::_go(const std::string& s) {
  _sound("ui", -8.0f);
  // Must come before show_screen, which overwrites _screen with the new id.
  _stack.push_back(_screen);
  show_screen(s);
}

void Menu::_back() {
  _sound("ui_back", -8.0f);
  // Settings are written to the store as widgets change but saved here, so leaving a screen
  // through its back button is what keeps them.
  G::save_settings();
  if (_stack.empty()) {
    show_screen(_match() ? "pause" : "main");
    return;
  }
  // Copied out before the pop, since the reference would dangle once the element is removed.
  std::string s = _stack.back();
  _stack.pop_back();
  show_screen(s);
}

void Menu::toggle_pause() {
  if (!_match()) return;
  if (is_open()) {
    G::save_settings();
    show_screen("");
    if (SceneTree* t = tree()) t->set_paused(false);
    _set_mouse(true);
  } else {
    // A pause menu opened afresh has no history, so _back from it cannot return to a screen
    // visited before the match.
    _stack.clear();
    show_screen("pause");
    // The tree is paused only when the network mode is "off"; in a networked match the game goes
    // on behind the menu. Closing unpauses in either case.
    if (_net_mode() == "off")
      if (SceneTree* t = tree()) t->set_paused(true);
    _set_mouse(false);
  }
  _sound("ui", -8.0f);
}

// --- input, frame, drawing ----------------------------------------------------

bool Menu::feed(const UiEvent& e) {
  if (!is_open()) return false;
  return _ui.feed(e);
}

void Menu::frame(double dt) {
  if (_apply_pending) {
    // A drag moves the slider many times a frame; apply once.
    _apply_pending = false;
    G::apply_settings();
    if (services.apply_volume) services.apply_volume();
  }
  // Read once before anything below can close or rebuild the screen.
  const bool cancel = _ui.cancel_pressed();
  if (is_open()) {
    if (_match() && _screen == "pause" && cancel) {
      toggle_pause();
    } else {
      // A non-finite dt counts as zero, because a NaN added to the timer would stay there and
      // _refresh would never run again. The timer starts at 0, so the first open frame refreshes
      // at once and later ones every half second.
      _refresh_t -= std::isfinite(dt) ? dt : 0.0;
      if (_refresh_t <= 0.0) {
        _refresh_t = 0.5;
        _refresh();
      }
    }
  }
  // Open is tested again because toggle_pause above may just have closed the menu.
  if (_focus_first && is_open()) {
    // Looked up now: the screen may have been rebuilt since it was shown.
    for (size_t i = 0; i < _box->child_count(); ++i) {
      auto* b = dynamic_cast<Button*>(_box->child(i));
      if (b && b->enabled() && b->visible()) {
        _ui.request_focus(b);
        break;
      }
    }
  }
  // Dropped even if no enabled, visible button was found, so a button that appears later does not
  // steal the focus.
  _focus_first = false;
  if (_ui.size().x > 0.0f) _ui.layout();
  _ui.end_frame();
}

void Menu::draw_overlay(Canvas& c, Vec2 screen) {
  // frame skips layout while the size is still zero, so the first draw, and each later change of
  // window size, lays out here before drawing.
  if (_ui.size() != screen) {
    _ui.set_size(screen);
    _ui.layout();
  }
  if (is_open()) _ui.draw(c);
}

// --- widget builders ------------------------------------------------------------

Button* Menu::_btn(const std::string& text, std::function<void()> action, bool accent_text) {
  auto* b = _box->add_new<MenuButton>(text);
  b->focusable = true;
  b->custom_min_size = Vec2(0.0f, 52.0f);
  if (accent_text) b->text_color = accent();
  b->pressed.connect([action = std::move(action)] {
    // _cycle passes an empty action, and calling an empty std::function would throw.
    if (action) action();
  });
  return b;
}

Label* Menu::_label(const std::string& text, float size, Color color) {
  auto* l = _box->add_new<Label>(text);
  l->font_size = size;
  l->color = color;
  l->autowrap = true;
  return l;
}

int Menu::next_cycle_index(int got, int count) {
  if (count <= 0) return 0;
  // Clamps first, so an index from a bad setting still gives a valid successor. With three
  // options, 1 gives 2, 2 wraps to 0, 7 is clamped to 2 and gives 0, and -5 is clamped to -1 and
  // gives 0.
  return (std::clamp(got, -1, count - 1) + 1) % count;
}

Button* Menu::_cycle(const std::string& label, std::vector<std::string> options, std::function<int()> getter,
                     std::function<void(int)> setter) {
  auto* b = _btn("", {});
  // The draw and press handlers outlive this call, so they share ownership of one option list
  // instead of each copying it.
  auto shared = std::make_shared<std::vector<std::string>>(std::move(options));
  auto draw = [b, label, shared, getter] {
    if (shared->empty()) return;
    int i = std::clamp(getter(), 0, static_cast<int>(shared->size()) - 1);
    b->text = label + ":   " + (*shared)[static_cast<size_t>(i)];
  };
  draw();
  b->pressed.connect([this, b, shared, getter, setter, draw] {
    if (shared->empty()) return;
    // The getter is asked again on every press, so the step starts from the stored value even if
    // something else changed it since the button was drawn.
    setter(next_cycle_index(getter(), static_cast<int>(shared->size())));
    // The setter may have rebuilt the screen; this button then goes at the
    // end of the frame and its text no longer matters.
    if (!b->is_queued_for_deletion()) draw();
    _sound("ui", -10.0f);
  });
  return b;
}

Button* Menu::_toggle(const std::string& label, const std::string& key, std::function<void()> after) {
  // The option order matters: index 0 is OFF and 1 is ON in both the getter and the setter. On a
  // press the value is stored first, then `after` runs, then the settings are applied.
  return _cycle(
      label, {"OFF", "ON"}, [key] { return G::settings.get(key).as_bool() ? 1 : 0; },
      [key, after](int i) {
        G::settings.set(key, i == 1);
        if (after) after();
        G::apply_settings();
      });
}

Slider* Menu::_slider(const std::string& label, const std::string& key, float lo, float hi, float step) {
  auto* l = _box->add_new<Label>();
  l->font_size = 14.0f;
  auto text = [label, step](double v) { return label + ":  " + step_text(v, step); };
  // A setting that cannot be read as a number starts at the low end of the range.
  const double v = G::settings.get(key).as_float(lo);
  l->text = text(v);
  auto* s = _box->add_new<Slider>(lo, hi, step, static_cast<float>(v));
  s->focusable = true;
  s->custom_min_size = Vec2(0.0f, 34.0f);
  s->value_changed.connect([this, l, key, text, step](float nv) {
    // Stored on the step in double, so 0.05 steps read back as written.
    double v = step > 0.0f ? std::round(static_cast<double>(nv) / step) * static_cast<double>(step) : nv;
    // The step arrives as a float, so 0.05 is really about 0.0500000007 and seven steps give
    // 0.350000005. Rounding to six decimals stores 0.35.
    v = std::round(v * 1e6) / 1e6;
    G::settings.set(key, v);
    l->text = text(v);
    // Applying is left to the next frame, while the stored value and the label change at once.
    _apply_pending = true;
  });
  return s;
}

int Menu::_setting_idx(const std::string& key, const std::vector<int64_t>& values) {
  const Value& v = G::settings.get(key);
  if (!v.is_number()) return 0;
  auto it = std::find(values.begin(), values.end(), v.as_int());
  // With the bot choices, a stored 7 gives index 3. A stored 4 is not listed and gives index 0, so
  // the button shows 1 and the next press stores 3.
  return it == values.end() ? 0 : static_cast<int>(it - values.begin());
}

const std::vector<int64_t>& Menu::bot_choices() {
  static const std::vector<int64_t> choices = {1, 3, 5, 7, 9, 11};
  return choices;
}

Button* Menu::_row_button(Control& parent, const std::string& text) {
  auto* b = parent.add_new<MenuButton>(text);
  b->focusable = true;
  return b;
}

void Menu::_map_option() {
  // ids and names are matched by position: both follow G::MAP_IDS and end with the random entry.
  // Anything added to one must be added to the other at the same place.
  std::vector<std::string> ids = G::MAP_IDS;
  ids.push_back("random");
  std::vector<std::string> names;
  for (const std::string& id : G::MAP_IDS) {
    // at() throws for an unknown key, so every id in G::MAP_IDS needs an entry in G::MAPS.
    const G::Arena& a = G::MAPS.at(id);
    names.push_back(a.name + "  (" + a.size + ")");
  }
  names.push_back("RANDOM");
  _cycle(
      "MAP", names,
      [ids] {
        std::string cur = G::settings.get("map").as_string("");
        auto it = std::find(ids.begin(), ids.end(), cur);
        return it == ids.end() ? 0 : static_cast<int>(it - ids.begin());
      },
      [this, ids](int i) {
        G::settings.set("map", ids[static_cast<size_t>(i)]);
        if (main) main->show_map(ids[static_cast<size_t>(i)]);
      });
}

void Menu::_mode_option() {
  std::vector<std::string> modes;
  for (const std::string& id : G::MODE_IDS) modes.push_back(G::MODES.at(id).name);
  _cycle(
      "MODE", modes,
      [] {
        std::string cur = G::settings.get("mode").as_string("");
        auto it = std::find(G::MODE_IDS.begin(), G::MODE_IDS.end(), cur);
        return it == G::MODE_IDS.end() ? 0 : static_cast<int>(it - G::MODE_IDS.begin());
      },
      [](int i) { G::settings.set("mode", G::MODE_IDS[static_cast<size_t>(i)]); });
}

void Menu::_skill_option() {
  // The option's index is itself the stored difficulty, so reordering the names changes what saved
  // settings mean. _cycle clamps the index, so a stored 5 shows as VETERAN and the next press
  // wraps to RECRUIT.
  _cycle(
      "BOT SKILL", {"RECRUIT", "REGULAR", "VETERAN"},
      [] { return static_cast<int>(G::settings.get("difficulty").as_int(1)); },
      [](int i) { G::settings.set("difficulty", static_cast<int64_t>(i)); });
}

void Menu::_match_options() {
  _map_option();
  _mode_option();
  std::vector<std::string> bot_texts;
  for (int64_t n : bot_choices()) bot_texts.push_back(std::to_string(n));
  _cycle(
      "BOTS", bot_texts, [] { return _setting_idx("bots", bot_choices()); },
      [](int i) { G::settings.set("bots", bot_choices()[static_cast<size_t>(i)]); });
  _skill_option();
}

}  // namespace quorl
