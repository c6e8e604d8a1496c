/*
 * Checks an actor's body and life cycle without drawing anything: shapes, entry into the world,
 * spawn, death, weapons and command steps. Most tests build on ActorWorld, where enter() gives an
 * actor that is set up but not spawned and add_actor() spawns it too. Recorders standing in for
 * host, soldier and view show what the actor told them. Host flags and the soldier factory are set
 * before the actor enters, because its model is already settled when enter() returns. Time passes
 * through the tree's fixed step, which chooses actors by control kind, or through direct calls of
 * _simulate().
 */
#include "core/actor/actor_fixture.h"

namespace quorl::test {
namespace {

using Stance = G::Stance;
using Ctl = Actor::Ctl;

TEST(ActorShapes, CapsulesPerStanceAreSharedAndProneIsASphere) {
  for (int i = 0; i < 3; ++i) {
    const ConvexShape& c = Actor::capsule(static_cast<Stance>(i));
    EXPECT_NEAR(c.height(), Actor::HEIGHTS[static_cast<size_t>(i)], 1e-5f);
    EXPECT_NEAR(c.radius(), 0.36f, 1e-5f);
  }
  EXPECT_EQ(Actor::capsule(Stance::PRONE).kind(), ConvexShape::Kind::SPHERE);
  EXPECT_EQ(Actor::capsule(Stance::STAND).kind(), ConvexShape::Kind::CAPSULE);
  // Neither actor is in a world: the shape is there from construction on, and _set_stance() swaps
  // it at once, with no step needed.
  Actor a, b;
  EXPECT_EQ(a.shape(), b.shape());
  a._set_stance(Stance::PRONE);
  EXPECT_EQ(a.shape(), Actor::capsule(Stance::PRONE));
}

TEST(ActorShapes, HitShapesFaceForwardByStance) {
  // Forward is -z in the actor's own space, so a negative z puts the head ahead of the feet.
  EXPECT_EQ(Actor::HITS[2].head, Vec3(0.0f, 0.3f, -0.72f));  // prone head 0.72 m in front
  EXPECT_EQ(Actor::HITS[1].head, Vec3(0.0f, 1.06f, -0.05f));
  EXPECT_EQ(Actor::HITS[0].legs_size, Vec3(0.44f, 0.9f, 0.32f));
}

class ActorLife : public ActorWorld {};

TEST_F(ActorLife, EntersTheWorldHiddenAndNotAliveUntilSpawned) {
  Actor::soldier_factory = [] { return std::make_unique<SoldierLog>(); };
  Actor* a = enter(Ctl::BOT, Value::map({{"perk", "fleet"}, {"primary", "moth"}}), 1, 3);
  auto* m = dynamic_cast<SoldierLog*>(a->model());
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(a->alive);
  EXPECT_FALSE(m->shown);
  EXPECT_EQ(m->team, 1);
  EXPECT_EQ(m->colour, G::TEAM_COLORS[1]);
  EXPECT_EQ(m->layers, G::VL_WORLD);
  EXPECT_EQ(a->perk, "fleet");
  // The mask is a separate matter: the actor still collides with the world's geometry.
  EXPECT_EQ(a->collision_layer(), 0u);  // found by nothing
  EXPECT_EQ(a->collision_mask(), G::L_WORLD);
  EXPECT_NEAR(a->floor_snap_length(), 0.35f, 1e-6f);
  EXPECT_NEAR(a->safe_margin(), 0.02f, 1e-6f);
  EXPECT_NEAR(a->floor_max_angle(), deg_to_rad(48.0f), 1e-6f);
  a->spawn({1.0f, 0.1f, 2.0f}, 0.5f);
  // The spawn shows the model, hands it the loadout's primary and resets its pose exactly once.
  EXPECT_TRUE(m->shown);
  EXPECT_EQ(m->gun, "moth");
  EXPECT_EQ(m->resets, 1);
}

TEST_F(ActorLife, ModelLayersAndColoursWithoutTeams) {
  host->teams = false;
  Actor::soldier_factory = [] { return std::make_unique<SoldierLog>(); };
  Actor* a = enter(Ctl::LOCAL, Value::map(), 0, 5);
  // The slot is given after entry, so layers set before cannot reflect it; refresh_layers() has to
  // run again.
  a->slot = 2;
  a->refresh_layers();
  auto* m = dynamic_cast<SoldierLog*>(a->model());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->layers, 4096u);
  // hue frac(5 * 0.137) = 0.685 (blue to magenta) at saturation 0.75, value 1
  EXPECT_NEAR(m->colour.z, 1.0f, 1e-5f);
  // 0.685 * 6 = 4.11 lies in the fifth sixth of the hue circle: blue is full, green sits at the
  // floor 1 - 0.75 = 0.25, and red has risen by the fraction 0.11 to 1 - 0.75 * 0.89 = 0.33.
  EXPECT_NEAR(m->colour.y, 0.25f, 1e-5f);
  EXPECT_NEAR(m->colour.x, 1.0f - 0.75f * (1.0f - (0.685f * 6.0f - 4.0f)), 1e-3f);
}

TEST_F(ActorLife, ServerRoleBuildsNoModel) {
  host->server_role = true;
  // Counting the calls shows that the factory is not even asked, rather than its soldier being
  // thrown away.
  int made = 0;
  Actor::soldier_factory = [&made] {
    ++made;
    return std::make_unique<SoldierLog>();
  };
  Actor* a = add_actor();
  EXPECT_EQ(a->model(), nullptr);
  EXPECT_EQ(made, 0);
}

TEST_F(ActorLife, SpawnResetsTheLifeAndKeepsTheScore) {
  auto* view = host->make_child<ViewLog>();
  Actor* a = add_actor(Ctl::LOCAL);
  a->set_view(view);
  // From here every value that belongs to one life is moved off its fresh state, so that a field
  // the spawn forgets shows up below. Kills and score belong to the match and have to survive.
  host->now = 42.0;
  a->kills = 4;
  a->score = 300;
  a->hp = 10.0f;
  a->stamina = 0.5f;
  a->streak_pts = 200;
  a->streak_used = {true, false, true};
  a->damage_from[7] = 30.0f;
  a->hist.push_back({});
  a->slide_t = 0.3f;
  a->vault_t = 0.1f;
  a->_set_stance(Stance::PRONE);
  a->weapons[0].mag = 0;
  a->widx = 1;
  a->spawn({3.0f, 0.1f, 4.0f}, 1.0f);
  EXPECT_EQ(a->feet(), Vec3(3.0f, 0.1f, 4.0f));
  EXPECT_EQ(a->yaw, 1.0f);
  EXPECT_EQ(a->hp, 100.0f);
  EXPECT_EQ(a->stance, Stance::STAND);
  EXPECT_EQ(a->eye_h, 1.62f);
  EXPECT_EQ(a->stamina, 7.0f);
  EXPECT_EQ(a->slide_t, 0.0f);
  // -1 means no vault is running, while an idle slide is 0.
  EXPECT_EQ(a->vault_t, -1.0f);
  EXPECT_EQ(a->spawn_time, 42.0);
  EXPECT_FLOAT_EQ(a->spawn_protect, 1.2f);
  EXPECT_EQ(a->streak_pts, 0);
  EXPECT_FALSE(a->streak_used[0] || a->streak_used[2]);
  EXPECT_TRUE(a->damage_from.empty());
  EXPECT_TRUE(a->hist.empty());
  EXPECT_EQ(a->grenades, 1);
  EXPECT_EQ(a->widx, 0);
  ASSERT_EQ(a->weapons.size(), 2u);
  // The loadout is empty, so these two are the defaults. The magazine emptied above is full again.
  EXPECT_EQ(a->weapons[0].id, "karn7");
  EXPECT_EQ(a->weapons[1].id, "p5");
  EXPECT_EQ(a->weapons[0].mag, G::wdata("karn7").mag);
  EXPECT_EQ(a->kills, 4);
  EXPECT_EQ(a->score, 300);
  EXPECT_TRUE(a->alive);
  // Only the latest call counts: other view calls may come during the spawn, but "spawn" has to be
  // the last.
  EXPECT_EQ(view->calls.back(), "spawn");
}

TEST_F(ActorLife, PerkChangeTakesEffectAtTheNextSpawn) {
  Actor* a = add_actor(Ctl::BOT, {0, 0, 0}, 0.0f, Value::map({{"perk", "none"}}));
  EXPECT_EQ(a->stamina, 7.0f);
  a->loadout = Value::map({{"perk", "fleet"}});
  a->spawn({0, 0, 0}, 0);
  EXPECT_EQ(a->stamina, 12.0f);
  a->loadout = Value::map({{"perk", "quickhands"}});
  a->spawn({0, 0, 0}, 0);
  // The larger stamina of "fleet" does not stick: a spawn with another perk goes back to 7.
  EXPECT_EQ(a->stamina, 7.0f);
}

TEST_F(ActorLife, GunGameCarriesOneWeaponByRank) {
  host->gun = true;
  const auto& order = G::GUN_GAME_ORDER;
  for (int rank : {0, 3, 9, 25, -4}) {
    Actor* a = add_actor();
    a->gun_rank = rank;
    // add_actor() has already spawned once at the default rank, so a second spawn is needed for
    // the new one to count. Ranks outside the list are clamped: -4 gives the first weapon, one
    // past the end the last.
    a->spawn({0, 0, 0}, 0);
    ASSERT_EQ(a->weapons.size(), 1u);
    EXPECT_EQ(a->weapons[0].id, order[static_cast<size_t>(std::clamp(rank, 0, static_cast<int>(order.size()) - 1))]);
    EXPECT_EQ(a->grenades, 0);
    a->queue_free();
  }
}

TEST_F(ActorLife, WeaponIdsThatAreNoWeaponKeepTheirTextWithDefaultData) {
  const CarriedWeapon w = Actor::make_weapon("spoon");
  EXPECT_EQ(w.id, "spoon");
  // Compared by address: the weapon points at the same data that wdata() returns, not at a copy.
  EXPECT_EQ(w.d, &G::wdata("karn7"));
  EXPECT_EQ(w.mag, G::wdata("karn7").mag);
  EXPECT_EQ(w.reserve, G::wdata("karn7").reserve);
}

TEST_F(ActorLife, DeathStopsMovementAndHidesTheModelAfterFourSeconds) {
  Actor::soldier_factory = [] { return std::make_unique<SoldierLog>(); };
  auto* view = host->make_child<ViewLog>();
  Actor* a = add_actor(Ctl::LOCAL);
  a->set_view(view);
  auto* m = dynamic_cast<SoldierLog*>(a->model());
  ASSERT_NE(m, nullptr);
  a->vel = {3.0f, 0.0f, 0.0f};
  a->slide_t = 0.5f;
  a->die();
  a->die();  // once only
  EXPECT_EQ(a->deaths, 1);
  EXPECT_FALSE(a->alive);
  EXPECT_EQ(a->vel, Vec3(0.0f));
  EXPECT_EQ(a->slide_t, 0.0f);
  EXPECT_EQ(m->deaths, 1);
  EXPECT_EQ(view->calls.back(), "death");
  // 239 steps of 1/60 s are 3.98 s, just short of the four seconds; three more make 4.03 s.
  // Leaving out step 240 itself keeps rounding in the summed time from deciding the result.
  for (int i = 0; i < 239; ++i) tree->step_lockstep();
  EXPECT_TRUE(m->shown);
  for (int i = 0; i < 3; ++i) tree->step_lockstep();
  EXPECT_FALSE(m->shown);
  a->spawn({0, 0, 0}, 0);
  EXPECT_TRUE(m->shown);
}

TEST_F(ActorLife, InsideTheExplorationModeOnlyLocalBodiesShow) {
  Actor::soldier_factory = [] { return std::make_unique<SoldierLog>(); };
  Actor* bot = add_actor(Ctl::BOT);
  Actor* local = add_actor(Ctl::LOCAL, {2, 0, 0});
  // The flag alone changes nothing on screen; the next step reads it and shows or hides the model.
  bot->in_backrooms = local->in_backrooms = true;
  tree->step_lockstep();
  EXPECT_FALSE(dynamic_cast<SoldierLog*>(bot->model())->shown);
  EXPECT_TRUE(dynamic_cast<SoldierLog*>(local->model())->shown);
  bot->in_backrooms = false;
  tree->step_lockstep();
  EXPECT_TRUE(dynamic_cast<SoldierLog*>(bot->model())->shown);
}

// Which kinds the tree's fixed step simulates, and what is left of one-shots.
TEST_F(ActorLife, SteppingByControlKind) {
  struct Case {
    Ctl ctl;
    bool alive;
    bool moves;
  };
  const Case cases[] = {{Ctl::LOCAL, true, true},  {Ctl::BOT, true, true},   {Ctl::REMOTE, true, false},
                        {Ctl::INPUT, true, false}, {Ctl::LOCAL, false, false}};
  std::vector<Actor*> actors;
  float x = 0.0f;
  for (const Case& c : cases) {
    Actor* a = add_actor(c.ctl, {x, 0.0f, 0.0f});
    x += 5.0f;
    // The commands are given after the death, so they test what a dead actor does with new input.
    if (!c.alive) a->die();
    a->c_move = {0.0f, 1.0f};
    a->c_reload = true;
    a->c_jump = true;
    actors.push_back(a);
  }
  std::vector<Vec3> before;
  for (Actor* a : actors) before.push_back(a->feet());
  for (int i = 0; i < 10; ++i) tree->step_lockstep();
  for (size_t i = 0; i < actors.size(); ++i) {
    SCOPED_TRACE(i);
    // The length includes height, so the jump counts as movement as well as the walk.
    const bool moved = glm::length(actors[i]->feet() - before[i]) > 0.1f;
    EXPECT_EQ(moved, cases[i].moves);
    // One-shots are cleared by a command step only; a dead actor keeps them.
    EXPECT_EQ(actors[i]->c_reload, !cases[i].moves);
    EXPECT_TRUE(actors[i]->c_move.y == 1.0f);  // held commands stay
  }
  // The dead actor's jump takes effect in its first step after the spawn.
  Actor* dead = actors.back();
  dead->spawn({20.0f, 0.0f, 0.0f}, 0.0f);
  tree->step_lockstep();
  // A take-off at 6.7 m/s stays above 6 even after a full step of gravity, 22 / 60 = 0.37.
  EXPECT_GT(dead->vel.y, 6.0f);
  EXPECT_FALSE(dead->c_jump);
}

TEST_F(ActorLife, NoHostNoStep) {
  // Made without setup(), so it has no host. It is marked alive by hand so that the missing host,
  // not being dead, is what stops it.
  auto* a = world->make_child<Actor>();
  a->c_move = {0.0f, 1.0f};
  a->alive = true;
  const Vec3 p = a->feet();
  tree->step_lockstep();
  EXPECT_EQ(a->feet(), p);
}

TEST_F(ActorLife, ActorsPassThroughEachOther) {
  Actor* a = add_actor(Ctl::BOT, {0.0f, 0.0f, 0.0f}, 0.0f);
  Actor* b = add_actor(Ctl::BOT, {0.0f, 0.0f, -4.0f}, PI);
  a->c_move = b->c_move = {0.0f, 1.0f};
  // They face each other 4 m apart and walk for 1.5 s, enough for each to pass the other's start.
  // If they blocked each other, both would stop near the middle.
  for (int i = 0; i < 90; ++i) tree->step_lockstep();
  EXPECT_LT(a->feet().z, -4.0f);
  EXPECT_GT(b->feet().z, 0.0f);
}

TEST_F(ActorLife, EndTickEasesTheEyeAndClearsOneShots) {
  Actor* a = add_actor();
  a->c_stance_tap = true;
  a->c_fire = true;
  a->c_grenade = a->c_melee = a->c_switch = a->c_streak = true;
  a->_simulate(DT);
  EXPECT_EQ(a->stance, Stance::CROUCH);
  // One step covers 13 / 60 = 0.217 of the way from 1.62 to 1.02, so the eye drops 0.13 to 1.49.
  // Each later step takes the same share of what is left.
  EXPECT_NEAR(a->eye_h, 1.62f + (1.02f - 1.62f) * 13.0f * DT, 1e-5f);
  // Fire is a held command and outlasts the step; the others are one-shots.
  EXPECT_TRUE(a->c_fire);
  EXPECT_FALSE(a->c_stance_tap || a->c_grenade || a->c_melee || a->c_switch || a->c_streak);
  for (int i = 0; i < 60; ++i) a->_simulate(DT);
  EXPECT_NEAR(a->eye_h, 1.02f, 1e-3f);
}

TEST_F(ActorLife, AimAndBodyPoints) {
  Actor* a = add_actor(Ctl::BOT, {1.0f, 0.0f, 0.0f}, 0.0f);
  a->yaw = PI / 2.0f;  // facing -x
  a->pitch = 0.0f;
  EXPECT_NEAR(a->aim_dir().x, -1.0f, 1e-5f);
  a->pitch = 0.5f;
  EXPECT_NEAR(a->aim_dir().y, std::sin(0.5f), 1e-5f);
  a->pitch = 0.0f;
  a->recoil = {0.0f, 90.0f};  // sideways recoil turns like yaw
  // Recoil is in degrees, yaw in radians: a quarter turn of yaw plus 90 degrees faces backwards,
  // +z.
  EXPECT_NEAR(a->aim_dir().z, 1.0f, 1e-5f);
  a->_set_stance(Stance::CROUCH);
  EXPECT_NEAR(a->chest_pos().y - a->feet().y, 0.7344f, 1e-5f);
  EXPECT_NEAR(a->eye_pos().y - a->feet().y, a->eye_h, 1e-6f);
  auto* view = host->make_child<ViewLog>();
  a->set_view(view);
  // With a view attached the muzzle is the view's fixed point; inside the exploration mode the
  // view is passed over although it is still set.
  EXPECT_EQ(a->muzzle_pos(), Vec3(7.0f, 8.0f, 9.0f));
  a->in_backrooms = true;
  EXPECT_EQ(a->muzzle_pos(), a->eye_pos());  // no model: the eyes
}

}  // namespace
}  // namespace quorl::test
