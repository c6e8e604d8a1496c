/*
 * Runs the hazard rules of a level directly, mostly one call per simulated step, and checks what
 * they leave behind. A test enters a level, in most cases swaps the hazard list for a single name,
 * poses the lead and passes a fresh BrHazStep to the rule under test. Results come back through
 * the driver's fields such as health, msg and _fade_to, through the step's pw, and through the
 * sound log. The step records the lead's cell when it is made, so the lead has to be placed before
 * step() is called.
 */
#include "explore/driver/br_rules_fixture.h"

#include "engine/scene/mesh_instance_3d.h"
#include "explore/driver/br_hazard_rules.h"
#include "explore/driver/br_point_rules.h"

#include <cmath>

namespace quorl::test {
namespace {

using BrHazardsSeeded = BrRules;
// Equals the default dt of step(), so a clock kept by a test advances together with the rules.
constexpr double STEP = 1.0 / 60.0;

// The marks are seconds since the flood began: the water has climbed 1.5 m by 5 s, still stands
// there at 16 s and is back at its resting height by 34 s.
TEST_F(BrHazardsSeeded, OneFloodRoarPerFlood) {
  enter("8");
  br->L.haz = {"flood"};
  br->_flood = 0.5;
  struct Mark {
    double t;
    double y;
  } marks[] = {{0.0, br_haz::BASE_Y - 0.07}, {5.0, br_haz::BASE_Y + 1.43}, {16.0, br_haz::BASE_Y + 1.43},
               {34.0, br_haz::BASE_Y - 0.07}};
  // Starts at -0.5 to match the 0.5 s left in _flood, which puts t = 0 at the moment the flood
  // begins.
  double t = -0.5;
  int roars = 0;
  for (const Mark& m : marks) {
    // The small slack keeps rounding in the summed STEP from adding one more step at a mark.
    while (t < m.t - 1e-9) {
      BrHazStep s = step();
      br->_hazards(s, {lead});
      t += STEP;
    }
    ASSERT_TRUE(br->water);
    // Climbing 1.5 m in 5 s averages 0.005 m a step, so the tolerance allows for a few steps of
    // drift.
    EXPECT_NEAR(br->water->position().y, m.y, 0.02) << m.t;
  }
  // Carries the clock 0.1 s past the last mark, so the flood is over and _flood holds the next
  // wait.
  for (int i = 0; i < 6; ++i) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
  }
  roars = sounds->count("roar");
  EXPECT_EQ(roars, 1);
  EXPECT_GE(br->_flood, 149.0);  // the next one is far off
}

TEST_F(BrHazardsSeeded, FloodWaterSlowsAndDrowns) {
  enter("8");
  br->L.haz = {"flood"};
  // A negative value counts the seconds since the flood began; 10 s lies between the 5 s and 16 s
  // marks of the test above, where the water is at its top.
  br->_flood = -10.0;  // risen
  // eyes 1.12 m up, under the 1.43 m of water
  place(Vec3(br->entry_pos().x, static_cast<float>(br_haz::BASE_Y) - 0.5f, br->entry_pos().z));
  BrHazStep s = step();
  // Starts above the flooded value, so the 2.2 checked below has to come from this call.
  lead->br_cap = 5.6f;
  br->_hazards(s, {lead});
  EXPECT_FLOAT_EQ(lead->br_cap, 2.2f);
  EXPECT_LT(br->health, 1.0f);
  EXPECT_NEAR(br->fx.get("under").at(3).as_float(), 0.9, 1e-6);
}

TEST_F(BrHazardsSeeded, BlackoutTimingAndStutter) {
  enter("1");
  br->L.haz = {"blackout"};
  br->_ev = 3.0;
  std::vector<double> pw;
  // 182 steps, two more than the 3 s in _ev, so the last ones fall inside the blackout whatever
  // the rounding.
  for (int i = 0; i < 60 * 3 + 2; ++i) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
    pw.push_back(s.pw);
  }
  EXPECT_DOUBLE_EQ(pw[0], 1.0);  // more than 2.5 s left: steady
  bool dim = false;
  // Index 31 is the 32nd step, with 3 - 32/60 = 2.47 s left, just inside the last 2.5 s. The
  // window closes before the steps that may already be fully dark, so a match on 0.15 is the
  // stutter itself.
  for (size_t i = 31; i < 60 * 3; ++i) dim = dim || pw[i] == 0.15;
  EXPECT_TRUE(dim);
  EXPECT_TRUE(br->dark_now);
  EXPECT_EQ(pw.back(), 0.0);
  EXPECT_EQ(sounds->count("pop"), 1);
  EXPECT_EQ(br->msg, "the lights have gone. that is when things start moving");
  // Read a step or two after the lights went out, so it may be slightly less than the length that
  // was drawn; the 0.1 s allowance below covers that.
  const double len = br->_ev_left;
  const BrEventTiming cfg = *br->L.blackout;
  EXPECT_GE(len, cfg.len_min - 0.1);
  // Runs up to 0.1 s past the end of the blackout, long enough for the lights to return and the
  // next gap to be drawn.
  for (int i = 0; i < static_cast<int>((len + 0.1) * 60); ++i) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
  }
  EXPECT_FALSE(br->dark_now);
  EXPECT_EQ(sounds->count("door"), 1);
  // The new gap has already been counting down for a few steps, so the lower bound is loosened and
  // the upper one is not.
  EXPECT_GE(br->_ev, cfg.gap_min - 0.1);
  EXPECT_LE(br->_ev, cfg.gap_max);
}

