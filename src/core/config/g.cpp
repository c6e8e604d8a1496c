// The game tables of G and its pure helpers. Every table lives in this file so
// that the settings defaults below are built after the tables they name.
#include "core/config/g.h"

#include "engine/core/convert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorl {

namespace {

// Arguments are positional and many neighbours share a type, so two swapped numbers still compile;
// check a new row against the column list in make_weapons(). The fields set by with() keep the
// defaults of WeaponData here.
WeaponData weapon(std::string name, std::string cls, std::string mode, std::string model, std::string snd, float pitch,
                  float rpm, std::array<float, 2> dmg, std::array<float, 2> rng, std::array<float, 3> mult, int pellets,
                  float bot_range, int mag, int reserve, float reload, float ads_time, float zoom, float hip,
                  float ads_spread, std::array<float, 2> kick, float recover, float move) {
  WeaponData d;
  d.name = std::move(name);
  d.cls = std::move(cls);
  d.mode = std::move(mode);
  d.model = std::move(model);
  d.snd = std::move(snd);
  d.pitch = pitch;
  d.rpm = rpm;
  d.dmg = dmg;
  d.rng = rng;
  d.mult = mult;
  d.pellets = pellets;
  d.bot_range = bot_range;
  d.mag = mag;
  d.reserve = reserve;
  d.reload = reload;
  d.ads_time = ads_time;
  d.zoom = zoom;
  d.hip = hip;
  d.ads_spread = ads_spread;
  d.kick = kick;
  d.recover = recover;
  d.move = move;
  return d;
}

// Works on its own copy and writes all four fields, so leaving out the burst arguments sets them
// to 0 instead of keeping earlier values. The two flags are scope first, then shells.
WeaponData with(WeaponData d, bool scope, bool shells, int burst = 0, float burst_delay = 0.0f) {
  d.scope = scope;
  d.shells = shells;
  d.burst = burst;
  d.burst_delay = burst_delay;
  return d;
}

// The keys are the ids used by settings, loadouts and the lists below; the first argument of each
// row is a separate display name, such as "OX-9" for "ox". The transparent comparator lets a
// string_view be looked up without building a string.
std::map<std::string, WeaponData, std::less<>> make_weapons() {
  std::map<std::string, WeaponData, std::less<>> w;
  // name, cls, mode, model, snd, pitch, rpm, dmg, rng, mult, pellets, bot_range,
  // mag, reserve, reload, ads_time, zoom, hip, ads_spread, kick, recover, move
  w["karn7"] = weapon("KARN-7", "ASSAULT RIFLE", "auto", "rifle", "ar", 1.0f, 750, {33, 25}, {35, 65}, {1.4f, 1.0f, 1.0f},
                      1, 22, 30, 120, 2.2f, 0.25f, 1.35f, 2.4f, 0.08f, {0.85f, 0.4f}, 7.0f, 1.0f);
  w["wasp"] = weapon("WASP", "SUBMACHINE GUN", "auto", "smg", "smg", 1.0f, 900, {30, 20}, {10, 15}, {1.4f, 1.0f, 1.0f}, 1,
                     10, 32, 128, 1.9f, 0.2f, 1.2f, 1.7f, 0.15f, {0.6f, 0.55f}, 8.0f, 1.05f);
  w["bulwark"] = weapon("BULWARK", "LIGHT MACHINE GUN", "auto", "lmg", "ar", 0.78f, 600, {35, 28}, {40, 75},
                        {1.4f, 1.0f, 1.0f}, 1, 28, 80, 160, 5.0f, 0.35f, 1.35f, 3.4f, 0.1f, {0.9f, 0.5f}, 6.0f, 0.88f);
  w["longreach"] = with(weapon("LONGREACH", "BOLT SNIPER", "bolt", "sniper", "sniper", 1.0f, 50, {100, 100}, {200, 300},
                               {1.4f, 1.0f, 0.85f}, 1, 38, 5, 25, 3.2f, 0.35f, 5.0f, 6.5f, 0.0f, {5.0f, 1.0f}, 5.0f, 0.94f),
                        true, false);
  w["breaker"] = with(weapon("BREAKER", "PUMP SHOTGUN", "pump", "shotgun", "shotgun", 1.0f, 70, {25, 5}, {6, 14},
                             {1.0f, 1.0f, 1.0f}, 8, 5, 7, 28, 0.5f, 0.25f, 1.15f, 3.6f, 3.0f, {4.0f, 1.2f}, 6.0f, 1.0f),
                      false, true);
  w["p5"] = weapon("P5", "PISTOL", "semi", "pistol", "pistol", 1.0f, 480, {34, 22}, {12, 28}, {1.4f, 1.0f, 1.0f}, 1, 10,
                   12, 48, 1.5f, 0.2f, 1.15f, 1.6f, 0.12f, {1.6f, 0.5f}, 9.0f, 1.06f);
  w["halberd"] = weapon("HALBERD", "ASSAULT RIFLE", "auto", "ak", "ar", 0.86f, 600, {40, 30}, {30, 60}, {1.4f, 1.0f, 1.0f},
                        1, 20, 30, 120, 2.5f, 0.27f, 1.3f, 2.8f, 0.1f, {1.2f, 0.6f}, 6.0f, 0.98f);
  w["tern"] = with(weapon("TERN-3", "BURST RIFLE", "burst", "burst", "ar", 1.12f, 950, {36, 26}, {38, 70},
                          {1.5f, 1.0f, 1.0f}, 1, 26, 30, 120, 2.3f, 0.26f, 1.45f, 2.6f, 0.06f, {0.75f, 0.3f}, 8.0f, 1.0f),
                   false, false, 3, 0.24f);
  w["sabre"] = weapon("SABRE", "BATTLE RIFLE", "semi", "battle", "ar", 0.74f, 400, {52, 42}, {45, 85}, {1.5f, 1.0f, 1.0f},
                      1, 30, 20, 80, 2.6f, 0.28f, 1.6f, 3.0f, 0.04f, {1.9f, 0.5f}, 7.0f, 0.97f);
  w["moth"] = weapon("MOTH", "COMPACT SMG", "auto", "pdw", "smg", 1.18f, 1100, {24, 16}, {8, 13}, {1.4f, 1.0f, 1.0f}, 1, 8,
                     36, 144, 1.7f, 0.17f, 1.15f, 1.5f, 0.2f, {0.5f, 0.6f}, 9.0f, 1.08f);
  w["badger"] = weapon("BADGER", "HEAVY SMG", "auto", "smg2", "smg", 0.8f, 650, {36, 24}, {14, 24}, {1.4f, 1.0f, 1.0f}, 1,
                       13, 25, 100, 2.0f, 0.22f, 1.25f, 1.9f, 0.12f, {0.95f, 0.5f}, 7.5f, 1.03f);
  w["ox"] = weapon("OX-9", "HEAVY MACHINE GUN", "auto", "lmg2", "ar", 0.66f, 520, {42, 34}, {45, 80}, {1.4f, 1.0f, 1.0f}, 1,
                   30, 100, 200, 6.4f, 0.4f, 1.35f, 3.8f, 0.1f, {1.05f, 0.55f}, 5.5f, 0.84f);
  w["vigil"] = with(weapon("VIGIL", "MARKSMAN RIFLE", "semi", "dmr", "sniper", 1.25f, 260, {70, 60}, {120, 200},
                           {1.5f, 1.0f, 0.9f}, 1, 34, 10, 40, 2.8f, 0.32f, 3.2f, 5.0f, 0.0f, {3.2f, 0.8f}, 6.0f, 0.95f),
                    true, false);
  w["rivet"] = weapon("RIVET", "AUTO SHOTGUN", "semi", "autoshot", "shotgun", 1.2f, 230, {18, 4}, {5, 12},
                      {1.0f, 1.0f, 1.0f}, 8, 5, 8, 32, 2.6f, 0.25f, 1.15f, 4.2f, 3.4f, {3.0f, 1.2f}, 6.5f, 0.98f);
  w["anvil"] = weapon("ANVIL .50", "REVOLVER", "semi", "revolver", "pistol", 0.62f, 150, {64, 38}, {14, 32},
                      {1.6f, 1.0f, 1.0f}, 1, 12, 6, 30, 2.5f, 0.22f, 1.2f, 2.2f, 0.08f, {4.6f, 1.0f}, 6.0f, 1.04f);
  w["hornet"] = weapon("HORNET", "MACHINE PISTOL", "auto", "mpistol", "pistol", 1.3f, 950, {22, 14}, {7, 14},
                       {1.4f, 1.0f, 1.0f}, 1, 7, 20, 80, 1.6f, 0.18f, 1.12f, 1.9f, 0.22f, {0.8f, 0.75f}, 8.0f, 1.06f);
  return w;
}

}  // namespace

