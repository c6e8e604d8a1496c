/*
 * Checks the table of levels, both its general rules and single values that must not drift. The
 * tests that only read share one constant catalogue; those that change something work on a copied
 * level or on a catalogue of their own, so the order of the tests does not matter. Loops over all
 * records hold new levels to the same rules, while the small tables pin known levels.
 */
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_hazards.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace quorl;

namespace {

// Built on first use and then kept for the whole run; being constant, it cannot carry changes from
// one test into another.
const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// The generator is optional, so it is tested before it is read; a level without one counts as not
// grid.
bool is_grid(const BrLevel& l) { return l.gen && *l.gen == "grid"; }

}  // namespace

// The display order and the records are kept separately, so a new level has to go into both, and
// its key must equal the id inside its record.
TEST(BrCatalogue, OrderAndKeysHoldTheNineteenLevels) {
  const std::vector<std::string> want = {"0", "1", "2", "3", "4", "5", "5b", "6", "7", "8",
                                         "9", "10", "11", "37", "!", "fun", "94", "188", "974"};
  EXPECT_EQ(cat().order, want);
  std::set<std::string> keys;
  for (const auto& [k, l] : cat().levels) {
    keys.insert(k);
    EXPECT_EQ(k, l.id);
  }
  EXPECT_EQ(keys, std::set<std::string>(want.begin(), want.end()));
}

TEST(BrCatalogue, EveryRecordNamesItsGeneratorAndTwelveAreGrid) {
  int grid = 0;
  for (const auto& [id, l] : cat().levels) {
    ASSERT_TRUE(l.gen.has_value()) << id;
    grid += is_grid(l);
  }
  // The twelve grid levels and the seven ids listed next make up all nineteen, so a level that
  // changes its generator fails one check or the other.
  EXPECT_EQ(grid, 12);
  for (const char* id : {"7", "9", "10", "11", "94", "188", "974"}) EXPECT_FALSE(is_grid(*cat().find(id))) << id;
}

TEST(BrCatalogue, NoRecordLacksARequiredKey) {
  // The message reads element 0 of the list, which is fine because it is only evaluated when the
  // check fails, and then the list is not empty.
  for (const auto& [id, l] : cat().levels) EXPECT_TRUE(l.missing_keys().empty()) << id << " lacks " << l.missing_keys()[0];
}

// Each edit breaks one rule of a complete level, and the result must be exactly that one key.
// Level 4 therefore has to stay complete and free of these hazards, or several rows fail together.
TEST(BrCatalogue, MissingKeysNamesWhatARecordLacks) {
  struct Case {
    const char* what;
    void (*edit)(BrLevel&);
    const char* key;
  };
  const Case cases[] = {
      {"no name", [](BrLevel& l) { l.name.reset(); }, "name"},
      {"no fog", [](BrLevel& l) { l.fog.reset(); }, "fog"},
      {"no bg and no sky", [](BrLevel& l) { l.bg.reset(); }, "bg"},
      {"blackout without timing", [](BrLevel& l) { l.haz.push_back("blackout"); }, "blackout"},
      {"chase without speed", [](BrLevel& l) { l.haz.push_back("chase"); }, "chase"},
      {"daynight without sirens", [](BrLevel& l) { l.haz.push_back("daynight"); }, "sirens"},
      {"corridor without length", [](BrLevel& l) { l.layout = "corridor"; }, "length"},
  };
  for (const Case& c : cases) {
    BrLevel l = *cat().find("4");
    c.edit(l);
    EXPECT_EQ(l.missing_keys(), std::vector<std::string>{c.key}) << c.what;
  }
  BrLevel sky = *cat().find("11");
  sky.bg.reset();
  EXPECT_TRUE(sky.missing_keys().empty()) << "a sky stands in for the background";
}