TEST_F(BrHazardsSeeded, ScaldStripAlongAHotPipe) {
  enter("2");
  br->L.haz = {"scald"};
  ASSERT_TRUE(br->probe);
  BrOut& pr = *br->probe;
  // A cell with a hot pipe on its south wall, not at the entry.
  std::pair<int, int> hot{0, 0};
  bool found = false;
  // The cell to the south must be in use because one probe stands there. Its neighbours to the
  // north and south must have no hot pipe of their own, or a second strip could burn a probe that
  // is meant to stay unhurt.
  for (int j = -40; j < 40 && !found; ++j)
    for (int i = -40; i < 40 && !found; ++i)
      if (pr.used(i, j) && pr.used(i, j + 1) && pr.hot_pipe(i, j) && !pr.hot_pipe(i, j - 1) &&
          !pr.hot_pipe(i, j + 1)) {
        hot = {i, j};
        found = true;
      }
  ASSERT_TRUE(found);
  const float cell = static_cast<float>(pr.cell);
  // The middle of the cell in x, half a cell away from the east and west walls.
  const float x = (hot.first + 0.5f) * cell;
  // The hot wall lies at z = (hot.second + 1) * cell. With hot.second = -1 that is z = 0, and the
  // probes stand at -0.3, 0.3, half a cell north and 0.9: the strip reaches 0.3 m to both sides
  // but not 0.9 m.
  struct Case {
    float z;
    bool hit;
  } cases[] = {
      {(hot.second + 1) * cell - 0.3f, true},     // this side of the hot wall
      {(hot.second + 1) * cell + 0.3f, true},     // the other side, in the cell south
      {(hot.second + 0.5f) * cell, false},        // mid-cell
      {(hot.second + 1) * cell + 0.9f, false},
  };
  for (const Case& c : cases) {
    // Both are reset because harm from one probe would otherwise count against the next.
    br->health = 1.0f;
    br->_fade_to.clear();
    place(Vec3(x, static_cast<float>(br_haz::BASE_Y), c.z));
    BrHazStep s = step(0.5);
    br->_hazards(s, {lead});
    EXPECT_EQ(br->health < 1.0f, c.hit) << c.z;
  }
  // Little enough health that one second on the strip uses it up, which is when the reason is
  // written to _fade_to.
  br->health = 0.1f;
  place(Vec3(x, static_cast<float>(br_haz::BASE_Y), (hot.second + 1) * cell - 0.3f));
  BrHazStep s = step(1.0);
  br->_hazards(s, {lead});
  EXPECT_EQ(br->_fade_to, "the steam pipe burned you badly");
  EXPECT_GE(sounds->count("steamhit"), 1);
}

