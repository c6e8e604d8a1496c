// The screens other than the online ones: main, play, split-screen, loadout,
// settings, controls help, pause and the exploration levels.
#include "arena/arena_map.h"
#include "arena/gfx.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/shell/main.h"
#include "engine/scene/scene_tree.h"
#include "frontend/menu/menu.h"
#include "frontend/touch/touch_controls.h"
#include "engine/ui/hbox.h"
#include "models/weapon_icons.h"
#include "frontend/view/player_view.h"

#include <algorithm>
#include <map>

namespace quorl {
namespace {

Color accent() { return Color(G::ACCENT.x, G::ACCENT.y, G::ACCENT.z, 1.0f); }

// The separator depends on `out` being empty, not on the position in the list: {"a", "b"} gives
// "a\nb", while empty strings at the front add no line at all.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

}  // namespace

// A weapon's line under its picker: kind, damage, rate, magazine.
std::string weapon_description(const std::string& wid) {
  // Only the first damage value is shown, cut to a whole number. With several pellets it is the
  // damage of one pellet: 8 pellets at 12.5 read "8 x 12".
  const WeaponData& w = G::wdata(wid);
  std::string dmg = std::to_string(static_cast<int>(w.dmg[0]));
  if (w.pellets > 1) dmg = std::to_string(w.pellets) + " x " + dmg;
  std::string rate = std::to_string(static_cast<int>(w.rpm)) + " RPM";
  // These four modes replace the rate worked out above with words. Any other mode keeps its RPM
  // figure.
  if (w.mode == "bolt") rate = "BOLT ACTION";
  else if (w.mode == "pump") rate = "PUMP ACTION";
  else if (w.mode == "semi") rate = "SEMI-AUTO";
  else if (w.mode == "burst") rate = "3-ROUND BURST";
  return w.cls + "  -  DMG " + dmg + "  -  " + rate + "  -  MAG " + std::to_string(w.mag);
}

void Menu::_screen_main() {
  _title_lbl->text = G::GAME_NAME;
  // A note that is already set stays on screen; the tagline only fills an empty one.
  if (_note_lbl->text.empty()) {
    _note_lbl->text = "Near-future arena combat. Fast in, fast out.";
    _note_lbl->set_visible(true);
  }
  _btn("PLAY VS BOTS", [this] { _go("play"); }, true);
  _btn("SPLIT-SCREEN", [this] { _go("local"); });
  _btn("ONLINE 6v6", [this] { _go("online"); });
  _btn("LOADOUT", [this] { _go("loadout"); });
  _btn("SETTINGS", [this] { _go("settings"); });
  _btn("CONTROLS", [this] { _go("controls"); });
  if (!G::mobile)
    _btn("QUIT", [this] {
      // The normal shutdown, so the sound worker is joined.
      if (SceneTree* t = tree()) t->quit(0);
    });
  // This screen is the root of the menu, so the path that led here is dropped and no later step
  // back can return along it.
  _stack.clear();
}

// Starts a match without networking from the stored settings, with `local_players` people on this
// machine. Settings are saved first, so the choices are kept even when there is no `main` to start
// a match with.
void Menu::_start_offline(int local_players) {
  G::save_settings();
  if (!main) return;
  const auto& bots = bot_choices();
  // Mode, map and difficulty fall back to "tdm", "freight" and 1 when unset. The bot count goes
  // through its index in bot_choices(), so the match gets an entry of that list and not the raw
  // setting.
  main->start_match(Value::map({{"mode", G::settings.get("mode").as_string("tdm")},
                                {"map", G::settings.get("map").as_string("freight")},
                                {"bots", bots[static_cast<size_t>(_setting_idx("bots", bots))]},
                                {"difficulty", G::settings.get("difficulty").as_int(1)},
                                {"local_players", static_cast<int64_t>(local_players)},
                                {"net", "off"}}));
}

void Menu::_screen_play() {
  _title_lbl->text = "PLAY VS BOTS";
  _match_options();
  _btn("START MATCH", [this] { _start_offline(1); }, true);
  _btn("BACK", [this] { _back(); });
}

void Menu::_screen_local() {
  _title_lbl->text = "SPLIT-SCREEN";
  // The gamepad query is an optional callback; without one the count reads 0. The number is taken
  // when the screen is built.
  const int pads = services.gamepads ? services.gamepads() : 0;
  _label("Controllers connected: " + std::to_string(pads) + ".  Player 1 uses " +
         (G::mobile ? "the touch screen or a controller" : "keyboard + mouse") +
         "; other players need a controller each.");
  // The picker works in indices and ss_players in people, two apart: index 0 is 2 players, and 4
  // players select index 2. Both lambdas must change if the list starts elsewhere.
  _cycle("PLAYERS", {"2", "3", "4"}, [this] { return ss_players - 2; }, [this](int i) { ss_players = i + 2; });
  _match_options();
  _label("Team Deathmatch puts all local players on one team against bots. Free-For-All and Gun Game are every "
         "player for themselves.",
         12.0f);
  _btn("START MATCH", [this] { _start_offline(ss_players); }, true);
  _btn("BACK", [this] { _back(); });
}

namespace {

// The weapon's painted icon as the canvas draws it, made once per weapon.
ImageHandle weapon_icon(const std::string& wid) {
  // Lives as long as the process, since the screen is rebuilt after every pick and would otherwise
  // copy the pixels of every icon again.
  static std::map<std::string, ImageHandle> cache;
  auto it = cache.find(wid);
  if (it != cache.end()) return it->second;
  ImageHandle h;
  ImageRef img = WeaponIcons::icon(wid);
  // The copy below takes four bytes per pixel, so any other format must be kept out or it would
  // read the wrong length. A 96 x 48 icon is 96 * 48 * 4 = 18432 bytes.
  if (img && img->format() == Image::Format::RGBA8) {
    const uint8_t* d = img->data();
    h = CanvasImage::from_pixels(img->width(), img->height(),
                                 std::vector<uint8_t>(d, d + size_t(img->width()) * size_t(img->height()) * 4));
  }
  // An empty handle is stored too, so a weapon without a usable icon is looked up once and not on
  // every rebuild.
  cache[wid] = h;
  return h;
}

}  // namespace

// Adds one weapon row to the loadout screen. `slot` is the caption, `key` the loadout entry this
// row changes and `other_key` the opposite entry, which is needed to block its weapon here and to
// keep it when a new pair is written. A pick stores the pair and rebuilds the whole screen, so
// both rows and the description line follow.
void Menu::_weapon_picker(const std::string& slot, const std::string& key, const std::string& other_key) {
  const Value lo = G::loadout();
  const std::string cur = lo.get(key).as_string();
  const std::string other = lo.get(other_key).as_string();
  auto* row = _box->add_new<HBox>();
  auto* name = row->add_new<Label>(slot);
  name->font_size = 15.0f;
  name->custom_min_size = Vec2(130.0f, 0.0f);
  name->v_align = VAlign::MIDDLE;
  name->size_flags_v = SIZE_FILL;
  // Both lists are filled in the order of G::WEAPON_IDS without skipping any, so a row number is
  // also the weapon's index there. The disabling loop and the selection handler rely on that.
  std::vector<std::string> texts;
  std::vector<ImageHandle> icons;
  // Stays at the first row if the current weapon is not among the ids.
  int selected = 0;
  for (size_t i = 0; i < G::WEAPON_IDS.size(); ++i) {
    const std::string& id = G::WEAPON_IDS[i];
    const WeaponData& w = G::wdata(id);
    texts.push_back(id == other ? w.name + "   (in the other slot)" : w.name + "   " + w.cls);
    icons.push_back(weapon_icon(id));
    if (id == cur) selected = static_cast<int>(i);
  }
  auto* list = row->add_new<OptionList>("", texts, selected);
  list->name = slot;
  list->focusable = true;
  list->size_flags_h = SIZE_EXPAND_FILL;
  list->custom_min_size = Vec2(0.0f, 58.0f);
  list->font_size = 16.0f;
  list->icon_max_width = 96.0f;
  list->use_popup = true;
  // The weapon in the other slot is then disabled but not removed: removing it would shift the
  // rows after it away from their weapon indices.
  list->set_icons(icons);
  for (size_t i = 0; i < G::WEAPON_IDS.size(); ++i)
    if (G::WEAPON_IDS[i] == other) list->set_item_disabled(static_cast<int>(i), true);
  // Worked out here so that the handler keeps a bool and not a reference to `key`, which may be
  // gone when the player picks.
  const bool primary = key == "primary";
  // `other` is captured by value because the handler runs long after this function has returned.
  // It cannot go stale: each pick made here rebuilds the screen, and with it both handlers.
  list->item_selected.connect([this, other, primary](int i) {
    const std::string& pick = G::WEAPON_IDS[static_cast<size_t>(i)];
    // set_custom takes the primary first, so the pick and the kept weapon trade places depending
    // on the slot.
    if (primary) G::set_custom(pick, other);
    else G::set_custom(other, pick);
    _sound("ui", -10.0f);
    show_screen("loadout");
  });
  _label(weapon_description(cur), 12.0f);
}

// Shows the stored loadout and perk and edits them in place. Preset, weapon and perk rows write to
// the settings at once and reopen the screen to refresh the dependent text; a running match is
// told only when BACK is pressed.
void Menu::_screen_loadout() {
  _title_lbl->text = "LOADOUT";
  std::vector<std::string> classes;
  for (const G::Class& c : G::CLASSES) classes.push_back(c.name);
  _cycle(
      "PRESET", classes, [] { return static_cast<int>(G::settings.get("cls").as_int()); },
      [this](int i) {
        // Choosing CUSTOM must not change the weapons on display, so the current pair is read
        // before anything is written.
        if (i == G::CUSTOM_CLASS) {
          // The pair shown so far becomes the custom one.
          const Value lo = G::loadout();
          G::settings.set("prim", lo.get("primary").as_string());
          G::settings.set("sec", lo.get("secondary").as_string());
          // Written last, once the pair it refers to is in place.
          G::settings.set("cls", static_cast<int64_t>(G::CUSTOM_CLASS));
        } else {
          // A preset means the first primary of its class together with "p5", whichever class it
          // is. The class therefore needs at least one primary, as front() on an empty list is
          // undefined.
          G::set_custom(G::CLASSES[static_cast<size_t>(i)].primaries.front(), "p5");
        }
        show_screen("loadout");
      });
  _label("Pick any two weapons. Presets only fill these in; any other pair becomes CUSTOM.", 12.0f,
         Color(1.0f, 1.0f, 1.0f, 0.6f));
  // The two calls mirror each other with the keys swapped, so each row blocks the weapon that the
  // other one holds.
  _weapon_picker("PRIMARY", "primary", "secondary");
  _weapon_picker("SECONDARY", "secondary", "primary");
  _label("1 x FRAG  -  150 damage, 5 m radius, 3.5 s fuse", 12.0f);
  std::vector<std::string> perks;
  for (const std::string& id : G::PERK_IDS) perks.push_back(G::PERKS.at(id).name);
  _cycle(
      "PERK (EXTRA)", perks,
      [] {
        std::string cur = G::settings.get("perk").as_string("");
        // The setting stores the perk's id, while the row needs an index. An unset or unknown id
        // shows the first perk, without writing it back.
        auto it = std::find(G::PERK_IDS.begin(), G::PERK_IDS.end(), cur);
        return it == G::PERK_IDS.end() ? 0 : static_cast<int>(it - G::PERK_IDS.begin());
      },
      [this](int i) {
        G::settings.set("perk", G::PERK_IDS[static_cast<size_t>(i)]);
        show_screen("loadout");
      });
  {
    // Uses the same fallback as the row above, so the text matches the perk shown there. It also
    // keeps an unknown id away from PERKS.at, which throws on a missing key.
    std::string cur = G::settings.get("perk").as_string("");
    if (!G::is_perk(cur)) cur = G::PERK_IDS.front();
    const G::Perk& p = G::PERKS.at(cur);
    _label(p.name + "  -  " + p.desc);
  }
  _label("Fallen players drop their ammo. Walk over it to refill: all of it for a gun you share, a magazine for any "
         "other.",
         12.0f);
  _label("Scorestreaks (earned by score in one life): Recon Drone 400, Artillery Strike 600, Sentry Turret 800. Kill "
         "100, assist 50.",
         12.0f);
  // Outside a match there is no spawn to wait for, so the hint is left out.
  if (_match())
    _label("Changes apply on your next spawn. You can also switch class while waiting to respawn.", 14.0f, accent());
  _btn("BACK", [this] {
    G::save_settings();
    // In a match the settings alone are not enough: the local actor holds its own loadout, and an
    // existing Net is sent the same value as a one-element array. Both happen before _back()
    // leaves the screen.
    if (Match* m = _match()) {
      if (Actor* a = m->local_actor()) a->loadout = G::loadout();
      if (Net* net = Net::get()) net->send_client_event(static_cast<int>(Match::Ev::LOADOUT), Value::array({G::loadout()}));
    }
    _back();
  });
}

void Menu::_screen_settings() {
  _title_lbl->text = "SETTINGS";
  // Mouse sensitivity, on-screen buttons and fullscreen appear only off mobile. Touch and
  // controller rows appear on every platform.
  const bool desk = !G::mobile;
  const Color dim(1.0f, 1.0f, 1.0f, 0.6f);
  _label("CONTROLS", 12.0f, accent());
  if (desk) _slider("MOUSE SENSITIVITY", "sens_mouse", 0.2f, 3.0f, 0.05f);
  _slider("CONTROLLER SENSITIVITY", "sens_pad", 0.3f, 3.0f, 0.05f);
  _slider("TOUCH SENSITIVITY", "sens_touch", 0.3f, 3.0f, 0.05f);
  _slider("AIM-DOWN-SIGHT MULTIPLIER", "ads_sens", 0.3f, 1.2f, 0.05f);
  _toggle("INVERT LOOK", "invert_y");
  _toggle("AIM ASSIST (TOUCH / CONTROLLER)", "aim_assist");
  _toggle("AUTO-FIRE ON TARGET (TOUCH)", "auto_fire");
  _toggle("PUSH STICK TO SPRINT (TOUCH)", "auto_sprint");
  // The stored layout goes, so the mirrored default shows at once.
  _toggle("LEFT-HANDED TOUCH LAYOUT", "lefty", [] { G::settings.set("hud_layout", Value::map()); });
  if (desk) _toggle("ON-SCREEN BUTTONS ON PC (HOLD ALT TO CLICK)", "pc_buttons");
  _slider("HUD BUTTON SIZE", "hud_scale", 0.7f, 1.4f, 0.05f);
  _slider("HUD BUTTON OPACITY", "hud_opacity", 0.2f, 1.0f, 0.05f);
  _label("Move and resize every button: pause a match and choose EDIT HUD LAYOUT.", 12.0f, dim);
  // The setting is the row's index: 0 off, 1 while aiming, 2 always. Reordering the names would
  // change what stored settings mean.
  _cycle(
      "GYRO AIM", {"OFF", "WHILE AIMING", "ALWAYS"}, [] { return static_cast<int>(G::settings.get("gyro").as_int()); },
      [](int i) { G::settings.set("gyro", static_cast<int64_t>(i)); });
  // Unlike the other sensitivities, this range runs through zero into negative values.
  _slider("GYRO SENSITIVITY", "gyro_sens", -3.0f, 3.0f, 0.1f);
  _toggle("HAPTICS / RUMBLE", "haptics");
  _label("VIDEO", 12.0f, accent());
  std::vector<std::string> levels;
  // Offers only the levels up to max_level(), that one included, so the row's index is the level
  // itself. A maximum of 2 gives three names, 0 to 2.
  for (int i = 0; i <= static_cast<int>(Gfx::max_level()); ++i) levels.push_back(Gfx::NAMES[static_cast<size_t>(i)]);
  _cycle(
      "QUALITY", levels, [] { return static_cast<int>(Gfx::level()); },
      [this](int i) {
        // The value is stored before apply_settings(), which takes no argument and so can only
        // find it in the settings. A map already loaded is then updated separately, if it is an
        // ArenaMap.
        G::settings.set("quality", static_cast<int64_t>(i));
        G::apply_settings();
        if (main)
          if (auto* arena = dynamic_cast<ArenaMap*>(main->map.get())) arena->apply_quality();
      });
  _slider("RENDER SCALE", "res_scale", 0.5f, 1.0f, 0.05f);
  // Runs parallel to the names below, so both lists must change together: index 0 stores 0 for
  // MATCH DISPLAY, index 3 stores 90. Being static, it can be used by the lambdas without a
  // capture and outlives this call.
  static const std::vector<int64_t> caps = {0, 30, 60, 90, 120, 144, 240};
  _cycle(
      "FRAME RATE", {"MATCH DISPLAY", "30", "60", "90", "120", "144", "240"},
      [] { return _setting_idx("fps_cap", caps); },
      [](int i) {
        G::settings.set("fps_cap", caps[static_cast<size_t>(i)]);
        G::apply_settings();
      });
  _slider("FIELD OF VIEW", "fov", 50.0f, 85.0f, 1.0f);
  if (desk) _toggle("FULLSCREEN", "fullscreen");
  _toggle("SHOW FPS", "show_fps");
  _label("AUDIO", 12.0f, accent());
  _slider("MASTER VOLUME", "vol_master", 0.0f, 1.0f, 0.05f);
  _slider("EFFECTS VOLUME", "vol_sfx", 0.0f, 1.0f, 0.05f);
  // Goes above 1, as a quiet voice may need a boost: Sfx accepts up to 1.5 on the voice bus, about
  // +3.5 dB, but stops effects at 1, which is 0 dB.
  _slider("VOICE VOLUME", "vol_voice", 0.0f, 1.5f, 0.05f);
  _toggle("VOICE CHAT (ONLINE / LAN)", "voice", [] {
    if (Net* net = Net::get()) net->refresh_voice();
  });
  _toggle("PUSH TO TALK", "voice_ptt");
  _btn("BACK", [this] { _back(); });
}

// Fixed text that reads no bindings, so a changed key or button must be edited here by hand.
void Menu::_screen_controls() {
  _title_lbl->text = "CONTROLS";
  const Color body(1.0f, 1.0f, 1.0f, 0.85f);
  _label("KEYBOARD + MOUSE", 12.0f, accent());
  _label(join_lines({"WASD move  -  Mouse look  -  LMB fire  -  RMB aim", "Shift sprint  -  Space jump / vault / mantle",
                     "C tap: crouch (slide while sprinting)", "C hold or Ctrl: prone (dive while sprinting)",
                     "R reload  -  Q / wheel swap  -  1 / 2 pick weapon  -  V melee  -  G grenade",
                     "X scorestreak (or 4 / 5 / 6 for a specific one)  -  F interact  -  Tab scores  -  T talk  -  Esc "
                     "pause",
                     "Hold ALT to free the cursor and click the on-screen buttons"}),
         13.0f, body);
  _label("CONTROLLER", 12.0f, accent());
  _label(join_lines({"Left stick move (click to sprint)  -  Right stick look", "RT fire  -  LT aim  -  A jump / vault",
                     "B tap: crouch / slide  -  B hold: prone / dive",
                     "X reload + interact  -  Y swap  -  R3 melee  -  RB grenade",
                     "LB scorestreak  -  Back scores  -  D-pad down talk  -  Start pause"}),
         13.0f, body);
  _label("TOUCH", 12.0f, accent());
  _label(join_lines({"Left thumb: move (push past the ring to sprint)",
                     "Right side: drag to look; a button for every action (fire on both sides, aim, jump, crouch / "
                     "slide, prone / dive, sprint, reload, frag, melee)",
                     "Tap a weapon in the hotbar to switch; streak buttons light up when ready",
                     "Rearrange everything: pause, then EDIT HUD LAYOUT", "Optional gyro aiming and auto-fire in Settings"}),
         13.0f, body);
  _btn("BACK", [this] { _back(); });
}

void Menu::_screen_pause() {
  _title_lbl->text = _net_mode() == "off" ? "PAUSED" : "MENU";
  // Pause is a root like the main screen: screens opened from here come back here and not to
  // whatever was open before.
  _stack.clear();
  _btn("RESUME", [this] { toggle_pause(); }, true);
  Match* m = _match();
  // Null without a match or without a local actor; the rows that depend on the actor are then left
  // out.
  Actor* me = m ? m->local_actor() : nullptr;
  if (me && me->in_backrooms) {
    _btn("LEVELS YOU HAVE REACHED", [this] { _go("levels"); });
    // Looks the match and the actor up again when pressed instead of keeping the pointers found
    // above, since either may have changed while the menu was open.
    _btn("LEAVE THE BACKROOMS", [this] {
      if (Match* mm = _match())
        if (Actor* a = mm->local_actor()) mm->leave_backrooms(*a);
      toggle_pause();
    });
  }
  _btn("LOADOUT", [this] { _go("loadout"); });
  _btn("EDIT HUD LAYOUT", [this] { _edit_hud_layout(); });
  _btn("SETTINGS", [this] { _go("settings"); });
  _btn("CONTROLS", [this] { _go("controls"); });
  // Only a network client gets this line. It starts empty and its pointer is kept in _pause_info
  // so that the text can be set later.
  if (_net_mode() == "client") {
    _pause_info = _label("", 13.0f, Color(0.7f, 1.0f, 0.8f));
  }
  _btn("LEAVE MATCH", [this] {
    if (main) main->end_match("");
  });
}

void Menu::_screen_levels() {
  _title_lbl->text = "THE BACKROOMS";
  _label("You can return to any level you have already reached. New levels are found by exploring: doors, "
         "stairwells, elevators, walls you can noclip through, or simply walking far enough. Nothing here can be "
         "fought.",
         12.0f);
  Match* m = _match();
  // Borrowed from the match and used only while building the screen. Without it the condition line
  // and the level list are left out, but the corridor setting and BACK remain.
  BackroomsApi* br = m ? m->backrooms.get() : nullptr;
  if (br) {
    // Cuts to whole percent without rounding: 0.756 reads "75".
    auto pct = [](float v) { return std::to_string(static_cast<int>(v * 100.0f)); };
    _label("Condition: body " + pct(br->health) + "%   mind " + pct(br->sanity) + "%   thirst " + pct(br->thirst) +
               "%   almond water " + std::to_string(br->bottles) + " of 3",
           13.0f, Color(0.9f, 0.85f, 0.6f));
  }
  // Read by the exploration driver when it next builds that level.
  _cycle(
      "LEVEL ! CORRIDOR", {"10 KM (AS WRITTEN)", "1 KM (SHORT)"},
      [] { return static_cast<int>(G::settings.get("br_run").as_int(0)); },
      [](int i) { G::settings.set("br_run", static_cast<int64_t>(i)); });
  if (br) {
    // Walks the fixed level order and skips what has not been visited, so the rows keep their
    // places relative to each other however the player found them.
    for (const std::string& id : br->order) {
      if (std::find(br->visited.begin(), br->visited.end(), id) == br->visited.end()) continue;
      // A level without a name entry shows its id and an empty subtitle, so it can still be
      // chosen.
      auto it = br->level_names.find(id);
      const std::string name = it == br->level_names.end() ? id : it->second.name;
      const std::string sub = it == br->level_names.end() ? "" : it->second.sub;
      _btn(
          name + "  -  " + sub,
          [this, id] {
            if (Match* mm = _match())
              if (BackroomsApi* b = mm->backrooms.get()) b->travel_all(id);
            toggle_pause();
          },
          id == br->cur_id);
    }
  }
  _btn("BACK", [this] { _back(); });
}

// Hands the screen to the touch controls for editing and returns to the pause menu when they
// report back. Without a match, or without a view that has touch controls, it does nothing and the
// menu stays as it is.
void Menu::_edit_hud_layout() {
  Match* m = _match();
  if (!m) return;
  TouchControls* tc = nullptr;
  // The loop does not stop at a hit, so with several touch views the last one is edited.
  for (const NodeRef<Node>& v : m->views)
    if (auto* pv = dynamic_cast<PlayerView*>(v.get()); pv && pv->touch) tc = pv->touch;
  if (!tc) return;
  show_screen("");
  // Game input stays blocked while editing; an offline match stays paused.
  G::ui_open = true;
  // Set after show_screen(""), so that closing the menu cannot overwrite the editing state.
  _editing = true;
  _set_mouse(false);
  // The callback clears _editing before it reopens the pause screen, so that screen is no longer
  // built in the editing state.
  tc->start_edit([this] {
    _editing = false;
    show_screen("pause");
    _set_mouse(false);
  });
}

}  // namespace quorl
