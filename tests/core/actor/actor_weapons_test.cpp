// The actor's weapon step against a host that records every pellet, swing,
// throw and streak request instead of resolving them.
#include "core/actor/actor_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorl::test {
namespace {

using Stance = G::Stance;

// One shot makes one hitscan call per pellet and one on_actor_fired with all the end points. So
// shots() counts shots and pellets.size() counts pellets: a blast of eight adds 1 to the first and
// 8 to the second.
class ShotHost : public FakeHost {
 public:
  struct Pellet {
    Actor* shooter;
    Vec3 origin;
    Vec3 dir;
    Vec3 aim;  // the shooter's aim when the pellet left
    std::string weapon;
    int wi;
  };
  struct Throw {
    Vec3 origin;
    Vec3 velocity;
  };
  std::vector<Pellet> pellets;
  std::vector<size_t> shot_ends;  // end points per reported shot
  int melees = 0;
  std::vector<Throw> throws;
  int streaks = 0;

  // The aim is read during the call, so recoil or turning after the shot does not change the
  // record. The returned point, 10 m along the ray, only gives the actor an end to report.
  Vec3 hitscan(Actor& shooter, const Vec3& origin, const Vec3& dir, const WeaponData& d, int wi) override {
    pellets.push_back({&shooter, origin, dir, shooter.aim_dir(), d.name, wi});
    return origin + dir * 10.0f;
  }
  void on_actor_fired(Actor&, const std::vector<Vec3>& ends) override { shot_ends.push_back(ends.size()); }
  void melee(Actor&) override { ++melees; }
  void throw_grenade(Actor&, const Vec3& origin, const Vec3& velocity) override {
    throws.push_back({origin, velocity});
  }
  void use_streak(Actor&) override { ++streaks; }
  size_t shots() const { return shot_ends.size(); }
};

class WeaponView : public Node, public PlayerViewApi {
 public:
  WeaponView() : Node("View") {}
  int shots = 0, reloads = 0, melees = 0, changes = 0;
  void on_shot(const WeaponData&) override { ++shots; }
  void on_reload() override { ++reloads; }
  void on_melee() override { ++melees; }
  void on_weapon_changed() override { ++changes; }
};

class ActorWeapon : public ActorWorld {
 protected:
  // The host is replaced after the base set-up and before `armed` enters an actor, so the actors
  // of these tests find the recording host.
  void SetUp() override {
    ActorWorld::SetUp();
    shots = world->make_child<ShotHost>();
    host = shots;
    sounds = std::make_shared<SoundLog>();
    SoundService::install(sounds);
  }

  // A spawned actor carrying `primary` then `secondary`, settled on the floor.
  Actor* armed(const std::string& primary, const std::string& secondary = "p5", Actor::Ctl ctl = Actor::Ctl::BOT,
               const std::string& perk = "none", int64_t id = 0) {
    Actor* a = enter(ctl, Value::map({{"primary", primary}, {"secondary", secondary}, {"perk", perk}}), 0, id);
    a->spawn({0.0f, 0.0f, 0.0f}, 0.0f);
    a->spawn_protect = 0.0f;
    run(a, 2);
    return a;
  }
  WeaponView* view_of(Actor* a) {
    auto* v = host->make_child<WeaponView>();
    a->set_view(v);
    return v;
  }
  // Steps at which shots left during `n` steps, counted from 0; `press` sets c_fire per step.
  template <class Press>
  std::vector<int> shot_steps(Actor* a, int n, Press press) {
    std::vector<int> at;
    for (int k = 0; k < n; ++k) {
      a->c_fire = press(k);
      // Compares the count around the step, so two shots leaving in one step would give a single
      // entry. After the loop c_fire keeps its last value, and a test that needs the trigger up
      // has to clear it.
      const size_t before = shots->shots();
      run(a, 1);
      if (shots->shots() > before) at.push_back(k);
    }
    return at;
  }
  std::vector<int> hold(Actor* a, int n) {
    return shot_steps(a, n, [](int) { return true; });
  }
  // Steps until `done` holds, at most `limit`.
  template <class Done>
  static int steps_until(Actor* a, int limit, Done done) {
    // The condition is read after the step, so the result is at least 1 even if it held before the
    // call. -1 means that the limit ran out.
    for (int k = 1; k <= limit; ++k) {
      run(a, 1);
      if (done()) return k;
    }
    return -1;
  }

