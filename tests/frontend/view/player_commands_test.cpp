// The player view's fixed step (commands per match state, touch auto-fire,
// the streak press and targeting, class cycling) and its feedback callbacks.
#include "view_fixture.h"

namespace quorl::test {
namespace {

// Feeds the view intents through its InputSource, runs a fixed step and reads the outcome from the
// actor's c_ commands, the match's strikes, the settings, the popups and the recorded sounds. Most
// tests call the view's functions directly; the auto-fire test steps the whole tree, because it
// needs a target in the match's list. Streaks extends Commands with a match in play and points to
// spend. Tests that loop over cases share one match, so each round must first put back whatever
// the round before changed.
constexpr float DT = 1.0f / 60.0f;

class Commands : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    start(1);
    v = views[0];
    in = v->input;
  }
  // Every intent held or pressed, commands cleared, one fixed step of the view.
  void press_all_and_step() {
    // Without this, a command left from the previous case could pass for one given in this step.
    me->commands() = ActorCommands{};
    in->move = Vec2(0.0f, 1.0f);
    in->fire = in->ads = in->sprint = true;
    in->jump = in->reload = in->melee = in->grenade = in->stance_tap = true;
    v->fixed_step(DT);
  }
  PlayerView* v = nullptr;
  InputSource* in = nullptr;
};

// Firing has its own column because warm-up allows everything else; the other commands follow the
// column for moving. The streak intent is not pressed, so c_streak stays false in each case.
TEST_F(Commands, PerStateWarmupMovesWithoutFiringAndTheRestStandStill) {
  struct Case {
    const char* what;
    std::string state;
    bool alive, enabled, targeting;
    bool moves, fires;
  };
  const Case cases[] = {
      {"play", "play", true, true, false, true, true},
      {"warm-up", "warmup", true, true, false, true, false},
      {"lobby", "lobby", true, true, false, false, false},
      {"end", "end", true, true, false, false, false},
      {"dead", "play", false, true, false, false, false},
      {"menu open", "play", true, false, false, false, false},
      {"targeting", "play", true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    match->state = c.state;
    me->set_alive_state(c.alive);
    in->enabled = c.enabled;
    v->targeting = c.targeting;
    press_all_and_step();
    EXPECT_EQ(me->c_move, c.moves ? Vec2(0.0f, 1.0f) : Vec2(0.0f));
    EXPECT_EQ(me->c_fire, c.fires);
    EXPECT_EQ(me->c_ads, c.moves);
    EXPECT_EQ(me->c_sprint, c.moves);
    EXPECT_EQ(me->c_jump, c.moves);
    EXPECT_EQ(me->c_reload, c.moves);
    EXPECT_EQ(me->c_melee, c.moves);
    EXPECT_EQ(me->c_grenade, c.moves);
    EXPECT_EQ(me->c_stance_tap, c.moves);
    EXPECT_FALSE(me->c_streak);
    // One-shots are used or lost, never kept for later.
    EXPECT_FALSE(in->jump || in->reload || in->melee || in->grenade || in->stance_tap);
  }
}

TEST_F(Commands, SlotKeysSwitchOnlyToAnotherCarriedWeapon) {
  match->state = "play";
  ASSERT_EQ(me->weapons.size(), 2u);
  struct Case {
    int req, widx;
    bool alive, switches;
  };
  // With two weapons the valid slots are 0 and 1. Asking for 1 while holding 0 switches; asking
  // for the one in hand, for slot 2 past the end, or while dead does not.
  const Case cases[] = {{1, 0, true, true}, {0, 0, true, false}, {2, 0, true, false}, {1, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.req << " " << c.widx << " " << c.alive);
    me->commands() = ActorCommands{};
    me->widx = c.widx;
    me->set_alive_state(c.alive);
    G::settings.set("variant", 0);
    in->slot_req = c.req;
    v->fixed_step(DT);
    EXPECT_EQ(me->c_switch, c.switches);
    // A refused request is dropped as well; otherwise a dead player's key press could switch
    // weapons after the respawn.
    EXPECT_EQ(in->slot_req, -1);
  }
}

TEST_F(Commands, TouchAutoFireFiresAPumpTwoStepsInFourteenAndAnAutomaticEveryStep) {
  G::settings.set("auto_fire", true);
  match->_set_state("play");
  // Almost straight ahead at a yaw of 0, the aim that each step below sets again.
  Actor* t = other(1, at_angle(0.01f, 10.0f));
  t->spawn_protect = 1e6f;  // it must stay alive under fire
  in->last_device = "touch";
  tree->step_lockstep();  // the target joins the match's list
  v->_assist_t = 0.0f;
  struct Case {
    const char* weapon;
    int fired;
  };
  // 28 steps are two full rounds of 14, so the pump fires 2 x 2 = 4 times wherever in its round
  // the count begins.
  for (const Case& c : {Case{"breaker", 4}, Case{"karn7", 28}}) {
    SCOPED_TRACE(c.weapon);
    me->weapons = {Actor::make_weapon(c.weapon)};
    me->widx = 0;
    int fired = 0;
    for (int i = 0; i < 28; ++i) {
      in->last_device = "touch";
      // The aim is put back before each step, so nothing that turned it in the step before can
      // take it off the target.
      me->yaw = 0.0f;
      me->pitch = 0.0f;
      tree->step_lockstep();
      ASSERT_TRUE(v->on_enemy) << i;
      fired += me->c_fire ? 1 : 0;
    }
    EXPECT_EQ(fired, c.fired);
  }
  // Out of range (1.2 x the far falloff), or with a mouse: no auto-fire.
  me->weapons = {Actor::make_weapon("breaker")};
  // Half a metre past the limit, in the same direction, so that distance alone is what stops the
  // fire.
  t->teleport(at_angle(0.01f, 1.2f * G::wdata("breaker").rng[1] + 0.5f));
  int fired = 0;
  for (int i = 0; i < 28; ++i) {
    in->last_device = "touch";
    me->yaw = me->pitch = 0.0f;
    tree->step_lockstep();
    fired += me->c_fire ? 1 : 0;
  }
  EXPECT_EQ(fired, 0);
}

class Streaks : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    match->_set_state("play");
    me->streak_pts = 10000;
  }
  // Presses a streak key for one fixed step: idx names a streak, and -1 is the generic key, which
  // leaves the choice to the view.
  void press(int idx) {
    in->streak = true;
    in->streak_idx = idx;
    v->fixed_step(DT);
  }
};

