// Start-up of G: the phone test, the command line, the settings file and the
// step that applies the settings to the window, the audio and the renderer.
#include "core/config/g.h"

#include "engine/core/convert.h"
#include "engine/core/utf8.h"
#include "engine/io/console.h"
#include "engine/io/data_dir.h"
#include "engine/io/settings_file.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

namespace quorl {

namespace fs = std::filesystem;

namespace {

constexpr int GFX_REV = 2;
// Counts code points, not bytes, so a name in a multi-byte script gets the same length as a Latin
// one.
constexpr size_t MAX_NAME_CHARS = 16;

Console& warn_console() { return Console::stderr_console(); }

// The ranges the settings screens offer; a stored number outside is clamped.
struct Range {
  const char* key;
  double lo;
  double hi;
};
// Both ends are allowed values. A key missing here is not range-checked on load, so a new numeric
// setting needs its row.
constexpr Range RANGES[] = {
    {"sens_mouse", 0.2, 3.0}, {"sens_pad", 0.3, 3.0},    {"sens_touch", 0.3, 3.0}, {"ads_sens", 0.3, 1.2},
    {"hud_scale", 0.7, 1.4},  {"hud_opacity", 0.2, 1.0}, {"gyro", 0, 2},           {"gyro_sens", -3.0, 3.0},
    {"quality", 0, 3},        {"res_scale", 0.5, 1.0},   {"fps_cap", 0, 240},      {"fov", 50, 85},
    {"vol_master", 0.0, 1.0}, {"vol_sfx", 0.0, 1.0},     {"vol_voice", 0.0, 1.5},  {"difficulty", 0, 2},
    {"bots", 1, 11},          {"br_run", 0, 1},          {"gfx_rev", 0, 1 << 30},
};

// Infinity or NaN has no nearest bound, so it falls back to the default. A number already in range
// keeps the kind it was stored with; only a clamped one is rewritten, as a "sens_mouse" of 5
// becomes 3.0.
void clamp_setting(const Range& r) {
  const Value& v = G::settings.get(r.key);
  const Value& def = G::default_settings().get(r.key);
  double x = v.as_float();
  if (!std::isfinite(x)) {
    G::settings.set(r.key, def);
    return;
  }
  if (x >= r.lo && x <= r.hi) return;
  double c = x < r.lo ? r.lo : r.hi;
  // A clamped value takes the default's kind: a whole "fov" of 200 becomes 85.0.
  if (def.is_int())
    G::settings.set(r.key, real_to_int<int64_t>(c));
  else
    G::settings.set(r.key, c);
}

// Works on repaired UTF-8, so the cut never splits a character. Outer spaces go first, so they
// don't use up the 16 places. A name of spaces alone becomes "Player". Fifteen letters, a space
// and more text are cut to 16 characters, then lose the final space and end as the 15 letters.
std::string clean_name(const std::string& raw) {
  std::string fixed = utf8_fix(Console::outside(raw));
  size_t b = fixed.find_first_not_of(' ');
  size_t e = fixed.find_last_not_of(' ');
  if (b == std::string::npos) return "Player";
  fixed = fixed.substr(b, e - b + 1);
  std::string out;
  size_t i = 0, n = 0;
  uint32_t cp = 0;
  while (n < MAX_NAME_CHARS && i < fixed.size() && utf8_next(fixed, i, cp)) {
    utf8_append(out, cp);
    ++n;
  }
  // The cut can end on a space; the next load would trim it, so a saved
  // name would not read back as itself.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "Player" : out;
}

// Repairs G::settings in place after the file was merged in. The merge checks only types, so ids
// and ranges are checked here.
void validate_loaded() {
  Value& s = G::settings;
  int64_t cls = s.get("cls").as_int();
  // Held to 0..CUSTOM_CLASS: -1 becomes 0 and 7 becomes 3.
  s.set("cls", cls < 0 ? int64_t(0) : (cls > G::CUSTOM_CLASS ? int64_t(G::CUSTOM_CLASS) : cls));
  if (!G::is_perk(s.get("perk").as_string())) s.set("perk", "none");
  if (!G::is_weapon(s.get("prim").as_string())) s.set("prim", "karn7");
  // Read back after the repair above, because the sidearm must differ from the final primary. An
  // unknown "prim" with "sec" at "karn7" gives karn7 and then p5; "p5" in both gives p5 and karn7.
  std::string prim = s.get("prim").as_string();
  std::string sec = s.get("sec").as_string();
  if (!G::is_weapon(sec) || sec == prim) s.set("sec", prim == "p5" ? "karn7" : "p5");
  if (!G::is_mode(s.get("mode").as_string())) s.set("mode", "tdm");
  std::string map = s.get("map").as_string();
  if (!G::is_map(map) && map != "random") s.set("map", "freight");
  // Ranges the settings screens cannot leave.
  for (const Range& r : RANGES) clamp_setting(r);
  s.set("name", clean_name(s.get("name").as_string()));
}

}  // namespace

// --- start-up ----------------------------------------------------------------

void G::reset() {
  mobile = false;
  server_mode = false;
  test_mode.clear();
  test_args.clear();
  ui_open = false;
  settings = default_settings();
  // A fixed seed makes the draws after each reset repeat, so tests get the same loadouts and
  // arenas.
  rng.set_seed(0x51u);
  hooks = Hooks{};
  haptics = std::make_shared<HapticDevice>();
}

void G::start(const std::vector<std::string>& args, const std::vector<std::string>& feature_tags) {
  for (const std::string& t : feature_tags) {
    if (t == "mobile" || t == "android" || t == "ios") mobile = true;
  }
  // Phone presets go in before the file is loaded, so a value the user has stored replaces them.
  if (mobile) {
    settings.set("quality", 1);
    settings.set("aim_assist", true);
  }
  // Must precede load_settings, which skips the file when test_mode is set and reads `mobile` for
  // the quality step.
  parse_args(args);
  load_settings();
  // load_settings can return before it reaches its own revision step, for example without a file.
  // Setting it here means the next save carries the current revision on every path.
  settings.set("gfx_rev", GFX_REV);
  // For this run only: nothing is saved here.
  if (has_arg("quality")) settings.set("quality", text_to_int(arg("quality")));
  // Comes last so the hooks see the quality given on the command line.
  apply_settings();
}

const std::vector<std::string_view>& G::run_arg_keys() {
  // Used both for the unknown-option check and for the help text. A key left out is still stored
  // and readable through arg(), but the user is told it is not used.
  static const std::vector<std::string_view> keys = {"quality", "map",  "mode",      "skill", "bots", "min-players",
                                                     "port",    "public-ip", "upnp", "limit", "duel", "nolagcomp",
                                                     "lag",     "loss", "aniso",     "fast"};
  return keys;
}

std::string G::options_text() {
  std::string keys;
  for (std::string_view k : run_arg_keys()) keys += (keys.empty() ? "" : ", ") + std::string(k);
  return "options: --server, --touch, --test=MODE and --KEY=VALUE with KEY one of " + keys;
}

// Sorts the arguments first and warns afterwards, since a "--test=" late in the list decides
// whether unknown keys are reported at all. The "--test=" form is tried before the general one,
// which would otherwise file it under test_args.
void G::parse_args(const std::vector<std::string>& args) {
  std::vector<std::string> ignored;
  std::vector<std::string> given;  // run-argument keys, in order
  for (const std::string& a : args) {
    if (a == "--server") {
      server_mode = true;
    } else if (a.rfind("--test=", 0) == 0) {
      test_mode = a.substr(7);
    } else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      // The first '=' splits, so a value may contain more of them. In "--map=freight" it is at 5:
      // three characters from 2 give "map", and the rest from 6 gives "freight". A repeated key
      // keeps its last value.
      size_t eq = a.find('=');
      test_args.insert_or_assign(a.substr(2, eq - 2), a.substr(eq + 1));
      given.push_back(a.substr(2, eq - 2));
    } else if (a == "--touch") {
      // Parsed before the settings load, so it also prevents the quality raise there and the
      // window mode change in apply_settings.
      mobile = true;
    } else {
      ignored.push_back(a);
    }
  }
  // The run goes on either way; a new user learns the options instead of
  // wondering why "--help" does nothing.
  for (const std::string& a : ignored)
    warn_console().line("Ignored argument \"" + Console::outside(a) + "\"; " + options_text());
  // A diagnostic run reads keys of its own.
  if (!test_mode.empty()) return;
  const std::vector<std::string_view>& known = run_arg_keys();
  std::set<std::string> told;
  for (const std::string& k : given) {
    // The key goes into `told` only when it is unknown, so "--foo=1 --foo=2" gives one warning.
    if (std::find(known.begin(), known.end(), k) != known.end() || !told.insert(k).second) continue;
    warn_console().line("Unknown option \"--" + Console::outside(k) + "\" is not used; " + options_text());
  }
}