// --- tables ----------------------------------------------------------------

const std::array<Vec3, 2> G::TEAM_COLORS = {Vec3(0.2f, 0.72f, 1.0f), Vec3(1.0f, 0.42f, 0.16f)};
const Vec3 G::ACCENT(1.0f, 0.62f, 0.12f);
const Vec3 G::ACCENT2(0.25f, 0.85f, 1.0f);

// Position in this list is the number weapon_index() returns, so inserting or reordering entries
// changes the indices of those after them. It names the same 16 ids as the keys of WEAPONS, and a
// new weapon belongs in both.
const std::vector<std::string> G::WEAPON_IDS = {"karn7", "wasp",  "bulwark", "longreach", "breaker", "p5",
                                                "halberd", "tern", "sabre",   "moth",      "badger",  "ox",
                                                "vigil",  "rivet", "anvil",   "hornet"};
const std::map<std::string, WeaponData, std::less<>> G::WEAPONS = make_weapons();
// This list and SIDEARMS share no id, so random_loadout() can't draw the same weapon for both
// slots.
const std::vector<std::string> G::PRIMARIES = {"karn7", "halberd", "tern",      "sabre", "wasp",    "moth", "badger",
                                               "bulwark", "ox",    "longreach", "vigil", "breaker", "rivet"};