  ShotHost* shots = nullptr;
  std::shared_ptr<SoundLog> sounds;
};

// Rounding can push the dot product of two equal directions just above 1, where acos returns NaN;
// the clamp prevents this.
float angle_deg(const Vec3& a, const Vec3& b) {
  return rad_to_deg(std::acos(clampf(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

// --- cadence

// Shots in 2 s (120 steps) with fire held (auto, burst) or pressed every
// second step (one shot per press); magazines are topped up so only the rate
// counts.
struct CadenceCase {
  const char* id;
  int shots;
};

TEST_F(ActorWeapon, FireCadenceOfEveryWeapon) {
  // The karn7 fires every 4.8 steps, so its shots fall at about 0, 4.8 and so on up to 115.2,
  // which makes 25.
  const CadenceCase cases[] = {
      {"karn7", 25},  {"wasp", 30}, {"bulwark", 20}, {"longreach", 2}, {"breaker", 3}, {"p5", 15},
      {"halberd", 20}, {"tern", 15}, {"sabre", 12},   {"moth", 37},     {"badger", 22}, {"ox", 18},
      {"vigil", 9},    {"rivet", 8}, {"anvil", 5},    {"hornet", 32},
  };
  // Fails when a weapon is added without a row here.
  ASSERT_EQ(std::size(cases), G::WEAPON_IDS.size());
  for (const CadenceCase& c : cases) {
    SCOPED_TRACE(c.id);
    shots->shot_ends.clear();
    Actor* a = armed(c.id);
    a->weapons[0].mag = 1000;
    const WeaponData& d = a->wd();
    const bool held = d.mode == "auto" || d.mode == "burst";
    const std::vector<int> at = shot_steps(a, 120, [held](int k) { return held || k % 2 == 0; });
    EXPECT_EQ(static_cast<int>(at.size()), c.shots);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.front(), 0) << "the first shot leaves at once";
    if (d.mode == "auto") {
      // An interval of 4.8 steps can only be kept by mixing gaps of 4 and 5. A gap always rounded
      // up to 5 would give 24 shots in place of 25, so the remainder has to be carried from shot
      // to shot.
      const float interval = d.shot_interval() * 60.0f;
      for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], static_cast<int>(std::floor(interval)));
        EXPECT_LE(at[i] - at[i - 1], static_cast<int>(std::floor(interval)) + 1);
      }
    }
    EXPECT_EQ(a->shot_seq, c.shots);
    a->queue_free();
  }
}

TEST_F(ActorWeapon, HeldFireGivesFullAutoFromColdStart) {
  Actor* a = armed("karn7");
  const std::vector<int> at = hold(a, 120);
  EXPECT_EQ(at.size(), 25u);
  for (size_t i = 1; i < at.size(); ++i) {
    const int gap = at[i] - at[i - 1];
    EXPECT_TRUE(gap == 4 || gap == 5) << "gap " << gap;
  }
  EXPECT_EQ(a->weapons[0].mag, 5);
  for (const ShotHost::Pellet& p : shots->pellets) EXPECT_EQ(p.wi, 0);
}

TEST_F(ActorWeapon, BurstRifleFiresThreeRoundBursts) {
  Actor* a = armed("tern");
  a->weapons[0].mag = 1000;
  const std::vector<int> at = hold(a, 240);
  ASSERT_EQ(at.size() % 3, 0u);
  // A burst takes about 25.8 steps including its pause, so 240 steps hold nine whole ones, or 27
  // shots.
  ASSERT_GE(at.size(), 27u);
  std::vector<int> starts;
  for (size_t i = 0; i < at.size(); i += 3) {
    starts.push_back(at[i]);
    for (size_t j = i + 1; j < i + 3; ++j) {
      const int gap = at[j] - at[j - 1];
      EXPECT_TRUE(gap == 3 || gap == 4) << "within a burst: " << gap;
    }
  }
  // Three rounds at 950 per minute take 3 * 3.79 = 11.4 steps and the pause of 0.24 s another
  // 14.4, together 25.8, hence 25 or 26.
  for (size_t i = 1; i < starts.size(); ++i) {
    const int gap = starts[i] - starts[i - 1];
    EXPECT_TRUE(gap == 25 || gap == 26) << "between bursts: " << gap;
  }
  const double mean = static_cast<double>(starts.back() - starts.front()) / (starts.size() - 1) / 60.0;
  EXPECT_NEAR(mean, 3 * 60.0 / 950.0 + 0.24, 0.01);
}

TEST_F(ActorWeapon, BurstCompletesAfterReleaseAndStopsOnEmptyMagazine) {
  Actor* a = armed("tern");
  // a tap: the burst runs to three shots with fire released
  std::vector<int> at = shot_steps(a, 60, [](int k) { return k == 0; });
  EXPECT_EQ(at.size(), 3u);
  // two cartridges left: the burst ends early and adds no burst pause
  a->weapons[0].mag = 2;
  // Without a reserve no reload can start and blur the count.
  a->weapons[0].reserve = 0;
  run(a, 30);
  shots->shot_ends.clear();
  at = hold(a, 30);
  EXPECT_EQ(at.size(), 2u);
  EXPECT_EQ(a->burst_left, 0);
  EXPECT_LE(a->fire_cd, 0.0f);
}

// --- one shot per press

TEST_F(ActorWeapon, SemiPumpAndBoltFireOncePerPress) {
  for (const char* id : {"p5", "sabre", "vigil", "rivet", "anvil", "breaker", "longreach"}) {
    SCOPED_TRACE(id);
    shots->shot_ends.clear();
    Actor* a = armed(id);
    const WeaponData& d = a->wd();
    const int interval = static_cast<int>(std::ceil(d.shot_interval() * 60.0f));
    // held for longer than the interval: one shot
    EXPECT_EQ(hold(a, interval + 10).size(), 1u);
    a->c_fire = false;
    run(a, interval + 2);
    // a press inside the cooldown is lost, even when held past it
    shots->shot_ends.clear();
    // The gap at step 1 makes the hold from step 2 a press of its own. It falls into the cooldown,
    // and since only the change from released to pressed counts, nothing is left to fire when the
    // cooldown ends.
    std::vector<int> at = shot_steps(a, interval + 10, [](int k) { return k == 0 || k >= 2; });
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0], 0);
    // a new press once the interval has passed fires
    a->c_fire = false;
    run(a, 1);
    at = shot_steps(a, 1, [](int) { return true; });
    EXPECT_EQ(at.size(), 1u);
    a->queue_free();
  }
}

TEST_F(ActorWeapon, PumpAndBoltActionSoundFollowsTheShot) {
  struct Case {
    const char* id;
    bool sound;
    float pitch;
  };
  for (const Case c : {Case{"breaker", true, 1.0f}, Case{"longreach", true, 0.8f}, Case{"p5", false, 0.0f}}) {
    SCOPED_TRACE(c.id);
    Actor* a = armed(c.id);
    sounds->plays.clear();
    hold(a, 1);
    int at = -1;
    // The delay of 0.28 s is 16.8 steps, so the sound comes on about the 17th. Thirty steps
    // without it leave `at` at -1, which is what the p5 row must give.
    for (int k = 1; k <= 30 && at < 0; ++k) {
      run(a, 1);
      if (sounds->count("pump") > 0) at = k;
    }
    if (!c.sound) {
      EXPECT_EQ(at, -1);
    } else {
      EXPECT_GE(at, 16);  // 0.28 s
      EXPECT_LE(at, 18);
      const SoundLog::Play& p = sounds->plays.back();
      EXPECT_TRUE(p.positional);
      EXPECT_FLOAT_EQ(p.vol, -6.0f);
      EXPECT_FLOAT_EQ(p.pitch, c.pitch);
      EXPECT_NEAR(p.pos.y - a->feet().y, 1.2f, 1e-4f);
      EXPECT_FLOAT_EQ(p.range, 80.0f);
    }
    a->queue_free();
  }
}

