// The exploration runs' pure parts: ring and point searches on fakes, the
// tour's viewpoints, the Level "!" steering, the run arguments and the
// screenshot names.
#include "diag/scenarios/br_tour.h"

#include <gtest/gtest.h>

#include <map>

namespace quorl {
namespace {

// A zone map that is Z_NONE except at the cells given.
BrZoneAt zones(std::map<std::pair<int, int>, BrZone> cells) {
  return [cells = std::move(cells)](int gi, int gj) {
    auto it = cells.find({gi, gj});
    return it == cells.end() ? Z_NONE : it->second;
  };
}

TEST(BrRingFind, VisitsRingsOutwardGiOuterGjInner) {
  std::vector<std::pair<int, int>> seen;
  br_ring_find(2, [&](int gi, int gj) {
    seen.push_back({gi, gj});
    return false;
  });
  ASSERT_EQ(seen.size(), 8u + 16u);  // the ring cells only, never the centre
  const std::vector<std::pair<int, int>> first = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  EXPECT_EQ(std::vector(seen.begin(), seen.begin() + 8), first);
  EXPECT_EQ(seen[8], std::make_pair(-2, -2));
  EXPECT_EQ(seen.back(), std::make_pair(2, 2));
}

TEST(BrRingFind, FirstMatchInOrderAndNoneBeyondTheLastRing) {
  const BrZoneAt z = zones({{{3, 0}, Z_RED}, {{-3, 2}, Z_RED}, {{0, 5}, Z_GEN}});
  auto red = [&](int gi, int gj) { return z(gi, gj) == Z_RED; };
  EXPECT_EQ(br_ring_find(10, red), std::make_pair(-3, 2));  // gi -3 comes before gi 3 on ring 3
  EXPECT_EQ(br_ring_find(2, red), std::nullopt);
  EXPECT_EQ(br_ring_find(4, [&](int gi, int gj) { return z(gi, gj) == Z_GEN; }), std::nullopt);
}

TEST(BrViews, LevelZeroSearchesEachZoneAfterTheDefault) {
  const BrZoneAt z = zones({{{2, -1}, Z_MANILA}, {{-4, 4}, Z_RED}, {{1, 1}, Z_PILLAR}});
  std::vector<std::string> missing;
  const std::vector<BrView> v = br_views("0", 3.2, z, &missing);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FALSE(v[0].pos);  // the arrival point
  EXPECT_FALSE(v[0].yaw);  // the most open direction
  EXPECT_EQ(v[0].tag, "");
  EXPECT_EQ(v[1].tag, "manila");
  ASSERT_TRUE(v[1].pos);
  EXPECT_FLOAT_EQ(v[1].pos->x, 2.5f * 3.2f);
  EXPECT_FLOAT_EQ(v[1].pos->y, 0.1f);
  EXPECT_FLOAT_EQ(v[1].pos->z, -0.5f * 3.2f);
  EXPECT_FALSE(v[1].yaw);
  EXPECT_EQ(v[2].tag, "red");
  EXPECT_EQ(v[3].tag, "pillars");
  EXPECT_TRUE(missing.empty());
}

TEST(BrViews, ASearchThatFindsNothingIsLeftOutAndNamed) {
  // Red lies beyond ring 39; the generator cell of level 3 is off the 3-grid.
  std::vector<std::string> missing;
  const auto v0 = br_views("0", 3.2, zones({{{40, 0}, Z_RED}, {{1, 0}, Z_MANILA}, {{0, 1}, Z_PILLAR}}), &missing);
  ASSERT_EQ(v0.size(), 3u);
  EXPECT_EQ(v0[1].tag, "manila");
  EXPECT_EQ(v0[2].tag, "pillars");
  EXPECT_EQ(missing, std::vector<std::string>{"red"});

  missing.clear();
  EXPECT_EQ(br_views("3", 3.0, zones({{{2, 3}, Z_GEN}}), &missing).size(), 1u);
  EXPECT_EQ(missing, std::vector<std::string>{"gen"});
  const auto v3 = br_views("3", 3.0, zones({{{2, 3}, Z_GEN}, {{-3, 6}, Z_GEN}}));
  ASSERT_EQ(v3.size(), 2u);
  EXPECT_FLOAT_EQ(v3[1].pos->x, -2.5f * 3.0f);
  EXPECT_FLOAT_EQ(*v3[1].yaw, -0.75f * PI);

  // Without a grid query every search misses.
  missing.clear();
  EXPECT_EQ(br_views("0", 3.2, BrZoneAt(), &missing).size(), 1u);
  EXPECT_EQ(missing.size(), 3u);
}

TEST(BrViews, RowsAddToOrReplaceTheDefault) {
  struct Case {
    const char* level;
    size_t n;
    const char* first_tag;
    bool first_has_pos;
    const char* last_tag;
  };
  const Case cases[] = {
      {"2", 1, "", false, ""},            // no row: the default alone
      {"5", 2, "", false, "beverly"},     // added after the default
      {"7", 3, "", false, "ledge"},       // replaced: the first keeps the arrival point but has a yaw
      {"94", 3, "", true, "castle"},      // replaced, all placed
      {"974", 3, "", true, "master"},
      {"11", 8, "", false, "rail_platform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const auto v = br_views(c.level, 3.0, BrZoneAt());
    ASSERT_EQ(v.size(), c.n);
    EXPECT_EQ(v.front().tag, c.first_tag);
    EXPECT_EQ(v.front().pos.has_value(), c.first_has_pos);
    EXPECT_EQ(v.back().tag, c.last_tag);
  }
  const auto seven = br_views("7", 3.0, BrZoneAt());
  ASSERT_TRUE(seven[0].yaw);
  EXPECT_FLOAT_EQ(*seven[0].yaw, -PI / 2.0f);
  EXPECT_FLOAT_EQ(seven[1].pos->y, -0.9f);
  const auto five = br_views("5", 3.0, BrZoneAt());
  EXPECT_FLOAT_EQ(five[1].pitch, 0.2f);
  EXPECT_FLOAT_EQ(*five[1].yaw, -0.75f);
}

TEST(BrFindPoint, TagOrUntaggedKindInChunkOrder) {
  std::vector<BrExitDef> defs(4);
  defs[0].kind = "elevator";
  defs[1].kind = "elevator";
  defs[1].tag = "power";
  defs[2].kind = "stairs";
  defs[3].kind = "door";
  const std::vector<BrExitPoint> a = {{Vec3(1.0f), 3, {}}, {Vec3(2.0f), 1, {}}};
  const std::vector<BrExitPoint> b = {{Vec3(3.0f), 0, {}}, {Vec3(4.0f), 2, {}}, {Vec3(5.0f), 9, {}}};
  const std::vector<const std::vector<BrExitPoint>*> chunks = {&a, &b};
  EXPECT_EQ(br_find_point(chunks, defs, "power"), Vec3(2.0f));
  // the tagged elevator is not one of "elevator, no tag"
  EXPECT_EQ(br_find_point(chunks, defs, "", "elevator"), Vec3(3.0f));
  EXPECT_EQ(br_find_point(chunks, defs, "", "stairs"), Vec3(4.0f));
  EXPECT_EQ(br_find_point(chunks, defs, "ledge"), std::nullopt);
  EXPECT_EQ(br_find_point(chunks, defs, "", "light"), std::nullopt);
  // a point whose exit index lies outside the level's list is never taken
  const std::vector<BrExitPoint> bad = {{Vec3(7.0f), -1, {}}, {Vec3(8.0f), 4, {}}};
  const std::vector<const std::vector<BrExitPoint>*> only_bad = {&bad};
  EXPECT_EQ(br_find_point(only_bad, defs, "", "elevator"), std::nullopt);
}

// The steering of the Level "!" run over x, with the side hash faked per cell.
TEST(BrRunWish, TargetPerCellClass) {
  const auto low = [](int64_t) { return 0.2; };
  const auto high = [](int64_t) { return 0.8; };
  // Cells 1, 3, 9, 10 and the cells just before them: 2.45 below 0.5, else 0.55.
  for (const int c : {1, 3, 9, 10, 0, 2, 8, 13, 15, 21, 22}) {
    SCOPED_TRACE(c);
    EXPECT_DOUBLE_EQ(br_run_target(c * 3.0 + 1.0, low), 2.45);
    EXPECT_DOUBLE_EQ(br_run_target(c * 3.0 + 1.0, high), 0.55);
  }
  // Cells 5 and 6: into the side room, north in even 36 m sections, south in odd.
  for (const int c : {5, 6}) {
    SCOPED_TRACE(c);
    EXPECT_DOUBLE_EQ(br_run_target(c * 3.0 + 1.0, low), -1.5);
    EXPECT_DOUBLE_EQ(br_run_target((c + 12) * 3.0 + 1.0, low), 4.5);
    EXPECT_DOUBLE_EQ(br_run_target((c + 24) * 3.0 + 1.0, high), -1.5);
  }
  // The rest keeps the middle.
  for (const int c : {4, 7, 11, 16, 19})
    EXPECT_DOUBLE_EQ(br_run_target(c * 3.0 + 1.0, low), 1.5) << c;
}

TEST(BrRunWish, TheLaterCellDecides) {
  // Cell 9 wants the low side, cell 10 the high one: in cell 9 the wish
  // already follows cell 10.
  const auto side = [](int64_t gi) { return gi == 9 ? 0.2 : 0.8; };
  EXPECT_DOUBLE_EQ(br_run_target(9 * 3.0 + 1.0, side), 0.55);
  EXPECT_DOUBLE_EQ(br_run_target(8 * 3.0 + 1.0, side), 2.45);
}

TEST(BrRunWish, SidewaysClampAndCentringAtTheSideRoomDoors) {
  const auto low = [](int64_t) { return 0.2; };
  // Mid corridor, on target: straight on.
  EXPECT_EQ(br_run_wish(4 * 3.0 + 1.0, 1.5, low), Vec2(0.0f, 1.0f));
  // Slightly off: a proportional step; far off: clamped.
  const Vec2 near = br_run_wish(4 * 3.0 + 1.0, 1.0, low);
  EXPECT_NEAR(near.x, 0.6f, 1e-6f);
  EXPECT_FLOAT_EQ(near.y, 1.0f);
  EXPECT_EQ(br_run_wish(4 * 3.0 + 1.0, 0.0, low), Vec2(1.0f, 1.0f));
  EXPECT_EQ(br_run_wish(4 * 3.0 + 1.0, 3.0, low), Vec2(-1.0f, 1.0f));
  // Cell 5 of an even section, still in the corridor: centre on x 16.5
  // (short of it: forward, clamped; past it: back) and step north.
  EXPECT_EQ(br_run_wish(15.2, 1.5, low), Vec2(-1.0f, 1.0f));
  const Vec2 c5 = br_run_wish(16.8, 1.5, low);
  EXPECT_FLOAT_EQ(c5.x, -1.0f);
  EXPECT_NEAR(c5.y, -0.6f, 1e-5f);
  // Odd section: the room lies south.
  EXPECT_FLOAT_EQ(br_run_wish(36.0 + 16.5, 1.5, low).x, 1.0f);
  // Through the door (within 0.4 m of the target): plain steering.
  EXPECT_EQ(br_run_wish(16.8, -1.3, low), Vec2(static_cast<float>(-0.2 * 1.2), 1.0f));
  // Cell 7: back to the corridor's middle, centred first.
  const Vec2 c7 = br_run_wish(21.0, -1.5, low);
  EXPECT_FLOAT_EQ(c7.x, 1.0f);
  EXPECT_FLOAT_EQ(c7.y, 1.0f);
  // Cell 6 is not a door cell: no centring.
  EXPECT_EQ(br_run_wish(19.0, 1.5, low), Vec2(-1.0f, 1.0f));
}

TEST(BrParseLevels, SplitTrimmedAndKeptToTheCatalogue) {
  const std::vector<std::string> order = {"0", "1", "!", "11"};
  const BrLevelList all = br_parse_levels(std::nullopt, order);
  EXPECT_EQ(all.ids, order);
  EXPECT_TRUE(all.errors.empty());

  const BrLevelList some = br_parse_levels(std::string(" 0 ,11,!"), order);
  EXPECT_EQ(some.ids, (std::vector<std::string>{"0", "11", "!"}));
  EXPECT_TRUE(some.errors.empty());

  const BrLevelList bad = br_parse_levels(std::string("0,,nope"), order);
  EXPECT_EQ(bad.ids, std::vector<std::string>{"0"});
  EXPECT_EQ(bad.errors, (std::vector<std::string>{"FAILED: unknown level ''", "FAILED: unknown level 'nope'"}));

  // An id that would name a file elsewhere is no level; control bytes are shown, not passed on.
  const BrLevelList path = br_parse_levels(std::string("../x,\x1b[2J"), order);
  EXPECT_TRUE(path.ids.empty());
  ASSERT_EQ(path.errors.size(), 2u);
  EXPECT_EQ(path.errors[1].find('\x1b'), std::string::npos);

  EXPECT_TRUE(br_parse_levels(std::string(""), order).ids.empty());
}

TEST(BrParseOnly, AWholeStepFromTwoToEighteen) {
  struct Case {
    std::optional<std::string> text;
    std::optional<int> step;
    bool error;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false}, {"2", 2, false},       {"18", 18, false},
      {" 12 ", 12, false},                 {"1", std::nullopt, true}, {"19", std::nullopt, true},
      {"0", std::nullopt, true},           {"-5", std::nullopt, true}, {"7x", std::nullopt, true},
      {"seven", std::nullopt, true},       {"", std::nullopt, true},  {"7.5", std::nullopt, true},
      {"99999999999999999999", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    const BrOnly o = br_parse_only(c.text);
    EXPECT_EQ(o.step, c.step);
    EXPECT_EQ(!o.error.empty(), c.error);
  }
}

TEST(BrOnlyStart, EachStepFirstTravelsToTheLevelItChecks) {
  struct Case {
    int only;
    int start;
    std::vector<std::string> travel;
    bool short_run;
  };
  const Case cases[] = {
      {2, 2, {}, false},          {3, 2, {}, false},        {4, 2, {}, false},
      {5, 5, {"2"}, false},       {6, 6, {"2"}, false},     {7, 7, {"3"}, false},
      {8, 8, {"6"}, false},       {9, 9, {"6"}, false},     {10, 10, {"7"}, false},
      {11, 11, {"7"}, false},     {12, 12, {"188"}, false}, {13, 13, {}, false},
      {14, 14, {}, false},        {15, 15, {"37", "!"}, true}, {16, 16, {"37", "!"}, true},
      {17, 17, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.only);
    const BrOnlyStart s = br_only_start(c.only);
    EXPECT_EQ(s.step, c.start);
    EXPECT_EQ(s.travel, c.travel);
    EXPECT_EQ(s.short_run, c.short_run);
  }
}

TEST(BrShotName, LevelAndTag) {
  EXPECT_EQ(br_shot_name("0", ""), "lv_0");
  EXPECT_EQ(br_shot_name("0", "manila"), "lv_0_manila");
  EXPECT_EQ(br_shot_name("!", ""), "lv_run");
  EXPECT_EQ(br_shot_name("!", "pile"), "lv_run_pile");
  EXPECT_EQ(br_shot_name("5b", "x"), "lv_5b_x");
}

TEST(BrLineup, SixKindsSpreadByTheirIndexAndNoTwoShareAPoint) {
  EXPECT_EQ(BR_ENT_ROWS.size(), 3u);
  std::vector<Vec3> seen;
  for (int k = 0; k < 6; ++k) {
    const Vec3 p = br_lineup_pos(Vec3(0.0f), 0.0f, k);
    for (const Vec3& q : seen) EXPECT_GT(glm::length(p - q), 1.0f) << k;
    seen.push_back(p);
  }
  // yaw 0 looks along -z with +x on the right: the first kind stands left
  // and farther, the middle two nearest.
  EXPECT_NEAR(seen[0].x, -2.5f * 1.35f, 1e-5f);
  EXPECT_NEAR(seen[0].z, -(4.2f + 1.25f), 1e-5f);
  EXPECT_NEAR(seen[2].z, -(4.2f + 0.25f), 1e-5f);
  EXPECT_NEAR(seen[5].x, 2.5f * 1.35f, 1e-5f);
  // Turned to face +x (yaw -pi/2), right is +z.
  const Vec3 r = br_lineup_pos(Vec3(0.0f), -PI / 2.0f, 5);
  EXPECT_NEAR(r.x, 4.2f + 1.25f, 1e-5f);
  EXPECT_NEAR(r.z, 2.5f * 1.35f, 1e-5f);
}

}  // namespace
}  // namespace quorl
