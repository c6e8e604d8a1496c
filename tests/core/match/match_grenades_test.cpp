// Frag grenades and ammunition boxes: flight, bounces and rest against a box
// world, the fuse, the blast's falloff, cover and team rules (turrets too),
// boxes left by the dead, who takes them, what they give, and their life.
#include "core/match/combat_fixture.h"

#include <algorithm>
#include <cmath>

namespace quorl::test {
namespace {

using Ev = Match::Ev;
constexpr float DT = 1.0f / 60.0f;

// Adds the explosion to the recorded effects, so a test can see that a blast was shown.
class BlastFx : public RecordingFx {
 public:
  void explosion(const Vec3&) override { calls.push_back("explosion"); }
};

class MatchGrenades : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    // Installed before a test starts its match, so the match gets this effects object. The match
    // owns it and `fx` is a bare pointer, to be used while the match lives.
    Match::hooks.make_fx = [this](Match&) {
      auto f = std::make_unique<BlastFx>();
      fx = f.get();
      return f;
    };
  }

  // Calls the grenade tick directly instead of stepping the tree, so the rest of the match stands
  // still and the step length is free to choose.
  void nade_steps(int n, float dt = DT) {
    for (int i = 0; i < n; ++i) match->_tick_nades(dt);
  }

  // Places `a` so that its chest lies `d` metres east of `blast`.
  static void chest_at(Actor& a, const Vec3& blast, float d) {
    // Placed once at the origin to learn how high the chest is above the feet, then again with the
    // feet that much below the blast. Chest and blast are then level and `d` is the full distance;
    // a negative `d` means west.
    place(a, Vec3(0.0f, 0.0f, 0.0f));
    const float lift = a.chest_pos().y - a.feet().y;
    place(a, Vec3(blast.x + d, blast.y - lift, blast.z));
  }

  // Returns the payloads of one kind in the order they were sent, leaving other events out.
  std::vector<Value> events(Ev kind) const {
    std::vector<Value> out;
    for (const Value& e : match->outbox)
      if (e.at(0).as_int() == static_cast<int>(kind)) out.push_back(e.at(1));
    return out;
  }
};

TEST_F(MatchGrenades, FreeFlightFallsAtEighteenMetresPerSecondSquared) {
  server_play("tdm", {0});
  // Ten metres up there is nothing to hit within the half second of the test, so the motion is
  // gravity alone.
  match->_spawn_nade(1, Vec3(0.0f, 10.0f, 0.0f), Vec3(5.0f, 0.0f, 0.0f));
  nade_steps(30);
  ASSERT_EQ(match->nades.size(), 1u);
  const GrenadeEntry& g = match->nades[0];
  // Velocity first, then position: the drop after n steps is g dt^2 n (n + 1) / 2.
  EXPECT_NEAR(g.pos.x, 2.5f, 1e-3f);
  // 18 / 3600 * 465 = 2.325 m of fall, so y ends at 7.675. Moving before adding gravity would give
  // a smaller drop, and the tolerance of 1 mm would notice it.
  EXPECT_NEAR(g.pos.y, 10.0f - 18.0f * DT * DT * 30.0f * 31.0f / 2.0f, 1e-3f);
  EXPECT_NEAR(g.vel.y, -18.0f * 0.5f, 1e-3f);
  EXPECT_NEAR(g.t, G::FRAG.fuse - 0.5f, 1e-4f);
}

