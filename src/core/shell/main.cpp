/*
 * Turns run arguments, menu choices and network signals into one running arena and at most one
 * match. A start request removes the previous match, rebuilds the arena when the map id differs,
 * and then creates the Match either at once or from a later physics step through _pending. A newer
 * start, the end of a match and Net's stopped signal clear _pending, so a wait does not outlive
 * its request. After a match the arena stays in the tree as the backdrop the menu camera circles.
 * In server mode start-up hands over to ServerHost, and start_match and end_match do nothing.
 */
#include "core/shell/main.h"

#include "core/config/g.h"
#include "core/net/net.h"
#include "core/net/server_host.h"
#include "engine/core/convert.h"
#include "engine/io/console.h"
#include "engine/io/data_dir.h"
#include "engine/os/os.h"
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

namespace {

Console& out() { return Console::stdout_console(); }
Console& warn() { return Console::stderr_console(); }

// Whether `s` is a number as text_to_int reads one (it gives 0 for both "0"
// and a text that is none): a non-zero value, or zeros with an optional sign,
// point and exponent.
bool is_number_text(const std::string& s) {
  // A non-zero reading settles it; only a text that reads as 0 goes through the scan below.
  if (text_to_real(s) != 0.0 || text_to_int(s) != 0) return true;
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  // Blank text has no first character to point at; a view built from npos would lie outside the
  // string.
  if (a == std::string::npos) return false;
  std::string_view t(s.data() + a, b - a + 1);
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  const size_t e = t.find_first_of("eE");
  const std::string_view mant = t.substr(0, e);
  bool zero = false;
  for (char c : mant) {
    if (c == '0') zero = true;
    else if (c != '.') return false;
  }
  // Needs at least one zero, which refuses "." and "-", and at most one point, which refuses
  // "0.0.0".
  if (!zero || std::count(mant.begin(), mant.end(), '.') > 1) return false;
  if (e == std::string_view::npos) return true;
  // "0e-3" passes, while "0e" fails because its exponent has no digits.
  std::string_view ex = t.substr(e + 1);
  if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.remove_prefix(1);
  return !ex.empty() && std::all_of(ex.begin(), ex.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole-number server option: the value the match configuration holds,
// with a warning when the text is no number or the server clamps it.
int64_t server_whole(const char* key, const char* def, int64_t lo, int64_t hi, std::vector<std::string>& warnings) {
  const std::string text = G::arg(key, def);
  const int64_t v = text_to_int(text);
  const std::string name = std::string("SERVER ") + key + " ";
  if (!is_number_text(text)) {
    warnings.push_back(name + "\"" + Console::outside(text) + "\" is not a number; using 0");
  } else if (v < lo || v > hi) {
    warnings.push_back(name + Console::outside(text) + " is outside " + std::to_string(lo) + ".." +
                       std::to_string(hi) + "; using " + std::to_string(std::clamp(v, lo, hi)));
  }
  // The range steers only the warning; the number goes back unclamped, so "7" for 0..2 returns 7.
  // server_config clamps min_players itself.
  return v;
}

// A whole number in lo..hi written as plain decimal digits, or -1.
int64_t strict_whole(const std::string& s, int64_t lo, int64_t hi) {
  // Nine digits at most keep the sum far from overflow. Leading zeros count too, so a
  // ten-character "0000024565" is refused.
  if (s.empty() || s.size() > 9) return -1;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v >= lo && v <= hi ? v : -1;
}

}  // namespace

Main::Main(MainHooks hooks) : Node("Main"), _hooks(std::move(hooks)) {
  set_process_mode(ProcessMode::ALWAYS);
  // First in every step, so a waiting start counts whole steps.
  set_physics_priority(-1000);
}

Main::~Main() = default;

// The reference is typed Node, so each call casts to the ShellMenu side. The result is null while
// no menu is held; callers must check it.
ShellMenu* Main::menu() const { return dynamic_cast<ShellMenu*>(menu_node.get()); }

// --- start-up ----------------------------------------------------------------

void Main::_ready() {
  // A server leaves here, before an arena, camera or menu exists and before the client's Net
  // signals are connected.
  if (G::server_mode) {
    _run_dedicated();
    return;
  }
  // The run argument wins over the saved setting, and "freight" serves when neither names a map.
  std::string id = G::has_arg("map") ? G::arg("map") : G::settings.get("map").as_string("freight");
  _build_arena(G::resolve_map(id));

  std::unique_ptr<Node3D> cam = _hooks.make_camera ? _hooks.make_camera() : nullptr;
  if (!cam) cam = std::make_unique<Node3D>("MenuCam");
  menu_cam = static_cast<Node3D*>(add_child(std::move(cam)));
  _set_camera(true);

  if (_hooks.make_menu) {
    if (std::unique_ptr<Node> m = _hooks.make_menu(*this)) {
      // A node of the wrong kind is never added; it is destroyed with `m` at the end of this
      // block.
      if (dynamic_cast<ShellMenu*>(m.get()))
        menu_node = add_child(std::move(m));
      else
        warn().line("the menu hook made a node that is not a menu; running without a menu");
    }
  }

  if (_hooks.make_wind) {
    if (std::unique_ptr<Node> w = _hooks.make_wind()) {
      w->set_process_mode(ProcessMode::ALWAYS);
      wind = add_child(std::move(w));
    }
  }
  if (_hooks.apply_volume) _hooks.apply_volume();

  if (Net* net = Net::get()) {
    net->welcomed.connect(*this, [this](const Value& data) { _on_welcome(data); });
    net->join_failed.connect(*this, [this](const std::string& reason) {
      if (ShellMenu* m = menu()) m->show_screen("online", reason);
    });
    net->host_lost.connect(*this, [this] { end_match("Disconnected from the server."); });
    // Without this, a match waiting for its arena would still be created after its connection had
    // stopped.
    net->stopped.connect(*this, [this] { _pending.reset(); });
  }

  if (G::hooks.gfx_apply_global) G::hooks.gfx_apply_global();
  if (G::hooks.gfx_setup_viewport) G::hooks.gfx_setup_viewport();

  // Made last, after the arena, the camera and any menu are in place.
  if (!G::test_mode.empty() && _hooks.make_tester) {
    if (std::unique_ptr<Node> t = _hooks.make_tester(*this)) tester = add_child(std::move(t));
  }
}

// Only a bad port is an error. The other options fall back with a warning, so a server with a
// mistyped map still starts.
Value Main::server_config(std::string& error, std::vector<std::string>& warnings) {
  error.clear();
  std::string port_text = G::arg("port", "24565");
  int64_t port = strict_whole(port_text, 1, 65535);
  if (port < 0) {
    error = "SERVER failed to start: the port must be a whole number from 1 to 65535, not \"" +
            Console::outside(port_text) + "\"";
    return Value();
  }
  std::string mode = G::arg("mode", "tdm");
  if (!G::is_mode(mode)) {
    warnings.push_back("SERVER unknown mode \"" + Console::outside(mode) + "\", playing tdm");
    mode = "tdm";
  }
  std::string map = G::arg("map", "freight");
  if (map != "random" && !G::is_map(map)) {
    warnings.push_back("SERVER unknown map \"" + Console::outside(map) + "\", playing freight");
    map = "freight";
  }
  // Resolved after the check, so "random" and the fallback both pass through here and the host
  // gets the resolved id.
  map = G::resolve_map(map);
  const int64_t difficulty = server_whole("skill", "1", 0, 2, warnings);
  // Compared as text: exactly "0" turns bots off, and a text that is no number leaves them on.
  const std::string bots = G::arg("bots", "1");
  if (!is_number_text(bots))
    warnings.push_back("SERVER bots \"" + Console::outside(bots) + "\" is not a number; bots on");
  int64_t min_players = server_whole("min-players", "1", 0, Match::MAX_HUMANS, warnings);
  min_players = std::clamp<int64_t>(min_players, 0, Match::MAX_HUMANS);
  std::string pub = G::arg("public-ip", "");
  // An empty room code is the sign that the address could not be read; an empty option skips the
  // test.
  if (!pub.empty() && G::encode_room(pub).empty()) {
    warnings.push_back("SERVER public-ip \"" + Console::outside(pub) + "\" is not a dotted IPv4 address; ignored");
    pub.clear();
  }
  return Value::map({
      {"mode", mode},
      {"map", map},
      {"difficulty", difficulty},
      {"fill_bots", bots != "0"},
      {"min_players", min_players},
      {"port", port},
      {"public_ip", pub},
      {"upnp", G::arg("upnp", "0") == "1"},
  });
}

void Main::_run_dedicated() {
  std::string error;
  std::vector<std::string> warnings;
  Value cfg = server_config(error, warnings);
  if (!error.empty()) {
    warn().line(error);
    _fail(1);
    return;
  }
  for (const std::string& w : warnings) warn().line(w);

  // The host joins the tree before it starts, so a failed start has to take it out again.
  auto* host = make_child<ServerHost>(_hooks.arenas);
  if (!host->start(cfg)) {
    warn().line("SERVER failed to start: UDP port " + std::to_string(cfg.get("port").as_int()) + " is not available");
    remove_child(host);
    _fail(1);
    return;
  }
  // Net learns of the host only once its port is open.
  if (Net* net = Net::get()) net->server_host = host;

  out().line("SERVER ready on UDP port " + std::to_string(host->port) + "  -  map " + host->map_id + ", mode " +
             cfg.get("mode").as_string() + ", bots " + (cfg.get("fill_bots").as_bool() ? "on" : "off") + ", 60 Hz");
  std::string codes;
  for (const std::string& c : host->codes) codes += (codes.empty() ? "" : ", ") + c;
  out().line("SERVER room code(s): " + codes);
  std::filesystem::path tel;
  // When the folder cannot be made, the line still names the place where it was looked for. The
  // error_code form of absolute does not throw for a path it cannot resolve, and the path is then
  // printed as it is.
  if (!DataDir::ensure(tel, "telemetry")) tel = DataDir::path() / "telemetry";
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(tel, ec);
  out().line("SERVER telemetry folder: " + (ec ? tel : abs).string());
}

void Main::_fail(int code) {
  // Recorded even when the shell is in no tree; quit then hands the same code to the running loop.
  OS::set_exit_code(code);
  if (SceneTree* t = tree()) t->quit(code);
}

// --- arenas ------------------------------------------------------------------

void Main::_build_arena(const std::string& id) {
  if (Node3D* old = map.get()) {
    // Discarded at once, so the new arena's collision never meets the old one's.
    std::unique_ptr<Node> gone = remove_child(old);
    gone.reset();
  }
  std::unique_ptr<Node3D> arena = _hooks.arenas.build(id);
  arena->set_process_mode(ProcessMode::PAUSABLE);
  map = static_cast<Node3D*>(add_child(std::move(arena)));
  // Changes only here, together with `map`, because show_map compares against it to decide on a
  // rebuild.
  _map_id = id;
}

// True means the arena was replaced. False covers both an id already shown and a refused one, and
// start_match then goes on with the current arena.
bool Main::show_map(const std::string& id) {
  if (game.get() || id == _map_id || !G::is_map(id) || G::server_mode) return false;
  _build_arena(id);
  return true;
}

// --- matches -----------------------------------------------------------------

void Main::_discard_match_now() {
  Match* m = game.get();
  // Cleared before the removal, so whatever runs during it already sees no match.
  game.reset();
  if (!m) return;
  std::unique_ptr<Node> owned = remove_child(m);
  if (!owned) return;
  // Out of the tree now; the object itself goes at the end of the frame, in
  // case the caller runs inside it.
  std::shared_ptr<Node> dead(std::move(owned));
  // The empty callback exists only to hold the last reference until it has run. A shared_ptr keeps
  // the lambda copyable, which a captured unique_ptr would not. Without a tree the match is
  // destroyed on return.
  if (SceneTree* t = tree()) t->call_deferred([dead] {});
}

void Main::start_match(Value cfg) {
  if (G::server_mode) return;
  _pending.reset();
  _discard_match_now();
  // The arena and the match are PAUSABLE, so a start made from a paused game would otherwise stand
  // still.
  if (SceneTree* t = tree()) t->set_paused(false);
  // A configuration without "map" keeps the current arena.
  std::string id = cfg.has("map") ? cfg.get("map").as_string() : _map_id;
  id = G::resolve_map(id);
  if (show_map(id)) {
    // The match builds its navigation by queries on creation: the new
    // arena's collision must be in the physics world by then.
    _pending = PendingStart{std::move(cfg), 0};
    return;
  }
  _finish_start(cfg);
}

void Main::_finish_start(const Value& cfg) {
  if (!G::test_mode.empty()) {
    std::string net = cfg.has("net") ? cfg.get("net").as_string("off") : "off";
    out().line("MATCH map=" + _map_id + " net=" + Console::outside(net));
  }
  auto m = std::make_unique<Match>();
  m->set_process_mode(ProcessMode::PAUSABLE);
  // The shell, arena, description and configuration go in before add_child, because a node does
  // its start-up on entering the tree.
  m->main = this;
  m->map = map.get();
  if (Node3D* arena = map.get()) m->arena = _hooks.arenas.api_of(*arena);
  m->cfg = cfg;
  Value& c = m->cfg;
  // Offline split-screen takes one to four local players.
  if (c.has("local_players")) {
    int64_t n = c.get("local_players").as_int(1);
    // 0 becomes 1 and 7 becomes 4. Only the match's own copy changes, not the caller's
    // configuration.
    c.set("local_players", n < 1 ? int64_t(1) : (n > 4 ? int64_t(4) : n));
  }
  game = static_cast<Match*>(add_child(std::move(m)));
  _set_camera(false);
  if (ShellMenu* menu_ = menu()) menu_->show_screen("");
  if (!G::mobile && G::test_mode.empty() && _hooks.set_mouse_captured) _hooks.set_mouse_captured(true);
}

void Main::end_match(const std::string& note) {
  if (G::server_mode) return;
  if (SceneTree* t = tree()) t->set_paused(false);
  _pending.reset();
  // Freed later rather than here, since the call may come from inside the match; clearing `game`
  // makes the shell treat it as gone at once.
  if (Match* m = game.get()) m->queue_free();
  game.reset();
  if (Net* net = Net::get()) net->stop();
  if (_hooks.set_mouse_captured) _hooks.set_mouse_captured(false);
  _set_camera(true);
  if (ShellMenu* m = menu()) {
    m->clear_stack();
    m->show_screen("main", note);
  }
}

// Does not start the match itself: the device joins its own host over loopback, and the welcome
// that follows reaches start_match through _on_welcome.
std::string Main::host_game(const Value& cfg) {
  Net* net = Net::get();
  if (!net) return "Online play is not available";
  net->stop();
  auto* host = make_child<ServerHost>(_hooks.arenas);
  if (!host->start(cfg)) {
    remove_child(host);
    const int64_t port = cfg.has("port") ? cfg.get("port").as_int(G::PORT) : G::PORT;
    return "Could not open UDP port " + std::to_string(port) + ". Is another match already hosted on this device?";
  }
  net->server_host = host;
  if (!net->join("127.0.0.1", host->port)) {
    // Copied before stop, so that stopping cannot change the reason returned.
    std::string why = net->status;
    net->stop();
    return why;
  }
  return "";
}

void Main::_on_welcome(const Value& data) {
  start_match(Value::map({{"mode", data.get("mode").as_string("tdm")},
                          {"map", data.has("map") ? data.get("map").as_string("freight") : "freight"},
                          {"net", "client"},
                          {"welcome", data}}));
}

// --- per step and frame ------------------------------------------------------

void Main::_physics_process(double /*dt*/) {
  if (!_pending) return;
  // Starting from 0, two steps raise the count to 2 and the next one creates the match, so two
  // whole steps pass with the new arena in the tree.
  if (_pending->steps_passed < 2) {
    ++_pending->steps_passed;
    return;
  }
  // Taken out and cleared first, so starting() is already false while the match is being created.
  Value cfg = std::move(_pending->cfg);
  _pending.reset();
  _finish_start(cfg);
}

void Main::_process(double dt) {
  if (G::server_mode) return;
  // A single NaN added here would stay in orbit_t for good and spoil every later camera position.
  if (std::isfinite(dt) && dt > 0.0) orbit_t += dt;
  if (Node* w = wind.get(); w && _hooks.ensure_wind) _hooks.ensure_wind(*w);
  if (!game.get()) _orbit_camera();
}

void Main::_orbit_camera() {
  Node3D* cam = menu_cam.get();
  Node3D* arena = map.get();
  if (!cam) return;
  float t = static_cast<float>(orbit_t);
  float a = 0.07f * t;
  // Scales the orbit to the arena: a width of 64 gives 1, 32 gives 0.5, and 96 gives 1.5, held to
  // 1.2. At time 0 and scale 1 the camera is at (38, 11, 0). One round takes 2 pi / 0.07, about 90
  // seconds. The height never scales below 0.75, so small arenas are still seen from above.
  float k = clampf((arena ? _hooks.arenas.width_of(*arena) : 64.0f) / 64.0f, 0.5f, 1.2f);
  Vec3 pos(30.0f * k * std::cos(a) + 8.0f * k, (11.0f + 1.5f * std::sin(0.2f * t)) * std::max(k, 0.75f),
           24.0f * k * std::sin(a));
  Vec3 target(6.0f * k, 1.5f, 0.0f);
  cam->set_transform(Transform(Basis::looking_at(target - pos, Vec3(0, 1, 0)), pos));
}

void Main::_set_camera(bool current) {
  // Kept even without a camera or hook, so menu_cam_current reports the state asked for.
  _cam_current = current;
  if (Node3D* cam = menu_cam.get(); cam && _hooks.set_camera_current) _hooks.set_camera_current(*cam, current);
}

// --- menus and notifications -------------------------------------------------

bool Main::menu_open() const {
  ShellMenu* m = menu();
  return m && m->is_open();
}

void Main::toggle_pause() {
  if (ShellMenu* m = menu()) m->toggle_pause();
}

void Main::on_app_paused() {
  if (G::server_mode) return;
  // The check on the menu keeps a second notification from toggling the pause back off.
  if (game.get() && !menu_open()) toggle_pause();
}

void Main::on_go_back() { on_app_paused(); }

void Main::on_focus_lost() {
  if (G::mobile || !G::test_mode.empty()) return;
  on_app_paused();
}

}  // namespace quorl