TEST_F(Streaks, TheGenericKeyUsesTheHighestReadyAndTheArtilleryKeyOpensTargeting) {
  press(-1);
  EXPECT_TRUE(me->streak_used[2]);  // the sentry
  EXPECT_FALSE(v->targeting);
  press(1);
  EXPECT_TRUE(v->targeting);
  // Opening the targeting does not spend the streak yet.
  EXPECT_FALSE(me->streak_used[1]);
  // Named but not ready: nothing, no fall-back.
  v->targeting = false;
  // Marking streak 0 as used makes it not ready, while streak 1 still is. Pressing 0 must then do
  // nothing rather than open the targeting for 1.
  me->streak_used[0] = true;
  press(0);
  EXPECT_FALSE(v->targeting);
  EXPECT_FALSE(me->streak_used[1]);
}

TEST_F(Streaks, TargetingCursorStartsAtTheActorAndMovesWithTheLook) {
  // bounds: (-32, -24) to (32, 24)
  place(*me, Vec3(16.0f, 0.0f, -12.0f), 0.0f);
  press(1);
  ASSERT_TRUE(v->targeting);
  // The cursor is the actor's place as a fraction of the bounds: (16 + 32) / 64 = 0.75 across and
  // (-12 + 24) / 48 = 0.25 along z.
  EXPECT_NEAR(v->target_cursor.x, 0.75f, 1e-6f);
  EXPECT_NEAR(v->target_cursor.y, 0.25f, 1e-6f);
  // The look moves the cursor, not the aim; each part clamps to 0..1.
  const float yaw = me->yaw;
  v->targeting_frame(Vec2(0.1f, 0.1f));
  // A positive look lowers both parts, by 0.045 and 0.06. On an area of 64 x 48 both come to 2.88
  // m, so the cursor covers the same ground either way.
  EXPECT_NEAR(v->target_cursor.x, 0.705f, 1e-5f);
  EXPECT_NEAR(v->target_cursor.y, 0.19f, 1e-5f);
  EXPECT_EQ(me->yaw, yaw);
  v->targeting_frame(Vec2(-5.0f, 5.0f));
  // Unclamped, x would pass 1 and y would fall below 0.
  EXPECT_EQ(v->target_cursor, Vec2(1.0f, 0.0f));
  EXPECT_TRUE(v->targeting);
}