TEST_F(MatchGrenades, AWallSendsItBackWithFortyTwoPercentOfItsSpeed) {
  offline_play("tdm", 0);
  wall(Vec3(3.5f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 4.0f));  // west face at x = 3
  match->_spawn_nade(1, Vec3(2.0f, 1.5f, 0.0f), Vec3(10.0f, 0.0f, 0.0f));
  Vec3 before{0.0f};
  // At 10 m/s one step covers 1/6 m, so the 0.92 m to contact are used up in the sixth step. The
  // bound of ten ends the loop if no bounce comes.
  for (int i = 0; i < 10 && match->nades[0].vel.x > 0.0f; ++i) {
    before = match->nades[0].vel;
    // The tick adds gravity before it moves, so the speed at impact already contains this step's
    // share. Without this line the vertical comparison below would be off by 0.42 * 0.3.
    before.y -= 18.0f * DT;
    match->_tick_nades(DT);
  }
  const GrenadeEntry& g = match->nades[0];
  ASSERT_LT(g.vel.x, 0.0f);
  EXPECT_NEAR(g.vel.x, -0.42f * before.x, 1e-3f);
  EXPECT_NEAR(g.vel.y, 0.42f * before.y, 1e-3f);  // a wall: no floor loss
  // The centre is held 0.08 m off the face it struck, and the floor test expects the same distance
  // in height.
  EXPECT_NEAR(g.pos.x, 3.0f - 0.08f, 1e-3f);
  EXPECT_NE(std::find(sound->played3d.begin(), sound->played3d.end(), "bounce"), sound->played3d.end());
}

TEST_F(MatchGrenades, OnAFloorItLosesAFurtherThirtyPercentAndComesToRest) {
  server_play("tdm", {0});
  // Just above the floor and moving down, so the very first step makes contact: it would sink
  // about 0.022 m from a height of 0.02.
  match->_spawn_nade(1, Vec3(0.0f, 0.02f, 0.0f), Vec3(4.0f, -1.0f, 0.0f));
  match->_tick_nades(DT);
  const GrenadeEntry& g = match->nades[0];
  const float vy = -1.0f - 18.0f * DT;
  // 4 * 0.42 * 0.7 = 1.176 along the floor, while the vertical speed of -1.3 turns into 0.546
  // without the extra loss.
  EXPECT_NEAR(g.vel.x, 4.0f * 0.42f * 0.7f, 1e-4f);
  EXPECT_NEAR(g.vel.y, -vy * 0.42f, 1e-4f);  // the vertical part keeps its 0.42
  EXPECT_NEAR(g.pos.y, 0.08f, 1e-3f);
  nade_steps(60);
  // One step of gravity adds 18 / 60 = 0.3 m/s, so a grenade lying still can show that much speed;
  // 0.35 leaves a little room above it.
  EXPECT_LT(glm::length(match->nades[0].vel), 0.35f);  // what one step of gravity gives back
  EXPECT_LT(std::fabs(match->nades[0].vel.x), 1e-3f);
  EXPECT_GE(match->nades[0].pos.y, 0.0f);
  // A server plays no bounce.
  EXPECT_TRUE(sound->played3d.empty());
}

TEST_F(MatchGrenades, TheFuseBurnsThreeAndAHalfSecondsThenTheServerTellsTheBlast) {
  server_play("tdm", {0, 1});
  park_all();
  Actor& me = actor(0);
  match->throw_grenade(me, Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f));
  ASSERT_EQ(events(Ev::GRENADE).size(), 1u);
  EXPECT_EQ(events(Ev::GRENADE)[0], Value::array({me.actor_id, Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f)}));
  // 13 * 0.25 = 3.25 s, so a quarter second of fuse is left and no blast may have been told yet.
  // The fourteenth step uses it up.
  nade_steps(13, 0.25f);
  ASSERT_EQ(match->nades.size(), 1u);
  EXPECT_TRUE(events(Ev::EXPLODE).empty());
  // Copied by value, since the entry is gone after the next step.
  const Vec3 rest = match->nades[0].pos;
  nade_steps(1, 0.25f);
  EXPECT_TRUE(match->nades.empty());
  ASSERT_EQ(events(Ev::EXPLODE).size(), 1u);
  const Vec3 at = events(Ev::EXPLODE)[0].at(0).as_vec3();
  EXPECT_NEAR(at.x, rest.x, 0.05f);
  EXPECT_GE(at.y, 0.08f + 0.15f - 1e-3f);  // lifted above where it ended, off the floor
}