// --- reloads

struct ReloadCase {
  const char* id;
  const char* perk;
  int mag, reserve;        // before the reload command
  bool starts;
  int mag_after, reserve_after;
  float seconds;           // of the reload
};

TEST_F(ActorWeapon, MagazineReloadsMoveWhatTheReserveHolds) {
  // A reload moves the smaller of what the magazine lacks and what the reserve holds: from 10 / 5
  // a magazine of 30 lacks 20, gets 5 and ends at 15 / 0. The time does not depend on the amount,
  // as the single round missing from 79 of 80 still takes 5.0 s. The quickhands perk cuts it to 70
  // percent, 2.2 * 0.7 = 1.54 s.
  const ReloadCase cases[] = {
      {"karn7", "none", 0, 120, true, 30, 90, 2.2f},
      {"karn7", "none", 10, 5, true, 15, 0, 2.2f},        // partial: the reserve runs dry
      {"karn7", "quickhands", 12, 120, true, 30, 102, 1.54f},
      {"bulwark", "none", 79, 160, true, 80, 159, 5.0f},
      {"p5", "none", 12, 48, false, 12, 48, 0.0f},        // full magazine
      {"p5", "none", 3, 0, false, 3, 0, 0.0f},            // empty reserve
  };
  for (const ReloadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.perk << " " << c.mag << "/" << c.reserve);
    Actor* a = armed(c.id, "p5", Actor::Ctl::BOT, c.perk);
    WeaponView* v = view_of(a);
    a->weapons[0].mag = c.mag;
    a->weapons[0].reserve = c.reserve;
    sounds->plays.clear();
    a->c_reload = true;
    run(a, 1);
    EXPECT_EQ(a->reloading, c.starts);
    if (!c.starts) {
      EXPECT_EQ(v->reloads, 0);
      EXPECT_EQ(sounds->count("mag_out"), 0);
      a->queue_free();
      continue;
    }
    EXPECT_EQ(v->reloads, 1);
    EXPECT_EQ(sounds->count("mag_out"), 1);
    EXPECT_NEAR(a->reload_total, c.seconds, 1e-4f);
    EXPECT_EQ(a->weapons[0].mag, c.mag) << "nothing moves before the time is up";
    const int steps = steps_until(a, 400, [a] { return !a->reloading; });
    // 2.2f * 60 may come out a hair above 132, and ceil would then ask for 133; the small
    // deduction prevents that.
    const int expect = static_cast<int>(std::ceil(c.seconds * 60.0f - 1e-3f));
    EXPECT_GE(steps, expect);
    EXPECT_LE(steps, expect + 1);
    EXPECT_EQ(a->weapons[0].mag, c.mag_after);
    EXPECT_EQ(a->weapons[0].reserve, c.reserve_after);
    EXPECT_EQ(sounds->count("mag_in"), 1);
    a->queue_free();
  }
}

// No reload command is given: the last round leaves the magazine empty, and the weapon step starts
// the reload once the cooldown is over.
TEST_F(ActorWeapon, EmptyMagazineReloadsByItselfOnceTheShotIntervalPassed) {
  Actor* a = armed("karn7");
  a->weapons[0].mag = 1;
  hold(a, 1);
  EXPECT_EQ(a->weapons[0].mag, 0);
  a->c_fire = false;
  // 0.08 s: the reload waits for the shot interval
  const int steps = steps_until(a, 20, [a] { return a->reloading; });
  EXPECT_GE(steps, 4);
  EXPECT_LE(steps, 5);
}

TEST_F(ActorWeapon, EmptyMagazineReloadsWhileSprinting) {
  Actor* a = armed("karn7");
  a->c_sprint = true;
  a->c_move = {0.0f, 1.0f};
  run(a, 10);
  ASSERT_TRUE(a->sprinting);
  a->weapons[0].mag = 0;
  run(a, 1);
  EXPECT_TRUE(a->sprinting);
  EXPECT_TRUE(a->reloading);
}

TEST_F(ActorWeapon, DryFireClicksOnlyForTheOwnPlayer) {
  for (const Actor::Ctl ctl : {Actor::Ctl::LOCAL, Actor::Ctl::BOT}) {
    Actor* a = armed("p5", "karn7", ctl);
    a->weapons[0].mag = 0;
    // Rules out the automatic reload, which would otherwise answer the empty magazine.
    a->weapons[0].reserve = 0;
    sounds->plays.clear();
    shots->shot_ends.clear();
    // Presses fall on steps 0, 2 and 4, hence three clicks.
    shot_steps(a, 6, [](int k) { return k % 2 == 0; });
    EXPECT_EQ(shots->shots(), 0u);
    EXPECT_FALSE(a->reloading);
    if (ctl == Actor::Ctl::LOCAL) {
      ASSERT_EQ(sounds->count("dry"), 3);
      EXPECT_FALSE(sounds->plays[0].positional);
      EXPECT_FLOAT_EQ(sounds->plays[0].vol, -6.0f);
    } else {
      EXPECT_EQ(sounds->count("dry"), 0);
    }
    a->queue_free();
  }
}