const std::vector<std::string> G::SIDEARMS = {"p5", "anvil", "hornet"};
// The ten entries match the 10 in the "gun" row of MODES; a change in length should be checked
// against that number.
const std::vector<std::string> G::GUN_GAME_ORDER = {"hornet",  "moth", "badger", "karn7", "tern",
                                                    "halberd", "ox",   "rivet",  "vigil", "anvil"};

// "none" is an ordinary entry here, so random_loadout() gives no perk in about one draw out of
// four.
const std::vector<std::string> G::PERK_IDS = {"none", "fleet", "offgrid", "quickhands"};
const std::map<std::string, G::Perk, std::less<>> G::PERKS = {
    {"none", {"NONE", "MVP default: no perk"}},
    {"fleet", {"FLEET FOOT", "Move faster, sprint longer"}},
    {"offgrid", {"OFF-GRID", "Hidden from enemy Recon Drones"}},
    {"quickhands", {"QUICK HANDS", "Faster aim, reload and swap"}},
};

const std::vector<G::Streak> G::STREAKS = {
    {"recon", "RECON DRONE", "RECON", 400},
    {"artillery", "ARTILLERY STRIKE", "ARTY", 600},
    {"sentry", "SENTRY TURRET", "SENTRY", 800},
};

const std::vector<std::string> G::MODE_IDS = {"tdm", "ffa", "gun"};
const std::map<std::string, G::Mode, std::less<>> G::MODES = {
    {"tdm", {"TEAM DEATHMATCH", true, 75, 600.0}},
    {"ffa", {"FREE-FOR-ALL", false, 25, 480.0}},
    {"gun", {"GUN GAME", false, 10, 720.0}},
};

// resolve_map() draws from this list but checks names against MAPS. An arena missing here could
// still be chosen by id but would not be drawn, and one missing from MAPS could be drawn yet be
// shown as "RANDOM".
const std::vector<std::string> G::MAP_IDS = {"freight", "checkpoint", "rooftop", "crusher", "junction", "ferry"};
const std::map<std::string, G::Arena, std::less<>> G::MAPS = {
    {"freight", {"FREIGHT", "MEDIUM"}},   {"checkpoint", {"CHECKPOINT", "SMALL"}},
    {"rooftop", {"ROOFTOP", "TINY"}},     {"crusher", {"CRUSHER", "SMALL"}},
    {"junction", {"JUNCTION", "MEDIUM"}}, {"ferry", {"FERRY", "SMALL"}},
};

