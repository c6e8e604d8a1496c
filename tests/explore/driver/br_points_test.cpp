/*
 * Tests how the lead finds and uses points: _near picks one, prompt gives its text and use_exit
 * carries out its act or travels. Each test adds its own exit definitions to the current level and
 * places points that refer to them by index, so a definition has to be on the list before its
 * point. Health, bottles and the like are not simulated over time here; the tests read the
 * driver's state right after the call.
 */
#include "explore/driver/br_rules_fixture.h"

#include "explore/driver/br_point_rules.h"

namespace quorl::test {
namespace {

// A loaded chunk holding just these points.
void add_points(Backrooms& br, std::vector<BrExitPoint> pts, BrKey key = {500, 500}) {
  // Just the list of exits is filled in. The points are found by position, so the key need not fit
  // where they lie.
  BrLoadedChunk ch;
  ch.exits = std::move(pts);
  br.chunks.emplace_back(key, std::move(ch));
}

int exit_with(const BrLevel& l, const std::string& act) {
  for (size_t i = 0; i < l.exits.size(); ++i)
    if (l.exits[i].act == act) return static_cast<int>(i);
  return -1;
}

class BrPoints : public BrRules {
 protected:
  void SetUp() override {
    BrRules::SetUp();
    enter("0");
    // The level's own points and crates are removed, so a lookup can find just what the test adds.
    br->chunks.clear();
    br->_dyn.clear();
    at = br->entry_pos();
    // Level 0's own list, with a few entries of our own at its end.
    door = 0;
    BrExitDef e;
    e.label = "AUTO";
    e.auto_ = true;
    auto_exit = add_def(e);
    e = BrExitDef{};
    e.act = "crate";
    e.label = "OPEN THE SUPPLY CRATE";
    crate_exit = add_def(e);
  }
  // Adds at the end of the list, which leaves the indices handed out earlier valid.
  int add_def(BrExitDef d) {
    br->L.exits.push_back(std::move(d));
    return static_cast<int>(br->L.exits.size()) - 1;
  }
  // A crate carries an ordinary exit point, so it is looked up and prompted like any other.
  void add_crate(const Vec3& p) {
    BrDynCrate c;
    c.pos = p;
    c.life = 100.0f;
    c.exit = BrExitPoint{p, crate_exit, std::nullopt};
    br->_dyn.push_back(c);
  }
  Vec3 at;
  int door = 0, auto_exit = 0, crate_exit = 0;
};

TEST_F(BrPoints, NearestPointRules) {
  // An exit point and a crate at the same distance: the exit point wins.
  add_points(*br, {{at + Vec3(1.0f, 0.0f, 0.0f), door, std::nullopt}});
  add_crate(at + Vec3(-1.0f, 0.0f, 0.0f));
  // In the result, crate is -1 for a point from a chunk and otherwise an index into _dyn.
  BrNearPoint n = br->_near(at);
  ASSERT_TRUE(n.found);
  EXPECT_EQ(n.crate, -1);
  EXPECT_EQ(n.point.exit, door);
  // A strictly nearer crate wins.
  br->_dyn.clear();
  add_crate(at + Vec3(-0.5f, 0.0f, 0.0f));
  EXPECT_EQ(br->_near(at).crate, 0);
}

// Height is judged apart from flat distance: a point 2.9 m overhead is found although that is more
// than 2.2 m. A point's own radius replaces the 2.2 m, and automatic points are left out because
// the lead does not operate them.
TEST_F(BrPoints, ReachOfAPoint) {
  struct Case {
    const char* what;
    Vec3 off;
    std::optional<float> r;
    bool automatic;
    bool found;
  } cases[] = {
      {"within 2.2 m", {2.1f, 0.0f, 0.0f}, std::nullopt, false, true},
      {"past 2.2 m", {2.3f, 0.0f, 0.0f}, std::nullopt, false, false},
      {"2.9 m above", {0.0f, 2.9f, 0.0f}, std::nullopt, false, true},
      {"3 m above", {0.0f, 3.0f, 0.0f}, std::nullopt, false, false},
      {"a lake's 9 m", {0.0f, 0.0f, 8.5f}, 9.0f, false, true},
      {"automatic", {0.5f, 0.0f, 0.0f}, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    br->chunks.clear();
    add_points(*br, {{at + c.off, c.automatic ? auto_exit : door, c.r}});
    EXPECT_EQ(br->_near(at).found, c.found) << c.what;
  }
}

TEST_F(BrPoints, PromptsOfUsedSuppliesAndPower) {
  add_crate(at + Vec3(0.5f, 0.0f, 0.0f));
  EXPECT_EQ(br->prompt(at), "OPEN THE SUPPLY CRATE");
  // A crate is taken off the list when opened, so its prompt goes with it.
  br->use_exit(*lead);
  EXPECT_EQ(br->bottles, 1);
  EXPECT_TRUE(br->_dyn.empty());
  EXPECT_EQ(br->prompt(at), "");
  // A used tap keeps its prompt; a used camp shows none.
  BrExitDef tap;
  tap.act = "tap";
  tap.label = "DRINK";
  BrExitDef camp;
  camp.act = "camp";
  camp.label = "SEARCH";
  const int t = add_def(tap), c = add_def(camp);
  // The camp is 30 m off, so just one of the two points is in reach from either spot.
  add_points(*br, {{at + Vec3(1.0f, 0.0f, 0.0f), t, std::nullopt}, {at + Vec3(0.0f, 0.0f, 30.0f), c, std::nullopt}});
  br->use_exit(*lead);
  EXPECT_EQ(br->prompt(at), "DRINK");
  place(at + Vec3(0.0f, 0.0f, 30.0f));
  br->use_exit(*lead);
  EXPECT_EQ(br->prompt(lead->feet()), "");
  // A point that needs power: the prompt says so, and using it only sounds dry.
  BrExitDef gate;
  gate.to = "5";
  gate.label = "OPEN";
  gate.need_power = true;
  const int g = add_def(gate);
  br->chunks.clear();
  add_points(*br, {{at, g, std::nullopt}});
  place(at);
  EXPECT_EQ(br->prompt(at), br_pts::NO_POWER);
  sounds->plays.clear();
  br->use_exit(*lead);
  EXPECT_EQ(sounds->count("dry"), 1);
  EXPECT_EQ(br->cur_id, "0");
  // Any power left opens the gate: the same point now shows its label, and using it travels.
  br->power_t = 10.0f;
  EXPECT_EQ(br->prompt(at), "OPEN");
  br->use_exit(*lead);
  EXPECT_EQ(br->cur_id, "5");
}

TEST_F(BrPoints, OneRowPerAct) {
  struct Case {
    const char* act;
    double t_level;
    int bottles_before;
    float thirst, sanity;
    int bottles;
    float power_t;
    const char* sound;
    const char* text;
  } cases[] = {
      {"drink", 0, 0, 0.0f, 0.9f, 0, 0, "gulp", "almond water: faintly sweet, nutty, a hint of vanilla"},
      {"bottle", 0, 0, 0.5f, 0.5f, 1, 0, "gulp", "you take a bottle of almond water (1 of 3)"},
      {"supplies", 0, 2, 0.5f, 0.5f, 3, 0, "crate", "you take a bottle of almond water (3 of 3)"},
      {"camp", 0, 3, 0.5f, 0.5f, 3, 0, "crate", "you cannot carry any more"},
      {"tap", 0, 0, 0.0f, 0.5f, 0, 0, "gulp", "the tap runs. you drink"},
      {"lake", 0, 0, 0.0f, 0.5f, 0, 0, "gulp", "clear, with an earthy taste"},
      {"fridge", 10, 0, 0.0f, 0.5f, 0, 0, "gulp", "it has restocked itself"},
      {"fridge", 200, 0, 0.0f, 0.5f, 0, 0, "gulp", "everything tastes sweeter than it should"},
      {"fridge", 400, 0, 0.0f, 0.5f, 0, 0, "gulp", "it is all pure sugar now"},
      {"computer", 0, 0, 0.5f, 0.5f, 0, 0, "beep", "it is online. there is no one to write to"},
      {"power", 0, 0, 0.5f, 0.5f, 0, 150, "door", "the generator catches. somewhere a door unlocks"},
  };
  int k = 0;
  for (const Case& c : cases) {
    BrExitDef d;
    d.act = c.act;
    d.label = "USE";
    const int e = add_def(d);
    br->chunks.clear();
    // Rows stand 5 m apart because used points are remembered by position; on one shared spot a
    // later row could find its point already spent.
    const Vec3 p = at + Vec3(0.0f, 0.0f, 5.0f * static_cast<float>(k++));
    add_points(*br, {{p, e, std::nullopt}});
    place(p);
    br->t_level = c.t_level;
    // Thirst and sanity start midway, so both a change and the lack of one show up in each row.
    br->thirst = 0.5f;
    br->sanity = 0.5f;
    br->bottles = c.bottles_before;
    br->power_t = 0.0f;
    sounds->plays.clear();
    br->use_exit(*lead);
    EXPECT_FLOAT_EQ(br->thirst, c.thirst) << c.act;
    EXPECT_FLOAT_EQ(br->sanity, c.sanity) << c.act;
    EXPECT_EQ(br->bottles, c.bottles) << c.act;
    EXPECT_FLOAT_EQ(br->power_t, c.power_t) << c.act;
    // One sound exactly, which also makes the index on the next line valid.
    ASSERT_EQ(sounds->plays.size(), 1u) << c.act;
    EXPECT_EQ(sounds->plays[0].id, c.sound) << c.act;
    EXPECT_EQ(br->msg, c.text) << c.act;
    EXPECT_EQ(br->cur_id, "0") << c.act;
  }
}

TEST_F(BrPoints, ExitsTravelRandomAndBack) {
  BrExitDef r;
  r.to = "rand";
  r.label = "GO";
  const int e = add_def(r);
  const Vec3 p = at + Vec3(0.5f, 0.0f, 0.0f);
  add_points(*br, {{p, e, std::nullopt}});
  // The target follows from the point's position, so it can be worked out before the exit is used.
  const std::string want = br_pts::rand_target(p);
  br->use_exit(*lead);
  EXPECT_EQ(br->cur_id, want);
  EXPECT_EQ(sounds->count("door"), 1);
  // "prev" leads back to the level before.
  BrExitDef back;
  back.to = "prev";
  back.label = "BACK";
  // Travelling has made another level current, so this definition goes on the new level's list and
  // its index is taken from there.
  br->L.exits.push_back(back);
  br->chunks.clear();
  add_points(*br, {{lead->feet(), static_cast<int>(br->L.exits.size()) - 1, std::nullopt}});
  br->use_exit(*lead);
  EXPECT_EQ(br->cur_id, "0");
}

}  // namespace
}  // namespace quorl::test