// A shell reload is a chain of 0.5 s loads, each with its own sound and view call at its start,
// until the magazine is full at 7. From 3 that is four shells, 4 * 30 = 120 steps, and the reserve
// drops from 10 to 6. The pump sound closes it.
TEST_F(ActorWeapon, ShotgunLoadsShellByShell) {
  Actor* a = armed("breaker");
  WeaponView* v = view_of(a);
  a->weapons[0].mag = 3;
  a->weapons[0].reserve = 10;
  sounds->plays.clear();
  a->c_reload = true;
  run(a, 1);
  ASSERT_TRUE(a->reloading);
  EXPECT_EQ(sounds->count("shell"), 1);
  const int steps = steps_until(a, 300, [a] { return !a->reloading; });
  // four shells of 0.5 s
  EXPECT_GE(steps, 120);
  EXPECT_LE(steps, 124);
  EXPECT_EQ(a->weapons[0].mag, 7);
  EXPECT_EQ(a->weapons[0].reserve, 6);
  EXPECT_EQ(sounds->count("shell"), 4);
  EXPECT_EQ(v->reloads, 4);
  ASSERT_FALSE(sounds->plays.empty());
  EXPECT_EQ(sounds->plays.back().id, "pump");
  EXPECT_FLOAT_EQ(sounds->plays.back().pitch, 1.0f);
}

TEST_F(ActorWeapon, ShellReloadEndsWhenTheReserveRunsOut) {
  Actor* a = armed("breaker");
  a->weapons[0].mag = 2;
  a->weapons[0].reserve = 2;
  a->c_reload = true;
  run(a, 1);
  steps_until(a, 300, [a] { return !a->reloading; });
  EXPECT_EQ(a->weapons[0].mag, 4);
  EXPECT_EQ(a->weapons[0].reserve, 0);
}

TEST_F(ActorWeapon, FirePressInterruptsAShellReloadOnlyWithACartridgeLoaded) {
  // loaded: the press stops the reload and fires in the same step
  Actor* a = armed("breaker");
  hold(a, 1);
  a->c_fire = false;
  a->weapons[0].mag = 3;
  a->c_reload = true;
  run(a, 70);  // past the shot interval, into the third shell
  ASSERT_TRUE(a->reloading);
  // 70 steps at 30 per shell finish two shells, 3 + 2 = 5, and stop ten steps into the third.
  const int loaded = a->weapons[0].mag;
  EXPECT_EQ(loaded, 5);
  shots->shot_ends.clear();
  EXPECT_EQ(hold(a, 1).size(), 1u);
  EXPECT_FALSE(a->reloading);
  EXPECT_EQ(a->weapons[0].mag, loaded - 1) << "the shell in progress is not loaded";

  // empty: the press does not stop it
  Actor* b = armed("breaker");
  b->weapons[0].mag = 0;
  b->c_reload = true;
  run(b, 5);
  ASSERT_TRUE(b->reloading);
  shots->shot_ends.clear();
  // With nothing to fire, stopping the reload would only leave the weapon empty, so the press is
  // ignored.
  hold(b, 1);
  EXPECT_TRUE(b->reloading);
  EXPECT_EQ(shots->shots(), 0u);
}

TEST_F(ActorWeapon, KnifeCancelsAMagazineReloadAndKeepsTheMagazine) {
  Actor* a = armed("karn7");
  a->weapons[0].mag = 4;
  a->c_reload = true;
  run(a, 60);
  ASSERT_TRUE(a->reloading);
  a->c_melee = true;
  run(a, 1);
  EXPECT_FALSE(a->reloading);
  EXPECT_EQ(shots->melees, 1);
  // Longer than a whole reload. A cancelled one must not finish late, and with 4 rounds left none
  // starts by itself.
  run(a, 200);
  EXPECT_EQ(a->weapons[0].mag, 4);
  EXPECT_EQ(a->weapons[0].reserve, 120);
}

// --- switching

TEST_F(ActorWeapon, SwitchTakesItsTimeAndBlocksFiring) {
  struct Case {
    const char* perk;
    float seconds;
  };
  // Set before `armed`, because the actor gets its model from this factory and the cast below
  // needs a SoldierLog.
  Actor::soldier_factory = [] { return std::make_unique<SoldierLog>(); };
  for (const Case c : {Case{"none", 0.42f}, Case{"quickhands", 0.294f}}) {
    SCOPED_TRACE(c.perk);
    Actor* a = armed("karn7", "hornet", Actor::Ctl::BOT, c.perk);
    WeaponView* v = view_of(a);
    auto* m = dynamic_cast<SoldierLog*>(a->model());
    ASSERT_NE(m, nullptr);
    a->weapons[0].mag = 5;
    a->c_reload = true;
    a->c_ads = true;
    // Leaves a reload running and the aim partly raised, so the switch has both to cancel.
    run(a, 10);
    ASSERT_TRUE(a->reloading);
    ASSERT_GT(a->ads_amt, 0.0f);
    sounds->plays.clear();
    shots->shot_ends.clear();
    a->c_switch = true;
    a->c_fire = true;
    run(a, 1);
    // The weapon changes in the very step of the command; the time that follows only holds back
    // firing and aiming.
    EXPECT_EQ(a->widx, 1);
    EXPECT_FALSE(a->reloading);
    EXPECT_FLOAT_EQ(a->ads_amt, 0.0f);
    EXPECT_EQ(m->gun, "hornet");
    EXPECT_EQ(v->changes, 1);
    ASSERT_EQ(sounds->count("mag_in"), 1);
    EXPECT_FLOAT_EQ(sounds->plays.back().vol, -10.0f);
    EXPECT_FLOAT_EQ(sounds->plays.back().pitch, 1.3f);
    EXPECT_NEAR(a->switch_t, c.seconds, 1e-5f);
    // the aim stays down while the switch runs, fire held all along
    const int first = steps_until(a, 60, [this] { return shots->shots() > 0; });
    // 0.42 s is 25.2 steps and so 26; with quickhands 0.294 s is 17.64 and so 18. Fire was held
    // from the start, so the shot marks the first step at which the weapon is free.
    EXPECT_GE(first, static_cast<int>(std::ceil(c.seconds * 60.0f)));
    EXPECT_LE(first, static_cast<int>(std::ceil(c.seconds * 60.0f)) + 2);
    EXPECT_EQ(shots->pellets.back().wi, 15);
    // two weapons alternate
    a->c_fire = false;
    a->c_switch = true;
    run(a, 1);
    EXPECT_EQ(a->widx, 0);
    a->queue_free();
  }
}