TEST(BrCatalogue, HazardsHaveTheirSettings) {
  const BrLevel& one = *cat().find("1");
  ASSERT_TRUE(one.blackout);
  EXPECT_EQ(one.blackout->gap_min, 45);
  EXPECT_EQ(one.blackout->len_max, 38);
  ASSERT_TRUE(cat().find("9")->fogwave);
  EXPECT_EQ(cat().find("9")->fogwave->gap_max, 110);
  EXPECT_EQ(cat().find("!")->chase, 5.2);
  ASSERT_TRUE(cat().find("94")->sirens);
  EXPECT_EQ(cat().find("94")->sirens->size(), 4u);
  EXPECT_EQ(cat().find("7")->haz, std::vector<std::string>{"cold"});
}

TEST(BrCatalogue, EveryHazardKeywordIsKnown) {
  for (const auto& [id, l] : cat().levels)
    for (const auto& h : l.haz) EXPECT_TRUE(BrHazards::is_known(h)) << id << ": " << h;
  // Guards against a lookup that accepts any word, which would make the loop above meaningless.
  EXPECT_FALSE(BrHazards::is_known("thing"));
}

TEST(BrCatalogue, EveryExitLeadsToALevelRandOrPrev) {
  for (const auto& [id, l] : cat().levels)
    for (const auto& e : l.exits) {
      // An exit without a destination must do something by itself. The loop then moves on, since
      // the checks below read the destination.
      if (!e.to) {
        EXPECT_TRUE(e.act || e.auto_) << id << ": an exit without a destination must act";
        continue;
      }
      EXPECT_TRUE(*e.to == "rand" || *e.to == "prev" || cat().find(*e.to)) << id << " -> " << *e.to;
      EXPECT_TRUE(e.placeable()) << id << " -> " << *e.to << " is never placed";
    }
}

// The lookup returns a position in the level's exit list, so adding or moving an exit before a
// tagged one changes the numbers in this table.
TEST(BrCatalogue, TagLookupFindsTheActOfEachLevel) {
  struct Case {
    const char* level;
    const char* tag;
    int index;
    const char* act;
  };
  const Case cases[] = {{"11", "drink", 5, "bottle"}, {"4", "drink", 6, "drink"}, {"1", "crate", 3, "crate"},
                        {"3", "power", 1, "power"},   {"974", "computer", 2, "computer"}};
  for (const Case& c : cases) {
    const BrLevel& l = *cat().find(c.level);
    auto i = l.tag_exit(c.tag);
    ASSERT_EQ(i, c.index) << c.level << " " << c.tag;
    EXPECT_EQ(l.exits[*i].act, c.act);
  }
  EXPECT_EQ(cat().find("11")->exits[5].label, "FILL A BOTTLE WITH ALMOND WATER");
  EXPECT_FALSE(cat().find("0")->tag_exit("drink"));
}

// Level 4 already has a "drink" exit at index 6; the one appended here must hide it, so the result
// is the last index.
TEST(BrCatalogue, ALaterExitWithTheSameTagWins) {
  BrLevel l = *cat().find("4");
  BrExitDef again;
  again.kind = "none";
  again.tag = "drink";
  again.act = "bottle";
  l.exits.push_back(again);
  EXPECT_EQ(l.tag_exit("drink"), int(l.exits.size()) - 1);
}

TEST(BrCatalogue, LandmarkLevelsStreamNothing) {
  for (const char* id : {"188", "974"}) {
    const BrLevel& l = *cat().find(id);
    EXPECT_EQ(l.radius, 0) << id;
    EXPECT_TRUE(l.landmark) << id;
    EXPECT_TRUE(*l.gen == "atrium" || *l.gen == "house") << id;
  }
  // Being a landmark does not by itself mean a radius of 0: this level is one and still has a
  // radius of 2.
  EXPECT_TRUE(cat().find("94")->landmark);
  EXPECT_EQ(cat().find("94")->radius, 2);
}

TEST(BrCatalogue, GridLevelsNameTheirSurfacesAndEntries) {
  for (const auto& [id, l] : cat().levels) {
    if (!is_grid(l)) continue;
    for (const char* k : {"wall", "floor", "ceil"}) EXPECT_TRUE(l.mats.count(k)) << id << " lacks " << k;
    // Level 5 is the one exception to the usual entry cell (3, 3). A new grid level with another
    // entry has to be added here.
    EXPECT_EQ(l.entry, (id == "5" ? BrCell{1, 0} : BrCell{3, 3})) << id;
    for (const auto& [k, m] : l.mats) EXPECT_TRUE(m.kind >= 0 && m.kind < BrSurf::COUNT) << id << " " << k;
  }
  EXPECT_EQ(cat().find("!")->cell, 3.0) << "the fire exit's position assumes 3 m cells";
}