TEST_F(BrHazardsSeeded, TooCloseToTheGlass) {
  enter("188");
  const float y = static_cast<float>(br_haz::BASE_Y);
  br->_swell = 1000.0;  // no gramophone
  place(Vec3(21.0f, y, 0.0f));
  // Three seconds at x = 21 leave _linger at zero, so the time that counts against the lead starts
  // somewhere between 21 and 22.
  for (int i = 0; i < 60 * 3; ++i) {
    BrHazStep s = step();
    br->_courtyard(s);
  }
  EXPECT_EQ(br->_fade_to, "");
  EXPECT_EQ(br->_linger, 0.0);
  place(Vec3(22.0f, y, 0.0f));
  // Two full seconds at the glass bring the wobble but not yet the end.
  for (int i = 0; i < 60 * 2; ++i) {
    BrHazStep s = step();
    br->_courtyard(s);
  }
  EXPECT_EQ(br->_fade_to, "");
  EXPECT_EQ(br->fx.get("wobble").as_float(), 0.8);
  // A further 0.25 s ends it, which places the limit between 2 and 2.25 s.
  for (int i = 0; i < 15; ++i) {
    BrHazStep s = step();
    br->_courtyard(s);
  }
  EXPECT_EQ(br->_fade_to, "you stood too close to the glass");
}

TEST_F(BrHazardsSeeded, TheChase) {
  enter("!");
  br->L.haz = {"chase"};
  const float y = static_cast<float>(br_haz::BASE_Y);
  // Set low so that the 7.0 checked after the run must come from the chase rule.
  lead->stamina = 1.0f;
  // Running east at 6 m/s, ahead of the horde's 5.2.
  for (int i = 0; i < 60 * 31; ++i) {
    place(Vec3(static_cast<float>(6.0 * i * STEP), y, 1.5f));
    BrHazStep s = step();
    br->_hazards(s, {lead});
    // One step past 30 s, with the lead at x = 6 * 1801 / 60 = 180.1 m.
    if (i == 60 * 30 + 1) EXPECT_EQ(br->msg, "9.8 km to the fire exit");
  }
  EXPECT_FLOAT_EQ(lead->stamina, 7.0f);
  EXPECT_NEAR(br->chase_x, lead->feet().x - 30.0f, 0.2f);  // never further behind
  EXPECT_EQ(br->chase_dark, 0.0f);
  EXPECT_EQ(br->_fade_to, "");
  // Eight metres ahead gives half darkness, while the full 30 m gap gave none. The horde moves
  // about 0.09 m during this step, which the tolerance absorbs.
  place(Vec3(br->chase_x + 8.0f, y, 1.5f));
  BrHazStep close = step();
  br->_hazards(close, {lead});
  EXPECT_NEAR(br->chase_dark, 0.5f, 0.01f);
  // Behind the front of the horde counts as caught, within a single step.
  place(Vec3(br->chase_x - 1.0f, y, 1.5f));
  BrHazStep s = step();
  br->_hazards(s, {lead});
  EXPECT_EQ(br->_fade_to, "they caught you");
}

TEST_F(BrHazardsSeeded, DayNightAndTheBeacon) {
  enter("94");
  br->L.haz = {"daynight"};
  // Ten seconds into the level is day, with full power; the loop further down covers 140 s to 170
  // s, which is all night.
  br->t_level = 10.0;
  BrHazStep s = step();
  br->_hazards(s, {lead});
  EXPECT_NEAR(s.pw, 1.0, 1e-9);
  EXPECT_FALSE(br->night);
  ASSERT_TRUE(br->beacon);
  EXPECT_TRUE(br->beacon->playing());
  // The nearest siren, 6 m up.
  const Vec3 p = lead->feet();
  float best = 1e9f;
  Vec3 want(0.0f);
  // Works out the expected siren separately, by horizontal distance alone, so its height has no
  // say in which one is nearest.
  for (const Vec3& sp : *br->L.sirens) {
    const float d = glm::length(Vec2(sp.x - p.x, sp.z - p.z));
    if (d < best) {
      best = d;
      want = sp;
    }
  }
  EXPECT_NEAR(br->beacon->position().x, want.x, 1e-4);
  // A siren's y is relative to the base floor, so BASE_Y is added before the 6 m.
  EXPECT_NEAR(br->beacon->position().y, static_cast<float>(br_haz::BASE_Y) + want.y + 6.0f, 1e-3);
  int said = 0;
  for (int i = 0; i < 60 * 30; ++i) {
    br->t_level = 140.0 + i * STEP;
    BrHazStep n = step();
    br->_hazards(n, {lead});
    EXPECT_NEAR(n.pw, 0.14, 1e-6);
    // A message wiped on every pass can count again only if the rule sets it again, so a total of
    // 1 proves that nightfall is announced once. The msg_t test accepts just a freshly shown
    // message.
    if (br->msg == "the music has stopped" && br->msg_t > 4.0f) ++said;
    br->msg_t = 0.0f;
    br->msg.clear();
  }
  EXPECT_EQ(said, 1);
  EXPECT_TRUE(br->night);
  EXPECT_FALSE(br->beacon->playing());
}