TEST_F(Streaks, TargetingConfirmBeatsCancelAndOnlyFreshPressesCount) {
  struct Case {
    const char* what;
    bool fire, prev_fire, ads, prev_ads, alive;
    bool strikes, stays;
  };
  // Only a press that was up in the frame before counts. When both are fresh, fire wins and the
  // strike is called; a dead player gets no strike even from fresh fire.
  const Case cases[] = {
      {"fresh fire and aim", true, false, true, false, true, true, false},
      {"fresh fire", true, false, false, false, true, true, false},
      {"held fire", true, true, false, false, true, false, true},
      {"fresh aim cancels", false, false, true, false, true, false, false},
      {"held aim", false, false, true, true, true, false, true},
      {"dead cancels", true, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    me->set_alive_state(true);
    // An earlier round may have used the streak, and a used one would not open the targeting
    // again.
    me->streak_used = {};
    match->strikes.clear();
    press(1);
    ASSERT_TRUE(v->targeting);
    // The actor dies only after the targeting has opened, so this case tests the frame's own check
    // and not the opening.
    me->set_alive_state(c.alive);
    v->target_cursor = Vec2(0.25f, 1.0f);
    in->fire = c.fire;
    in->ads = c.ads;
    // Set after press(), right before the frame under test, so that the fixed step inside press()
    // cannot change them.
    v->_prev_fire = c.prev_fire;
    v->_prev_ads = c.prev_ads;
    v->targeting_frame(Vec2(0.0f));
    EXPECT_EQ(v->targeting, c.stays);
    ASSERT_EQ(match->strikes.size(), c.strikes ? 1u : 0u);
    if (c.strikes) {
      // The cursor maps back to the ground: -32 + 0.25 x 64 = -16 and -24 + 1 x 48 = 24.
      EXPECT_NEAR(match->strikes[0].pos.x, -16.0f, 1e-4f);
      EXPECT_NEAR(match->strikes[0].pos.z, 24.0f, 1e-4f);
    }
    v->targeting = false;
  }
}

TEST_F(Streaks, DeathEndsTargeting) {
  press(1);
  ASSERT_TRUE(v->targeting);
  v->on_death();
  EXPECT_FALSE(v->targeting);
}

TEST_F(Streaks, NoTargetingOnAnArenaWithoutArea) {
  // A width of 0 leaves no fraction to place the cursor by, so the targeting stays shut though the
  // streak is ready.
  match->arena.bounds_size = Vec3(0.0f, 8.0f, 48.0f);
  press(1);
  EXPECT_FALSE(v->targeting);
  match->arena.bounds_size = Vec3(64.0f, 8.0f, 48.0f);
  place(*me, Vec3(90.0f, 0.0f, -90.0f), 0.0f);  // outside: the cursor is clamped
  press(1);
  EXPECT_TRUE(v->targeting);
  // Unclamped, the place would be (90 + 32) / 64, about 1.91, and (-90 + 24) / 48, about -1.38.
  EXPECT_EQ(v->target_cursor, Vec2(1.0f, 0.0f));
}

TEST_F(Commands, DeadPlayerCyclesClassesAndCustomMovesOn) {
  struct Case {
    int cls, variant;
    int next_cls, next_variant;
  };
  // The variant advances first; after a class's last one comes the next class at variant 0. Class
  // 3 goes straight on to class 0 whatever its variant, even 7.
  const Case cases[] = {{0, 0, 0, 1}, {0, 3, 1, 0}, {1, 4, 2, 0}, {2, 3, 3, 0}, {3, 0, 0, 0}, {3, 7, 0, 0}};
  me->set_alive_state(false);
  match->state = "play";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls << "/" << c.variant);
    G::settings.set("cls", c.cls);
    G::settings.set("variant", c.variant);
    sound->played.clear();
    in->switch_w = true;
    v->fixed_step(DT);
    EXPECT_EQ(G::settings.get("cls").as_int(), c.next_cls);
    EXPECT_EQ(G::settings.get("variant").as_int(), c.next_variant);
    EXPECT_EQ(me->loadout, G::loadout());
    ASSERT_EQ(sound->played.size(), 1u);
    EXPECT_EQ(sound->played[0].name, "ui");
    EXPECT_EQ(sound->played[0].db, -8.0f);
  }
  // Not once the match is over.
  match->state = "end";
  // The last case left the variant at 0. From 0/0 a press that worked would give 0/1, so an
  // unchanged pair shows it was ignored.
  G::settings.set("cls", 0);
  in->switch_w = true;
  v->fixed_step(DT);
  EXPECT_EQ(G::settings.get("variant").as_int(), 0);
  EXPECT_EQ(G::settings.get("cls").as_int(), 0);
}

