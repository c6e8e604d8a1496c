// Game tables and the pure helpers of G.
#include "core/config/g.h"
#include "support/value_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace quorl {
namespace {

// Several tests change G's shared state (settings, haptics, mobile). Resetting before and after
// each test keeps such a value from leaking into the next one.
class GTables : public ::testing::Test {
 protected:
  void SetUp() override { G::reset(); }
  void TearDown() override { G::reset(); }
};

// One expected weapon, with the array fields of WeaponData spread over plain columns: dmg_near and
// dmg_far are dmg[0] and dmg[1], rng_lo and rng_hi are rng[0] and rng[1], head and legs are
// mult[0] and mult[2]. mult[1] has no column because it is 1.0 for every weapon, and kick_v covers
// kick[0] alone.
struct WeaponRow {
  const char* id;
  int index;
  const char* mode;
  float rpm;
  float dmg_near, dmg_far;
  float rng_lo, rng_hi;
  float head, legs;
  int mag, reserve, pellets;
  float reload;
  float zoom;
  float kick_v;
  float move;
  float bot_range;
  bool scope, shells;
  int burst;
};

// Key figures of every weapon, in weapon-index order.
const WeaponRow WEAPON_ROWS[] = {
    {"karn7", 0, "auto", 750, 33, 25, 35, 65, 1.4f, 1.0f, 30, 120, 1, 2.2f, 1.35f, 0.85f, 1.0f, 22, false, false, 0},
    {"wasp", 1, "auto", 900, 30, 20, 10, 15, 1.4f, 1.0f, 32, 128, 1, 1.9f, 1.2f, 0.6f, 1.05f, 10, false, false, 0},
    {"bulwark", 2, "auto", 600, 35, 28, 40, 75, 1.4f, 1.0f, 80, 160, 1, 5.0f, 1.35f, 0.9f, 0.88f, 28, false, false, 0},
    {"longreach", 3, "bolt", 50, 100, 100, 200, 300, 1.4f, 0.85f, 5, 25, 1, 3.2f, 5.0f, 5.0f, 0.94f, 38, true, false, 0},
    {"breaker", 4, "pump", 70, 25, 5, 6, 14, 1.0f, 1.0f, 7, 28, 8, 0.5f, 1.15f, 4.0f, 1.0f, 5, false, true, 0},
    {"p5", 5, "semi", 480, 34, 22, 12, 28, 1.4f, 1.0f, 12, 48, 1, 1.5f, 1.15f, 1.6f, 1.06f, 10, false, false, 0},
    {"halberd", 6, "auto", 600, 40, 30, 30, 60, 1.4f, 1.0f, 30, 120, 1, 2.5f, 1.3f, 1.2f, 0.98f, 20, false, false, 0},
    {"tern", 7, "burst", 950, 36, 26, 38, 70, 1.5f, 1.0f, 30, 120, 1, 2.3f, 1.45f, 0.75f, 1.0f, 26, false, false, 3},
    {"sabre", 8, "semi", 400, 52, 42, 45, 85, 1.5f, 1.0f, 20, 80, 1, 2.6f, 1.6f, 1.9f, 0.97f, 30, false, false, 0},
    {"moth", 9, "auto", 1100, 24, 16, 8, 13, 1.4f, 1.0f, 36, 144, 1, 1.7f, 1.15f, 0.5f, 1.08f, 8, false, false, 0},
    {"badger", 10, "auto", 650, 36, 24, 14, 24, 1.4f, 1.0f, 25, 100, 1, 2.0f, 1.25f, 0.95f, 1.03f, 13, false, false, 0},
    {"ox", 11, "auto", 520, 42, 34, 45, 80, 1.4f, 1.0f, 100, 200, 1, 6.4f, 1.35f, 1.05f, 0.84f, 30, false, false, 0},
    {"vigil", 12, "semi", 260, 70, 60, 120, 200, 1.5f, 0.9f, 10, 40, 1, 2.8f, 3.2f, 3.2f, 0.95f, 34, true, false, 0},
    {"rivet", 13, "semi", 230, 18, 4, 5, 12, 1.0f, 1.0f, 8, 32, 8, 2.6f, 1.15f, 3.0f, 0.98f, 5, false, false, 0},
    {"anvil", 14, "semi", 150, 64, 38, 14, 32, 1.6f, 1.0f, 6, 30, 1, 2.5f, 1.2f, 4.6f, 1.04f, 12, false, false, 0},
    {"hornet", 15, "auto", 950, 22, 14, 7, 14, 1.4f, 1.0f, 20, 80, 1, 1.6f, 1.12f, 0.8f, 1.06f, 7, false, false, 0},
};

TEST_F(GTables, WeaponKeyFigures) {
  // With both sizes fixed at 16 and 16 distinct rows, the loop leaves no weapon unchecked. The
  // sizes are asserted, not expected, because r.index is used below to index WEAPON_IDS.
  ASSERT_EQ(G::WEAPONS.size(), 16u);
  ASSERT_EQ(G::WEAPON_IDS.size(), 16u);
  for (const WeaponRow& r : WEAPON_ROWS) {
    SCOPED_TRACE(r.id);
    // This must stop the test on failure: wdata answers an unknown id with karn7's data, so a
    // missing weapon would otherwise show up as a string of misleading figure mismatches.
    ASSERT_TRUE(G::is_weapon(r.id));
    EXPECT_EQ(G::weapon_index(r.id), r.index);
    // Checks the inverse direction too. Damage and kill events carry a weapon as its index, so id
    // to index and index to id have to agree.
    EXPECT_EQ(G::WEAPON_IDS[static_cast<size_t>(r.index)], r.id);
    const WeaponData& d = G::wdata(r.id);
    EXPECT_EQ(d.mode, r.mode);
    EXPECT_FLOAT_EQ(d.rpm, r.rpm);
    EXPECT_FLOAT_EQ(d.dmg[0], r.dmg_near);
    EXPECT_FLOAT_EQ(d.dmg[1], r.dmg_far);
    EXPECT_FLOAT_EQ(d.rng[0], r.rng_lo);
    EXPECT_FLOAT_EQ(d.rng[1], r.rng_hi);
    EXPECT_FLOAT_EQ(d.mult[0], r.head);
    EXPECT_FLOAT_EQ(d.mult[1], 1.0f);
    EXPECT_FLOAT_EQ(d.mult[2], r.legs);
    EXPECT_EQ(d.mag, r.mag);
    EXPECT_EQ(d.reserve, r.reserve);
    EXPECT_EQ(d.pellets, r.pellets);
    EXPECT_FLOAT_EQ(d.reload, r.reload);
    EXPECT_FLOAT_EQ(d.zoom, r.zoom);
    EXPECT_FLOAT_EQ(d.kick[0], r.kick_v);
    EXPECT_FLOAT_EQ(d.move, r.move);
    EXPECT_FLOAT_EQ(d.bot_range, r.bot_range);
    EXPECT_EQ(d.scope, r.scope);
    EXPECT_EQ(d.shells, r.shells);
    EXPECT_EQ(d.burst, r.burst);
  }
  EXPECT_FLOAT_EQ(G::wdata("tern").burst_delay, 0.24f);
  EXPECT_EQ(G::wdata("anvil").name, "ANVIL .50");
  EXPECT_EQ(G::wdata("ox").model, "lmg2");
  EXPECT_FLOAT_EQ(G::wdata("hornet").pitch, 1.3f);
}

// Ids match exactly: a change of case or a trailing space already makes one unknown, and "knife"
// is no entry of the table although knife kills exist.
TEST_F(GTables, UnknownWeaponReadsAsKarn7) {
  for (const char* id : {"", "KARN7", "knife", "karn7 "}) {
    SCOPED_TRACE(id);
    // Comparing addresses shows that the fallback is the karn7 entry itself, not a lookalike.
    EXPECT_EQ(&G::wdata(id), &G::wdata("karn7"));
    // karn7 has index 0, so the -1 is what still tells an unknown id from a real karn7.
    EXPECT_EQ(G::weapon_index(id), -1);
  }
}

TEST_F(GTables, ListsNameOnlyWeaponsAndShareNone) {
  std::set<std::string> prim(G::PRIMARIES.begin(), G::PRIMARIES.end());
  for (const auto& s : G::SIDEARMS) EXPECT_EQ(prim.count(s), 0u) << s;
  for (const auto& list : {G::PRIMARIES, G::SIDEARMS, G::GUN_GAME_ORDER})
    for (const auto& id : list) EXPECT_TRUE(G::is_weapon(id)) << id;
  for (const auto& c : G::CLASSES)
    for (const auto& id : c.primaries) EXPECT_TRUE(G::is_weapon(id)) << id;
  // A gun-game rank rises by one per gun kill. With the list as long as the limit, the winning
  // kill is made with the last weapon and no earlier rank lacks one.
  EXPECT_EQ(G::GUN_GAME_ORDER.size(), static_cast<size_t>(G::MODES.at("gun").limit));
  EXPECT_EQ(G::BOT_NAMES.size(), 20u);
  EXPECT_EQ(G::STREAKS[2].id, "sentry");
  EXPECT_EQ(G::STREAKS[1].cost, 600);
  EXPECT_EQ(G::MAP_IDS.size(), G::MAPS.size());
}

struct ClassCase {
  int64_t cls, variant;
  const char* primary;
  int64_t want_cls;
};

// The variant selects a primary by its magnitude modulo the size of the class list: 7 in the
// five-weapon class 1 gives index 2, badger, and -1 in class 0 gives index 1, halberd. INT64_MIN
// gives index 3, breaker; a floored modulo would give 2 and so badger. A negative class reads as
// class 0.
TEST_F(GTables, ClassLoadouts) {
  const ClassCase cases[] = {
      {0, 0, "karn7", 0},  {0, -1, "halberd", 0}, {1, 7, "badger", 1},
      {2, 3, "vigil", 2},  {-2, 0, "karn7", 0},   {2, 4, "bulwark", 2},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.cls) + "/" + std::to_string(c.variant));
    Value lo = G::class_loadout(c.cls, c.variant, "fleet");
    EXPECT_EQ(lo.get("primary").as_string(), c.primary);
    EXPECT_EQ(lo.get("secondary").as_string(), "p5");
    EXPECT_EQ(lo.get("perk").as_string(), "fleet");
    EXPECT_EQ(lo.get("cls").as_int(), c.want_cls);
  }
  // 2^63 mod 5 = 3: no overflow on the most negative variant.
  EXPECT_EQ(G::class_loadout(1, INT64_MIN).get("primary").as_string(), "breaker");
  // A preset keeps even an unknown perk: only the custom class is cleaned.
  EXPECT_EQ(G::class_loadout(0, 0, "x").get("perk").as_string(), "x");

  // Both slots hold the same weapon, which a cleaned loadout never keeps: the primary stays and
  // the secondary falls back to p5. Class 9 is past the presets and comes back as the custom
  // class, 3.
  G::settings.set("prim", "sabre");
  G::settings.set("sec", "sabre");
  Value custom = G::class_loadout(9, 0, "x");
  EXPECT_EQ(custom, Value::map({{"primary", "sabre"}, {"secondary", "p5"}, {"perk", "none"}, {"cls", 3}}));
}