// The position is the class number and the position inside a row is the variant, as stored in the
// settings. The three presets together cover every id in PRIMARIES, which set_custom() relies on
// to find a match. The last row is empty because its weapons come from the settings.
const std::vector<G::Class> G::CLASSES = {
    {"ASSAULT", {"karn7", "halberd", "tern", "sabre"}},
    {"RUSHER", {"wasp", "moth", "badger", "breaker", "rivet"}},
    {"ANCHOR", {"bulwark", "ox", "longreach", "vigil"}},
    {"CUSTOM", {}},
};

const std::vector<std::string> G::BOT_NAMES = {"Mako", "Rook", "Vex",   "Juno", "Hale",    "Orin", "Tessa",
                                               "Brick", "Nyx", "Calder", "Wren", "Dax",     "Sable", "Ivo",
                                               "Kestrel", "Moss", "Pike", "Zara", "Flint", "Echo"};

// --- run state -------------------------------------------------------------

bool G::mobile = false;
bool G::server_mode = false;
std::string G::test_mode;
std::map<std::string, std::string, std::less<>> G::test_args;
bool G::ui_open = false;
Value G::settings = G::default_settings();
// Starts from a fixed seed, so unless it is reseeded its draws repeat from one run to the next.
Rng G::rng(0x51u);
G::Hooks G::hooks;
std::shared_ptr<HapticDevice> G::haptics = std::make_shared<HapticDevice>();

const Value& G::default_settings() {
  // Built on the first call and kept for the life of the program. The defaults agree with each
  // other: class 0, variant 0 is "karn7" with a "p5", the same pair that "prim" and "sec" name.
  static const Value d = Value::map({
      {"name", "Player"},        {"sens_mouse", 1.0},  {"sens_pad", 1.0},      {"sens_touch", 1.0},
      {"ads_sens", 0.7},         {"br_run", 0},        {"invert_y", false},    {"gyro", 0},
      {"gyro_sens", 1.0},        {"haptics", true},    {"auto_fire", false},   {"aim_assist", true},
      {"auto_sprint", true},     {"lefty", false},     {"fov", 62.0},          {"quality", 3},
      {"gfx_rev", 0},            {"res_scale", 1.0},   {"fps_cap", 0},         {"fullscreen", true},
      {"show_fps", false},       {"vol_master", 0.8},  {"vol_sfx", 1.0},       {"vol_voice", 1.0},
      {"voice", false},          {"voice_ptt", false}, {"difficulty", 1},      {"bots", 11},
      {"mode", "tdm"},           {"map", "freight"},   {"cls", 0},             {"variant", 0},
      {"perk", "none"},          {"prim", "karn7"},    {"sec", "p5"},          {"pc_buttons", true},
      {"hud_scale", 1.0},        {"hud_opacity", 1.0}, {"hud_layout", Value::map()}, {"last_code", ""},
  });
  return d;
}

// --- weapons and loadouts --------------------------------------------------

bool G::is_weapon(std::string_view wid) { return WEAPONS.find(wid) != WEAPONS.end(); }
bool G::is_perk(std::string_view id) { return PERKS.find(id) != PERKS.end(); }
bool G::is_map(std::string_view id) { return MAPS.find(id) != MAPS.end(); }
bool G::is_mode(std::string_view id) { return MODES.find(id) != MODES.end(); }

const WeaponData& G::wdata(std::string_view wid) {
  auto it = WEAPONS.find(wid);
  // An unknown id gives the "karn7" data, so callers get a usable reference. The fallback lookup
  // is dereferenced without a test, so that key has to stay in the table.
  return it != WEAPONS.end() ? it->second : WEAPONS.find("karn7")->second;
}

int G::weapon_index(std::string_view wid) {
  for (size_t i = 0; i < WEAPON_IDS.size(); ++i)
    if (WEAPON_IDS[i] == wid) return static_cast<int>(i);
  // Unlike wdata(), an unknown id is reported here, so the result needs a check before it is used
  // as an index.
  return -1;
}