TEST_F(Commands, KillChainPopupsAndTheirCapOfFive) {
  Actor* victim = other(1, Vec3(5.0f, 0.0f, 5.0f), "vëx-9");
  auto texts = [&] {
    std::vector<std::string> t;
    for (const PopupEntry& p : v->popups) t.push_back(p.text);
    return t;
  };
  match->now = 10.0;
  v->on_kill(*victim, true, Match::W_KNIFE);
  // The name is put in capitals for ASCII letters only, so the ë stays small.
  EXPECT_EQ(texts(), (std::vector<std::string>{"+100", "ELIMINATED  VëX-9", "HEADSHOT", "CLOSE SHAVE"}));
  EXPECT_EQ(v->hit_t, 0.3f);
  // 3.4 s later: a chain; then each kill 1 s apart.
  const double times[] = {13.4, 14.4, 15.4, 16.4, 17.4};
  // Names for the second kill of the chain onwards; from the fourth on the name no longer changes.
  const char* chain[] = {"DOUBLE DOWN", "TRIPLE THREAT", "ONSLAUGHT", "ONSLAUGHT", "ONSLAUGHT"};
  for (int i = 0; i < 5; ++i) {
    v->popups.clear();
    match->now = times[i];
    v->on_kill(*victim, false, 0);
    std::vector<std::string> want{"+100", "ELIMINATED  VëX-9", chain[i]};
    if (i == 3) want.push_back("UNTOUCHABLE  x5");  // the fifth kill of this life, not the sixth
    EXPECT_EQ(texts(), want) << i;
  }
  // A kill 3.5 s after the last breaks the chain.
  v->popups.clear();
  match->now = 20.9;
  v->on_kill(*victim, false, 0);
  EXPECT_EQ(texts().size(), 2u);
  // However many kills pile up, at most five popups, the newest kept.
  for (int i = 0; i < 4; ++i) v->on_kill(*victim, true, Match::W_KNIFE);
  EXPECT_EQ(v->popups.size(), 5u);
  // The kill at 20.9 began a new chain and these four follow at the same moment, making five. The
  // chain's text is pushed after the headshot and knife ones, so it is the last.
  EXPECT_EQ(v->popups.back().text, "ONSLAUGHT");
  // Death starts the chain and the life's count over: a kill soon after is
  // a double again, and five more make the next untouchable.
  v->on_death();
  // The first kill comes 1 s after the last one before the death, still within the chain's time,
  // so it reads as a double and not as a longer chain.
  for (int i = 0; i < 5; ++i) {
    v->popups.clear();
    match->now += 1.0;
    v->on_kill(*victim, false, 0);
    if (i == 0) EXPECT_EQ(texts().back(), "DOUBLE DOWN");
  }
  EXPECT_EQ(texts().back(), "UNTOUCHABLE  x5");
}

TEST_F(Commands, FeedbackCallbacksLeaveTheirMarksAndSounds) {
  v->on_damage(Vec3(4.0f, 1.0f, 0.0f), 30.0f);
  ASSERT_EQ(sound->played.size(), 1u);
  EXPECT_EQ(sound->played[0].name, "hurt");
  EXPECT_EQ(sound->played[0].db, -5.0f);
  EXPECT_GE(sound->played[0].pitch, 0.9f);
  EXPECT_LE(sound->played[0].pitch, 1.1f);
  EXPECT_EQ(v->dmg_flash, 1.0f);
  ASSERT_EQ(v->dmg_dirs.size(), 1u);
  EXPECT_NEAR(v->shake, 0.6f, 1e-6f);

  sound->played.clear();
  v->on_hit_confirm(true, true);
  ASSERT_EQ(sound->played.size(), 2u);
  EXPECT_EQ(sound->played[0].name, "hit");
  EXPECT_EQ(sound->played[0].pitch, 1.15f);
  EXPECT_EQ(sound->played[1].name, "kill");
  EXPECT_TRUE(v->hit_kill);

  // Markers and popups age away with the frames.
  v->popups.push_back(PopupEntry{"x", 0.5f, 18.0f, Vec3(1.0f)});
  // 70 frames are about 1.17 s, long enough for the damage flash, the direction mark and the popup
  // to run out.
  for (int i = 0; i < 70; ++i) v->frame(DT);
  EXPECT_TRUE(v->dmg_dirs.empty());
  EXPECT_TRUE(v->popups.empty());
  EXPECT_EQ(v->dmg_flash, 0.0f);

  // Explosions shake by distance, up to 22 m.
  v->shake = 0.0f;
  v->on_explosion(me->feet() + Vec3(11.0f, 0.0f, 0.0f));
  EXPECT_NEAR(v->shake, 0.9f, 1e-5f);
  v->shake = 0.0f;
  v->on_explosion(me->feet() + Vec3(22.0f, 0.0f, 0.0f));
  EXPECT_EQ(v->shake, 0.0f);

  // A spawn clears what the death left.
  v->killed_by = "Rook";
  // Leaves a fresh mark and flash, so that finding them gone after the spawn means something.
  v->on_damage(Vec3(0.0f), 5.0f);
  v->on_spawn();
  EXPECT_EQ(v->killed_by, "");
  EXPECT_TRUE(v->dmg_dirs.empty());
  EXPECT_EQ(v->dmg_flash, 0.0f);
}

}  // namespace
}  // namespace quorl::test