struct CustomCase {
  const char* prim;
  const char* sec;
  const char* want_prim;
  const char* want_sec;
  int64_t cls;
  int64_t variant;  // -1: unchanged (stays 2 from the fixture)
};

// set_custom resolves a duplicate pair before it looks for a preset. vigil+vigil is stored as
// vigil+p5 and is therefore found as class 2, variant 3, while p5+p5 becomes p5+karn7 and stays
// custom.
TEST_F(GTables, SetCustomFindsPresets) {
  const CustomCase cases[] = {
      {"wasp", "p5", "wasp", "p5", 1, 0},
      {"longreach", "breaker", "longreach", "breaker", 3, -1},
      {"p5", "p5", "p5", "karn7", 3, -1},
      {"hornet", "p5", "hornet", "p5", 3, -1},
      {"vigil", "vigil", "vigil", "p5", 2, 3},
      {"rivet", "p5", "rivet", "p5", 1, 4},
      {"nonsense", "p5", "nonsense", "p5", 3, -1},  // stored unchecked
  };
  for (const CustomCase& c : cases) {
    SCOPED_TRACE(std::string(c.prim) + "+" + c.sec);
    // Set again for each case, since a preset match overwrites it. Without this, a case that
    // expects an unchanged variant would see what an earlier one left, such as the 0 from wasp.
    G::settings.set("variant", 2);
    G::set_custom(c.prim, c.sec);
    EXPECT_EQ(G::settings.get("prim").as_string(), c.want_prim);
    EXPECT_EQ(G::settings.get("sec").as_string(), c.want_sec);
    EXPECT_EQ(G::settings.get("cls").as_int(), c.cls);
    EXPECT_EQ(G::settings.get("variant").as_int(), c.variant < 0 ? 2 : c.variant);
  }
  // The unchecked custom pair is cleaned when the loadout is read.
  G::set_custom("nonsense", "anvil");
  // settings still hold "nonsense" here; loadout() substitutes karn7 on reading and leaves the
  // valid anvil alone.
  EXPECT_EQ(G::loadout().get("primary").as_string(), "karn7");
  EXPECT_EQ(G::loadout().get("secondary").as_string(), "anvil");
}