TEST_F(BrHazardsSeeded, TheSea) {
  enter("7");
  const Vec3 e = br->entry_pos();
  // Eyes sit 1.62 m above the feet. At 0.5 m of water the lead wades at full speed, while at 1.8 m
  // the eyes are 0.18 m under and swimming halves the cap from 5.6 to 2.8. Health drops in every
  // row, wading included.
  struct Case {
    const char* what;
    float feet_y;  // below the surface
    bool swim;
    float cap;
  } cases[] = {
      {"wading", 0.5f, false, 5.6f},
      {"swimming", 1.8f, true, 2.8f},  // eyes 0.18 m under
      {"deep", 10.0f, true, 2.8f},
  };
  for (const Case& c : cases) {
    place(Vec3(e.x, static_cast<float>(br_haz::SEA_Y) - c.feet_y, e.z));
    // The cap and the swim flag are put back for each row, so a result cannot be left over from
    // the row before.
    lead->br_cap = 5.6f;
    lead->br_swim = false;
    br->_swell = 100.0;
    br->health = 1.0f;
    BrHazStep s = step();
    br->_sea(s);
    EXPECT_EQ(lead->br_swim, c.swim) << c.what;
    EXPECT_FLOAT_EQ(lead->br_cap, c.cap) << c.what;
    EXPECT_LT(br->health, 1.0f) << c.what;
  }
  EXPECT_EQ(br->_fade_to, "");
  // At 34 m down one step ends the run, whereas the 10 m row above left _fade_to empty; the limit
  // lies in between.
  place(Vec3(e.x, static_cast<float>(br_haz::SEA_Y) - 34.0f, e.z));
  BrHazStep s = step();
  br->_sea(s);
  EXPECT_EQ(br->_fade_to, "something vast rose from the trench");
}

TEST_F(BrHazardsSeeded, TheThinFloorDropsTheLeadOntoABuiltFloor) {
  enter("8");
  const auto thin = br->L.tag_exit("thin");
  ASSERT_TRUE(thin);
  const Vec3 e = br->entry_pos();
  BrLoadedChunk ch;
  ch.exits.push_back(BrExitPoint{e + Vec3(0.5f, 0.0f, 0.0f), *thin, std::nullopt});
  // Points are found by their position, not by the chunk that holds them, so a made-up key far
  // from the entry will do and does not clash with a real chunk.
  br->chunks.emplace_back(BrKey{777, 777}, std::move(ch));
  place(e);
  BrHazStep s = step();
  br->_auto_points(s);
  const Vec3 p = lead->feet();
  // The lead lands nine cells away horizontally, give or take 3 m, and 0.2 m above the base floor.
  EXPECT_NEAR(glm::length(Vec2(p.x - e.x, p.z - e.z)), 9.0f * static_cast<float>(br->probe->cell), 3.0f);
  EXPECT_FLOAT_EQ(p.y, static_cast<float>(br_haz::BASE_Y + 0.2));
  // Streaming does not run in this test, so the call itself must have built the chunk to land on;
  // otherwise the lead would keep falling.
  EXPECT_NE(br->chunk(br->key_of(p)), nullptr);
  EXPECT_FLOAT_EQ(br->health, 0.7f);
  EXPECT_EQ(br->msg, "the floor gave way. you are somewhere lower");
  EXPECT_EQ(sounds->count("crack"), 1);
  // Used: coming back does nothing.
  place(e);
  BrHazStep again = step();
  br->_auto_points(again);
  EXPECT_EQ(sounds->count("crack"), 1);
}

TEST_F(BrHazardsSeeded, AFallOutOfTheLevelCollapses) {
  enter("0");
  place(Vec3(0.0f, static_cast<float>(br_haz::BASE_Y) - 41.0f, 0.0f));
  // Goes through the whole of _post_rules rather than _hazards, with the lead 41 m below the base
  // floor.
  post();
  EXPECT_EQ(br->_fade_to, "the floor gave way and you fell a long time");
}

