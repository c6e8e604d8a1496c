// The on-screen controls as a player's fingers meet them: layout on a few
// overlay sizes, stored layouts (good and hostile), the stick, the buttons,
// the hotbar, hit-testing and the desktop ALT mode.
#include "touch_fixture.h"

#include <cmath>
#include <limits>

namespace quorl::test {
namespace {

// One distance near zero checks both coordinates of a position at once.
float dist(Vec2 a, Vec2 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// --- layout --------------------------------------------------------------------------

TEST_F(TouchTest, DefaultAndLeftHandedLayoutsOnSeveralSizes) {
  // `u` is the unit the whole layout is measured in. The listed values follow height / 720, held
  // between 0.55 and 1.6, then multiplied by the scale: 360 gives 0.5, raised to 0.55, and times
  // 1.4 that is 0.77.
  struct Case {
    float w, h, scale;
    bool lefty;
    float u;
  } cases[] = {
      {1280, 720, 1.0f, false, 1.0f}, {1280, 720, 1.0f, true, 1.0f},   {640, 360, 1.0f, false, 0.55f},
      {640, 360, 1.4f, true, 0.77f},  {2560, 1440, 1.0f, false, 1.6f}, {2560, 1440, 0.7f, false, 1.12f},
      {720, 1280, 1.0f, true, 1.6f},
  };
  for (const Case& c : cases) {
    // Settings go in before begin() so that the first layout already uses them.
    G::reset();
    G::settings.set("lefty", c.lefty);
    G::settings.set("hud_scale", c.scale);
    begin(c.w, c.h);
    const float u = tc().u;
    EXPECT_NEAR(u, c.u, 1e-4f) << c.h;
    // Controls hang on the bottom corners at fixed distances in units. At 640 x 360 with u = 0.55
    // the right-handed stick sits at (82.5, 272); left-handed play mirrors x and leaves y alone.
    const Vec2 stick = c.lefty ? Vec2(c.w - 150 * u, c.h - 160 * u) : Vec2(150 * u, c.h - 160 * u);
    const Vec2 fire = c.lefty ? Vec2(132 * u, c.h - 170 * u) : Vec2(c.w - 132 * u, c.h - 170 * u);
    EXPECT_NEAR(dist(tc().stick_origin(), stick), 0.0f, 1e-3f) << c.w << "x" << c.h << " lefty " << c.lefty;
    EXPECT_NEAR(dist(at("fire"), fire), 0.0f, 1e-3f) << c.w << "x" << c.h << " lefty " << c.lefty;
    EXPECT_NEAR(r("fire"), 62 * u, 1e-3f);
    // The top-right and centre anchors mirror as well.
    const float pause_x = c.lefty ? 42 * u : c.w - 42 * u;
    EXPECT_NEAR(at("pause").x, pause_x, 1e-3f);
    EXPECT_NEAR(at("interact").y, c.h / 2 + 40 * u, 1e-3f);
    const Vec2 hot(c.w / 2, c.h - 66 * u);
    // The two slots start 122 units left and 4 units right of the hotbar's centre, so they are 126
    // units apart. They stay put in left-handed mode.
    EXPECT_NEAR(tc().slot(0).pos.x, hot.x - 122 * u, 1e-3f);
    EXPECT_NEAR(tc().slot(1).pos.x, hot.x + 4 * u, 1e-3f);
    EXPECT_NEAR(tc().slot(0).pos.y, hot.y, 1e-3f);
    // GoogleTest sets up a fixture once per test, so each case takes it down and rebuilds it by
    // hand. The last round rebuilds it too, leaving something for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(TouchTest, ALayoutSavedOnALargeScreenKeepsItsFractionsOnASmallerOne) {
  begin(1920, 1080);
  // No completion action is given; the tools must cope with that when the editor closes.
  tc().start_edit(nullptr);
  // Move FIRE to (480, 270) and grow it, then save at 1920 x 1080.
  tc()._edit_press(1, at("fire"));
  drag(1, Vec2(480, 270));
  tc().touch_end(1);
  tc()._tool_action("bigger");
  // Measured against the default radius of 62 units, so it is the stored size factor, independent
  // of the screen.
  const float factor = r("fire") / (62 * tc().u);
  tc()._tool_action("done");
  // The new size must trigger a new layout by itself. The stored fractions are 480 / 1920 and 270
  // / 1080, both 0.25, which is (320, 180) here.
  tc().set_rect(Vec2(0.0f), Vec2(1280, 720), Vec2(1280, 720));
  EXPECT_NEAR(at("fire").x, 320.0f, 1e-2f);
  EXPECT_NEAR(at("fire").y, 180.0f, 1e-2f);
  EXPECT_NEAR(r("fire"), 62.0f * 1.0f * factor, 1e-3f) << "the factor scales with the new u";
  EXPECT_NEAR(factor, 1.1f, 1e-4f);
}

// A stored layout is outside input: every entry gives finite geometry on the
// overlay, and one bad entry costs the others nothing.
TEST_F(TouchTest, HostileStoredLayoutsGiveFiniteOnScreenGeometry) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Value fire;
    // Out-of-range numbers are clamped (the factor to 0.6 to 1.8, the position to 0 to 1), while
    // entries of the wrong shape or with non-finite numbers are dropped whole in favour of the
    // default.
    float want_factor;  // 0: the default position and radius
    Vec2 want_frac;
  } cases[] = {
      {"zero radius", Value::array({0.5, 0.5, 0.0}), 0.6f, {0.5f, 0.5f}},
      {"huge radius", Value::array({0.5, 0.5, 1e9}), 1.8f, {0.5f, 0.5f}},
      {"negative radius", Value::array({0.5, 0.5, -3.0}), 0.6f, {0.5f, 0.5f}},
      {"off screen", Value::array({-4.0, 9.0, 1.0}), 1.0f, {0.0f, 1.0f}},
      {"not a number", Value::array({nan, 0.5, 1.0}), 0.0f, {}},
      {"infinite", Value::array({0.5, inf, 1.0}), 0.0f, {}},
      {"too short", Value::array({0.5, 0.5}), 0.0f, {}},
      {"too long", Value::array({0.5, 0.5, 1.0, 1.0}), 0.0f, {}},
      {"text", Value("big"), 0.0f, {}},
      {"text inside", Value::array({"a", 0.5, 1.0}), 0.0f, {}},
      {"map", Value::map({{"x", 1}}), 0.0f, {}},
  };
  for (const Case& c : cases) {
    G::reset();
    // Next to the entry under test stand a good one for jump and broken ones for stick and hotbar,
    // which shows that entries are judged one by one.
    G::settings.set("hud_layout", Value::map({{"fire", c.fire},
                                              {"jump", Value::array({0.25, 0.75, 1.5})},
                                              {"stick", Value::array({nan, 0.5})},
                                              {"hotbar", Value::array({0.5, 0.5, 0.5})}}));
    begin(1280, 720);
    const float u = tc().u;
    if (c.want_factor == 0.0f) {
      EXPECT_NEAR(dist(at("fire"), Vec2(1280 - 132 * u, 720 - 170 * u)), 0.0f, 1e-3f) << c.what;
      EXPECT_NEAR(r("fire"), 62 * u, 1e-3f) << c.what;
    } else {
      // The product is taken per coordinate, turning the fraction into overlay pixels: (0, 1) is
      // the bottom left corner (0, 720).
      EXPECT_NEAR(dist(at("fire"), c.want_frac * Vec2(1280, 720)), 0.0f, 1e-3f) << c.what;
      EXPECT_NEAR(r("fire"), 62 * u * c.want_factor, 1e-3f) << c.what;
    }
    EXPECT_NEAR(dist(at("jump"), Vec2(320, 540)), 0.0f, 1e-3f) << c.what << ": the good entry holds";
    EXPECT_NEAR(r("jump"), 42 * u * 1.5f, 1e-3f) << c.what;
    EXPECT_NEAR(dist(tc().stick_origin(), Vec2(150 * u, 720 - 160 * u)), 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR(tc().slot(0).pos.y, 720 - 66 * u, 1e-3f) << c.what << ": three numbers are no hotbar entry";
    // Whatever the bad entry was, no button may end up off the overlay, with a non-finite position
    // or without a radius, since hit-testing and drawing both rely on them.
    for (const auto& b : TouchControls::BTN) {
      const auto& p = tc().button(b.key);
      EXPECT_TRUE(std::isfinite(p.pos.x) && std::isfinite(p.pos.y) && std::isfinite(p.r)) << c.what << " " << b.key;
      EXPECT_TRUE(p.pos.x >= 0 && p.pos.x <= 1280 && p.pos.y >= 0 && p.pos.y <= 720) << c.what << " " << b.key;
      EXPECT_GT(p.r, 0.0f) << c.what << " " << b.key;
    }
    TearDown();
    SetUp();
  }
  // A stored layout that is no dictionary is the default layout.
  G::settings.set("hud_layout", Value::array({1, 2, 3}));
  begin(1280, 720);
  EXPECT_NEAR(dist(at("fire"), Vec2(1280 - 132, 720 - 170)), 0.0f, 1e-3f);
}

// --- the stick --------------------------------------------------------------------------

TEST_F(TouchTest, StickDeadZoneMoveAndPushThroughSprint) {
  G::settings.set("auto_sprint", true);
  begin();
  const Vec2 o = tc().stick_origin();
  // The stick's radius is 78 units, and a drag of one radius gives full deflection.
  const float R = 78 * tc().u;
  // The steps are one continuous gesture, so their order matters: 0.7 forward sprints just because
  // the step before went through the ring. Screen y points down while move y points forward, hence
  // the opposite signs.
  struct Step {
    Vec2 to;  // in stick radii from the centre, y down
    Vec2 move;
    bool sprint;
  } steps[] = {
      {{0.1f, 0.0f}, {0, 0}, false},        // inside the dead zone
      {{0.0f, -0.5f}, {0, 0.5f}, false},    // forward at half: no push-through yet
      {{0.0f, -1.4f}, {0, 1.0f}, true},     // pushed through the ring
      {{0.0f, -0.7f}, {0, 0.7f}, true},     // back inside, still forward
      {{0.0f, -0.5f}, {0, 0.5f}, false},    // no longer forward: ends
      {{0.0f, -1.4f}, {0, 1.0f}, true},
      {{1.0f, 0.0f}, {1.0f, 0}, false},     // sideways ends it
  };
  // Starts inside the dead zone, where the finger already owns the stick although it moves
  // nothing.
  tc().touch_begin(3, o + steps[0].to * R);
  ASSERT_TRUE(tc().stick_active());
  for (const Step& s : steps) {
    drag(3, o + s.to * R);
    EXPECT_NEAR(tc().move().x, s.move.x, 1e-4f) << s.to.x << "," << s.to.y;
    EXPECT_NEAR(tc().move().y, s.move.y, 1e-4f) << s.to.x << "," << s.to.y;
    EXPECT_EQ(tc().sprint(), s.sprint) << s.to.x << "," << s.to.y;
  }
  // The SPRINT toggle sprints while forward; sideways clears it too.
  tap(4, at("sprint"));
  // Finger 4 taps the toggle while finger 3 still holds the stick. The push to 0.8 stays inside
  // the ring, so this sprint can come from the toggle alone.
  drag(3, o + Vec2(0.0f, -0.8f) * R);
  EXPECT_TRUE(tc().sprint());
  drag(3, o + Vec2(1.0f, 0.0f) * R);
  // Going forward again tells a cleared toggle from one that is merely suspended while moving
  // sideways.
  drag(3, o + Vec2(0.0f, -0.8f) * R);
  EXPECT_FALSE(tc().sprint()) << "the toggle was cleared";
  // Lifting clears everything.
  drag(3, o + Vec2(0.0f, -1.4f) * R);
  // Asserted so that the checks after lifting really see a sprint end.
  ASSERT_TRUE(tc().sprint());
  tc().touch_end(3);
  EXPECT_FALSE(tc().sprint());
  EXPECT_FALSE(tc().stick_active());
  EXPECT_EQ(tc().move(), Vec2(0.0f));
  EXPECT_TRUE(tc().take_look() == Vec2(0.0f)) << "the stick never looks";
}

TEST_F(TouchTest, WithoutAutoSprintPushingThroughDoesNotSprint) {
  G::settings.set("auto_sprint", false);
  begin();
  const Vec2 o = tc().stick_origin();
  tc().touch_begin(1, o);
  // The same push of 1.4 radii that starts a sprint when the setting is on.
  drag(1, o + Vec2(0.0f, -1.4f * 78 * tc().u));
  EXPECT_FALSE(tc().sprint());
}

TEST_F(TouchTest, ButtonOnTheStickSideWinsAndASecondStickFingerLooks) {
  // SPRINT moved next to the stick, well inside the stick side.
  G::settings.set("hud_layout", Value::map({{"sprint", Value::array({200.0 / 1280, 560.0 / 720, 1.0})}}));
  begin();
  const Vec2 o = tc().stick_origin();
  // The distance is 50 pixels against a stick zone of about 113, so the button's win below is a
  // real contest between the two.
  ASSERT_LT(dist(at("sprint"), o), 78 * 1.45f * tc().u) << "the fixture needs SPRINT on the stick side";
  tc().touch_begin(1, at("sprint"));
  EXPECT_EQ(tc().fingers().at(1).role, "btn:sprint");
  EXPECT_FALSE(tc().stick_active());
  EXPECT_EQ(tc().move(), Vec2(0.0f));
  tc().touch_end(1);

  // One finger owns the stick at a time; a later one landing in the same zone falls through to
  // looking around.
  tc().touch_begin(2, o + Vec2(10, 0));
  ASSERT_EQ(tc().fingers().at(2).role, "stick");
  tc().touch_begin(3, o - Vec2(20, 20));
  EXPECT_EQ(tc().fingers().at(3).role, "look");
  drag(3, o - Vec2(0, 60));
  const Vec2 look = tc().take_look();
  EXPECT_GT(look.y, 0.0f) << "dragging up looks up";
  // take_look() hands over the motion gathered so far and clears it, so one drag cannot turn the
  // view twice.
  EXPECT_EQ(tc().take_look(), Vec2(0.0f)) << "taken once";
}

TEST_F(TouchTest, LookDragFollowsSensitivityAndAcceleration) {
  G::settings.set("sens_touch", 2.0);
  begin();
  tc().touch_begin(5, empty_spot());
  // The look follows the motion passed as the last argument, not the difference between positions.
  // Here 10 * 0.0046 * 2 * 1.35 gives 0.1242, negative because dragging right turns by a negative
  // angle.
  tc().touch_drag(5, empty_spot() + Vec2(10, 0), Vec2(10, 0));
  // speed 10: acceleration 1.35, s = 0.0046 * 2 * 1.35
  EXPECT_NEAR(tc().take_look().x, -10 * 0.0046f * 2 * 1.35f, 1e-6f);
  tc().touch_drag(5, empty_spot(), Vec2(0, -100));
  // A motion of 100 hits the cap: 100 * 0.0046 * 2 * 1.9 * 0.8 is about 1.398. The last factor of
  // 0.8 applies to the vertical axis.
  EXPECT_NEAR(tc().take_look().y, 100 * 0.0046f * 2 * 1.9f * 0.8f, 1e-5f) << "acceleration caps at 1.9";
}

// --- buttons ----------------------------------------------------------------------------

TEST_F(TouchTest, TwoFingersOnTheTwoFireButtons) {
  begin();
  // Without a visible left button the second finger would land elsewhere and the test would prove
  // nothing.
  ASSERT_TRUE(tc()._shown("fire_l"));
  tc().touch_begin(1, at("fire"));
  tc().touch_begin(2, at("fire_l"));
  EXPECT_TRUE(tc().fire());
  tc().touch_end(1);
  // Fire is held as long as some finger rests on either button, so lifting one must not clear it.
  EXPECT_TRUE(tc().fire()) << "the left FIRE still holds";
  tc().touch_end(2);
  EXPECT_FALSE(tc().fire());
  EXPECT_TRUE(pulses->pulses.empty()) << "FIRE gives no pulse";
}

TEST_F(TouchTest, PressesGiveTheirEdgesAndHeldStates) {
  begin();
  // Button and edge names differ for the stances: crouch reports a stance tap and prone a stance
  // hold, as if one stance key had been tapped or held.
  struct Case {
    const char* key;
    const char* edge;
  } cases[] = {{"jump", "jump"},       {"crouch", "stance_tap"}, {"prone", "stance_hold"}, {"reload", "reload"},
               {"grenade", "grenade"}, {"melee", "melee"},       {"streak0", "streak0"},   {"streak1", "streak1"},
               {"streak2", "streak2"}, {"pause", "pause"}};
  for (const Case& c : cases) {
    // Cleared for each case, so the count below belongs to this one tap.
    pulses->pulses.clear();
    tap(1, at(c.key));
    EXPECT_TRUE(tc().take(c.edge)) << c.key;
    // take() consumes the edge; a second read in the same frame must not repeat the action.
    EXPECT_FALSE(tc().take(c.edge)) << c.key << ": once";
    ASSERT_EQ(pulses->pulses.size(), 1u) << c.key;
    EXPECT_EQ(pulses->pulses[0].ms, 12);
    EXPECT_NEAR(pulses->pulses[0].amp, 0.35f, 1e-6f);
  }
  // The scoreboard and the microphone follow the finger, unlike the buttons above, which leave one
  // edge to be taken.
  tc().touch_begin(1, at("score"));
  EXPECT_TRUE(tc().scoreboard());
  tc().touch_end(1);
  EXPECT_FALSE(tc().scoreboard());
  // The mic button is hidden, and so cannot be hit, until this flag is set.
  tc().show_mic = true;
  tc().touch_begin(1, at("mic"));
  EXPECT_TRUE(tc().talk());
  tc().touch_end(1);
  EXPECT_FALSE(tc().talk());
  tap(1, at("ads"));
  EXPECT_TRUE(tc().ads());
  // reset() lets go of held input but must keep the aim toggle, which the player has to switch off
  // himself.
  tc().reset();
  EXPECT_TRUE(tc().ads()) << "reset leaves the aim toggle";
  tap(1, at("ads"));
  EXPECT_FALSE(tc().ads());
  G::settings.set("haptics", false);
  pulses->pulses.clear();
  tap(1, at("jump"));
  EXPECT_TRUE(pulses->pulses.empty());
}

TEST_F(TouchTest, HotbarTapsAliveAndDead) {
  begin();
  // Both slots need a weapon for the first half of the test.
  ASSERT_GE(me->weapons.size(), 2u);
  me->widx = 0;
  tap(1, tc().slot(0).center());
  EXPECT_FALSE(tc().take("switch")) << "the current weapon's slot";
  tap(1, tc().slot(1).center());
  EXPECT_TRUE(tc().take("switch"));
  // Shrinks the list so that slot 1 is still drawn in place but has no weapon behind it.
  me->weapons.resize(1);
  tap(1, tc().slot(1).center());
  EXPECT_FALSE(tc().take("switch")) << "an empty slot";
  me->alive = false;
  // Slot 1 is still empty here, yet it works: when dead, a tap on either slot changes the class
  // and the weapon behind it does not matter.
  for (int s = 0; s < 2; ++s) {
    tap(1, tc().slot(s).center());
    EXPECT_TRUE(tc().take("switch")) << "dead: slot " << s << " cycles the class";
  }
}

TEST_F(TouchTest, NearestCentreWinsAndHiddenButtonsAreNotHit) {
  begin();
  // Two overlapping buttons: a point a little nearer JUMP than FIRE goes to JUMP.
  G::settings.set("hud_layout", Value::map({{"fire", Value::array({0.5, 0.5, 1.0})},
                                            {"jump", Value::array({0.5 + 60.0 / 1280, 0.5, 1.0})}}));
  // The settings changed after begin(), so the layout is recomputed explicitly before hit-testing.
  tc()._layout();
  // The centres are at x = 640 and 700, so the border is 670. At 671 JUMP is 29 away and FIRE 31,
  // although FIRE is the larger circle.
  EXPECT_EQ(tc()._button_at(Vec2(640 + 31, 360)), "jump");
  EXPECT_EQ(tc()._button_at(Vec2(640 + 29, 360)), "fire");
  // 1.18 times the radius counts, a bit beyond does not.
  EXPECT_EQ(tc()._button_at(Vec2(640 - 62 * 1.17f, 360)), "fire");
  // FIRE's radius of 62 reaches 73.16 pixels with the margin; 1.19 radii is 73.78 and misses. A
  // miss returns an empty key.
  EXPECT_EQ(tc()._button_at(Vec2(640 - 62 * 1.19f, 360)), "");
  // Hidden buttons: USE and the mic without their flags, the streaks in gun game.
  EXPECT_EQ(tc()._button_at(at("interact")), "");
  tc().show_interact = true;
  EXPECT_EQ(tc()._button_at(at("interact")), "interact");
  EXPECT_EQ(tc()._button_at(at("mic")), "");
  // The game mode and the exploration view are consulted at the time of the hit test, with no new
  // layout in between.
  match->mode = "gun";
  EXPECT_EQ(tc()._button_at(at("streak0")), "");
  views[0]->in_br = true;
  match->mode = "tdm";
  EXPECT_EQ(tc()._button_at(at("streak1")), "") << "none in the exploration view";
  // The hotbar grows by 4 u.
  EXPECT_EQ(tc()._button_at(tc().slot(0).pos - Vec2(3.5f)), "slot0");
  // Slots are hit 4 units beyond their edges. The probes lie 3.5 pixels outside opposite corners,
  // at the outer ends of the hotbar.
  EXPECT_EQ(tc()._button_at(tc().slot(1).end() + Vec2(3.5f)), "slot1");
}

TEST_F(TouchTest, TouchesAreIgnoredInMenusOutsideAndTappedWhileTargeting) {
  begin();
  // An open menu owns the touches, so the press must not even create a finger that could later
  // hold something.
  G::ui_open = true;
  tc().touch_begin(1, at("jump"));
  EXPECT_TRUE(tc().fingers().empty());
  G::ui_open = false;
  tc().touch_begin(1, Vec2(-5, 100));
  EXPECT_TRUE(tc().fingers().empty());
  // While a target is being chosen, a touch on FIRE is a chosen point and must not shoot.
  views[0]->targeting = true;
  tc().touch_begin(1, at("fire"));
  EXPECT_TRUE(tc().fingers().empty());
  EXPECT_FALSE(tc().fire());
  Vec2 tap_at;
  // The position comes back through the argument, and the return value says whether there was a
  // tap.
  ASSERT_TRUE(tc().take_tap(tap_at));
  EXPECT_EQ(tap_at, at("fire"));
  EXPECT_FALSE(tc().take_tap(tap_at)) << "taken once";
}

TEST_F(TouchTest, ScreenTouchEventsArriveInOverlayPixels) {
  begin();
  const Vec2 p = at("jump");
  InputEvent e;
  e.type = InputEvent::Type::TOUCH_DOWN;
  e.finger = 7;
  // Touch events carry fractions of the window, so the pixel position is divided by the size here
  // and handle_event() must multiply it back.
  e.position = p / Vec2(1280, 720);
  tc().handle_event(e);
  EXPECT_TRUE(tc().take("jump"));
  e.type = InputEvent::Type::TOUCH_UP;
  tc().handle_event(e);
  EXPECT_TRUE(tc().fingers().empty());
  // The first touch on a hidden desktop overlay shows it and is not lost.
  tc().set_visible(false);
  // The overlay reappears for a player whose last device was touch; the very event that shows it
  // must also press the button under it.
  views[0]->input->last_device = "touch";
  e.type = InputEvent::Type::TOUCH_DOWN;
  tc().handle_event(e);
  EXPECT_TRUE(tc().visible());
  EXPECT_TRUE(tc().take("jump"));
  e.type = InputEvent::Type::TOUCH_UP;
  tc().handle_event(e);
  // A touch with a broken position is dropped.
  e.type = InputEvent::Type::TOUCH_DOWN;
  e.position = Vec2(std::numeric_limits<float>::quiet_NaN(), 0.5f);
  tc().handle_event(e);
  // The bad position is refused before a finger is recorded, so no lift is needed to clean up.
  EXPECT_TRUE(tc().fingers().empty());
}

// --- desktop ALT mode --------------------------------------------------------------------

InputEvent left_click(bool down, Vec2 at) {
  InputEvent e;
  e.type = InputEvent::Type::MOUSE_BUTTON;
  e.mouse_button = MouseButton::LEFT;
  e.pressed = down;
  // Mouse events are given in overlay pixels, unlike touch events, which use fractions.
  e.position = at;
  return e;
}

TEST_F(TouchTest, AltFreesTheCursorForClicksAndEndsWhenTheOverlayHides) {
  // The last argument selects the desktop mode, in which the overlay ignores clicks until ALT
  // frees the cursor.
  begin(1280, 720, false);
  ASSERT_TRUE(tc().pc);
  EXPECT_FALSE(tc()._shown("fire_l")) << "no left FIRE on desktop";
  // Without ALT a click is the game's.
  EXPECT_FALSE(tc().claims(left_click(true, at("jump"))));
  devices->alt = true;
  // ALT is polled, not delivered as an event: changing the device state has no effect until
  // alt_frame() runs.
  tc().alt_frame();
  ASSERT_TRUE(tc().alt_free);
  EXPECT_FALSE(devices->captured);
  const InputEvent down = left_click(true, at("fire"));
  // claims() answers who owns an event and handle_event() acts on it, so asking first must not use
  // the event up.
  EXPECT_TRUE(tc().claims(down));
  tc().handle_event(down);
  EXPECT_EQ(tc().fingers().at(TouchControls::MOUSE_FINGER).role, "btn:fire");
  EXPECT_TRUE(tc().fire());
  EXPECT_TRUE(tc().claims(left_click(false, at("fire")))) << "its release too";
  // The same click is fed to the player's own input source, which has to leave it alone as well,
  // or one click would fire through two paths.
  views[0]->input->handle_event(down);
  EXPECT_FALSE(views[0]->input->fire) << "the source never sees the click";
  // The overlay hides while ALT is still held: the cursor is captured again.
  tc().set_visible(false);
  // Hiding must undo everything ALT set up: the free cursor, the mouse finger and the held FIRE.
  // Otherwise the weapon would keep firing with no button left to release.
  EXPECT_FALSE(tc().alt_free);
  EXPECT_TRUE(devices->captured);
  EXPECT_TRUE(tc().fingers().empty());
  EXPECT_FALSE(tc().fire());
  // The press's release is still ours, once; the next one is the game's again.
  EXPECT_TRUE(tc().claims(left_click(false, at("fire"))));
  tc().handle_event(left_click(false, at("fire")));
  // Ownership of a release ends when it is handled. Claiming further ones would swallow releases
  // that the game is waiting for.
  EXPECT_FALSE(tc().claims(left_click(false, at("fire"))));
}

TEST_F(TouchTest, ReleasingAltCapturesAgainUnlessAMenuIsOpen) {
  begin(1280, 720, false);
  devices->alt = true;
  tc().alt_frame();
  tc().handle_event(left_click(true, empty_spot()));
  // The press is tracked although it hit nothing, with an empty role, so that its release can be
  // matched.
  EXPECT_EQ(tc().fingers().at(TouchControls::MOUSE_FINGER).role, "") << "a click on nothing";
  devices->alt = false;
  tc().alt_frame();
  EXPECT_FALSE(tc().alt_free);
  // Ending ALT drops the mouse finger together with the free cursor, even though no release event
  // came.
  EXPECT_TRUE(devices->captured);
  EXPECT_TRUE(tc().fingers().empty());
  // With a menu open ALT frees nothing.
  G::ui_open = true;
  devices->alt = true;
  tc().alt_frame();
  // A menu manages the cursor itself, so ALT must not start a second owner for it.
  EXPECT_FALSE(tc().alt_free);
}

TEST_F(TouchTest, APhoneBuildOnADesktopTakesTheMouseAsAFinger) {
  begin(1280, 720, true);
  tc().handle_event(left_click(true, tc().stick_origin()));
  EXPECT_TRUE(tc().stick_active()) << "a finger, so it can hold the stick";
  InputEvent m;
  m.type = InputEvent::Type::MOUSE_MOTION;
  // At this size 78 pixels is one stick radius, so dragging straight up gives full forward.
  m.position = tc().stick_origin() + Vec2(0, -78);
  m.motion = Vec2(0, -78);
  tc().handle_event(m);
  EXPECT_NEAR(tc().move().y, 1.0f, 1e-4f);
  tc().handle_event(left_click(false, m.position));
  EXPECT_FALSE(tc().stick_active());
  // Clicks the platform made from real touches are not a second finger.
  InputEvent synth = left_click(true, at("jump"));
  // Platforms can send a mouse click along with a real touch. Taking both would press the button
  // twice with two fingers.
  synth.from_touch = true;
  tc().handle_event(synth);
  EXPECT_TRUE(tc().fingers().empty());
}

}  // namespace
}  // namespace quorl::test