TEST_F(ActorWeapon, SwitchWithOneWeaponDoesNothing) {
  // With this flag set on the host the actor gets a single weapon although `armed` asks for two.
  shots->gun = true;
  Actor* a = armed("karn7");
  ASSERT_EQ(a->weapons.size(), 1u);
  a->c_switch = true;
  run(a, 1);
  EXPECT_EQ(a->widx, 0);
  EXPECT_FLOAT_EQ(a->switch_t, 0.0f);
  a->switch_weapon();
  EXPECT_FLOAT_EQ(a->switch_t, 0.0f);
}

// --- what blocks a shot

TEST_F(ActorWeapon, SprintOutDelaysTheFirstShot) {
  Actor* a = armed("karn7");
  a->c_sprint = true;
  a->c_move = {0.0f, 1.0f};
  run(a, 20);
  ASSERT_TRUE(a->sprinting);
  a->c_sprint = false;
  a->c_fire = true;  // fire held ends the sprint
  const int first = steps_until(a, 30, [this] { return shots->shots() > 0; });
  EXPECT_GE(first, 13);  // 0.2 s, counted from the step the sprint ended
  EXPECT_LE(first, 14);
}

TEST_F(ActorWeapon, NothingFiresWhileBlockedSwingingOrInsideTheExploration) {
  // blocked (vault, mantle, dive in the air)
  Actor* a = armed("karn7");
  for (int k = 0; k < 10; ++k) {
    a->c_fire = true;
    a->c_grenade = true;
    // The second argument says that the actor is blocked. Passing it here avoids staging a vault,
    // and it must hold back the grenade without using one up.
    a->_weapon_tick(DT, true);
  }
  EXPECT_EQ(shots->shots(), 0u);
  EXPECT_EQ(shots->throws.size(), 0u);
  EXPECT_GT(a->grenades, 0);

  // knife swing: 0.32 s
  Actor* b = armed("karn7");
  b->c_melee = true;
  const int first = steps_until(b, 40, [this, b] {
    // Set after each step, so the trigger is down from the second step on. 0.32 s is 19.2 steps,
    // so the shot leaves on the 20th step after the swing's own, the 21st in all.
    b->c_fire = true;
    return shots->shots() > 0;
  });
  EXPECT_EQ(first, 21);  // the swing's step, then 20 steps of swing

  // a magazine reload: fire held throughout, the first shot follows the reload
  Actor* r = armed("karn7");
  r->weapons[0].mag = 10;
  r->c_reload = true;
  run(r, 1);
  ASSERT_TRUE(r->reloading);
  // The knife part above has already fired, so the count is compared with a baseline and not with
  // zero.
  const size_t before_reload = shots->shots();
  const int after = steps_until(r, 200, [this, r, before_reload] {
    r->c_fire = true;
    return shots->shots() > before_reload;
  });
  EXPECT_FALSE(r->reloading);
  EXPECT_GE(after, static_cast<int>(std::ceil(2.2f * 60.0f)) - 2);
  EXPECT_LE(after, static_cast<int>(std::ceil(2.2f * 60.0f)) + 1);
  EXPECT_EQ(r->weapons[0].mag, 29) << "a full magazine, one shot out";

  // the exploration mode: no shot, and the aim comes down
  Actor* c = armed("karn7");
  c->c_ads = true;
  run(c, 30);
  ASSERT_FLOAT_EQ(c->ads_amt, 1.0f);
  c->in_backrooms = true;
  const size_t before = shots->shots();
  const int melees_before = shots->melees;
  c->c_fire = true;
  c->c_melee = c->c_grenade = c->c_streak = true;
  run(c, 30);
  EXPECT_EQ(shots->shots(), before);
  // Aiming is still commanded, so it is the mode that lowers the sight.
  EXPECT_FLOAT_EQ(c->ads_amt, 0.0f);
  EXPECT_EQ(shots->throws.size(), 0u);
  EXPECT_EQ(shots->streaks, 0);
  EXPECT_EQ(shots->melees, melees_before);
}

// --- spread, recoil and bloom

struct SpreadCase {
  const char* name;
  const char* id;
  Stance stance;
  Vec3 vel;
  bool grounded;
  float ads;
  float bloom;
  float spread;
};

TEST_F(ActorWeapon, SpreadByMovementStanceAndAim) {
  // Spreads are in degrees. From a hip spread of 2.4, speed adds a tenth of it per m/s (2.4 * 1.7
  // = 4.08 at 7 m/s), crouching multiplies by 0.8, prone by 0.65 and the air by 1.6, while bloom
  // is added on top. Aim blends towards the aimed value by its square: at half aim a quarter of
  // the way from 2.4 to 0.08, which is 1.82. The scoped weapons keep their full hip spread below
  // 0.92 and only then join the blend.
  const SpreadCase cases[] = {
      {"hip still", "karn7", Stance::STAND, {0, 0, 0}, true, 0.0f, 0.0f, 2.4f},
      {"hip at 7 m/s", "karn7", Stance::STAND, {0, 0, -7}, true, 0.0f, 0.0f, 4.08f},
      {"vertical speed ignored", "karn7", Stance::STAND, {0, -7, 0}, true, 0.0f, 0.0f, 2.4f},
      {"crouching", "karn7", Stance::CROUCH, {0, 0, 0}, true, 0.0f, 0.0f, 1.92f},
      {"prone", "karn7", Stance::PRONE, {0, 0, 0}, true, 0.0f, 0.0f, 1.56f},
      {"in the air", "karn7", Stance::STAND, {0, 0, 0}, false, 0.0f, 0.0f, 3.84f},
      {"bloom", "karn7", Stance::STAND, {0, 0, 0}, true, 0.0f, 1.0f, 3.4f},
      {"aimed", "karn7", Stance::STAND, {0, 0, -7}, true, 1.0f, 0.0f, 0.08f},
      {"half aimed", "karn7", Stance::STAND, {0, 0, 0}, true, 0.5f, 0.0f, 1.82f},
      {"scope below 0.92", "longreach", Stance::STAND, {0, 0, 0}, true, 0.91f, 0.0f, 6.5f},
      {"scope fully up", "longreach", Stance::STAND, {0, 0, 0}, true, 1.0f, 0.0f, 0.0f},
      {"scope at 0.92", "vigil", Stance::STAND, {0, 0, 0}, true, 0.92f, 0.0f, 5.0f * (1.0f - 0.8464f)},
      {"shotgun aimed", "breaker", Stance::STAND, {0, 0, 0}, true, 1.0f, 0.0f, 3.0f},
  };
  for (const SpreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* a = armed(c.id);
    // Written without a step in between, since a step would move these values: bloom decays, and
    // the aim sinks unless it is held.
    a->stance = c.stance;
    a->vel = c.vel;
    a->grounded = c.grounded;
    a->ads_amt = c.ads;
    a->bloom = c.bloom;
    EXPECT_NEAR(a->current_spread(), c.spread, 1e-4f);
    a->queue_free();
  }
}