TEST_F(BrHazardsSeeded, TheGeneratorRunsDownOnce) {
  enter("3");
  br->L.haz = {"burst"};
  // Three steps' worth of power, so it runs out early in the loop and the remaining steps would
  // show a repeated message or a value below zero.
  br->power_t = 0.05f;
  int said = 0;
  for (int i = 0; i < 30; ++i) {
    br->msg.clear();
    BrHazStep s = step();
    br->_hazards(s, {lead});
    said += br->msg == "the generator has run down";
  }
  EXPECT_EQ(said, 1);
  EXPECT_EQ(br->power_t, 0.0f);
}

TEST_F(BrHazardsSeeded, SupplyCratesComeAndGo) {
  enter("1");
  br->L.haz = {"crates"};
  ASSERT_TRUE(br->L.tag_exit("crate"));
  const auto c0 = br->_cell_of(lead->feet());
  int steps = 0;
  // The limit of ten simulated minutes turns a crate that does not come into a failed check
  // instead of an endless loop.
  while (br->_dyn.empty() && steps < 60 * 600) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
    ++steps;
  }
  ASSERT_EQ(br->_dyn.size(), 1u);
  const BrDynCrate& c = br->_dyn[0];
  const auto cc = br->_cell_of(c.pos);
  // The larger of the two cell offsets is the distance, so the crate stands on a square ring three
  // or four cells from the lead.
  EXPECT_GE(std::max(std::abs(cc.first - c0.first), std::abs(cc.second - c0.second)), 3);
  EXPECT_LE(std::max(std::abs(cc.first - c0.first), std::abs(cc.second - c0.second)), 4);
  EXPECT_EQ(br->probe->zone(cc.first, cc.second), Z_NONE);
  EXPECT_GE(c.life, 60.0f);
  EXPECT_TRUE(c.node);
  // It can be opened from beside it.
  place(c.pos + Vec3(0.5f, -0.3f, 0.0f));
  EXPECT_EQ(br->prompt(lead->feet()), "OPEN THE SUPPLY CRATE");
  // Expired: it stays while the lead is near, and goes once it is 9 m away.
  br->_dyn[0].life = 0.0f;
  BrHazStep near = step();
  br->_hazards(near, {lead});
  EXPECT_EQ(br->_dyn.size(), 1u);
  place(br->_dyn[0].pos + Vec3(9.5f, 0.0f, 0.0f));
  // Holds back the next crate, which could otherwise arrive in this very step and hide the
  // removal.
  br->_crate_t = 100.0;
  BrHazStep far = step();
  br->_hazards(far, {lead});
  EXPECT_TRUE(br->_dyn.empty());
}

TEST_F(BrHazardsSeeded, DiggingInTheField) {
  enter("10");
  br->L.haz = {"dig"};
  lead->stance = G::Stance::PRONE;
  lead->vel = Vec3(0.0f);
  // Eleven seconds prone bring _dig to 11, enough for the warning but not for the end.
  for (int i = 0; i < 60 * 11; ++i) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
  }
  EXPECT_EQ(br->msg, "something moves in the soil underneath you");
  EXPECT_EQ(br->_fade_to, "");
  // Getting up lets it settle at 2/s.
  lead->stance = G::Stance::STAND;
  for (int i = 0; i < 60 * 2; ++i) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
  }
  // 11 - 2 * 2 = 7. The six seconds prone that follow lead to 13, so the limit lies above 11 and
  // no higher than 13.
  EXPECT_NEAR(br->_dig, 7.0, 0.05);
  lead->stance = G::Stance::PRONE;
  for (int i = 0; i < 60 * 6; ++i) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
  }
  EXPECT_EQ(br->_fade_to, "it came up out of the soil");
}

TEST_F(BrHazardsSeeded, PitchDarkness) {
  enter("6");
  br->L.haz = {"pitch"};
  br->t_level = 10.0;
  BrLoadedChunk ch;
  // A hand-made exit 5 m to the east, which the beacon is expected to move to.
  ch.exits.push_back(BrExitPoint{lead->feet() + Vec3(5.0f, 0.0f, 0.0f), 0, std::nullopt});
  br->chunks.emplace_back(BrKey{888, 888}, std::move(ch));
  BrHazStep s = step();
  br->_hazards(s, {lead});
  EXPECT_NEAR(br->fx.get("phos").as_float(), 0.5, 1e-9);
  EXPECT_EQ(br->fx.get("dark").as_float(), 1.0);
  ASSERT_TRUE(br->beacon);
  EXPECT_TRUE(br->beacon->playing());
  EXPECT_NEAR(br->beacon->position().x, lead->feet().x + 5.0f, 1e-3);
}