TEST_F(MatchGrenades, BlastFalloffByChestDistance) {
  struct Case {
    float d;
    float want;  // damage
  };
  // The damage falls in a straight line, 150 * (1 - d / 5): 0.5 m gives 135, 2.5 m gives 75 and 4
  // m gives 30. It is zero at the rim and must not turn negative beyond it, which would heal at
  // 5.5 m.
  const Case cases[] = {{0.5f, 135.0f}, {2.5f, 75.0f}, {4.0f, 30.0f}, {5.0f, 0.0f}, {5.5f, 0.0f}};
  // Both actors carry team 0, yet the blast hurts: in "ffa" an equal team number gives no
  // protection.
  server_play("ffa", {0, 0});
  park_all();
  Actor& me = actor(0);
  Actor& foe = actor(1);
  const Vec3 blast(0.0f, 1.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    foe.set_alive_state(true);
    // Set again for each case, so the losses do not add up.
    foe.hp = 500.0f;  // nothing dies, so every loss is the blast's
    chest_at(foe, blast, c.d);
    match->explode(blast, me.actor_id, Match::W_NADE, 5.0f, 150.0f);
    EXPECT_NEAR(500.0f - foe.hp, c.want, 1e-3f);
  }
}

TEST_F(MatchGrenades, TheThrowerIsHurtTeamMatesAreNotAndCoverShields) {
  server_play("tdm", {0, 0, 1, 1});
  park_all();
  Actor& me = actor(0);
  Actor& mate = actor(1);
  Actor& foe = actor(2);
  Actor& hidden = actor(3);
  const Vec3 blast(0.0f, 1.0f, 0.0f);
  chest_at(me, blast, 0.5f);
  // At 1 m the mate would lose 120 and at 3 m the hidden foe 60, so their untouched 100 can come
  // from nothing but the team rule and the wall.
  chest_at(mate, blast, -1.0f);
  // South of the blast, where the line to it passes clear of the wall, which reaches just 0.75 m
  // to either side of z = 0.
  place(foe, Vec3(0.0f, 0.1f, 2.0f));
  chest_at(hidden, blast, 3.0f);
  wall(Vec3(2.0f, 1.5f, 0.0f), Vec3(0.3f, 3.0f, 1.5f));  // between the blast and `hidden`
  match->explode(blast, me.actor_id, Match::W_NADE, 5.0f, 150.0f);
  EXPECT_FALSE(me.alive);  // 135 damage: its own grenade kills it
  EXPECT_EQ(mate.hp, 100.0f);
  EXPECT_LT(foe.hp, 100.0f);
  EXPECT_EQ(hidden.hp, 100.0f);
  EXPECT_EQ(me.score, 0);  // no points for killing oneself

  // Without an owner (the thrower has left) everyone in range is hurt.
  mate.hp = 100.0f;
  match->explode(blast, 200, Match::W_NADE, 5.0f, 150.0f);
  EXPECT_LT(mate.hp, 100.0f);
}

TEST_F(MatchGrenades, TurretsInRangeTakeFalloffUnlessTheyAreTheThrowersSide) {
  server_play("tdm", {0, 1});
  park_all();
  Actor& me = actor(0);
  Actor& foe = actor(1);
  // The thrower's own turret stands 2 m off and would lose 90 if it were not spared.
  ASSERT_TRUE(match->_spawn_turret(1, me.actor_id, Vec3(2.0f, 0.0f, 0.0f), 0.0f));
  ASSERT_TRUE(match->_spawn_turret(2, foe.actor_id, Vec3(-4.0f, 0.0f, 0.0f), 0.0f));
  ASSERT_TRUE(match->_spawn_turret(3, foe.actor_id, Vec3(0.0f, 0.0f, 5.0f), 0.0f));  // on the rim: out
  match->explode(Vec3(0.0f), me.actor_id, Match::W_NADE, 5.0f, 150.0f);
  ASSERT_EQ(match->turrets.size(), 3u);
  EXPECT_EQ(match->turrets[0].hp, 200.0f);
  // Four metres out of five leave a fifth of 150, so 200 - 30 = 170.
  EXPECT_NEAR(match->turrets[1].hp, 170.0f, 1e-3f);
  EXPECT_EQ(match->turrets[2].hp, 200.0f);

  // Two frags 1 m off an enemy turret destroy it, and the clients are told.
  match->outbox.clear();
  // At 1 m a blast takes 120: the turret goes from 170 to 50 and falls to the second one. The
  // first turret is exactly 5 m from here and the third about 5.8 m, so neither adds to the
  // result.
  const Vec3 near(-3.0f, 0.0f, 0.0f);
  match->explode(near, me.actor_id, Match::W_NADE, 5.0f, 150.0f);
  EXPECT_EQ(match->turrets.size(), 3u);
  match->explode(near, me.actor_id, Match::W_NADE, 5.0f, 150.0f);
  ASSERT_EQ(match->turrets.size(), 2u);
  // The remaining turrets keep their order, so id 3 moves up to index 1. The event for a destroyed
  // turret carries its id and nothing else.
  EXPECT_EQ(match->turrets[1].id, 3);
  EXPECT_EQ(events(Ev::TURRET), std::vector<Value>{Value::array({2})});
}