std::string G::arg(std::string_view key, std::string_view def) {
  auto it = test_args.find(key);
  // A key given with nothing after '=' counts as present and returns "", not `def`.
  return it != test_args.end() ? it->second : std::string(def);
}

bool G::has_arg(std::string_view key) { return test_args.find(key) != test_args.end(); }

// --- settings file -----------------------------------------------------------

fs::path G::settings_path() {
  fs::path dir = DataDir::path();
  return dir.empty() ? fs::path() : dir / "settings.cfg";
}

// Merges the file over the current settings instead of replacing them: keys the file lacks keep
// their value, phone presets included, and keys without a default are dropped.
void G::load_settings() {
  if (!test_mode.empty()) return;
  fs::path path = settings_path();
  if (path.empty()) return;
  SettingsFile file(path);
  SettingsFile::Sections sections;
  Status st = file.load(sections);
  if (st.code() == Status::Code::PARSE_ERROR) {
    // Keep the user's file for inspection and start from defaults.
    fs::path bad = path;
    bad += ".bad";
    std::error_code ec;
    // The error_code form does not throw, so a failed rename only changes the warning. An older
    // ".bad" file is replaced.
    fs::rename(path, bad, ec);
    warn_console().line("Settings file could not be read (" + Console::outside(st.message()) + "); " +
                        (ec ? "left in place" : "kept as " + bad.string()) + ", starting with the default settings");
    return;
  }
  if (!st) return;
  auto it = sections.find("s");
  if (it == sections.end()) return;
  const Value& defaults = default_settings();
  for (const auto& [key, stored] : it->second) {
    if (!defaults.has(key)) continue;
    const Value& cur = settings.get(key);
    // Whole and real numbers may stand in for each other, so a stored 1 is accepted where 1.0 is
    // held. Text in place of a number is skipped.
    bool same = stored.type() == cur.type() || (stored.is_number() && cur.is_number());
    if (!same) continue;
    // Skipping here keeps the current value, such as a phone preset; clamp_setting would put back
    // the desktop default.
    if (stored.is_float() && !std::isfinite(stored.as_float())) continue;
    settings.set(key, stored);
  }
  validate_loaded();
  // A file of revision 1 has its stored quality raised to 3 once, except on phones. After a save
  // with revision 2 the user's own choice stands.
  if (settings.get("gfx_rev").as_int() < GFX_REV) {
    settings.set("gfx_rev", GFX_REV);
    if (!mobile) settings.set("quality", 3);
  }
}

