// Injected keys and mouse motion drive the local actor of an offline match on
// freight. The events take the client's whole path: SDL's queue, drained by a
// real (hidden) window, into the input server, into the player's InputSource,
// and from there through a stand-in for the player view onto the actor's
// commands. Stepped in lockstep, so every run is the same. Runs under
// xvfb-run (the X display) or, with no display, on SDL's offscreen driver.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/actor/input_source.h"
#include "core/match/match.h"
#include "core/api/player_view_api.h"
#include "engine/input/input_server.h"
#include "engine/render/window.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quorl {
namespace {

// The input server as the game reads it, with one answer changed: SDL's
// offscreen driver has no pointer and refuses relative mouse mode, so there
// the capture asked for is taken as granted. Everything else, events above
// all, still comes from the server. No pads, touch or sensors in this run.
class Devices : public InputDevices {
 public:
  Devices(InputServer& s, bool grant_capture) : _s(s), _grant(grant_capture) {
    _conn = s.events.connect([this](const InputEvent& e) { events.emit(e); });
  }
  bool key_down(Key k) const override { return _s.key_down(k); }
  bool mouse_down(MouseButton b) const override { return _s.mouse_down(b); }
  bool mouse_captured() const override { return _s.mouse_captured() || (_grant && _want); }
  void set_mouse_captured(bool on) override {
    _want = on;
    _s.set_mouse_captured(on);
  }
  std::vector<int> pads() const override { return _s.pads(); }

 private:
  InputServer& _s;
  bool _grant;
  bool _want = false;
  Connection _conn;
};

bool offscreen_driver() {
  const char* d = std::getenv("SDL_VIDEODRIVER");
  return d && std::string(d) == "offscreen";
}

// Just enough of the player view: it owns the slot's InputSource, polls it and
// turns the actor by its look delta every frame, and copies the intent onto the
// actor's commands in its fixed step, ahead of the match and the actors. No aim
// scaling or assist: the actor never aims here. It does not look at G::ui_open
// itself, so a blocked menu can only come from the input source.
class StandInView : public Node, public PlayerViewApi {
 public:
  StandInView(Actor* a, std::shared_ptr<InputDevices> devices) : Node("PlayerView"), _actor(a) {
    set_physics_priority(-10);
    input = make_child<InputSource>(std::move(devices));
    input->setup(0, 1);
  }
  InputSource* input = nullptr;

 protected:
  void _process(double dt) override {
    input->poll(dt);
    const Vec2 look = input->take_look();
    Actor* a = _actor.get();
    if (!a || !a->alive) return;
    a->yaw = wrap_angle(a->yaw + look.x);
    a->pitch = std::clamp(a->pitch + look.y, -ActorCommands::PITCH_LIMIT, ActorCommands::PITCH_LIMIT);
  }
  void _physics_process(double) override {
    Actor* a = _actor.get();
    if (!a) return;
    if (!a->alive) {
      a->c_move = Vec2(0.0f);
      a->c_sprint = a->c_ads = a->c_fire = false;
      input->clear_edges();
      return;
    }
    a->c_move = input->move;
    a->c_ads = input->ads;
    a->c_sprint = input->sprint;
    if (input->jump) a->c_jump = true;
    if (input->stance_tap) a->c_stance_tap = true;
    if (input->stance_hold) a->c_stance_hold = true;
    input->clear_edges();
  }