TEST_F(ActorWeapon, AimingBlendsInAndOut) {
  struct Case {
    const char* perk;
    float in_seconds;
  };
  for (const Case c : {Case{"none", 0.25f}, Case{"quickhands", 0.175f}}) {
    SCOPED_TRACE(c.perk);
    Actor* a = armed("karn7", "p5", Actor::Ctl::BOT, c.perk);
    a->c_ads = true;
    // 0.25 s is 15 steps and 0.175 s is 10.5. Lowering runs 1.3 times as fast, 15 / 1.3 = 11.5
    // steps.
    const int in = steps_until(a, 60, [a] { return a->ads_amt >= 1.0f; });
    EXPECT_NEAR(in, c.in_seconds * 60.0f, 1.0f);
    a->c_ads = false;
    const int out = steps_until(a, 60, [a] { return a->ads_amt <= 0.0f; });
    EXPECT_NEAR(out, c.in_seconds * 60.0f / 1.3f, 1.0f);
    a->queue_free();
  }
}

TEST_F(ActorWeapon, AimedShotsLandTighterThanHipShots) {
  // widest pellet angle over many shots of the submachine gun
  auto widest = [this](bool aimed) {
    Actor* a = armed("wasp");
    a->seed_shots(11);
    float w = 0.0f;
    for (int i = 0; i < 200; ++i) {
      // What a shot changes is put back before the next one, so each of the 200 shots is fired at
      // the plain spread and no waiting for the cooldown is needed.
      a->ads_amt = aimed ? 1.0f : 0.0f;
      a->c_ads = aimed;
      a->bloom = 0.0f;
      a->recoil = Vec2(0.0f);
      a->fire_cd = 0.0f;
      a->weapons[0].mag = 10;
      shots->pellets.clear();
      a->c_fire = true;
      a->_weapon_tick(DT, false);
      for (const ShotHost::Pellet& p : shots->pellets) w = std::max(w, angle_deg(p.dir, p.aim));
    }
    a->queue_free();
    return w;
  };
  const float hip = widest(false), ads = widest(true);
  // No pellet may leave the cone, and the lower bounds show that the shots fill it nearly to its
  // edge. Without them a spread of zero would pass.
  EXPECT_LE(hip, 1.7f + 1e-3f);
  EXPECT_GT(hip, 1.5f);
  EXPECT_LE(ads, 0.15f + 1e-3f);
  EXPECT_GT(ads, 0.12f);
}

// A floor of 2.4 degrees applies to the pellets but not to the value current_spread reports. A
// pellet beyond the reported spread therefore proves that the floor was used.
TEST_F(ActorWeapon, PelletWeaponsNeverSpreadBelowTheFloor) {
  // prone and still, the pump shotgun's own spread is 2.34 degrees
  Actor* a = armed("breaker");
  a->_set_stance(Stance::PRONE);
  a->seed_shots(3);
  float widest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    a->bloom = 0.0f;
    a->recoil = Vec2(0.0f);
    a->fire_cd = 0.0f;
    a->weapons[0].mag = 7;
    ASSERT_NEAR(a->current_spread(), 2.34f, 1e-4f);
    shots->pellets.clear();
    a->c_fire = true;
    // This weapon fires once per press, so the previous trigger state has to be cleared, or only
    // the first round of the loop would shoot.
    a->prev_fire = false;
    a->_weapon_tick(DT, false);
    ASSERT_EQ(shots->pellets.size(), 8u);
    for (const ShotHost::Pellet& p : shots->pellets) widest = std::max(widest, angle_deg(p.dir, p.aim));
  }
  EXPECT_GT(widest, 2.34f);
  EXPECT_LE(widest, 2.4f + 1e-3f);
  EXPECT_EQ(shots->shot_ends.back(), 8u);
}