Value G::class_loadout(int64_t cls, int64_t variant, std::string_view perk) {
  // Out-of-range classes are pulled to the nearest end: -4 becomes 0, and anything above
  // CUSTOM_CLASS becomes the custom class.
  cls = cls < 0 ? 0 : (cls > CUSTOM_CLASS ? CUSTOM_CLASS : cls);
  // The custom class has to branch off before the variant lookup, because its empty weapon list
  // would make the remainder below a division by zero. Its ids come from the settings, so they go
  // through clean_loadout(); a preset takes its primary from the table and passes the perk on as
  // given.
  if (cls == CUSTOM_CLASS) {
    return clean_loadout(Value::map({{"primary", settings.get("prim")},
                                     {"secondary", settings.get("sec")},
                                     {"perk", std::string(perk)},
                                     {"cls", CUSTOM_CLASS}}));
  }
  const auto& prims = CLASSES[static_cast<size_t>(cls)].primaries;
  // |variant| without overflow at the most negative whole number.
  uint64_t mag = variant < 0 ? uint64_t(0) - static_cast<uint64_t>(variant) : static_cast<uint64_t>(variant);
  // Any whole number picks a valid variant: for class 0 with its four weapons, -5 has magnitude 5,
  // and 5 % 4 = 1 selects "halberd".
  const std::string& primary = prims[mag % prims.size()];
  return Value::map({{"primary", primary}, {"secondary", "p5"}, {"perk", std::string(perk)}, {"cls", cls}});
}

void G::set_custom(std::string prim, std::string sec) {
  // Both slots must differ. A doubled "anvil" gets "p5" as its second weapon, and a doubled "p5"
  // gets "karn7".
  if (prim == sec) sec = prim == "p5" ? "karn7" : "p5";
  settings.set("prim", prim);
  settings.set("sec", sec);
  // Custom is stored first as the answer that stands if no preset matches. In that case "variant"
  // keeps its old value, which the custom branch of class_loadout() doesn't read.
  settings.set("cls", CUSTOM_CLASS);
  // Presets always carry "p5", so another second weapon can't be expressed as one. With "p5", the
  // search stores the equivalent preset: "moth" becomes class 1, variant 1.
  if (sec != "p5") return;
  for (int c = 0; c < CUSTOM_CLASS; ++c) {
    const auto& prims = CLASSES[static_cast<size_t>(c)].primaries;
    for (size_t v = 0; v < prims.size(); ++v) {
      if (prims[v] != prim) continue;
      settings.set("cls", c);
      settings.set("variant", static_cast<int64_t>(v));
      return;
    }
  }
}

Value G::loadout() {
  return class_loadout(settings.get("cls").as_int(), settings.get("variant").as_int(),
                       settings.get("perk").as_string("none"));
}

Value G::random_loadout() { return random_loadout(rng); }

Value G::random_loadout(Rng& r) {
  // The draws come in a fixed order: primary, sidearm, perk. Changing their order or number gives
  // different loadouts for the same seed and shifts whatever is drawn from `r` afterwards.
  const std::string& prim = PRIMARIES[static_cast<size_t>(r.randi_range(0, int64_t(PRIMARIES.size()) - 1))];
  const std::string& sec = SIDEARMS[static_cast<size_t>(r.randi_range(0, int64_t(SIDEARMS.size()) - 1))];
  const std::string& perk = PERK_IDS[static_cast<size_t>(r.randi_range(0, int64_t(PERK_IDS.size()) - 1))];
  // The drawn ids are already valid; passing them through here also adds the "cls" entry, which
  // becomes 0.
  return clean_loadout(Value::map({{"primary", prim}, {"secondary", sec}, {"perk", perk}}));
}