 private:
  NodeRef<Actor> _actor;
};

class InputDrivesActor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Under xvfb-run the X display is used; otherwise EGL with no X server.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }

  void SetUp() override {
    G::reset();
    G::rng.set_seed(4242);
    Window::Options o;
    o.title = "input run";
    o.width = 160;
    o.height = 120;
    o.hidden = true;
    o.resizable = false;
    window = std::make_unique<Window>(o);
    ASSERT_TRUE(window->is_open()) << window->error();
    input = std::make_unique<InputServer>();
    ASSERT_TRUE(input->start()) << input->error();
    window->set_event_hook([in = input.get()](const SDL_Event& e) { in->handle_event(e); });
    devices = std::make_shared<Devices>(*input, offscreen_driver());
    window->poll_events();  // whatever SDL announces at start

    tree = std::make_unique<SceneTree>();
    tree->set_input_hook([w = window.get()] { w->poll_events(); });
    // Geometry and collision only: nothing is drawn.
    arena = build_arena(*tree, "freight");
    Match::hooks.make_view = [this](Match&, Actor* a, int, int) -> std::unique_ptr<Node> {
      auto v = std::make_unique<StandInView>(a, devices);
      view = v.get();
      return v;
    };
    match = start_match(*arena, Value::map({{"mode", "tdm"}, {"bots", 0}, {"local_players", 1}, {"net", "off"}}));
    ASSERT_NE(view, nullptr);
    me = match->local_actor();
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(me->alive);

    devices->set_mouse_captured(true);
    // A real display grants relative mouse mode to the window itself.
    if (!offscreen_driver()) {
      ASSERT_TRUE(input->mouse_captured()) << "relative mouse mode refused";
    }
    ASSERT_TRUE(devices->mouse_captured());
    // Let the spawn settle on the floor.
    steps(20);
    ASSERT_TRUE(me->grounded);
  }

  void TearDown() override {
    G::ui_open = false;
    tree.reset();  // the input source's connection goes before the server
    Match::hooks = {};
    devices.reset();
    if (input) input->stop();
    input.reset();
    window.reset();
    G::reset();
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) tree->step_lockstep();
  }
  // Holds `key` for n steps (pressed before the first, released after the last),
  // then lets the actor come to rest.
  void hold(Key key, int n, int rest = 30) {
    ASSERT_TRUE(input->inject_key(key, true));
    steps(n);
    ASSERT_TRUE(input->inject_key(key, false));
    steps(rest);
  }
  Vec3 forward() const { return yaw_dir(me->yaw); }
  Vec3 right() const { return Vec3(std::cos(me->yaw), 0.0f, -std::sin(me->yaw)); }
  static Vec3 flat(Vec3 v) { return Vec3(v.x, 0.0f, v.z); }

  std::unique_ptr<Window> window;
  std::unique_ptr<InputServer> input;
  std::shared_ptr<Devices> devices;
  std::unique_ptr<SceneTree> tree;
  ArenaMap* arena = nullptr;
  Match* match = nullptr;
  StandInView* view = nullptr;
  Actor* me = nullptr;
};