TEST_F(GTables, CleanLoadout) {
  struct Case {
    Value in;
    Value out;
  };
  // A value of the wrong type counts as missing: primary 5 gives karn7 and cls "2" gives 0. A
  // fractional cls is truncated, 2.9 to 2, but its range is not checked, so 7 passes. Unknown keys
  // are dropped. The secondary falls back to p5, or to karn7 when p5 is already the primary.
  const Case cases[] = {
      {Value::map(), Value::map({{"primary", "karn7"}, {"secondary", "p5"}, {"perk", "none"}, {"cls", 0}})},
      {Value::map({{"primary", "p5"}, {"secondary", "p5"}}),
       Value::map({{"primary", "p5"}, {"secondary", "karn7"}, {"perk", "none"}, {"cls", 0}})},
      {Value::map({{"primary", "ox"}, {"secondary", "zz"}, {"perk", "x"}, {"cls", 7}, {"extra", 1}}),
       Value::map({{"primary", "ox"}, {"secondary", "p5"}, {"perk", "none"}, {"cls", 7}})},
      {Value::map({{"primary", 5}, {"secondary", "moth"}, {"perk", "offgrid"}, {"cls", "2"}}),
       Value::map({{"primary", "karn7"}, {"secondary", "moth"}, {"perk", "offgrid"}, {"cls", 0}})},
      {Value::map({{"cls", 2.9}}), Value::map({{"primary", "karn7"}, {"secondary", "p5"}, {"perk", "none"}, {"cls", 2}})},
      {Value("not a map"), Value::map({{"primary", "karn7"}, {"secondary", "p5"}, {"perk", "none"}, {"cls", 0}})},
  };
  for (const Case& c : cases) EXPECT_EQ(G::clean_loadout(c.in), c.out);
}

