/*
 * Drives an actor with scripted commands and checks its position, speed, stance, sounds and the
 * calls it makes to its host. A test sets the c_ command fields, lets `run` advance the actor by
 * steps of DT, a sixtieth of a second, and reads the actor's fields. Jump and stance commands last
 * one step and must be set again, while move and sprint stay held. States that are hard to reach
 * by playing are written into the actor directly or through restore_state. The sound log and the
 * host outlive a table row, so loops that read them clear them first.
 */
#include "core/actor/actor_fixture.h"

#include <cmath>
#include <cstring>

namespace quorl::test {
namespace {

using Stance = G::Stance;

class ActorMove : public ActorWorld {};

// The peak is the highest position read after a step, not the top of an ideal curve, so 0.965 m
// also depends on the step length and on how gravity is integrated. Sixty steps are one second,
// enough to rise and land again.
TEST_F(ActorMove, JumpPeakFromFlatGround) {
  Actor* a = add_actor();
  run(a, 10);
  ASSERT_TRUE(a->grounded);
  const float y0 = a->feet().y;
  a->c_jump = true;
  float peak = y0;
  for (int i = 0; i < 60; ++i) {
    run(a, 1);
    peak = std::max(peak, a->feet().y);
  }
  EXPECT_NEAR(peak - y0, 0.965f, 0.005f);
  EXPECT_TRUE(a->grounded);
}

// Landing speed (pre-move downward speed) -> damage, land kick, landing sound.
struct LandingCase {
  float speed;
  bool authority;
  float damage;  // < 0: no damage call
  bool effects;
};

// The two rows with damage match 9 points per m/s above 17 m/s: (20 - 17) * 9 = 27 and (18 - 17) *
// 9 = 9. At 16.5 m/s the landing is still heard and felt but costs nothing, and without authority
// even 20 m/s reports no damage while kick and sound remain.
TEST_F(ActorMove, HardLandingsAndFallDamage) {
  auto sounds = std::make_shared<SoundLog>();
  SoundService::install(sounds);
  const LandingCase cases[] = {
      {20.0f, true, 27.0f, true},   {18.0f, true, 9.0f, true},  {16.5f, true, -1.0f, true},
      {20.0f, false, -1.0f, true},  {5.9f, true, -1.0f, false}, {1.5f, true, -1.0f, false},
  };
  for (const LandingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " authority " << c.authority);
    host->authority = c.authority;
    host->damage.clear();
    sounds->plays.clear();
    Actor* a = add_actor();
    ActorState s = a->save_state();
    s.pos = {0.0f, 0.04f, 0.0f};  // lands within this one step at every speed
    // The step adds its own gravity before it moves, so that amount is taken off here and the
    // actor meets the floor at exactly c.speed.
    s.vel = {0.0f, -c.speed + Actor::GRAVITY * DT, 0.0f};
    s.grounded = s.was_on_floor = false;
    a->restore_state(s);
    a->land_kick = 0.0f;
    run(a, 1);
    ASSERT_TRUE(a->grounded);
    if (c.damage < 0.0f) {
      EXPECT_TRUE(host->damage.empty());
    } else {
      ASSERT_EQ(host->damage.size(), 1u);
      const FakeHost::Damage& d = host->damage[0];
      EXPECT_EQ(d.victim, a);
      EXPECT_EQ(d.attacker, nullptr);
      EXPECT_NEAR(d.dmg, c.damage, 1e-3f);
      EXPECT_EQ(d.zone, 1);
      EXPECT_EQ(d.wi, ActorHost::W_WORLD);
    }
    EXPECT_EQ(sounds->count("land"), c.effects ? 1 : 0);
    const float kick = c.effects ? clampf(c.speed / 14.0f, 0.3f, 1.2f) : 0.0f;
    EXPECT_NEAR(a->land_kick, kick, 1e-4f);
    a->queue_free();
  }
}

// Stamina is counted in seconds of sprint, 7 without a perk and 12 with fleet, and it comes back
// at 1.6 per second. From empty to full therefore takes 7 / 1.6 = 4.4 s or 12 / 1.6 = 7.5 s.
TEST_F(ActorMove, SprintLastsByStaminaAndRefills) {
  struct Case {
    const char* perk;
    float seconds;
  };
  for (const Case c : {Case{"none", 7.0f}, Case{"fleet", 12.0f}}) {
    SCOPED_TRACE(c.perk);
    Actor* a = add_actor(Actor::Ctl::BOT, {0.0f, 0.0f, 190.0f}, 0.0f, Value::map({{"perk", c.perk}}));
    a->c_move = {0.0f, 1.0f};
    a->c_sprint = true;
    int steps = 0;
    run(a, 1);
    ASSERT_TRUE(a->sprinting);
    while (a->sprinting && steps < 2000) {
      run(a, 1);
      ++steps;
    }
    // The extra step is the one that started the sprint before the loop.
    const float lasted = static_cast<float>(steps + 1) * DT;
    EXPECT_NEAR(lasted, c.seconds - 0.05f, 0.05f);
    EXPECT_FLOAT_EQ(a->sprint_out, 0.2f);
    // Holding on: a new sprint needs stamina above 1.0.
    int wait = 0;
    // Sprint is still held, yet nothing happens until stamina has climbed from almost nothing to
    // 1.0, about 0.6 s or 36 steps. Without this threshold the actor could flicker between
    // sprinting and walking.
    while (!a->sprinting && wait < 200) {
      run(a, 1);
      ++wait;
    }
    EXPECT_NEAR(static_cast<float>(wait) * DT, 0.6f, 0.05f);
    // Let go: refilling to the maximum from empty.
    a->c_sprint = false;
    a->stamina = 0.0f;
    int refill = 0;
    while (a->stamina < (c.seconds - 1e-4f) && refill < 2000) {
      run(a, 1);
      ++refill;
    }
    EXPECT_NEAR(static_cast<float>(refill) * DT, c.seconds / 1.6f, 0.05f);
    // Above the maximum it comes back to the maximum.
    a->stamina = c.seconds + 5.0f;
    run(a, 1);
    EXPECT_FLOAT_EQ(a->stamina, c.seconds);
    a->queue_free();
  }
}

// The diagonal (0.8, 0.6) has full length and is still refused, so the length of the input alone
// does not allow a sprint. Aiming and firing each rule it out even with full forward input.
TEST_F(ActorMove, SprintNeedsForwardInputAndNoAimingOrFiring) {
  Actor* a = add_actor();
  a->c_sprint = true;
  struct Case {
    Vec2 move;
    bool ads, fire, sprints;
  };
  const Case cases[] = {{{0, 1}, false, false, true},  {{0.8f, 0.6f}, false, false, false},
                        {{0, 0.4f}, false, false, false}, {{0, 1}, true, false, false},
                        {{0, 1}, false, true, false},  {{0, -1}, false, false, false}};
  for (const Case& c : cases) {
    // One actor serves all rows, so a sprint or spent stamina left by the row before must not leak
    // into this one.
    a->sprinting = false;
    a->stamina = 7.0f;
    a->c_move = c.move;
    a->c_ads = c.ads;
    a->c_fire = c.fire;
    run(a, 1);
    EXPECT_EQ(a->sprinting, c.sprints) << c.move.x << "," << c.move.y;
  }
}

TEST_F(ActorMove, CrouchedSprintStandsUpButProneDoesNot) {
  Actor* a = add_actor();
  a->c_move = {0.0f, 1.0f};
  a->c_sprint = true;
  a->_set_stance(Stance::CROUCH);
  run(a, 1);
  EXPECT_EQ(a->stance, Stance::STAND);
  EXPECT_TRUE(a->sprinting);
  a->_set_stance(Stance::PRONE);
  run(a, 5);
  EXPECT_EQ(a->stance, Stance::PRONE);
  EXPECT_FALSE(a->sprinting);
}

TEST_F(ActorMove, WalkSpeedsPerStanceAndModifiers) {
  struct Case {
    Stance st;
    Vec2 move;
    float ads;
    float speed;
  };
  const float mv = G::wdata("karn7").move;
  // Base speeds are 5.5, 2.9 and 1.1 m/s by stance, times the weapon's move factor; walking back
  // costs 15 percent and full aim 40 percent. The input (3, 3) is longer than 1 and must be cut to
  // unit length, or it would walk 4.2 times too fast.
  const Case cases[] = {
      {Stance::STAND, {0, 1}, 0.0f, 5.5f * mv},        {Stance::CROUCH, {0, 1}, 0.0f, 2.9f * mv},
      {Stance::PRONE, {0, 1}, 0.0f, 1.1f * mv},        {Stance::STAND, {0, -1}, 0.0f, 5.5f * mv * 0.85f},
      {Stance::STAND, {0, 1}, 1.0f, 5.5f * mv * 0.6f}, {Stance::STAND, {3, 3}, 0.0f, 5.5f * mv},
  };
  for (const Case& c : cases) {
    Actor* a = add_actor(Actor::Ctl::BOT, {0, 0, 100});
    a->_set_stance(c.st);
    a->ads_amt = c.ads;
    a->c_ads = c.ads > 0.0f;  // the weapon step holds the sight blend only while aiming is held
    a->c_move = c.move;
    run(a, 60);
    EXPECT_NEAR(hspeed(a), c.speed, 1e-3f) << static_cast<int>(c.st) << " " << c.move.y;
    a->queue_free();
  }
}

TEST_F(ActorMove, AirControlAddsUpToTheWalkSpeedButKeepsAFasterMomentum) {
  struct Case {
    const char* name;
    Vec3 vel;  // horizontal, forward is -z
    int steps;
    float speed;
  };
  const float walk = 5.5f * G::wdata("karn7").move;
  // Air control adds 14 m/s per second, so one step from rest gives 14 / 60 = 0.23 m/s, and half a
  // second would lift 5 m/s to 12 if the walk speed did not cap it. In the last row, adding 0.23
  // m/s at a right angle to 9 m/s would give 9.003, which the tolerance of 0.001 rejects: the
  // result has to be scaled back to 9.
  const Case cases[] = {
      {"from rest", {0.0f, 0.0f, 0.0f}, 1, 14.0f * DT},
      {"up to the walk speed", {0.0f, 0.0f, -5.0f}, 30, walk},
      {"a faster run keeps its speed", {0.0f, 0.0f, -9.0f}, 30, 9.0f},
      {"a faster drift turned, not sped up", {9.0f, 0.0f, 0.0f}, 1, 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* a = add_actor(Actor::Ctl::BOT, {0, 40, 100});
    run(a, 1);  // off the spawn's floor contact
    ASSERT_FALSE(a->grounded);
    a->vel = c.vel;
    a->c_move = {0.0f, 1.0f};
    run(a, c.steps);
    ASSERT_FALSE(a->grounded);
    EXPECT_NEAR(hspeed(a), c.speed, 1e-3f);
    a->queue_free();
  }
}

// A tap while sprinting starts a slide that falls from 9.6 to 4.6 m/s over SLIDE_TIME and then
// leaves a cooldown of 0.3 s, or 18 steps. The three taps below come with no cooldown, inside it
// and after it; the middle one only crouches.
TEST_F(ActorMove, SlideTimingSpeedAndCooldown) {
  auto sounds = std::make_shared<SoundLog>();
  SoundService::install(sounds);
  Actor* a = add_actor(Actor::Ctl::BOT, {0, 0, 150});
  a->c_move = {0.0f, 1.0f};
  a->c_sprint = true;
  run(a, 40);
  ASSERT_TRUE(a->sprinting);
  a->c_stance_tap = true;
  run(a, 1);
  EXPECT_EQ(a->stance, Stance::CROUCH);
  EXPECT_GT(a->slide_t, 0.0f);
  EXPECT_FALSE(a->sprinting);
  EXPECT_EQ(a->sprint_out, 0.0f);  // a slide may fire at once
  EXPECT_NEAR(hspeed(a), 9.6f, 0.15f);
  EXPECT_EQ(sounds->count("slide"), 1);
  int steps = 1;
  float last = hspeed(a);
  while (a->slide_t > 0.0f && steps < 100) {
    // Read before the step, so it keeps the speed of the last step that was still sliding; the
    // step that ends the slide may already move at another speed.
    last = hspeed(a);
    run(a, 1);
    ++steps;
  }
  EXPECT_NEAR(static_cast<float>(steps) * DT, Actor::SLIDE_TIME, DT + 1e-4f);
  EXPECT_NEAR(last, 4.6f, 0.15f);
  // Sprint and forward still held: standing again, 0.3 s before the next slide.
  EXPECT_EQ(a->stance, Stance::STAND);
  EXPECT_NEAR(a->slide_cd, 0.3f, 1e-5f);
  run(a, 2);
  ASSERT_TRUE(a->sprinting);
  // Sprint let go with the tap, so the crouched sprint does not stand up at once.
  a->c_sprint = false;
  a->c_stance_tap = true;
  run(a, 1);
  EXPECT_EQ(a->slide_t, 0.0f);
  EXPECT_EQ(a->stance, Stance::CROUCH);
  // Sprinting again stands up; after the cooldown a tap slides again.
  a->c_sprint = true;
  run(a, 30);
  ASSERT_EQ(a->stance, Stance::STAND);
  ASSERT_TRUE(a->sprinting);
  a->c_stance_tap = true;
  run(a, 1);
  EXPECT_GT(a->slide_t, 0.0f);
}

// The jump command is spent on ending the slide, so one press does not both stand the actor up and
// lift it off the floor.
TEST_F(ActorMove, JumpDuringASlideStandsUpWithoutJumping) {
  Actor* a = add_actor(Actor::Ctl::BOT, {0, 0, 150});
  a->c_move = {0.0f, 1.0f};
  a->c_sprint = true;
  run(a, 30);
  a->c_stance_tap = true;
  run(a, 5);
  ASSERT_GT(a->slide_t, 0.0f);
  a->c_jump = true;
  run(a, 1);
  EXPECT_EQ(a->slide_t, 0.0f);
  EXPECT_EQ(a->stance, Stance::STAND);
  EXPECT_TRUE(a->grounded);
  EXPECT_LE(a->vel.y, 0.0f);
}

TEST_F(ActorMove, ReleasingASprintBlocksFireBriefly) {
  Actor* a = add_actor(Actor::Ctl::BOT, {0, 0, 150});
  a->c_move = {0.0f, 1.0f};
  a->c_sprint = true;
  run(a, 20);
  a->c_sprint = false;
  run(a, 1);
  EXPECT_FLOAT_EQ(a->sprint_out, 0.2f);
  // The lock of 0.2 s is 12 steps. Eleven of them leave one step's worth, and two more take it to
  // zero even if rounding leaves a remainder after the twelfth.
  run(a, 11);
  EXPECT_GT(a->sprint_out, 0.0f);
  run(a, 2);
  EXPECT_EQ(a->sprint_out, 0.0f);
}

// Holding the stance command while sprinting throws the actor forward at 8.8 m/s, prone and with
// its weapon blocked. Landing cuts this to 8.8 / 4 = 2.2 m/s, and the rest is gone within 0.35 s
// although forward and sprint are still held.
TEST_F(ActorMove, DiveLandsWithAQuarterOfItsSpeedThenStops) {
  auto sounds = std::make_shared<SoundLog>();
  SoundService::install(sounds);
  Actor* a = add_actor(Actor::Ctl::BOT, {0, 0, 150});
  a->c_move = {0.0f, 1.0f};
  a->c_sprint = true;
  run(a, 30);
  a->c_stance_hold = true;
  run(a, 1);
  EXPECT_TRUE(a->diving);
  EXPECT_EQ(a->stance, Stance::PRONE);
  EXPECT_TRUE(a->blocked());
  EXPECT_NEAR(hspeed(a), 8.8f, 1e-3f);
  float air_speed = hspeed(a);
  int steps = 0;
  while (a->diving && steps < 120) {
    // Checked before the step, so the cut at landing does not reach this comparison.
    EXPECT_NEAR(hspeed(a), air_speed, 1e-3f);  // no steering in the air
    run(a, 1);
    ++steps;
  }
  ASSERT_FALSE(a->diving);
  EXPECT_NEAR(hspeed(a), 8.8f * 0.25f, 1e-3f);
  EXPECT_FLOAT_EQ(a->land_kick, 1.0f);
  EXPECT_EQ(sounds->count("land"), 1);
  int stop = 0;
  while (hspeed(a) > 1e-4f && stop < 60) {
    run(a, 1);
    ++stop;
  }
  EXPECT_LE(static_cast<float>(stop) * DT, 0.35f + 1e-4f);
}

// Room for a stance change under a ceiling at `ceiling` m above the floor.
TEST_F(ActorMove, StanceChangesNeedRoom) {
  struct Case {
    float ceiling;  // 0: open sky
    Stance from;
    bool tap;  // tap, else hold
    Stance to;
  };
  // Under 1.3 m the actor can crouch but not stand, under 0.9 m it can only lie. A hold from prone
  // asks for standing and takes the tallest stance that fits: crouched under 1.3 m, still prone
  // under 0.9 m. Going down needs no extra room.
  const Case cases[] = {
      {0.0f, Stance::CROUCH, true, Stance::STAND},  {1.3f, Stance::CROUCH, true, Stance::CROUCH},
      {0.0f, Stance::PRONE, true, Stance::CROUCH},  {0.9f, Stance::PRONE, true, Stance::PRONE},
      {0.0f, Stance::PRONE, false, Stance::STAND},  {1.3f, Stance::PRONE, false, Stance::CROUCH},
      {0.9f, Stance::PRONE, false, Stance::PRONE},  {1.3f, Stance::STAND, false, Stance::PRONE},
      {0.0f, Stance::STAND, true, Stance::CROUCH},
  };
  float x = -150.0f;
  for (const Case& c : cases) {
    x += 10.0f;
    // The box is 1 m thick, so a centre half a metre above the ceiling height puts its underside
    // exactly on it.
    if (c.ceiling > 0.0f) add_box({x, c.ceiling + 0.5f, 0.0f}, {4.0f, 1.0f, 4.0f});
    Actor* a = add_actor(Actor::Ctl::BOT, {x, 0.0f, 0.0f});
    a->_set_stance(c.from);
    run(a, 3);
    (c.tap ? a->c_stance_tap : a->c_stance_hold) = true;
    run(a, 1);
    EXPECT_EQ(a->stance, c.to) << "ceiling " << c.ceiling << " from " << static_cast<int>(c.from);
    EXPECT_EQ(a->shape(), Actor::capsule(a->stance));
  }
}

// Adds a helper for climbing. A negative vault_t means that no vault or mantle is running, so the
// tests read it as both the start and the end signal.
class ActorVault : public ActorWorld {
 protected:
  // Runs a jump toward -z until the vault or mantle ends.
  bool climb(Actor* a) {
    a->c_jump = true;
    run(a, 1);
    if (a->vault_t < 0.0f) return false;
    for (int i = 0; i < 120 && a->vault_t >= 0.0f; ++i) run(a, 1);
    return true;
  }
};

// Obstacles whose front face lies 0.6 m in front of the feet (toward -z).
TEST_F(ActorVault, VaultAndMantleTargets) {
  struct Case {
    const char* what;
    float height, depth;
    bool climbs, mantle;
    float end_z, end_y;  // end point relative to the face and the floor
  };
  // In both vaulted rows the end lies 1.15 m behind the front face, so it is measured from the
  // face and not from the back. A mantle ends 0.48 m behind the face at the height of the top. At
  // 1.0 m the depth decides between the two, but at 1.2 m even the thin wall is mantled.
  const Case cases[] = {
      {"wall 1.0 x 0.3 vaulted over", 1.0f, 0.3f, true, false, -1.15f, 0.0f},
      {"box 1.0 x 2 mantled", 1.0f, 2.0f, true, true, -0.48f, 1.0f},
      {"box 1.2 x 2 mantled", 1.2f, 2.0f, true, true, -0.48f, 1.2f},
      {"wall 1.2 x 0.3 never vaulted over", 1.2f, 0.3f, true, true, -0.48f, 1.2f},
      {"box 0.6 x 0.4 vaulted over", 0.6f, 0.4f, true, false, -1.15f, 0.0f},
      {"wall 2.2 too high", 2.2f, 0.3f, false, false, 0.0f, 0.0f},
      {"kerb 0.3 too low", 0.3f, 2.0f, false, false, 0.0f, 0.0f},
  };
  float x = -150.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 12.0f;
    const float face = -0.6f;
    add_box({x, c.height * 0.5f, face - c.depth * 0.5f}, {4.0f, c.height, c.depth});
    Actor* a = add_actor(Actor::Ctl::BOT, {x, 0.0f, 0.0f});
    run(a, 3);
    const bool climbed = climb(a);
    ASSERT_EQ(climbed, c.climbs);
    if (!climbed) {
      EXPECT_GT(a->vel.y, 6.0f);  // a plain jump instead
      continue;
    }
    EXPECT_EQ(a->vault_mantle, c.mantle);
    EXPECT_NEAR(a->feet().x, x, 1e-4f);
    EXPECT_NEAR(a->feet().z, face + c.end_z, 2e-3f);
    EXPECT_NEAR(a->feet().y, c.end_y, 2e-3f);
    // Higher ledges take longer: for 1.0 m this is 0.3 + 0.2 * 0.98 = 0.496 s.
    EXPECT_NEAR(a->vault_dur, 0.3f + 0.2f * (c.height - 0.02f), 2e-3f);
    EXPECT_EQ(a->stance, Stance::STAND);
    EXPECT_TRUE(a->grounded);
    EXPECT_NEAR(a->vel.z, -3.2f, 1e-4f);
  }
}

TEST_F(ActorVault, BlocksTheWeaponAndIgnoresCommandsWhileRunning) {
  add_box({0.0f, 0.5f, -1.6f}, {4.0f, 1.0f, 2.0f});
  Actor* a = add_actor();
  run(a, 3);
  a->c_jump = true;
  run(a, 1);
  ASSERT_GE(a->vault_t, 0.0f);
  EXPECT_TRUE(a->blocked());
  // On the floor this would put a standing actor prone; during the climb it is dropped and not
  // kept for later.
  a->c_stance_hold = true;
  run(a, 1);
  EXPECT_TRUE(a->blocked());
  EXPECT_EQ(a->stance, Stance::STAND);
  EXPECT_FALSE(a->c_stance_hold);  // cleared at the end of the step all the same
}

TEST_F(ActorVault, MantleUnderALowCeilingEndsCrouched) {
  add_box({0.0f, 0.5f, -1.6f}, {4.0f, 1.0f, 2.0f});
  // The upper box begins at -1.8 + 0.8 = -1.0 m, 0.4 m behind the edge, which leaves the way up
  // open, while the end point at -0.6 - 0.48 = -1.08 m lies beneath it. There the crouched capsule
  // fits and the standing one does not, so the mantle has to end crouched instead of being
  // refused.
  add_box({0.0f, 2.5f + 0.5f, -1.8f}, {4.0f, 1.0f, 1.6f});  // 1.5 m of room over the top
  Actor* a = add_actor();
  run(a, 3);
  a->c_jump = true;
  run(a, 1);
  ASSERT_GE(a->vault_t, 0.0f);
  ASSERT_TRUE(a->vault_mantle);
  for (int i = 0; i < 120 && a->vault_t >= 0.0f; ++i) run(a, 1);
  EXPECT_EQ(a->stance, Stance::CROUCH);
  a->c_stance_tap = true;
  run(a, 1);
  EXPECT_EQ(a->stance, Stance::CROUCH);  // still no room to stand
}

TEST_F(ActorVault, SecondJumpInTheAirMantlesFromMidAir) {
  add_box({0.0f, 1.15f, -1.6f}, {4.0f, 2.3f, 2.0f});
  Actor* a = add_actor();
  run(a, 3);
  a->c_jump = true;
  run(a, 1);
  ASSERT_LT(a->vault_t, 0.0f);  // too high from the floor: a plain jump
  ASSERT_GT(a->vel.y, 6.0f);
  run(a, 10);
  ASSERT_FALSE(a->grounded);
  const float air_y = a->feet().y;
  a->c_jump = true;
  run(a, 1);
  ASSERT_GE(a->vault_t, 0.0f);
  EXPECT_TRUE(a->vault_mantle);
  // The climb starts from the height at the end of the step before, so no rise or fall is added in
  // the step that begins it.
  EXPECT_NEAR(a->vault_from.y, air_y, 1e-5f);
  for (int i = 0; i < 120 && a->vault_t >= 0.0f; ++i) run(a, 1);
  EXPECT_NEAR(a->feet().y, 2.3f, 1e-3f);
}

TEST_F(ActorMove, FootstepsByStanceAndPace) {
  auto sounds = std::make_shared<SoundLog>();
  SoundService::install(sounds);
  struct Case {
    Actor::Ctl ctl;
    Stance st;
    bool sprint;
    bool positional;
    float vol;
    float per_m;          // metres per step
    bool counted = true;  // silent stances: whether the distance still counts
  };
  const Case cases[] = {
      {Actor::Ctl::BOT, Stance::STAND, false, true, -9.0f, 2.2f},
      {Actor::Ctl::BOT, Stance::STAND, true, true, -4.0f, 2.7f},
      {Actor::Ctl::LOCAL, Stance::STAND, false, false, -18.0f, 2.2f},
      {Actor::Ctl::LOCAL, Stance::STAND, true, false, -14.0f, 2.7f},
      {Actor::Ctl::BOT, Stance::CROUCH, false, true, 0.0f, 0.0f},
      {Actor::Ctl::BOT, Stance::PRONE, false, true, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    sounds->plays.clear();
    Actor* a = add_actor(c.ctl, {0, 0, 150});
    a->_set_stance(c.st);
    a->c_move = {0.0f, 1.0f};
    a->c_sprint = c.sprint;
    const float z0 = a->feet().z;
    // Five seconds, short of the 7 s of stamina, so the sprinting rows sprint to the end.
    run(a, 300);
    const float dist = z0 - a->feet().z;
    const int n = sounds->count("step");
    if (c.per_m == 0.0f) {
      EXPECT_EQ(n, 0);
      EXPECT_GT(dist, 1.0f);
      if (c.counted) {
        EXPECT_GT(a->step_acc, 0.0f);  // counted, silent
      } else {
        EXPECT_EQ(a->step_acc, 0.0f);
      }
    } else {
      EXPECT_NEAR(static_cast<float>(n), dist / c.per_m, 1.5f);
      for (const auto& p : sounds->plays) {
        if (p.id != "step") continue;
        EXPECT_EQ(p.positional, c.positional);
        EXPECT_EQ(p.vol, c.vol);
        EXPECT_GE(p.pitch, 0.9f);
        EXPECT_LT(p.pitch, 1.1f);
        if (p.positional) {
          EXPECT_EQ(p.range, 26.0f);
        }
      }
    }
    a->queue_free();
  }
}

TEST_F(ActorMove, ServerRoleActorsMakeNoSound) {
  auto sounds = std::make_shared<SoundLog>();
  SoundService::install(sounds);
  host->server_role = true;
  Actor* a = add_actor(Actor::Ctl::INPUT, {0, 0, 150});
  a->c_move = {0.0f, 1.0f};
  a->c_sprint = true;
  run(a, 120);
  a->c_stance_tap = true;
  run(a, 60);
  a->c_jump = true;
  run(a, 60);
  EXPECT_TRUE(sounds->plays.empty());
}

TEST_F(ActorMove, FallingOutOfTheWorldCallsRescueEveryStep) {
  struct Case {
    bool authority;
    bool backrooms;
    bool rescued;
  };
  for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    host->authority = c.authority;
    host->rescues = 0;
    Actor* a = add_actor(Actor::Ctl::BOT, {300.0f, -79.0f, 0.0f});
    a->in_backrooms = c.backrooms;
    a->grounded = a->was_on_floor = false;
    for (int i = 0; i < 30 && a->feet().y > -80.0f; ++i) run(a, 1);
    ASSERT_LT(a->feet().y, -80.0f);
    // The loop stopped at the first step below -80 m, and that step has already asked once.
    // Nothing lifts the actor afterwards, so the three further steps ask three times more.
    const int first = host->rescues;
    run(a, 3);
    EXPECT_EQ(host->rescues, c.rescued ? first + 3 : 0);
    EXPECT_EQ(first, c.rescued ? 1 : 0);
    a->queue_free();
  }
}

TEST_F(ActorMove, SwimmingInTheExplorationMode) {
  Actor* a = add_actor(Actor::Ctl::BOT, {300.0f, 50.0f, 0.0f});
  a->in_backrooms = true;
  a->br_swim = true;
  a->grounded = a->was_on_floor = false;
  a->vel = {0.0f, -10.0f, 0.0f};
  run(a, 1);
  EXPECT_FLOAT_EQ(a->vel.y, -1.6f);
  run(a, 60);
  EXPECT_FLOAT_EQ(a->vel.y, -1.6f);
  a->c_jump = true;
  run(a, 1);
  // The stroke sets 3.2 m/s upward and the same step takes off gravity, which is 4.0 in water: 3.2
  // - 4 / 60 = 3.133 m/s.
  EXPECT_NEAR(a->vel.y, 3.2f - 4.0f * DT, 1e-5f);
}

// A NaN that reached the position would stay there, because a sum with NaN is NaN. Bad input is
// therefore replaced before it is used, while a finite pitch beyond the limit is clamped.
TEST_F(ActorMove, NonFiniteCommandsCountAsZero) {
  Actor* a = add_actor();
  run(a, 5);
  const Vec3 before = a->feet();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  a->c_move = {nan, std::numeric_limits<float>::infinity()};
  a->yaw = nan;
  a->pitch = nan;
  run(a, 30);
  EXPECT_TRUE(is_finite(a->feet()));
  EXPECT_NEAR(glm::length(a->feet() - before), 0.0f, 1e-4f);
  EXPECT_EQ(a->yaw, 0.0f);
  EXPECT_EQ(a->pitch, 0.0f);
  a->pitch = 3.0f;
  run(a, 1);
  EXPECT_FLOAT_EQ(a->pitch, ActorCommands::PITCH_LIMIT);
}

TEST_F(ActorMove, RestoredStatesFromOutsideStayFinite) {
  Actor* a = add_actor();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ActorState s = a->save_state();
  s.pos = {nan, 0.0f, 0.0f};
  s.vel = {0.0f, std::numeric_limits<float>::infinity(), 0.0f};
  s.slide_t = nan;
  s.slide_dir = Vec3(0.0f);
  // A climb in progress with no duration and no finite target. It cannot be carried on, so it has
  // to be dropped, which the vault_t of -1 below shows.
  s.vault_t = 0.1f;
  s.vault_dur = 0.0f;
  s.vault_to = {nan, nan, nan};
  // Outside the enumeration. The capsule is chosen by the stance, so this has to become one that
  // exists.
  s.stance = static_cast<Stance>(7);
  a->restore_state(s);
  for (int i = 0; i < 60; ++i) run(a, 1);
  EXPECT_TRUE(is_finite(a->feet()));
  EXPECT_TRUE(is_finite(a->vel));
  EXPECT_EQ(a->vault_t, -1.0f);
  EXPECT_EQ(a->stance, Stance::STAND);
}

// Sounds and rumbles of the movement events, for a local player with a view.
TEST_F(ActorMove, MovementSoundsAndRumbles) {
  auto sounds = std::make_shared<SoundLog>();
  SoundService::install(sounds);
  auto* view = host->make_child<ViewLog>();
  add_box({0.0f, 0.5f, -1.6f}, {4.0f, 1.0f, 2.0f});
  Actor* a = add_actor(Actor::Ctl::LOCAL, {0.0f, 0.0f, 3.0f});
  a->set_view(view);
  run(a, 3);
  a->c_jump = true;  // the box is beyond reach: a plain jump
  run(a, 1);
  ASSERT_EQ(sounds->plays.size(), 1u);
  EXPECT_EQ(sounds->plays[0].id, "whoosh");
  EXPECT_FALSE(sounds->plays[0].positional);
  EXPECT_EQ(sounds->plays[0].vol, -16.0f);
  EXPECT_EQ(sounds->plays[0].pitch, 1.3f);
  run(a, 60);
  a->teleport({0.0f, 0.02f, 0.0f});
  sounds->plays.clear();
  a->c_jump = true;  // now a mantle
  run(a, 1);
  ASSERT_GE(a->vault_t, 0.0f);
  ASSERT_EQ(sounds->plays.size(), 1u);
  EXPECT_TRUE(sounds->plays[0].positional);
  EXPECT_EQ(sounds->plays[0].pitch, 0.9f);
  EXPECT_EQ(sounds->plays[0].vol, -5.0f);
  ASSERT_FALSE(view->rumbles.empty());
  EXPECT_EQ(view->rumbles.back(), std::make_pair(35, 0.4f));

  // A bot hears no jump of its own.
  sounds->plays.clear();
  Actor* b = add_actor(Actor::Ctl::BOT, {50.0f, 0.0f, 100.0f});
  b->c_jump = true;
  run(b, 1);
  EXPECT_TRUE(sounds->plays.empty());
}

// A course of steps, walls and a box, driven by a seeded command sequence.
class ActorReplay : public ActorWorld {
 protected:
  // The base set-up must run first, as it creates the world the boxes go into. They form a block 1
  // m high, a kerb of 0.3 m, a wall of 3 m and a slab with its underside 1.0 m above the floor.
  void SetUp() override {
    ActorWorld::SetUp();
    add_box({0.0f, 0.5f, -6.0f}, {6.0f, 1.0f, 2.0f});
    add_box({4.0f, 0.15f, 0.0f}, {2.0f, 0.3f, 6.0f});
    add_box({-5.0f, 1.5f, 0.0f}, {0.4f, 3.0f, 12.0f});
    add_box({0.0f, 1.1f, 4.0f}, {3.0f, 0.2f, 3.0f});
  }
  // Movement, sprint and yaw hold for 20 steps, while jump and stance commands are drawn anew for
  // each step. Over 900 steps that makes about 45 jumps, 27 taps and 9 holds. The draws depend on
  // their order, so moving one changes the whole script for a given seed.
  static std::vector<ActorCommands> script(uint64_t seed, int n) {
    Rng r(seed);
    std::vector<ActorCommands> out;
    ActorCommands c;
    for (int i = 0; i < n; ++i) {
      if (i % 20 == 0) {
        c.c_move = {r.randf_range(-1.0f, 1.0f), r.randf_range(-0.3f, 1.0f)};
        c.c_sprint = r.randf() < 0.5f;
        c.yaw = r.randf_range(-PI, PI);
      }
      c.clear_one_shots();
      c.c_jump = r.randf() < 0.05f;
      c.c_stance_tap = r.randf() < 0.03f;
      c.c_stance_hold = r.randf() < 0.01f;
      out.push_back(c);
    }
    return out;
  }
};

TEST_F(ActorReplay, SameCommandsFromTheSameStateGiveBitIdenticalPositions) {
  Actor* a = add_actor();
  run(a, 5);
  const ActorState start = a->save_state();
  const auto cmds = script(77, 900);
  std::vector<ActorState> live;
  for (const ActorCommands& c : cmds) {
    a->commands() = c;
    a->_simulate(DT);
    live.push_back(a->save_state());
  }
  // A client's replay: restore, then the movement step alone with `replaying`.
  a->teleport({50.0f, 3.0f, 50.0f});
  a->restore_state(start);
  a->replaying = true;
  int diff = 0;
  for (size_t i = 0; i < cmds.size(); ++i) {
    a->commands() = cmds[i];
    // The live run used _simulate, and this calls the movement alone. Equal positions show that
    // nothing outside _move feeds back into it with these commands, which neither aim nor fire.
    a->_move(DT);
    const ActorState s = a->save_state();
    // Compares the bits instead of the values: a tolerance would hide small drift, and == treats 0
    // and -0 as equal.
    if (std::memcmp(&s.pos, &live[i].pos, sizeof(Vec3)) != 0 || s.stance != live[i].stance) ++diff;
  }
  EXPECT_EQ(diff, 0);
  a->replaying = false;
  // The run was not trivial.
  int stances = 0;
  for (size_t i = 1; i < live.size(); ++i) stances += live[i].stance != live[i - 1].stance;
  EXPECT_GT(stances, 3);
  EXPECT_GT(glm::length(live.back().pos - start.pos), 1.0f);
}

TEST_F(ActorReplay, ReplayPlaysNothingAndDealsNoDamage) {
  auto sounds = std::make_shared<SoundLog>();
  SoundService::install(sounds);
  Actor* a = add_actor(Actor::Ctl::LOCAL);
  run(a, 3);
  ActorState s = a->save_state();
  s.pos = {0.0f, 0.1f, 0.0f};
  s.vel = {0.0f, -25.0f, 0.0f};
  s.grounded = s.was_on_floor = false;
  a->restore_state(s);
  a->replaying = true;
  a->c_move = {0.0f, 1.0f};
  a->c_sprint = true;
  for (int i = 0; i < 200; ++i) {
    // Jumps at steps 10, 60, 110 and 160, stance taps 20 steps after each of them.
    a->c_jump = i % 50 == 10;
    a->c_stance_tap = i % 50 == 30;
    a->_move(DT);
  }
  // Letting go of a sprint in a live step sets sprint_out to 0.2 s. A replay must leave that timer
  // alone, or repeating old steps would lock the weapon again.
  a->c_sprint = false;
  a->_move(DT);
  EXPECT_TRUE(sounds->plays.empty());
  EXPECT_TRUE(host->damage.empty());
  EXPECT_EQ(a->sprint_out, 0.0f);
  EXPECT_EQ(a->land_kick, 0.0f);
}

}  // namespace
}  // namespace quorl::test