// The centre of the first used cell of zone z near the origin.
std::optional<Vec3> zone_cell(BrOut& pr, BrZone z) {
  // Searches square rings outward from the origin, so a match comes from the innermost ring that
  // has one. For r = 2 the 25 cells of the square are walked and the inner nine skipped, as their
  // larger offset is below 2. Without a match in 120 rings the result is empty.
  for (int r = 0; r < 120; ++r)
    for (int j = -r; j <= r; ++j)
      for (int i = -r; i <= r; ++i) {
        if (std::max(std::abs(i), std::abs(j)) != r || !pr.used(i, j) || pr.zone(i, j) != z) continue;
        const float c = static_cast<float>(pr.cell);
        return Vec3((i + 0.5f) * c, static_cast<float>(br_haz::BASE_Y), (j + 0.5f) * c);
      }
  return std::nullopt;
}

TEST_F(BrHazardsSeeded, RoomsThatHurtOrCalm) {
  struct Case {
    const char* level;
    const char* haz;
    BrZone zone;
    bool hurts;
    double sanity_change;  // per second
    double wobble_at_least;
    const char* reason;
  } cases[] = {
      {"0", "red", Z_RED, true, -0.07, 0.8, "the red room kept you"},
      {"0", "red", Z_MANILA, false, 0.03, 0.0, ""},
      {"2", "heat", Z_HEAT, true, 0.0, 0.7, "the heat was too much"},
  };
  for (const Case& c : cases) {
    enter(c.level);
    br->L.haz = {c.haz};
    const auto at = zone_cell(*br->probe, c.zone);
    ASSERT_TRUE(at) << c.haz << " " << int(c.zone);
    place(*at);
    // Halfway, so sanity can move in both directions without reaching an end of its range.
    br->sanity = 0.5f;
    // A step of one full second makes the per-second rates in the table the exact change: 0.5 -
    // 0.07 = 0.43 in the red room.
    BrHazStep s = step(1.0);
    br->_hazards(s, {lead});
    EXPECT_EQ(br->health < 1.0f, c.hurts) << c.haz;
    EXPECT_NEAR(br->sanity, 0.5 + c.sanity_change, 1e-5) << c.haz;
    EXPECT_GE(br->fx.get("wobble").as_float(), c.wobble_at_least) << c.haz;
    // Almost no health left, so a room that hurts ends the run in the next step, while the calm
    // one must still leave _fade_to empty.
    br->health = 0.01f;
    BrHazStep again = step(1.0);
    br->_hazards(again, {lead});
    EXPECT_EQ(br->_fade_to, c.reason) << c.haz;
  }
}

TEST_F(BrHazardsSeeded, LevelsThatBreatheThroughTheirSound) {
  enter("37");
  br->L.haz = {"muffle"};
  ASSERT_TRUE(br->amb_player);
  br->t_level = 45.0;
  BrHazStep s = step();
  br->_hazards(s, {lead});
  EXPECT_FLOAT_EQ(br->amb_player->volume_db(), -74.0f);
  enter("0");
  br->L.haz = {"hum"};
  br->lum = 0.0f;
  // A loud start, so falling below -59 dB has to come from the hum rule during the five seconds
  // without light.
  br->amb_player->set_volume_db(-5.0f);
  for (int i = 0; i < 60 * 5; ++i) {
    BrHazStep h = step();
    br->_hazards(h, {lead});
  }
  EXPECT_LT(br->amb_player->volume_db(), -59.0f);
}

TEST_F(BrHazardsSeeded, FogWaveThickensTheFog) {
  enter("9");
  br->L.haz = {"fogwave"};
  ASSERT_TRUE(br->L.fogwave);
  // Shorter than one step of about 0.017 s, so the countdown runs out on the first pass.
  br->_ev = 0.01;
  for (int i = 0; i < 60 * 20; ++i) {
    BrHazStep s = step();
    br->_hazards(s, {lead});
    if (!br->fog_on) break;
  }
  EXPECT_EQ(br->msg, "fog is rolling down the street. the worst things come with it");
  EXPECT_GT(br->env->fog.density, static_cast<float>(br->L.fog->density));
}

}  // namespace
}  // namespace quorl::test