// The party set is the lobby set with another floor variant; even the floor's tint stays the same.
// A change to one set has to be made in the other as well.
TEST(BrCatalogue, SharedSetsDifferOnlyWhereTheyShould) {
  auto lobby = BrCatalogue::lobby_mats();
  auto party = BrCatalogue::party_mats();
  ASSERT_EQ(lobby.size(), party.size());
  for (const auto& [k, m] : lobby) {
    if (k == "floor") {
      // The options are optional, and this reads them directly, so the party floor must have some.
      EXPECT_EQ(party[k].opts->variant, 2);
      EXPECT_EQ(party[k].tint, m.tint);
    } else {
      EXPECT_EQ(party[k], m) << k;
    }
  }
  EXPECT_EQ(cat().find("0")->mats, lobby);
  EXPECT_EQ(cat().find("fun")->mats, party);
  EXPECT_EQ(cat().find("5")->mats, BrCatalogue::hotel_mats());
  for (const auto& [k, m] : cat().find("94")->mats) EXPECT_EQ(m.opts, BrCatalogue::clay()) << k;
}

// An unknown or empty id gives a null pointer or -1, so callers have to test the result before
// using it. Positions count from 0, which puts the last of the nineteen at 18.
TEST(BrCatalogue, UnknownIdFindsNothing) {
  EXPECT_EQ(cat().find("13"), nullptr);
  EXPECT_EQ(cat().find(""), nullptr);
  EXPECT_EQ(cat().index_of("13"), -1);
  EXPECT_EQ(cat().index_of("974"), 18);
  EXPECT_EQ(cat().id_list().substr(0, 10), "0, 1, 2, 3");
}

// The fire exit must move with the corridor's end. The x values equal 3 * (length + 1) - 0.09: a
// length of 334 gives 1005 - 0.09 = 1004.91. Both 1 and 7 choose the short corridor, 0 the long
// one.
TEST(BrCatalogue, RunLengthRewritesTheCorridorAndItsFireExit) {
  struct Case {
    int br_run;
    int length;
    double x;
  };
  // All rows run on the same level, and 0 comes back after 1. This shows that the values are set
  // afresh each time and not worked out from the last ones.
  const Case cases[] = {{0, 3334, 10004.91}, {1, 334, 1004.91}, {0, 3334, 10004.91}, {7, 334, 1004.91}};
  BrCatalogue c;
  BrLevel& run = *c.find_mut("!");
  for (const Case& k : cases) {
    BrCatalogue::apply_run_length(run, k.br_run);
    EXPECT_EQ(run.length, k.length) << k.br_run;
    ASSERT_TRUE(run.exits[0].at);
    // The position is held in floats, so the expected double is rounded in the same way before
    // comparing.
    EXPECT_FLOAT_EQ(run.exits[0].at->x, float(k.x)) << k.br_run;
    EXPECT_EQ(run.exits[0].at->y, 0.0f);
    EXPECT_EQ(run.exits[0].at->z, 1.5f);
    EXPECT_EQ(run.exits[0].n, Vec3(-1, 0, 0));
  }
}

TEST(BrCatalogue, ACopyTakenBeforeTheRewriteKeepsItsValues) {
  BrCatalogue c;
  BrLevel& run = *c.find_mut("!");
  BrCatalogue::apply_run_length(run, 0);
  // A full copy, exits included: if the copy shared its exit list with the original, the second
  // rewrite would move the fire exit in both.
  const BrLevel task_copy = run;
  BrCatalogue::apply_run_length(run, 1);
  EXPECT_EQ(task_copy.length, 3334);
  EXPECT_FLOAT_EQ(task_copy.exits[0].at->x, 10004.91f);
  EXPECT_EQ(run.length, 334);
  EXPECT_EQ(cat().find("!")->length, 3334) << "another catalogue is not touched";
}