TEST_F(InputDrivesActor, MovementKeysWalkAlongTheFacing) {
  // Each key walks the actor its way for a second and no further once let go.
  // In this order none of the four walks meets a wall or a crate on freight.
  struct Case {
    Key key;
    float fwd;    // expected sign along the facing
    float side;   // expected sign to the right
  };
  const Case cases[] = {{Key::D, 0, 1}, {Key::W, 1, 0}, {Key::S, -1, 0}, {Key::A, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    const float yaw = me->yaw;
    const Vec3 f = forward(), r = right();
    const Vec3 p0 = me->feet();
    hold(c.key, 60);
    const Vec3 d = flat(me->feet() - p0);
    const float along = glm::dot(d, f), across = glm::dot(d, r);
    // A second of walking is 5.5 m, of backing off 0.85 of that.
    if (c.fwd != 0.0f) {
      EXPECT_GT(along * c.fwd, 4.5f);
      EXPECT_LT(std::abs(across), 0.05f);
    } else {
      EXPECT_GT(across * c.side, 4.5f);
      EXPECT_LT(std::abs(along), 0.05f);
    }
    EXPECT_EQ(me->yaw, yaw);  // keys never turn
    const Vec3 rest = me->feet();
    steps(20);
    EXPECT_LT(glm::length(flat(me->feet() - rest)), 0.01f);
  }
}

TEST_F(InputDrivesActor, MouseMotionTurnsByTheSensitivityAndWalkingFollows) {
  G::settings.set("sens_mouse", 1.5);
  const float yaw0 = me->yaw;
  const float pitch0 = me->pitch;
  // 120 px right and 40 px up, in three events over two frames.
  ASSERT_TRUE(input->inject_mouse_motion(Vec2(80.0f, -10.0f)));
  ASSERT_TRUE(input->inject_mouse_motion(Vec2(40.0f, 0.0f)));
  steps(1);
  ASSERT_TRUE(input->inject_mouse_motion(Vec2(0.0f, -30.0f)));
  steps(2);
  const float k = InputSource::MOUSE_LOOK * 1.5f;
  // Right turns clockwise seen from above (yaw falls); up pitches up.
  EXPECT_NEAR(wrap_angle(me->yaw - yaw0), -120.0f * k, 1e-5f);
  EXPECT_NEAR(me->pitch - pitch0, 40.0f * k, 1e-5f);

  // Walking follows the new facing, not the one of the spawn.
  const Vec3 f = forward();
  const Vec3 p0 = me->feet();
  hold(Key::W, 60);
  const Vec3 d = flat(me->feet() - p0);
  EXPECT_GT(glm::dot(d, f), 4.5f);
  EXPECT_LT(std::abs(glm::dot(d, right())), 0.05f);
  EXPECT_LT(glm::dot(glm::normalize(d), yaw_dir(yaw0)), std::cos(0.2f));

  // Free mouse: motion does not look.
  devices->set_mouse_captured(false);
  const float yaw1 = me->yaw;
  ASSERT_TRUE(input->inject_mouse_motion(Vec2(200.0f, 0.0f)));
  steps(2);
  EXPECT_EQ(me->yaw, yaw1);
}

TEST_F(InputDrivesActor, SpaceJumps) {
  const float y0 = me->feet().y;
  ASSERT_TRUE(input->inject_key(Key::SPACE, true));
  float top = y0;
  bool left_floor = false;
  for (int i = 0; i < 60; ++i) {
    steps(1);
    if (i == 2) {
      ASSERT_TRUE(input->inject_key(Key::SPACE, false));
    }
    top = std::max(top, me->feet().y);
    left_floor = left_floor || !me->grounded;
  }
  EXPECT_TRUE(left_floor);
  // Take-off at 6.7 m/s against 22 m/s^2 tops out near a metre.
  EXPECT_GT(top - y0, 0.8f);
  EXPECT_LT(top - y0, 1.2f);
  EXPECT_TRUE(me->grounded);
  EXPECT_NEAR(me->feet().y, y0, 0.05f);
  // Holding Space is one jump, not one per step.
  ASSERT_TRUE(input->inject_key(Key::SPACE, true));
  steps(60);
  EXPECT_TRUE(me->grounded);
  EXPECT_NEAR(me->feet().y, y0, 0.05f);
  ASSERT_TRUE(input->inject_key(Key::SPACE, false));
  steps(1);
}

TEST_F(InputDrivesActor, NothingMovesWhileTheMenuIsOpen) {
  G::ui_open = true;
  const Vec3 p0 = me->feet();
  const float yaw0 = me->yaw, pitch0 = me->pitch;
  ASSERT_TRUE(input->inject_key(Key::W, true));
  ASSERT_TRUE(input->inject_key(Key::D, true));
  ASSERT_TRUE(input->inject_key(Key::SPACE, true));
  ASSERT_TRUE(input->inject_mouse_motion(Vec2(150.0f, 60.0f)));
  float top = p0.y;
  for (int i = 0; i < 60; ++i) {
    steps(1);
    top = std::max(top, me->feet().y);
  }
  EXPECT_LT(glm::length(me->feet() - p0), 0.01f);
  EXPECT_LT(top - p0.y, 0.01f);
  EXPECT_EQ(me->yaw, yaw0);
  EXPECT_EQ(me->pitch, pitch0);
  ASSERT_TRUE(input->inject_key(Key::SPACE, false));
  ASSERT_TRUE(input->inject_key(Key::W, false));
  steps(1);

  // Closed again: the jump pressed in the menu is lost, the motion made there
  // never turns, and D, still held, walks.
  G::ui_open = false;
  const Vec3 r = right();
  top = me->feet().y;
  for (int i = 0; i < 60; ++i) {
    steps(1);
    top = std::max(top, me->feet().y);
  }
  ASSERT_TRUE(input->inject_key(Key::D, false));
  steps(1);
  EXPECT_LT(top - p0.y, 0.1f);
  EXPECT_EQ(me->yaw, yaw0);
  EXPECT_GT(glm::dot(flat(me->feet() - p0), r), 4.5f);
}

}  // namespace
}  // namespace quorl
