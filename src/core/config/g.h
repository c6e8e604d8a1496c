// core/config: G with its tables, settings, command line and room codes;
// WeaponData; MatchConfig.
//
// G: the process-wide configuration service. It exists before the main scene
// and lives as long as the process: constants and game tables (read by every
// other part, changed by none), the run state taken from the command line, the
// user's settings with their file, and small pure helpers (weapon lookup,
// loadouts, room codes, vibration, clock text, coordinate hash).
//
// Everything is static. Client layers plug their effects in through `hooks`
// and `haptics`; until they do, applying settings touches nothing.
#pragma once

#include "core/api/haptic_device.h"
#include "core/config/weapon_data.h"
#include "engine/core/value.h"
#include "engine/math/math.h"
#include "engine/math/rng.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class G {
 public:
  // --- identity and network constants
  static constexpr const char* GAME_NAME = "QUORL";
  static constexpr const char* VERSION = "0.2.0";
  static constexpr int PORT = 24565;
  static constexpr int BEACON_PORT = 24566;

  // --- layers (bit values)
  static constexpr uint32_t L_WORLD = 1;
  static constexpr uint32_t VL_WORLD = 1;
  static constexpr uint32_t VL_BACKROOMS = 16;
  static constexpr uint32_t VL_BODY0 = 1024;   // shifted left by the local slot
  static constexpr uint32_t VL_VM0 = 16384;    // shifted left by the local slot

  enum class Stance : int { STAND = 0, CROUCH = 1, PRONE = 2 };

  // --- colours
  static const std::array<Vec3, 2> TEAM_COLORS;
  static const Vec3 ACCENT;
  static const Vec3 ACCENT2;

  // --- weapons
  static const std::vector<std::string> WEAPON_IDS;  // index = weapon index
  static const std::map<std::string, WeaponData, std::less<>> WEAPONS;
  static const std::vector<std::string> PRIMARIES;
  static const std::vector<std::string> SIDEARMS;
  static const std::vector<std::string> GUN_GAME_ORDER;
  struct Frag {
    float damage;
    float radius;
    float fuse;
  };
  static constexpr Frag FRAG{150.0f, 5.0f, 3.5f};

  // --- perks, streaks, modes, arenas, classes, bots
  struct Perk {
    std::string name;
    std::string desc;
  };
  static const std::vector<std::string> PERK_IDS;
  static const std::map<std::string, Perk, std::less<>> PERKS;

  struct Streak {
    std::string id;
    std::string name;
    std::string short_name;  // "short" of the table
    int cost;
  };
  static const std::vector<Streak> STREAKS;

  struct Mode {
    std::string name;
    bool teams;
    int limit;
    double time;  // seconds of play
  };
  static const std::vector<std::string> MODE_IDS;
  static const std::map<std::string, Mode, std::less<>> MODES;

  struct Arena {
    std::string name;
    std::string size;
  };
  static const std::vector<std::string> MAP_IDS;
  static const std::map<std::string, Arena, std::less<>> MAPS;

  struct Class {
    std::string name;
    std::vector<std::string> primaries;  // variant order
  };
  static constexpr int CUSTOM_CLASS = 3;
  static const std::vector<Class> CLASSES;

  static const std::vector<std::string> BOT_NAMES;

  static constexpr const char* CODE_ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

  // --- run state (start-up)
  static bool mobile;
  static bool server_mode;
  static std::string test_mode;
  static std::map<std::string, std::string, std::less<>> test_args;
  static bool ui_open;
  // The user's settings, a map of the 40 keys below.
  static Value settings;
  // The process-wide generator of the helpers that draw (bot loadouts, random arenas).
  static Rng rng;

  // Effects of apply_settings that belong to client layers. Each may be
  // empty; then that step does nothing.
  struct Hooks {
    std::function<void(int)> set_frame_cap;        // 0 removes the cap
    std::function<void(double)> set_master_db;     // master bus in dB
    std::function<bool()> is_fullscreen;           // window mode now
    std::function<void(bool)> set_fullscreen;
    std::function<void()> gfx_apply_global;        // graphics quality, global part
    std::function<void()> gfx_setup_viewport;      // main window's view
    std::function<void()> apply_view_graphics;     // every player view
  };
  static Hooks hooks;
  // Where haptic() vibrates; a device without motors by default.
  static std::shared_ptr<HapticDevice> haptics;

  // --- start-up (in this order: phone test, command line, settings, apply)
  // `feature_tags` are the platform's tags ("mobile", "android", "ios" mark a phone).
  static void start(const std::vector<std::string>& args, const std::vector<std::string>& feature_tags = {});
  // Back to the state before start(): defaults, no arguments, no hooks. For tests.
  static void reset();
  // Arguments that fit no form, and run-argument keys that nothing reads
  // outside a diagnostic run, each get one warning line on stderr.
  static void parse_args(const std::vector<std::string>& args);
  // The run-argument keys read outside the diagnostic runner.
  static const std::vector<std::string_view>& run_arg_keys();
  // The command-line forms and the known keys, for those warnings.
  static std::string options_text();
  // A run argument, or `def` when absent.
  static std::string arg(std::string_view key, std::string_view def = "");
  static bool has_arg(std::string_view key);

  // --- settings
  static const Value& default_settings();  // desktop defaults
  static std::filesystem::path settings_path();  // empty without a data folder
  static void load_settings();
  // False when nothing was written (diagnostic run, no data folder, I/O failure).
  static bool save_settings();
  static void apply_settings();

  // --- weapons and loadouts
  static const WeaponData& wdata(std::string_view wid);
  static bool is_weapon(std::string_view wid);
  // Position in WEAPON_IDS, or -1.
  static int weapon_index(std::string_view wid);
  static Value class_loadout(int64_t cls, int64_t variant, std::string_view perk = "none");
  static void set_custom(std::string prim, std::string sec);
  static Value loadout();
  static Value random_loadout();
  static Value random_loadout(Rng& r);
  static Value clean_loadout(const Value& lo);

  // --- arenas and modes
  static bool is_map(std::string_view id);
  static bool is_mode(std::string_view id);
  static bool is_perk(std::string_view id);
  static std::string map_name(std::string_view id);
  static std::string resolve_map(std::string_view id);
  static std::string resolve_map(std::string_view id, Rng& r);

  // --- room codes
  // "" unless `ip` is four dotted whole numbers 0..255 and `port` is 1..65535.
  static std::string encode_room(std::string_view ip, int port = PORT);
  // [address, port] of a valid code, or an empty array.
  static Value decode_room(std::string_view code);

  // --- small helpers
  static void haptic(int ms, float amp = 0.6f, int pad = -1);
  static std::string fmt_time(double t);
  static double hash01(int64_t a, int64_t b, int64_t c = 0);
};

}  // namespace quorl