TEST_F(ActorWeapon, EqualSeedsGiveEqualPelletsOnBothEnds) {
  // the same actor id on two machines, seeded from the same command frame
  auto shoot = [this](int64_t seq) {
    Actor* a = armed("breaker", "p5", Actor::Ctl::BOT, "none", 9);
    a->yaw = 0.7f;
    a->pitch = -0.2f;
    a->recoil = Vec2(0.5f, -0.3f);
    a->seed_shots(seq);
    shots->pellets.clear();
    hold(a, 1);
    std::vector<Vec3> dirs;
    for (const ShotHost::Pellet& p : shots->pellets) dirs.push_back(p.dir);
    // Copied before the actor is released. The recoil is compared as well, since a difference
    // there would turn the aim of the next shot.
    const Vec2 recoil = a->recoil;
    a->queue_free();
    return std::make_pair(dirs, recoil);
  };
  const auto client = shoot(1234);
  const auto server = shoot(1234);
  ASSERT_EQ(client.first.size(), 8u);
  EXPECT_EQ(client.first, server.first);
  EXPECT_EQ(client.second, server.second);
  EXPECT_NE(shoot(1235).first, client.first);
  for (const Vec3& d : client.first) EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);

  // the server's side seeds by the formula itself
  Actor* s = armed("karn7", "p5", Actor::Ctl::BOT, "none", 9);
  s->seed_shots(77);
  // In numbers, 77 * 7919 + 9 * 104729 = 1552324: the sequence number and the actor's id both
  // enter the seed. A change to this formula on one side alone would make the client's shots
  // differ from the server's.
  Rng r(77u * 7919u + 9u * 104729u);
  EXPECT_EQ(s->rng.next_u32(), r.next_u32());
}

struct RecoilCase {
  Stance stance;
  float factor;
};

TEST_F(ActorWeapon, RecoilPerShotByStanceAndItsRecovery) {
  for (const RecoilCase c : {RecoilCase{Stance::STAND, 1.0f}, RecoilCase{Stance::CROUCH, 0.8f},
                             RecoilCase{Stance::PRONE, 0.6f}}) {
    SCOPED_TRACE(static_cast<int>(c.stance));
    // The kick is random, so twenty seeds test the bounds.
    for (int64_t seq = 1; seq <= 20; ++seq) {
      Actor* a = armed("anvil");
      a->_set_stance(c.stance);
      a->seed_shots(seq);
      a->c_fire = true;
      a->_weapon_tick(DT, false);
      ASSERT_EQ(a->shot_seq, 1);
      const float kv = 4.6f * c.factor, kh = 1.0f * c.factor;
      // The x part is always positive, 80 to 120 percent of its base: 3.68 to 5.52 standing and
      // 2.21 to 3.31 prone. The y part can go to either side, up to its full base.
      EXPECT_GE(a->recoil.x, 0.8f * kv - 1e-4f);
      EXPECT_LE(a->recoil.x, 1.2f * kv + 1e-4f);
      EXPECT_LE(std::abs(a->recoil.y), kh + 1e-4f);
      a->queue_free();
    }
  }
  // the revolver recovers at 6 per second: after 0.5 s, e^-3 of the kick is left
  Actor* a = armed("anvil");
  hold(a, 1);
  const Vec2 kick = a->recoil;
  a->c_fire = false;
  run(a, 30);
  EXPECT_NEAR(a->recoil.x, kick.x * std::exp(-3.0f), 1e-3f);
  EXPECT_NEAR(a->recoil.y, kick.y * std::exp(-3.0f), 1e-3f);
}

TEST_F(ActorWeapon, BloomGrowsPerShotUpToItsCapAndDecays) {
  Actor* a = armed("karn7");
  a->weapons[0].mag = 1000;
  hold(a, 1);
  EXPECT_NEAR(a->bloom, 0.22f * 2.4f, 1e-4f);
  // Each shot adds 0.528 degrees and the 4.8 steps to the next take back
  // 0.42: the bloom creeps up and reaches its cap after about 25 shots.
  float highest = 0.0f;
  for (int k = 0; k < 240; ++k) {
    hold(a, 1);
    highest = std::max(highest, a->bloom);
  }
  EXPECT_NEAR(highest, 1.3f * 2.4f, 1e-4f);
  // The last shot may lie up to five steps back, and each step takes off 0.088 degrees.
  EXPECT_GT(a->bloom, 1.3f * 2.4f - 5.0f * DT * 2.2f * 2.4f) << "held at the cap";
  a->c_fire = false;
  const float held = a->bloom;
  run(a, 12);  // 2.2 x hip per second
  EXPECT_NEAR(a->bloom, held - 12.0f * DT * 2.2f * 2.4f, 1e-3f);
  // The 40 steps together are 0.67 s, a little more than the 1.3 / 2.2 = 0.59 s a full bloom
  // lasts.
  run(a, 28);  // the full 1.3 x hip is gone after 0.6 s
  EXPECT_FLOAT_EQ(a->bloom, 0.0f);
}

// --- shot reporting

TEST_F(ActorWeapon, EachShotReportsItsPelletsThenTellsTheView) {
  host->now = 12.5;
  Actor* a = armed("rivet", "p5", Actor::Ctl::BOT, "none");
  WeaponView* v = view_of(a);
  hold(a, 1);
  ASSERT_EQ(shots->pellets.size(), 8u);
  // A single entry holding 8: eight pellets are one report, one call to the view and one
  // cartridge, which takes the magazine from 8 to 7.
  ASSERT_EQ(shots->shot_ends, std::vector<size_t>{8u});
  for (const ShotHost::Pellet& p : shots->pellets) {
    EXPECT_EQ(p.shooter, a);
    EXPECT_EQ(p.wi, 13);
    EXPECT_EQ(p.weapon, "RIVET");
    EXPECT_NEAR(glm::distance(p.origin, a->eye_pos()), 0.0f, 1e-4f);
  }
  EXPECT_EQ(v->shots, 1);
  EXPECT_EQ(a->weapons[0].mag, 7);
  EXPECT_DOUBLE_EQ(a->last_fire_time, 12.5);
}

TEST_F(ActorWeapon, WeaponIndexOfTheCurrentWeapon) {
  Actor* a = armed("hornet", "breaker");
  EXPECT_EQ(a->widx_global(), 15);
  // widx is the slot in hand, widx_global the weapon's place in the full weapon list. An unknown
  // id has no place and gives -1, so a caller must check before using the result as an index.
  a->widx = 1;
  EXPECT_EQ(a->widx_global(), 4);
  a->weapons[1] = Actor::make_weapon("nonsense");
  EXPECT_EQ(a->widx_global(), -1);
}

// --- knife, grenade and streak