TEST_F(MatchGrenades, BlastsShowOutsideTheServerRoleOnly) {
  offline_play("tdm", 0);
  match->explode(Vec3(0.0f, 1.0f, 20.0f), -1, Match::W_NADE, 5.0f, 150.0f);
  EXPECT_NE(std::find(fx->calls.begin(), fx->calls.end(), "explosion"), fx->calls.end());
  // Offline the blast is drawn directly and no event is queued for clients.
  EXPECT_TRUE(match->outbox.empty());
}

// --- ammunition boxes -----------------------------------------------------------------

class MatchDrops : public MatchGrenades {
 protected:
  // Goes through apply_damage with one health point left, so the usual course of a death runs and
  // leaves the box. A null attacker keeps team rules and scoring for a killer out of it.
  void kill(Actor& victim) {
    victim.hp = 1.0f;
    match->apply_damage(victim, nullptr, 50.0f, 1, Match::W_NADE, victim.feet());
  }
  // Sets magazine and reserve together, to their full sizes or to zero, so that the room for a
  // pick-up is known.
  static void fill(Actor& a, bool full) {
    for (CarriedWeapon& w : a.weapons) {
      w.mag = full ? w.d->mag : 0;
      w.reserve = full ? w.d->reserve : 0;
    }
  }
  void drop_steps(int n, float dt = DT) {
    for (int i = 0; i < n; ++i) match->_tick_drops(dt);
  }
};

TEST_F(MatchDrops, TheDeadLeaveTheirRoundsOnTheGround) {
  server_play("tdm", {0, 1});
  park_all();
  Actor& foe = actor(1);
  place(foe, Vec3(5.0f, 0.1f, 5.0f));
  ASSERT_GE(foe.weapons.size(), 2u);
  // Magazine and reserve are joined into one count for the box: 7 + 30 = 37.
  foe.weapons[0].mag = 7;
  foe.weapons[0].reserve = 30;
  foe.weapons[1].mag = 0;
  foe.weapons[1].reserve = 0;
  kill(foe);
  ASSERT_EQ(match->drops.size(), 1u);
  const DropEntry& d = match->drops[0];
  EXPECT_EQ(d.id, 1);
  EXPECT_NEAR(d.pos.y, 0.0f, 1e-3f);  // on the floor below the feet
  EXPECT_NEAR(d.pos.x, 5.0f, 1e-3f);
  EXPECT_EQ(d.ammo, (DropEntry::Ammo{{foe.weapons[0].id, 37}}));  // empty weapons leave nothing
  EXPECT_FLOAT_EQ(d.t, 30.0f);
  const std::vector<Value> ev = events(Ev::DROP);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].at(0).as_int(), 1);
  EXPECT_EQ(ev[0].at(2).get(foe.weapons[0].id).as_int(), 37);

  // Ids keep counting; a victim inside the exploration mode or a death
  // outside play leaves nothing.
  foe.spawn(Vec3(5.0f, 0.1f, 5.0f), 0.0f);
  // Cleared so that the kill right after the spawn is not held off by spawn protection.
  foe.spawn_protect = 0.0f;
  kill(foe);
  ASSERT_EQ(match->drops.size(), 2u);
  EXPECT_EQ(match->drops[1].id, 2);
  foe.spawn(Vec3(5.0f, 0.1f, 5.0f), 0.0f);
  foe.in_backrooms = true;
  // Called directly, without a death, so that a single condition differs at a time: first the
  // flag, then, with the flag cleared again, the match state.
  match->_drop_ammo(foe);
  foe.in_backrooms = false;
  match->state = "end";
  match->_drop_ammo(foe);
  EXPECT_EQ(match->drops.size(), 2u);
}