bool G::save_settings() {
  // Keeps a diagnostic run from overwriting the user's file.
  if (!test_mode.empty()) return false;
  fs::path dir;
  if (!DataDir::ensure(dir)) return false;
  SettingsFile::Sections sections;
  // The section name must match the one load_settings looks up.
  sections["s"] = settings.as_map();
  return SettingsFile(dir / "settings.cfg").save(sections).is_ok();
}

void G::apply_settings() {
  if (hooks.set_frame_cap) hooks.set_frame_cap(int_to_int<int>(settings.get("fps_cap").as_int()));
  double v = settings.get("vol_master").as_float(0.8);
  if (!std::isfinite(v)) v = 0.8;
  // The floor keeps log10 away from zero, where it is minus infinity: 0.0001 gives -80 dB, 0.5
  // about -6 dB and 1.0 gives 0 dB.
  v = v < 0.0001 ? 0.0001 : (v > 1.0 ? 1.0 : v);
  if (hooks.set_master_db) hooks.set_master_db(20.0 * std::log10(v));
  // Dedicated servers and diagnostic runs never touch the window mode; the
  // window layer installs the hook only where a window exists.
  bool window_mode = !mobile && test_mode.empty() && !server_mode;
  if (window_mode && hooks.set_fullscreen) {
    bool want = settings.get("fullscreen").as_bool(true);
    // Without a way to ask for the window mode, the current one is taken as the opposite of the
    // wanted one, so the setter still runs.
    bool now = hooks.is_fullscreen ? hooks.is_fullscreen() : !want;
    if (now != want) hooks.set_fullscreen(want);
  }
  if (hooks.gfx_apply_global) hooks.gfx_apply_global();
  if (!server_mode && hooks.gfx_setup_viewport) hooks.gfx_setup_viewport();
  if (hooks.apply_view_graphics) hooks.apply_view_graphics();
}

}  // namespace quorl
