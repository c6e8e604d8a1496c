// The online screens, the join routine and the half-second refresh.
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/net/net_link.h"
#include "core/net/server_host.h"
#include "core/shell/main.h"
#include "frontend/menu/menu.h"

#include <algorithm>

namespace quorl {
namespace {

Color accent() { return Color(G::ACCENT.x, G::ACCENT.y, G::ACCENT.z, 1.0f); }

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n";
  size_t a = s.find_first_not_of(ws);
  // Text made only of whitespace has no first character to keep, and substr would throw on npos.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// Digits only, no sign, at most `max`; -1 when not.
long long whole(const std::string& s, long long max) {
  // At most six characters means v stays below a million and cannot overflow. The limit counts
  // leading zeros too.
  if (s.empty() || s.size() > 6) return -1;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= max ? v : -1;
}

}  // namespace

// "a.b.c.d" or "a.b.c.d:port" with four parts 0..255 and a port 1..65535.
bool parse_address(const std::string& text, std::string& ip, int& port) {
  std::string host = text;
  port = G::PORT;
  // Only the first colon splits the text. A second one ends up in the port part, where whole
  // rejects it, as it does an empty port.
  if (size_t colon = text.find(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    long long p = whole(text.substr(colon + 1), 65535);
    if (p < 1) return false;
    port = static_cast<int>(p);
  }
  int parts = 0;
  size_t from = 0;
  while (true) {
    size_t dot = host.find('.', from);
    std::string part = host.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    // An empty part, as in "10..0.7", fails in whole. The size test rejects padded parts such as
    // "0007", which whole alone would accept as 7.
    if (part.size() > 3 || whole(part, 255) < 0) return false;
    ++parts;
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (parts != 4) return false;
  // `ip` is written only on success, while `port` may already have changed by the time a bad host
  // is found.
  ip = host;
  return true;
}

double Menu::now_ms() const {
  Net* net = Net::get();
  return net && net->clock ? net->clock() : NetLink::now_ms();
}

void Menu::_join(const std::string& text) {
  if (text.empty()) return;
  // Stored and saved before the attempt, so the code field is filled with the same text again even
  // if joining fails.
  G::settings.set("last_code", text);
  G::save_settings();
  Net* net = Net::get();
  if (!net) {
    show_screen("online", "Online play is not available");
    return;
  }
  bool ok = false;
  if (std::count(text.begin(), text.end(), '.') == 3) {
    std::string ip;
    int port = 0;
    if (!parse_address(text, ip, port)) {
      show_screen("online", "That address is not valid");
      return;
    }
    ok = net->join(ip, port);
  } else {
    ok = net->join_code(text);
  }
  // show_screen is used instead of _go, so connecting and failing add nothing to the back stack.
  if (ok) show_screen("connecting");
  else show_screen("online", net->status);
}

void Menu::_screen_online() {
  _title_lbl->text = "ONLINE";
  // The matching stop is in show_screen, when another screen replaces this one.
  if (Net* net = Net::get()) net->start_discovery();
  _label("YOUR NAME", 12.0f);
  _name_edit = _box->add_new<TextField>(G::settings.get("name").as_string("Player"), 16);
  _name_edit->focusable = true;
  // Runs on each edit. An emptied or blank field stores "Player", so the setting never holds an
  // empty name, and the field itself is left as typed.
  _name_edit->text_changed.connect([](const std::string& t) {
    std::string n = trim(t);
    G::settings.set("name", n.empty() ? std::string("Player") : n);
  });
  _label("JOIN WITH A ROOM CODE", 12.0f);
  _ip_edit = _box->add_new<TextField>(G::settings.get("last_code").as_string(""));
  _ip_edit->focusable = true;
  _ip_edit->placeholder = "e.g. 61A0-0AX8";
  // The handler keeps the field built along with its button, so it does not depend on _ip_edit,
  // which show_screen resets.
  TextField* field = _ip_edit;
  _btn("JOIN", [this, field] { _join(trim(field->text())); }, true);
  _btn("HOST A MATCH ON THIS DEVICE", [this] { _go("host"); });
  _label("MATCHES ON THIS NETWORK", 12.0f);
  _lan_box = _box->add_new<VBox>();
  _lan_box->name = "LanList";
  // _lan_box is declared as a Control, so the cast recovers the VBox just created to reach its
  // separation.
  static_cast<VBox*>(_lan_box)->separation = 8.0f;
  _status_lbl = _label("Searching…", 13.0f);
  _label("6v6 Team Deathmatch on a server that owns hits, health and score. For a public match, run the dedicated "
         "server (see README) and share its room code.",
         12.0f);
  _btn("BACK", [this] { _back(); });
}

void Menu::_screen_host() {
  _title_lbl->text = "HOST A MATCH";
  _map_option();
  _mode_option();
  // Unlike the rows around it, this one and the UPnP row below work on members of the menu, so the
  // choice survives a rebuild of the screen but is not written to the settings.
  _cycle("FILL EMPTY SLOTS WITH BOTS", {"OFF", "ON"}, [this] { return host_bots ? 1 : 0; },
         [this](int i) { host_bots = i == 1; });
  _skill_option();
  _cycle("AUTO PORT-FORWARD (UPnP)", {"OFF", "ON"}, [this] { return upnp ? 1 : 0; }, [this](int i) { upnp = i == 1; });
  _label("This device runs the server and you join it like everyone else. Friends on the same Wi-Fi see the match "
         "automatically; anyone else types the room code shown in the pause menu. Over the internet, UDP port " +
             std::to_string(G::PORT) + " must reach this device.",
         12.0f);
  _btn("START", [this] {
    G::save_settings();
    if (!main) return;
    // The map is resolved before it goes into the configuration, since the setting may hold
    // "random" instead of a map id.
    Value cfg = Value::map({{"mode", G::settings.get("mode").as_string("tdm")},
                            {"map", G::resolve_map(G::settings.get("map").as_string("freight"))},
                            {"difficulty", G::settings.get("difficulty").as_int(1)},
                            {"fill_bots", host_bots},
                            {"min_players", int64_t(1)},
                            {"upnp", upnp}});
    // host_game returns an empty string on success and otherwise the reason, which becomes the
    // note on the online screen.
    std::string why = main->host_game(cfg);
    if (!why.empty()) show_screen("online", why);
    else show_screen("connecting");
  }, true);
  _btn("BACK", [this] { _back(); });
}

void Menu::_screen_connecting() {
  _title_lbl->text = "CONNECTING";
  Net* net = Net::get();
  _status_lbl = _label(net ? net->status : "", 16.0f);
  _btn("CANCEL", [this] {
    // Stopped before the online screen is built, because building that screen starts discovery.
    if (Net* n = Net::get()) n->stop();
    show_screen("online");
  });
}

void Menu::_refresh() {
  Net* net = Net::get();
  // The screen id picks the text to update, and the pointer test covers a screen that did not
  // create that label.
  if (_screen == "connecting" && _status_lbl) {
    _status_lbl->text = net ? net->status : "";
  } else if (_screen == "pause" && _pause_info) {
    if (net && net->server_host.get()) {
      std::string codes;
      // Joins the codes with a separator before all but the first: two codes A and B read "A  or
      // B".
      for (const std::string& c : net->server_host->codes) codes += (codes.empty() ? "" : "  or  ") + c;
      _pause_info->text = "You are hosting.  Room code: " + codes + "\n" + net->server_host->upnp_state;
    } else if (Match* m = _match()) {
      _pause_info->text = "Room code: " + m->room_code;
    }
  } else if (_screen == "online") {
    _refresh_lan();
  }
}

void Menu::_refresh_lan() {
  if (!_lan_box) return;
  // The rebuild must not take the focus from the match it is on.
  Control* had = _ui.focused();
  // Rows are named after their target, so the name identifies the focused match after its button
  // has been replaced. It stays empty when the focus is elsewhere, and then no row asks for it.
  const std::string keep = had && had->parent() == _lan_box ? had->name : "";
  while (_lan_box->child_count() > 0) _lan_box->child(0)->queue_free();
  Net* net = Net::get();
  int listed = 0;
  if (net) {
    const double now = now_ms();
    for (const auto& [addr, e] : net->found.as_map()) {
      // An entry without a time stamp gets a hugely negative one, so its age is far over the limit
      // and it is skipped. Writing the test as "not fresher" also skips a NaN age.
      if (!(now - e.get("t").as_float(-1e18) < Net::FOUND_FRESH_MS)) continue;
      const std::string mode_id = e.get("mode").as_string("");
      auto mode = G::MODES.find(mode_id);
      const std::string mode_name = mode == G::MODES.end() ? "?" : mode->second.name;
      const std::string map = e.has("map") ? e.get("map").as_string("freight") : "freight";
      const std::string map_name = G::is_map(map) ? G::map_name(map) : "RANDOM";
      const std::string text = e.get("name").as_string("") + "  -  " + mode_name + " on " + map_name + "  -  " +
                               std::to_string(e.get("players").as_int(0)) + " playing";
      const std::string target = addr + ":" + std::to_string(e.has("port") ? e.get("port").as_int(G::PORT) : G::PORT);
      Button* b = _row_button(*_lan_box, text);
      b->custom_min_size = Vec2(0.0f, 48.0f);
      b->name = target;
      // If the focused match has dropped off the list, no row matches and the focus is not moved
      // to another match.
      if (!keep.empty() && target == keep) _ui.request_focus(b);
      b->pressed.connect([this, target] { _join(target); });
      ++listed;
    }
  }
  if (_status_lbl) _status_lbl->text = listed > 0 ? "" : "Searching for games on this network…";
}

}  // namespace quorl