TEST_F(MatchDrops, GainsFillTheReserveOnlyUpToItsRoom) {
  server_play("tdm", {0});
  Actor& a = actor(0);
  ASSERT_GE(a.weapons.size(), 2u);
  const CarriedWeapon& p = a.weapons[0];
  const CarriedWeapon& s = a.weapons[1];
  struct Case {
    const char* name;
    int p_reserve;
    int s_reserve;
    DropEntry::Ammo ammo;
    std::vector<int> want;
  };
  // One number per weapon, in carrying order, or an empty list when nothing can be taken. Each gun
  // is judged alone: in the third case the first gets 4 of the 50 rounds because its room is 4,
  // while the second, which the box does not mention, still gets a magazine.
  const Case cases[] = {
      {"room everywhere, nothing of these guns: a magazine each", 0, 0, {{"nothing", 5}},
       {p.d->mag, s.d->mag}},
      {"the box's own rounds", 0, 0, {{p.id, 11}, {s.id, 3}}, {11, 3}},
      {"cut to the room", p.d->reserve - 4, 0, {{p.id, 50}}, {4, s.d->mag}},
      {"a reserve above its full size takes nothing", p.d->reserve + 9, s.d->reserve, {}, {}},
      {"all full: nothing", p.d->reserve, s.d->reserve, {{p.id, 50}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.weapons[0].reserve = c.p_reserve;
    a.weapons[1].reserve = c.s_reserve;
    // An empty magazine throughout shows that it does not count as room: with full reserves the
    // gain is still nothing.
    a.weapons[0].mag = 0;
    EXPECT_EQ(match->_drop_gain(a, c.ammo), c.want);
  }
}

TEST_F(MatchDrops, TheFirstActorWithRoomTakesTheWholeBox) {
  server_play("tdm", {0, 1, 0});
  park_all();
  Actor& full = actor(0);
  Actor& empty = actor(2);
  fill(full, true);
  fill(empty, false);
  const int mag0 = empty.weapons[0].d->mag;
  const int mag1 = empty.weapons[1].d->mag;
  // A box without listed rounds gives a magazine to every gun that has room, hence the sums of
  // mag0 and mag1 below.
  match->_spawn_drop(9, Vec3(0.0f, 0.0f, 0.0f), {});
  place(full, Vec3(0.5f, 0.1f, 0.5f));
  drop_steps(1);
  ASSERT_EQ(match->drops.size(), 1u);  // the full one walks over it

  place(empty, Vec3(2.0f, 1.0f, 0.0f));  // 2 m off: too far
  drop_steps(1);
  ASSERT_EQ(match->drops.size(), 1u);
  place(empty, Vec3(0.0f, 2.0f, 1.0f));  // above, beyond the height tolerance
  drop_steps(1);
  ASSERT_EQ(match->drops.size(), 1u);
  // About 1.41 m away across the ground and near the floor, so both distance and height now fit.
  place(empty, Vec3(1.0f, 0.1f, -1.0f));
  drop_steps(1);
  EXPECT_TRUE(match->drops.empty());
  EXPECT_EQ(empty.weapons[0].reserve, mag0);
  EXPECT_EQ(empty.weapons[1].reserve, mag1);
  EXPECT_EQ(empty.weapons[0].mag, 0);  // never the magazine
  // The event holds the box id, the taker and the total over all guns, not the share of each.
  EXPECT_EQ(events(Ev::PICKUP), std::vector<Value>{Value::array({9, empty.actor_id, mag0 + mag1})});
}

TEST_F(MatchDrops, ALocalPlayerHearsAndSeesItsPickUp) {
  offline_play("tdm", 1);
  Actor& me = actor(0);
  park_all();
  fill(me, false);
  // The box names the first gun alone, so the second gets a full magazine, and the popup shows the
  // sum of both.
  match->_spawn_drop(4, Vec3(0.0f), {{me.weapons[0].id, 12}});
  place(me, Vec3(0.0f, 0.1f, 0.0f));
  drop_steps(1);
  ASSERT_TRUE(match->drops.empty());
  ASSERT_NE(me.view(), nullptr);
  ASSERT_EQ(me.view()->popups.size(), 1u);
  EXPECT_EQ(me.view()->popups[0].text, "+" + std::to_string(12 + me.weapons[1].d->mag) + " AMMO");
  EXPECT_FLOAT_EQ(me.view()->popups[0].t, 1.4f);
  EXPECT_NE(std::find(sound->played.begin(), sound->played.end(), "pickup -4"), sound->played.end());

  // Somebody else's pick-up is heard where it happens; a stale event does nothing.
  match->_pickup_local(77, actor(1).actor_id, 5);
  EXPECT_NE(std::find(sound->played3d.begin(), sound->played3d.end(), "pickup"), sound->played3d.end());
  match->_pickup_local(78, 999, 5);
  // Box 77 was never spawned and is still heard, because actor 1 exists; actor 999 does not. A
  // popup count that stays at 1 covers both calls.
  EXPECT_EQ(me.view()->popups.size(), 1u);
}

TEST_F(MatchDrops, ABoxBlinksInItsLastFourSecondsAndGoesAfterThirty) {
  offline_play("tdm", 0);
  park_all();
  int built = 0;
  // Set after the match has started, which is early enough because the hook is asked when a box is
  // spawned.
  Match::hooks.make_equipment = [&built](Match&, MatchHooks::Equipment kind, const Vec3&) {
    built += kind == MatchHooks::Equipment::AMMO_BOX;
    return std::make_unique<Node3D>("Box");
  };
  match->_spawn_drop(1, Vec3(10.0f, 0.0f, 10.0f), {});
  ASSERT_EQ(built, 1);
  // Kept as a bare pointer beyond the life of the drop entry. It can still be read at the end
  // because the node is merely queued for deletion and no tree step runs here.
  Node3D* v = match->drops[0].node.get();
  ASSERT_NE(v, nullptr);
  drop_steps(25, 1.0f);  // 5 s left
  EXPECT_TRUE(v->is_visible());
  drop_steps(1, 1.0f);
  drop_steps(1, 0.25f);  // 3.75 left: 0.25 of the half second, shown
  EXPECT_TRUE(v->is_visible());
  drop_steps(1, 0.1f);  // 3.65: 0.15, hidden
  EXPECT_FALSE(v->is_visible());
  drop_steps(3, 1.0f);  // 0.65 left
  ASSERT_EQ(match->drops.size(), 1u);
  // 0.65 s minus a whole second passes zero, and the entry leaves the list in that same step.
  drop_steps(1, 1.0f);
  EXPECT_TRUE(match->drops.empty());
  EXPECT_TRUE(v->is_queued_for_deletion());
}

TEST_F(MatchDrops, ALobbyReturnClearsTheGround) {
  server_play("tdm", {0, 1});
  match->_spawn_drop(1, Vec3(0.0f), {});
  match->_spawn_turret(1, actor(0).actor_id, Vec3(3.0f, 0.0f, 0.0f), 0.0f);
  // Drops, turrets and strikes each get an entry first, so that the empty lists afterwards prove a
  // clearing.
  match->strikes.push_back(StrikeEntry{actor(0).actor_id, Vec3(0.0f), 3.0f, 0});
  match->_back_to_lobby();
  EXPECT_TRUE(match->drops.empty());
  EXPECT_TRUE(match->turrets.empty());
  EXPECT_TRUE(match->strikes.empty());
}

}  // namespace
}  // namespace quorl::test
