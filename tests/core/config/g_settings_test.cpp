// Start-up of G: command line, settings file, migration, apply order.
#include "core/config/g.h"

#include "support/value_print.h"
#include "engine/io/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorl {
namespace {

namespace fs = std::filesystem;

// Each test gets its own per-user data folder.
class GSettings : public ::testing::Test {
 protected:
  // G keeps its state in static members, so it is reset before anything else; otherwise settings
  // or flags from an earlier test in the same process would leak in.
  void SetUp() override {
    G::reset();
    // Unset and empty are different states of the variable, so _had records which one to restore.
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const char* old = std::getenv("XDG_DATA_HOME");
    _old = old ? old : "";
    _had = old != nullptr;
    // mkdtemp overwrites the six X in place, so this must be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/quorl_core_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    _dir = tmpl;
    setenv("XDG_DATA_HOME", _dir.c_str(), 1);
  }
  void TearDown() override {
    G::reset();
    if (_had)
      setenv("XDG_DATA_HOME", _old.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    // The error_code overload reports a failed removal through ec instead of throwing, so a
    // leftover folder does not fail the test.
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  // Has to match the path G builds from XDG_DATA_HOME. If the two drifted apart, files written
  // here would go unread and the checks that no file exists would prove nothing.
  fs::path cfg() const { return _dir / "quorl" / "settings.cfg"; }
  // Writes through SettingsFile so that each value keeps its kind, which the type checks on
  // loading depend on. A failed ASSERT here leaves only this helper; the calling test goes on.
  void write_section(const Value::Map& s) {
    fs::create_directories(cfg().parent_path());
    SettingsFile::Sections sec;
    sec["s"] = s;
    ASSERT_TRUE(SettingsFile(cfg()).save(sec));
  }
  // Puts the text in the file byte for byte, for malformed or non-finite content. The temporary
  // stream closes at the end of its statement, so the text is on disk before G::start reads it.
  void write_text(const std::string& text) {
    fs::create_directories(cfg().parent_path());
    std::ofstream(cfg()) << text;
  }
  // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
  Value::Map read_section() {
    SettingsFile::Sections sec;
    EXPECT_TRUE(SettingsFile(cfg()).load(sec));
    return sec["s"];
  }

  fs::path _dir;
  std::string _old;
  bool _had = false;
};

TEST_F(GSettings, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool server, mobile;
    std::string test;
    std::map<std::string, std::string, std::less<>> run;
  };
  // An argument splits at its first '=', so "--test=a=b" gives "a=b", and a repeated key keeps its
  // last value. The flags count only in bare form: "--server=1" lands in the map and leaves
  // server_mode off. Empty keys and empty values are kept, while words without "--" set nothing.
  const Case cases[] = {
      {{}, false, false, "", {}},
      {{"--server"}, true, false, "", {}},
      {{"--test=play", "--map=ferry", "--limit=5"}, false, false, "play", {{"map", "ferry"}, {"limit", "5"}}},
      {{"--test=", "--x=a=b=c", "--x=2"}, false, false, "", {{"x", "2"}}},
      {{"--test=a=b"}, false, false, "a=b", {}},
      {{"--server=1", "--touch", "--=v", "--port="}, false, true, "", {{"server", "1"}, {"", "v"}, {"port", ""}}},
      {{"server", "-touch", "--touch=0", "--verbose", "--test"}, false, false, "", {{"touch", "0"}}},
  };
  for (const Case& c : cases) {
    G::reset();
    G::parse_args(c.args);
    EXPECT_EQ(G::server_mode, c.server);
    EXPECT_EQ(G::mobile, c.mobile);
    EXPECT_EQ(G::test_mode, c.test);
    EXPECT_EQ(G::test_args, c.run);
  }
}

TEST_F(GSettings, ArgumentsThatNothingTakesAreNamedOnStderr) {
  // The expected text is taken from G itself, so the test survives a longer option list; the loop
  // only spot-checks some keys.
  const std::string opts = G::options_text();
  for (std::string_view k : {"quality", "map", "min-players", "public-ip", "nolagcomp", "fast"})
    EXPECT_NE(opts.find(k), std::string::npos) << k;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // without the options that end each one
  };
  // An unknown key given twice is reported once, as with "--arena". An empty list of lines means
  // stderr must stay empty. With "--test" a key such as "--players=3" passes silently, but an
  // argument without '=' that is no known flag is still named.
  const Case cases[] = {
      {{"--help"}, {"Ignored argument \"--help\""}},
      {{"-h", "--map=ferry", "stray"}, {"Ignored argument \"-h\"", "Ignored argument \"stray\""}},
      {{"--arena=nowhere", "--arena=x", "--limit=5"}, {"Unknown option \"--arena\" is not used"}},
      {{"--server", "--port=30000", "--min-players=0", "--bots=0", "--skill=2", "--mode=ffa", "--upnp=1",
        "--public-ip=1.2.3.4", "--duel=1", "--nolagcomp=1", "--lag=50", "--loss=5", "--aniso=1", "--fast=1",
        "--quality=1", "--touch"},
       {}},
      // A diagnostic run reads keys of its own.
      {{"--test=play", "--players=3", "--h"}, {"Ignored argument \"--h\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    G::reset();
    testing::internal::CaptureStderr();
    G::parse_args(c.args);
    // Compared as a whole, so a missing, extra or reordered line fails.
    std::string want;
    for (const std::string& l : c.lines) want += l + "; " + opts + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
  }
  // The run goes on with what was understood.
  EXPECT_EQ(G::test_mode, "play");
  // These values come from the table's last row, as nothing resets G after the loop; that row has
  // to stay last.
  EXPECT_EQ(G::arg("players"), "3");
}

TEST_F(GSettings, DefaultsWithoutFile) {
  G::start({});
  // The number of keys is also pinned in the load and round-trip tests, so adding a setting means
  // changing all three.
  EXPECT_EQ(G::settings.size(), 40u);
  EXPECT_EQ(G::settings.get("quality"), Value(3));
  EXPECT_EQ(G::settings.get("gfx_rev"), Value(2));
  EXPECT_EQ(G::settings.get("fov"), Value(62.0));
  EXPECT_EQ(G::settings.get("name"), Value("Player"));
  EXPECT_TRUE(G::settings.get("hud_layout").is_map());
  EXPECT_FALSE(fs::exists(cfg()));  // start-up never writes

  G::reset();
  // Turned off beforehand, so that a true afterwards must have been set by start.
  G::settings.set("aim_assist", false);
  G::start({}, {"android"});
  EXPECT_TRUE(G::mobile);
  EXPECT_EQ(G::settings.get("quality"), Value(1));
  EXPECT_EQ(G::settings.get("aim_assist"), Value(true));

  G::reset();
  // Touch mode alone sets mobile but leaves quality at 3; the lower default of 1 above came with
  // the platform tag.
  G::start({"--touch"});
  EXPECT_TRUE(G::mobile);
  EXPECT_EQ(G::settings.get("quality"), Value(3));
}

TEST_F(GSettings, LoadTypesAndFallbacks) {
  write_section({{"gfx_rev", 2},          {"fov", 70},        {"sens_mouse", "2"}, {"voice", 1},
                 {"invert_y", true},      {"cls", 9},         {"prim", "p5"},      {"sec", "p5"},
                 {"map", "random"},       {"mode", "ctf"},    {"perk", "x"},       {"quality", 0},
                 {"unknown_key", "kept?"}, {"name", "  Ada  "}, {"hud_layout", Value::map({{"fire", Value::map({{"x", 0.5}})}})},
                 {"vol_sfx", 1}});
  G::start({});
  const Value& s = G::settings;
  EXPECT_EQ(s.get("fov"), Value(70));            // whole number for a real: taken as stored
  EXPECT_EQ(s.get("sens_mouse"), Value(1.0));    // text for a real: ignored
  EXPECT_EQ(s.get("voice"), Value(false));       // number for a bool: ignored
  EXPECT_EQ(s.get("invert_y"), Value(true));
  EXPECT_EQ(s.get("cls"), Value(3));
  EXPECT_EQ(s.get("sec"), Value("karn7"));
  EXPECT_EQ(s.get("map"), Value("random"));
  EXPECT_EQ(s.get("mode"), Value("tdm"));
  EXPECT_EQ(s.get("perk"), Value("none"));
  EXPECT_EQ(s.get("quality"), Value(0));         // gfx_rev 2: no migration
  EXPECT_EQ(s.get("name"), Value("Ada"));
  EXPECT_EQ(s.get("vol_sfx"), Value(1));
  EXPECT_EQ(s.get("hud_layout").get("fire").get("x"), Value(0.5));
  EXPECT_FALSE(s.has("unknown_key"));
  EXPECT_EQ(s.size(), 40u);
}

TEST_F(GSettings, LoadClampsToTheRangesOffered) {
  struct Case {
    const char* key;
    Value stored;
    Value want;
  };
  // Numbers outside a range move to its nearer end, while a fraction within it stays, as 2.5 does
  // for quality. Names lose control characters, are cut to 16 characters and trimmed after the
  // cut: "ABCDEFGHIJKLMNO Q" has 17, the cut leaves a trailing space, and trimming that leaves 15.
  const Case cases[] = {
      {"fov", 200, 85.0},          {"fov", 10.5, 50.0},         {"sens_mouse", 0.0, 0.2},
      {"res_scale", 4.0, 1.0},   {"vol_voice", 9, 1.5},       {"vol_master", -1.0, 0.0},
      {"gyro", 7, 2},            {"difficulty", -3, 0},       {"bots", 500, 11},
      {"bots", 0, 1},            {"quality", 99, 3},          {"gyro_sens", -9.0, -3.0},
      {"fps_cap", -30, 0},       {"hud_opacity", 0.0, 0.2},   {"fov", 75.5, 75.5},
      {"quality", 2.5, 2.5},     {"bots", 1.5, 1.5},          {"br_run", 4, 1},
      {"map", "moon", "freight"}, {"name", "", "Player"},      {"name", "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOP"},
      {"name", "a\x1b[2Jb", "a[2Jb"},       {"name", "ABCDEFGHIJKLMNO Q", "ABCDEFGHIJKLMNO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    G::reset();
    // The current gfx_rev keeps the quality migration from interfering with the quality rows.
    write_section({{"gfx_rev", 2}, {c.key, c.stored}});
    G::start({});
    EXPECT_EQ(G::settings.get(c.key), c.want);
  }
}

TEST_F(GSettings, NonFiniteRealInFileFallsBack) {
  write_text("[s]\ngfx_rev = 2\nfov = nan\nres_scale = inf\nads_sens = 0.5\n");
  G::start({});
  // 62 is the default, not an end of the range 50 to 85, so this line tells a fallback from a
  // clamp. For res_scale the two coincide at 1.0.
  EXPECT_EQ(G::settings.get("fov"), Value(62.0));
  EXPECT_EQ(G::settings.get("res_scale"), Value(1.0));
  EXPECT_EQ(G::settings.get("ads_sens"), Value(0.5));
}

TEST_F(GSettings, QualityMigration) {
  struct Case {
    Value::Map file;
    std::vector<std::string> tags;
    int64_t quality;
  };
  // A stored quality of 0 is raised to 3 when gfx_rev is below 2 or absent, unless the mobile tag
  // is given. Every row ends at revision 2, so once that is saved, a later choice of 0 is
  // respected.
  const Case cases[] = {
      {{{"gfx_rev", 1}, {"quality", 0}}, {}, 3},
      {{{"quality", 0}}, {}, 3},
      {{{"gfx_rev", 2}, {"quality", 0}}, {}, 0},
      {{{"gfx_rev", 1}, {"quality", 0}}, {"mobile"}, 0},
      {{{"gfx_rev", "2"}, {"quality", 0}}, {}, 3},  // wrong kind: counts as absent
  };
  for (const Case& c : cases) {
    G::reset();
    write_section(c.file);
    G::start({}, c.tags);
    EXPECT_EQ(G::settings.get("quality").as_int(), c.quality);
    EXPECT_EQ(G::settings.get("gfx_rev"), Value(2));
  }
}

TEST_F(GSettings, QualityArgumentLastsOneRun) {
  write_section({{"gfx_rev", 2}, {"quality", 3}});
  G::start({"--quality=1"});
  EXPECT_EQ(G::settings.get("quality"), Value(1));
  // The file still holds 3: the argument changes the settings in memory and start does not write
  // them back.
  EXPECT_EQ(read_section().at("quality"), Value(3));
  G::reset();
  G::start({"--quality=high"});
  EXPECT_EQ(G::settings.get("quality"), Value(0));  // not a number: LOW
}

TEST_F(GSettings, DiagnosticRunNeitherReadsNorWrites) {
  // 80 differs from the default of 62, so finding 62 below shows that the file was not read.
  write_section({{"gfx_rev", 2}, {"fov", 80.0}});
  auto before = fs::last_write_time(cfg());
  G::start({"--test=play", "--map=ferry", "--limit=5"});
  EXPECT_EQ(G::test_mode, "play");
  // Only map and limit are counted; "test" itself goes to test_mode.
  EXPECT_EQ(G::test_args.size(), 2u);
  EXPECT_EQ(G::settings.get("fov"), Value(62.0));
  EXPECT_FALSE(G::save_settings());
  EXPECT_EQ(fs::last_write_time(cfg()), before);
}

TEST_F(GSettings, SaveLoadRoundTrip) {
  G::start({});
  // The values cover non-ASCII text, reals, whole numbers, a bool and nested maps, so a kind lost
  // in writing or reading shows up in the final comparison.
  G::settings.set("name", "Zoë");
  G::settings.set("fov", 77.0);
  G::settings.set("bots", 5);
  G::settings.set("lefty", true);
  G::settings.set("last_code", "30AG-08MX");
  G::settings.set("hud_layout", Value::map({{"fire", Value::map({{"x", 0.8}, {"s", 1.2}})}, {"v", 1}}));
  G::set_custom("sabre", "anvil");
  ASSERT_TRUE(G::save_settings());
  // Copied before the reset, which discards the live settings.
  Value saved = G::settings;
  EXPECT_EQ(read_section().size(), 40u);
  EXPECT_FALSE(fs::exists(cfg().string() + ".tmp"));

  G::reset();
  G::start({});
  EXPECT_EQ(G::settings, saved);
}

TEST_F(GSettings, CorruptFileIsKeptAside) {
  // The second '=' makes the value unreadable. The file is expected to move to ".bad" with its
  // bytes unchanged, and start-up continues on defaults.
  write_text("[s]\nfov = = 3\n");
  testing::internal::CaptureStderr();
  G::start({});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(G::settings.get("fov"), Value(62.0));
  EXPECT_EQ(G::settings.get("gfx_rev"), Value(2));
  EXPECT_FALSE(fs::exists(cfg()));
  ASSERT_TRUE(fs::exists(cfg().string() + ".bad"));
  std::ifstream in(cfg().string() + ".bad");
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "[s]\nfov = = 3\n");
  EXPECT_NE(err.find("settings.cfg.bad"), std::string::npos) << err;
  // One newline means the whole problem is reported in a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // The next save writes a fresh file; the bad one stays.
  EXPECT_TRUE(G::save_settings());
  EXPECT_TRUE(fs::exists(cfg()));
  EXPECT_TRUE(fs::exists(cfg().string() + ".bad"));
}

// Records the hook calls in order. The fullscreen flag plays the window's state: set_fullscreen
// writes it and is_fullscreen reads it, so a second apply sees the result of the first.
struct ApplyLog {
  std::vector<std::string> calls;
  bool fullscreen = false;
};

TEST_F(GSettings, ApplySettingsOrderAndWindowRules) {
  // Shared ownership, because the hooks sit in static G and outlive this function's locals until
  // TearDown.
  auto log = std::make_shared<ApplyLog>();
  // A lambda, since the hooks have to be installed again after each reset in the loop below.
  auto install = [&] {
    G::hooks.set_frame_cap = [log](int c) { log->calls.push_back("cap " + std::to_string(c)); };
    G::hooks.set_master_db = [log](double db) {
      char b[32];
      std::snprintf(b, sizeof b, "db %.2f", db);
      log->calls.push_back(b);
    };
    G::hooks.is_fullscreen = [log] { return log->fullscreen; };
    G::hooks.set_fullscreen = [log](bool on) {
      log->fullscreen = on;
      log->calls.push_back(on ? "fullscreen" : "windowed");
    };
    G::hooks.gfx_apply_global = [log] { log->calls.push_back("global"); };
    G::hooks.gfx_setup_viewport = [log] { log->calls.push_back("viewport"); };
    G::hooks.apply_view_graphics = [log] { log->calls.push_back("views"); };
  };
  install();
  G::settings.set("fps_cap", 144);
  G::apply_settings();
  // -1.94 dB is 20 * log10(0.8), rounded to two decimals.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"cap 144", "db -1.94", "fullscreen", "global", "viewport", "views"}));

  log->calls.clear();
  // The logarithm of 0 has no finite value, so silence is expected as a floor of -80 dB.
  G::settings.set("vol_master", 0.0);
  G::apply_settings();  // already fullscreen: no switch
  EXPECT_EQ(log->calls, (std::vector<std::string>{"cap 144", "db -80.00", "global", "viewport", "views"}));

  for (const char* arg : {"--server", "--test=play", "--touch"}) {
    G::reset();
    install();
    log->calls.clear();
    // Still true from the first part; without clearing it the check below would fail although no
    // switch took place.
    log->fullscreen = false;
    G::parse_args({arg});
    G::apply_settings();
    EXPECT_FALSE(log->fullscreen) << arg;
    bool viewport = std::find(log->calls.begin(), log->calls.end(), "viewport") != log->calls.end();
    // All three modes stay windowed, but only the server skips the viewport set-up.
    EXPECT_EQ(viewport, std::string(arg) != "--server") << arg;
  }
}

}  // namespace
}  // namespace quorl