TEST_F(ActorWeapon, KnifeSwingsEveryEightTenthsOfASecond) {
  Actor* a = armed("karn7", "p5", Actor::Ctl::LOCAL);
  WeaponView* v = view_of(a);
  sounds->plays.clear();
  std::vector<int> at;
  for (int k = 0; k < 120; ++k) {
    // Asked for in every step, but a swing is taken only once per 0.8 s or 48 steps: at about 0,
    // 48 and 96 within the 120.
    a->c_melee = true;
    const int before = shots->melees;
    run(a, 1);
    if (shots->melees > before) at.push_back(k);
  }
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], 0);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 48, 1);
  EXPECT_EQ(v->melees, 3);
  ASSERT_EQ(sounds->count("swish"), 3);
  EXPECT_FALSE(sounds->plays[0].positional);
  EXPECT_FLOAT_EQ(sounds->plays[0].vol, -8.0f);  // -4 dB, 4 dB lower for the own player
}

TEST_F(ActorWeapon, GrenadeThrowFromTheEyesAlongTheAim) {
  Actor* a = armed("karn7");
  a->pitch = 0.3f;
  a->c_grenade = true;
  run(a, 1);
  ASSERT_EQ(shots->throws.size(), 1u);
  EXPECT_EQ(a->grenades, 0);
  const Vec3 dir = a->aim_dir();
  EXPECT_NEAR(glm::distance(shots->throws[0].origin, a->eye_pos() + dir * 0.5f), 0.0f, 1e-3f);
  // 17 m/s along the aim, 3 m/s upward and 40 percent of the thrower's own velocity.
  EXPECT_NEAR(glm::distance(shots->throws[0].velocity, dir * 17.0f + Vec3(0.0f, 3.0f, 0.0f) + a->vel * 0.4f), 0.0f,
              1e-3f);
  // none left
  run(a, 70);
  // The 70 steps outlast the wait of 1 s between throws, so only the empty count can refuse this
  // one.
  a->c_grenade = true;
  run(a, 1);
  EXPECT_EQ(shots->throws.size(), 1u);

  // a second one only after 1 s
  Actor* b = armed("karn7");
  b->grenades = 3;
  shots->throws.clear();
  std::vector<int> at;
  for (int k = 0; k < 90; ++k) {
    b->c_grenade = true;
    const size_t before = shots->throws.size();
    run(b, 1);
    if (shots->throws.size() > before) at.push_back(k);
  }
  // Throws come at about steps 0 and 60; a third would need step 120, past the end of the loop,
  // though a grenade is left.
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[1] - at[0], 60, 1);
}

TEST_F(ActorWeapon, GrenadeThrownRunningFliesFaster) {
  Actor* a = armed("karn7");
  a->c_grenade = true;
  run(a, 1);
  Actor* b = armed("karn7");
  b->c_move = {0.0f, 1.0f};
  run(b, 30);
  ASSERT_GT(hspeed(b), 4.0f);
  b->c_grenade = true;
  run(b, 1);
  ASSERT_EQ(shots->throws.size(), 2u);
  const Vec3 standing = shots->throws[0].velocity, running = shots->throws[1].velocity;
  EXPECT_GT(std::hypot(running.x, running.z), std::hypot(standing.x, standing.z) + 1.0f);
  // Both look the same way, so the throw along the aim and the lift cancel out and only the
  // carried part is left. At 5 m/s that is 2 m/s.
  EXPECT_NEAR(glm::distance(running - standing, b->vel * 0.4f), 0.0f, 0.2f);
}

TEST_F(ActorWeapon, GrenadeDoesNotEndAReload) {
  Actor* a = armed("karn7");
  a->weapons[0].mag = 0;
  run(a, 1);
  // Started by the empty magazine without a command. A knife swing would end it, a throw does not.
  ASSERT_TRUE(a->reloading);
  a->c_grenade = true;
  run(a, 1);
  EXPECT_EQ(shots->throws.size(), 1u);
  EXPECT_TRUE(a->reloading);
}

TEST_F(ActorWeapon, StreakCommandAsksTheHost) {
  Actor* a = armed("karn7");
  a->c_streak = true;
  run(a, 1);
  EXPECT_EQ(shots->streaks, 1);
  run(a, 1);
  EXPECT_EQ(shots->streaks, 1) << "one-shot";
}

TEST_F(ActorWeapon, StreakCostsAndReadiness) {
  struct Case {
    int i;
    int pts;
    bool used;
    int cost;
    bool ready;
  };
  // A streak is ready when the points reach its cost, 400, 600 or 800, and it has not been used:
  // 399 fails and 400 passes. An index outside 0 to 2 costs 0 and has to be refused by its range,
  // since 5000 points would cover a cost of 0.
  const Case cases[] = {
      {0, 399, false, 400, false}, {0, 400, false, 400, true}, {0, 900, true, 400, false},
      {1, 600, false, 600, true},  {2, 799, false, 800, false}, {2, 800, false, 800, true},
      {3, 5000, false, 0, false},  {-1, 5000, false, 0, false},
  };
  Actor* a = armed("karn7");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i);
    a->streak_pts = c.pts;
    a->streak_used = {false, false, false};
    // Only a row marked used gets here, and that one has a valid index; -1 would address outside
    // the array.
    if (c.used) a->streak_used[static_cast<size_t>(c.i)] = true;
    EXPECT_EQ(Actor::streak_cost(c.i), c.cost);
    EXPECT_EQ(a->streak_ready(c.i), c.ready);
  }
}

// --- sounds by role

TEST_F(ActorWeapon, HandlingSoundsAreSilentInTheServerRole) {
  shots->server_role = true;
  Actor* a = armed("breaker");
  a->weapons[0].mag = 3;
  a->c_reload = true;
  // Long enough for four shells of 30 steps and the closing pump.
  run(a, 200);
  a->c_melee = true;
  run(a, 1);
  EXPECT_TRUE(sounds->plays.empty());
}

}  // namespace
}  // namespace quorl::test