Value G::clean_loadout(const Value& lo) {
  std::string prim = lo.has("primary") ? lo.get("primary").as_string() : "karn7";
  if (!is_weapon(prim)) prim = "karn7";
  std::string sec = lo.has("secondary") ? lo.get("secondary").as_string() : "p5";
  // Runs after the primary is settled, because the replacement depends on it. An unknown primary
  // with "karn7" as second weapon becomes "karn7" and "p5". The result is always two different
  // known weapons, though a second weapon from PRIMARIES is accepted too.
  if (!is_weapon(sec) || sec == prim) sec = prim == "p5" ? "karn7" : "p5";
  std::string perk = lo.has("perk") ? lo.get("perk").as_string() : "none";
  if (!is_perk(perk)) perk = "none";
  const Value& c = lo.get("cls");
  // A number is kept without clamping, and anything else becomes 0; class_loadout() does its own
  // clamping before it indexes CLASSES.
  int64_t cls = c.is_number() ? c.as_int() : 0;
  return Value::map({{"primary", prim}, {"secondary", sec}, {"perk", perk}, {"cls", cls}});
}

// --- arenas ------------------------------------------------------------------

std::string G::map_name(std::string_view id) {
  auto it = MAPS.find(id);
  // An id outside the table is shown as "RANDOM", which fits resolve_map(): the same id makes it
  // draw an arena.
  return it != MAPS.end() ? it->second.name : "RANDOM";
}

std::string G::resolve_map(std::string_view id) { return resolve_map(id, rng); }

std::string G::resolve_map(std::string_view id, Rng& r) {
  // A known id returns without a draw, so the generator advances only when an arena is really
  // chosen at random.
  if (is_map(id)) return std::string(id);
  return MAP_IDS[static_cast<size_t>(r.randi_range(0, int64_t(MAP_IDS.size()) - 1))];
}

// --- small helpers -----------------------------------------------------------

void G::haptic(int ms, float amp, int pad) {
  // The device pointer may be null, in which case the call does nothing.
  if (!settings.get("haptics").as_bool(true) || !haptics) return;
  // Clamping doesn't reliably turn NaN into a number, so non-finite strengths are dropped before
  // any arithmetic.
  if (!std::isfinite(amp)) return;
  if (pad >= 0) {
    // The first strength runs at 60 percent of the second, and milliseconds become seconds: 250 ms
    // at 0.5 is sent as 0.3, 0.5 and 0.25 s.
    haptics->rumble_pad(pad, clampf(amp * 0.6f, 0.0f, 1.0f), clampf(amp, 0.0f, 1.0f), static_cast<float>(ms) / 1000.0f);
    return;
  }
  // Reached only without a pad index. The lower bound of 0.05 means that a strength of 0 still
  // asks for a faint vibration here, whereas a pad would get 0.
  if (mobile) haptics->vibrate_handheld(ms, clampf(amp, 0.05f, 1.0f));
}

std::string G::fmt_time(double t) {
  if (!(t > 0.0)) t = 0.0;  // negative and NaN alike
  // Fractions are cut off, not rounded, and minutes don't roll over into hours: 125.9 gives "2:05"
  // and 3600 gives "60:00".
  int64_t s = real_to_int<int64_t>(t);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return buf;
}

double G::hash01(int64_t a, int64_t b, int64_t c) {
  // Wrapping products on unsigned words; the shifts are arithmetic on the
  // signed view, so every copy of this function agrees bit for bit.
  auto mul = [](uint64_t x, uint64_t k) { return x * k; };
  auto sar = [](uint64_t x, int n) { return static_cast<uint64_t>(static_cast<int64_t>(x) >> n); };
  // Each input has its own multiplier, so swapping two of them generally changes the result. Three
  // zeros stay zero through every step and give exactly 0.0.
  uint64_t h = mul(static_cast<uint64_t>(a), 73856093u) ^ mul(static_cast<uint64_t>(b), 19349663u) ^
               mul(static_cast<uint64_t>(c), 83492791u);
  h = mul(h ^ sar(h, 13), 1274126177u);
  // Multiplication carries differences only towards higher bits, so this folds the upper part back
  // into the low 24 bits, the only ones kept below.
  h = h ^ sar(h, 16);
  // The divisor equals the mask, 2^24 - 1, so both 0.0 and 1.0 can occur. A caller that scales the
  // result to an index of n entries has to handle the value n itself.
  return static_cast<double>(h & 16777215u) / 16777215.0;
}

}  // namespace quorl
