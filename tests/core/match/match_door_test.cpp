// The secret door: its prompt, the way into the exploration mode and back,
// the immunity inside, a server's check of a client's word, and the order of
// the score table.
#include "core/match/combat_fixture.h"

#include <cmath>

namespace quorl::test {
namespace {

// Works through the arena description: SetUp writes the door position into the fixture's `arena`,
// and start() copies that into the match. A test that moves the door after its match has started
// would not reach the match's copy.
class MatchDoor : public CombatTest {
 protected:
  static constexpr Vec3 DOOR{5.0f, 1.5f, -5.0f};

  void SetUp() override {
    CombatTest::SetUp();
    arena.secret_door_pos = DOOR;
  }
  // Stands `a` so that its eyes lie `dist` metres south of the door (level
  // with it), looking `off_deg` degrees away from it.
  void stand_before_door(Actor& a, float dist, float off_deg) {
    // This first placement serves to measure the eye height above the feet. The second one lowers
    // the feet by that amount, so that the eyes end at y = 1.5 like the door and `dist` is the
    // whole distance, with no vertical part.
    place(a, Vec3(DOOR.x, 0.1f, DOOR.z + dist));
    // With pitch and recoil at zero the yaw alone sets the angle to the door, so `off_deg` needs
    // no correction.
    a.pitch = 0.0f;
    a.recoil = Vec2(0.0f);
    const float eye_h = a.eye_pos().y - a.feet().y;
    place(a, Vec3(DOOR.x, DOOR.y - eye_h, DOOR.z + dist), deg_to_rad(off_deg));
  }
};

TEST_F(MatchDoor, PromptNeedsReachAndALook) {
  offline_play("tdm", 1);
  Actor& me = actor(0);
  struct Case {
    const char* name;
    float dist;
    float off_deg;
    std::string want;
  };
  // The pairs close in on the limits from both sides: the look is accepted at 50 degrees and
  // refused at 56, the reach accepted at 2.35 m and refused at 2.45 m. A change of either limit
  // past its pair fails here.
  const Case cases[] = {
      {"2 m, looking at it", 2.0f, 0.0f, "OPEN  ???"},
      {"2 m, 50 degrees off", 2.0f, 50.0f, "OPEN  ???"},
      {"2 m, 56 degrees off", 2.0f, 56.0f, ""},
      {"2 m, looking away", 2.0f, 180.0f, ""},
      {"2.35 m", 2.35f, 0.0f, "OPEN  ???"},
      {"2.45 m", 2.45f, 0.0f, ""},
      // eyes on the door point itself: no direction to look along
      {"at the point", 0.0f, 0.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stand_before_door(me, c.dist, c.off_deg);
    EXPECT_EQ(match->interact_prompt(&me), c.want);
  }
  EXPECT_EQ(match->interact_prompt(nullptr), "");
  stand_before_door(me, 2.0f, 0.0f);
  me.set_alive_state(false);
  EXPECT_EQ(match->interact_prompt(&me), "");
  // Set while the actor is still dead, to show that death wins over being inside. Once it is alive
  // again, the text comes from the exploration mode for the place of the feet, no longer from the
  // door.
  me.in_backrooms = true;
  EXPECT_EQ(match->interact_prompt(&me), "");
  me.set_alive_state(true);
  EXPECT_EQ(match->interact_prompt(&me), match->backrooms->prompt(me.feet()));
}

TEST_F(MatchDoor, InAndOutOfflineKeepsHealthAndAmmunition) {
  offline_play("tdm", 1);
  Actor& me = actor(0);
  CombatView& view = *combat_views.at(0);

  sound->played.clear();
  // No prompt: nothing happens.
  stand_before_door(me, 2.0f, 180.0f);
  match->try_interact(me);
  EXPECT_FALSE(me.in_backrooms);
  EXPECT_TRUE(view.calls.empty());

  stand_before_door(me, 2.0f, 0.0f);
  // Health and magazine get odd values that must survive the passage. Aim, angles and velocity get
  // non-zero ones, so that their reset is visible.
  me.hp = 64.0f;
  me.weapons.front().mag = 3;
  me.ads_amt = 1.0f;
  // Yaw 0.3 and pitch 0.2 rad together turn the look about 21 degrees off the door, well within
  // the accepted angle, so the entry still happens.
  me.yaw = 0.3f;
  me.pitch = 0.2f;
  me.vel = Vec3(2.0f, 0.0f, 1.0f);
  match->try_interact(me);
  EXPECT_TRUE(me.in_backrooms);
  EXPECT_TRUE(me.alive);
  EXPECT_FLOAT_EQ(me.ads_amt, 0.0f);
  EXPECT_EQ(me.vel, Vec3(0.0f));
  EXPECT_EQ(me.feet(), match->backrooms->entry_point());
  EXPECT_EQ(match->backrooms->cur_id, "0");
  EXPECT_FLOAT_EQ(me.yaw, 0.0f);
  EXPECT_FLOAT_EQ(me.pitch, 0.0f);
  EXPECT_EQ(sound->played, (std::vector<std::string>{"door 0", "glitch -2"}));
  EXPECT_EQ(view.calls, std::vector<std::string>{"backrooms on"});

  // Inside only world damage reaches it.
  match->apply_damage(me, &actor(1), 30.0f, 1, 0, Vec3(0.0f));
  EXPECT_FLOAT_EQ(me.hp, 64.0f);
  // 64 - 4 = 60, the health that the way back must then leave alone.
  match->apply_damage(me, nullptr, 4.0f, 1, Match::W_WORLD, me.feet());
  EXPECT_FLOAT_EQ(me.hp, 60.0f);

  // Back out: a spawn point, protected for 1.5 s, health and ammunition kept,
  // no new life.
  sound->played.clear();
  // Taken before the return, because a real respawn would be expected to alter such life records.
  const int deaths = me.deaths;
  const int spawn_idx = me.spawn_idx;
  const double spawned = me.spawn_time;
  match->leave_backrooms(me);
  EXPECT_FALSE(me.in_backrooms);
  EXPECT_TRUE(me.alive);
  EXPECT_GE(match->_spawn_index(me.feet()), 0);
  // The yaw is worked out from the position so that the player faces the middle of the arena: a
  // spawn point at x = -26, z = -9 gives about -1.90 rad.
  EXPECT_NEAR(me.yaw, std::atan2(me.feet().x, me.feet().z), 1e-5f);
  EXPECT_FLOAT_EQ(me.spawn_protect, Match::BACKROOMS_RETURN_PROTECT);
  EXPECT_FLOAT_EQ(me.hp, 60.0f);
  EXPECT_EQ(me.weapons.front().mag, 3);
  EXPECT_EQ(me.deaths, deaths);
  EXPECT_EQ(me.spawn_idx, spawn_idx);
  EXPECT_DOUBLE_EQ(me.spawn_time, spawned);
  EXPECT_EQ(sound->played, std::vector<std::string>{"glitch -4"});
  EXPECT_EQ(view.calls.back(), "backrooms off");

  // Leaving from outside does nothing.
  sound->played.clear();
  const Vec3 at = me.feet();
  match->leave_backrooms(me);
  EXPECT_EQ(me.feet(), at);
  EXPECT_TRUE(sound->played.empty());
}

TEST_F(MatchDoor, ServerTakesEntryOnlyWithinReachOfTheDoor) {
  server_play("tdm", {0, 1});
  Actor& a = actor(0);
  struct Case {
    const char* name;
    float dist;  // eyes from the door
    bool alive;
    bool accepted;
  };
  // The prompt ends between 2.35 and 2.45 m and the server's limit lies between 3.35 and 3.45 m,
  // so a client's word is taken about one metre beyond the prompt.
  const Case cases[] = {
      {"at the door", 2.0f, true, true},
      {"just inside the slack", 3.35f, true, true},
      {"beyond reach and slack", 3.45f, true, false},
      {"across the arena", 40.0f, true, false},
      {"dead at the door", 2.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case leaves the flag set, so it is cleared here to make the next case start
    // outside.
    a.in_backrooms = false;
    a.set_alive_state(c.alive);
    stand_before_door(a, c.dist, 90.0f);  // the server does not judge the look
    EXPECT_EQ(match->_client_backrooms(a, true), c.accepted);
    EXPECT_EQ(a.in_backrooms, c.accepted);
  }
  a.set_alive_state(true);

  // Leaving respawns it at once; leaving from outside changes nothing.
  a.in_backrooms = true;
  // Unlike the offline way back, which keeps the health, the server's exit is a full respawn: 30
  // becomes 100 and a single SPAWN event goes out.
  a.hp = 30.0f;
  match->outbox.clear();
  EXPECT_TRUE(match->_client_backrooms(a, false));
  EXPECT_FALSE(a.in_backrooms);
  EXPECT_FLOAT_EQ(a.hp, 100.0f);
  EXPECT_EQ(event_kinds(), std::vector<int>{static_cast<int>(Match::Ev::SPAWN)});
  match->outbox.clear();
  EXPECT_FALSE(match->_client_backrooms(a, false));
  EXPECT_TRUE(match->outbox.empty());
}

TEST_F(MatchDoor, ClientLeavesOnlyWhenTheServerRespawnsIt) {
  start(Value::map({{"net", "client"}}));
  Actor* own = match->_make_actor(1, "me", 0, Actor::Ctl::LOCAL, false, G::loadout());
  own->spawn(Vec3(0.0f, 0.1f, 0.0f), 0.0f);
  own->in_backrooms = true;
  // The glitch is heard at once, but the flag stays set: on a client this call does not end the
  // stay by itself.
  match->leave_backrooms(*own);
  EXPECT_TRUE(own->in_backrooms);
  EXPECT_EQ(sound->played, std::vector<std::string>{"glitch -4"});
}

class MatchScoreboard : public CombatTest {};

TEST_F(MatchScoreboard, OrderByScoreOrByGunRankThenKills) {
  struct Row {
    int score;
    int kills;
    int gun_rank;
  };
  // Score and kills disagree on purpose. By score the order is 500, 300, 100, 0. In "gun", rank 2
  // leads, then the two rows of rank 1 are split by 9 kills against 3, although the row with 9 has
  // the lower score.
  const std::vector<Row> rows = {{300, 3, 1}, {500, 1, 2}, {100, 9, 1}, {0, 0, 0}};
  struct Case {
    const char* mode;
    std::vector<size_t> order;  // roster positions
  };
  const Case cases[] = {{"ffa", {1, 0, 2, 3}}, {"tdm", {1, 0, 2, 3}}, {"gun", {1, 2, 0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A fresh world for every mode. The SetUp here pairs with the TearDown that gtest runs after
    // the body, so the two must stay in this order.
    TearDown();
    SetUp();
    server_play(c.mode, {0, 1, 0, 1});
    for (size_t i = 0; i < rows.size(); ++i) {
      actor(i).score = rows[i].score;
      actor(i).kills = rows[i].kills;
      actor(i).gun_rank = rows[i].gun_rank;
    }
    const std::vector<Actor*> board = match->scoreboard();
    ASSERT_EQ(board.size(), rows.size());
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(board[i], &actor(c.order[i])) << i;
    EXPECT_EQ(match->actor_list[0], &actor(0));  // the roster itself stays
  }
}

}  // namespace
}  // namespace quorl::test