TEST_F(GTables, RandomLoadoutsAreValidAndDiffer) {
  // The fixed seed makes the 400 draws repeatable, so the final check that every primary turned up
  // cannot fail by chance from run to run.
  Rng r(7);
  std::set<std::string> prims;
  for (int i = 0; i < 400; ++i) {
    Value lo = G::random_loadout(r);
    std::string p = lo.get("primary").as_string(), s = lo.get("secondary").as_string();
    ASSERT_NE(p, s);
    ASSERT_NE(std::find(G::PRIMARIES.begin(), G::PRIMARIES.end(), p), G::PRIMARIES.end());
    ASSERT_NE(std::find(G::SIDEARMS.begin(), G::SIDEARMS.end(), s), G::SIDEARMS.end());
    ASSERT_TRUE(G::is_perk(lo.get("perk").as_string()));
    ASSERT_EQ(lo.get("cls").as_int(), 0);
    prims.insert(p);
  }
  EXPECT_EQ(prims.size(), G::PRIMARIES.size());
}

TEST_F(GTables, Hash01ReferenceValues) {
  struct Case {
    int64_t a, b, c;
    double want;
  };
  // The expected values are integers over 16777215, which is 2^24 - 1. The quotient can therefore
  // reach exactly 1.0, and that is why the range check below allows 1.0 instead of requiring less.
  const Case cases[] = {
      {0, 0, 0, 0.0},
      {1, 0, 0, 2496166.0 / 16777215.0},
      {-1, 0, 0, 13941749.0 / 16777215.0},
      {1, 2, 3, 3989656.0 / 16777215.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(G::hash01(c.a, c.b, c.c), c.want) << c.a << "," << c.b << "," << c.c;
  EXPECT_EQ(G::hash01(12, -7), G::hash01(12, -7, 0));
  // Large inputs wrap instead of overflowing, and stay in range.
  double h = G::hash01(INT64_MAX, INT64_MIN, 123456789012345);
  EXPECT_GE(h, 0.0);
  EXPECT_LE(h, 1.0);
}

TEST_F(GTables, FmtTime) {
  struct Case {
    double t;
    const char* want;
  };
  // Seconds are cut, not rounded, and minutes never roll over into hours: 3725 is 62 * 60 + 5.
  // Negative times and NaN read as zero. 1e300 is limited to the largest int64 before it is split,
  // 153722867280912930 * 60 + 7 = 9223372036854775807.
  const Case cases[] = {{-5, "0:00"}, {0, "0:00"}, {0.99, "0:00"}, {59.9, "0:59"}, {60, "1:00"},
                        {600, "10:00"}, {3600, "60:00"}, {3725, "62:05"}, {NAN, "0:00"}, {1e300, "153722867280912930:07"}};
  for (const Case& c : cases) EXPECT_EQ(G::fmt_time(c.t), c.want) << c.t;
}

TEST_F(GTables, MapNamesAndResolve) {
  EXPECT_EQ(G::map_name("ferry"), "FERRY");
  EXPECT_EQ(G::map_name("random"), "RANDOM");
  EXPECT_EQ(G::resolve_map("rooftop"), "rooftop");
  Rng r(3);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    // A misspelt id such as "freigth" draws a map at random just as "random" does, so resolve_map
    // returns a usable map even for bad input. The 600 draws are enough to see all six with this
    // seed.
    for (const char* id : {"random", "", "freigth"}) {
      std::string m = G::resolve_map(id, r);
      ASSERT_TRUE(G::is_map(m)) << m;
      seen.insert(m);
    }
  }
  EXPECT_EQ(seen.size(), 6u);
}

// Writes each call down as text. std::to_string prints floats with six decimals, so small rounding
// errors vanish and whole strings can be compared.
class RecordingHaptics : public HapticDevice {
 public:
  void rumble_pad(int pad, float weak, float strong, float seconds) override {
    log.push_back("pad" + std::to_string(pad) + " " + std::to_string(weak) + " " + std::to_string(strong) + " " +
                  std::to_string(seconds));
  }
  void vibrate_handheld(int ms, float amp) override {
    log.push_back("hand " + std::to_string(ms) + " " + std::to_string(amp));
  }
  std::vector<std::string> log;
};

TEST_F(GTables, HapticRoutes) {
  auto dev = std::make_shared<RecordingHaptics>();
  G::haptics = dev;
  // The weak motor gets 0.6 of the strength, 0.5 giving 0.3, and milliseconds become seconds. In
  // the next call 2.0 gives 1.2 for the weak motor and 2.0 for the strong one, both clamped to
  // 1.0, so the scaling comes before the clamp.
  G::haptic(100, 0.5f, 1);
  G::haptic(50, 2.0f, 0);
  G::haptic(80, 0.5f);  // desktop without a pad: nothing
  G::mobile = true;
  // An amplitude this small is raised to the handheld minimum of 0.05.
  G::haptic(80, 0.01f);
  G::settings.set("haptics", false);
  // With the setting off even a call that names a pad is dropped, which leaves three entries from
  // five calls.
  G::haptic(80, 1.0f, 0);
  ASSERT_EQ(dev->log.size(), 3u);
  EXPECT_EQ(dev->log[0], "pad1 0.300000 0.500000 0.100000");
  EXPECT_EQ(dev->log[1], "pad0 1.000000 1.000000 0.050000");
  EXPECT_EQ(dev->log[2], "hand 80 0.050000");
}

}  // namespace
}  // namespace quorl
