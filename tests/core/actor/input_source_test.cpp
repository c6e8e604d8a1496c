// A local player's intent from injected device events and device state, on a
// fake device set (the same InputDevices seam the SDL layer fills).
#include "core/actor/input_source.h"

#include "core/config/g.h"
#include "core/actor/input_haptics.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorl {
namespace {

// Drives an InputSource through a fake device set and checks the intent fields it fills: movement,
// look, held flags and one-shot edges. Input takes two paths. An event emitted here can set an
// edge or add to the look at once, while held keys, sticks, triggers and touch controls are read
// from state when poll(dt) runs. A test therefore changes the fake, polls where held state or time
// matters, then reads the fields. Settings, the phone flag and the menu flag live in the global G,
// so the fixture resets it around each test.
class FakeDevices : public InputDevices {
 public:
  // State behind the query overrides. Writing to these containers directly changes what a poll
  // sees but sends no event, so a test that needs the source to hear of a change must go through
  // the helpers below.
  std::set<Key> keys;
  bool captured = true;
  std::vector<int> ids;
  // Keyed by pad and axis together, so two pads never share a value. An axis with no entry reads
  // 0, which is a stick at rest or a trigger let go.
  std::map<std::pair<int, PadAxis>, float> axes;
  std::set<std::pair<int, PadButton>> held;
  Vec3 gyro{0.0f}, gravity{0.0f};
  struct Rumble {
    int pad;
    float weak, strong, seconds;
  };
  // Logs of motor calls, in call order. Tests check their size to prove that a device stayed
  // silent as well as that it ran.
  std::vector<Rumble> rumbles;
  std::vector<std::pair<int, float>> vibrations;

  bool key_down(Key k) const override { return keys.count(k) > 0; }
  bool mouse_captured() const override { return captured; }
  std::vector<int> pads() const override { return ids; }
  float pad_axis(int p, PadAxis a) const override {
    auto it = axes.find({p, a});
    return it == axes.end() ? 0.0f : it->second;
  }
  bool pad_button(int p, PadButton b) const override { return held.count({p, b}) > 0; }
  Vec3 handheld_gyro() const override { return gyro; }
  Vec3 handheld_gravity() const override { return gravity; }
  void rumble_pad(int p, float weak, float strong, float seconds) override {
    rumbles.push_back({p, weak, strong, seconds});
  }
  void vibrate_handheld(int ms, float amp) override { vibrations.emplace_back(ms, amp); }

  // event helpers: state first, then the event, as the SDL layer does
  void key(Key k, bool down, bool repeat = false) {
    // The set is changed before the event goes out, so a listener that calls key_down from its
    // handler already sees the new state. A repeat press inserts the same key again, which leaves
    // the set unchanged.
    if (down)
      keys.insert(k);
    else
      keys.erase(k);
    InputEvent e;
    e.type = InputEvent::Type::KEY;
    e.key = k;
    e.pressed = down;
    e.repeat = repeat;
    events.emit(e);
  }
  void tap(Key k) {
    key(k, true);
    key(k, false);
  }
  // Unlike keys and pad buttons, mouse buttons are not stored in the fake. A source learns of them
  // from this event alone and has to remember by itself which ones are down.
  void mouse(MouseButton b, bool down, bool from_touch = false) {
    InputEvent e;
    e.type = InputEvent::Type::MOUSE_BUTTON;
    e.mouse_button = b;
    e.pressed = down;
    e.from_touch = from_touch;
    events.emit(e);
  }
  // Motion is relative, so several calls add up in the source until the look is taken.
  void motion(Vec2 rel, bool from_touch = false) {
    InputEvent e;
    e.type = InputEvent::Type::MOUSE_MOTION;
    e.motion = rel;
    e.from_touch = from_touch;
    events.emit(e);
  }
  void wheel(int steps) {
    InputEvent e;
    e.type = InputEvent::Type::MOUSE_WHEEL;
    e.wheel = steps;
    events.emit(e);
  }
  // Carries just the event type, with no finger position. It is enough to tell the source that a
  // touch took place.
  void finger(InputEvent::Type t) {
    InputEvent e;
    e.type = t;
    events.emit(e);
  }
  void button(int p, PadButton b, bool down) {
    if (down)
      held.insert({p, b});
    else
      held.erase({p, b});
    InputEvent e;
    e.type = InputEvent::Type::PAD_BUTTON;
    e.pad = p;
    e.pad_button = b;
    e.pressed = down;
    events.emit(e);
  }
  // Sets both axes with no event, so the new position shows up at the next poll. Values are raw,
  // with y pointing down: pushing the stick forward is a negative y.
  void stick(int p, PadAxis x, PadAxis y, Vec2 v) {
    axes[{p, x}] = v.x;
    axes[{p, y}] = v.y;
  }
  // The id joins the list before the event is sent, because sources share out the pads again from
  // pads() when they hear of it. With the order reversed they would assign from the old list.
  void plug(int p) {
    ids.push_back(p);
    InputEvent e;
    e.type = InputEvent::Type::PAD_ADDED;
    e.pad = p;
    events.emit(e);
  }
  // Takes the id off the list before the event, for the same reason as plug. Entries in held and
  // axes for that pad stay behind.
  void unplug(int p) {
    std::erase(ids, p);
    InputEvent e;
    e.type = InputEvent::Type::PAD_REMOVED;
    e.pad = p;
    events.emit(e);
  }
};

// Stands in for the on-screen controls. Movement and buttons are plain state that can be read many
// times, while take_look and take hand their value out once and then forget it, so one drag or
// press cannot count in two frames.
class FakeTouch : public InputTouch {
 public:
  bool shown = true;
  Vec2 stick{0.0f};
  Vec2 drag{0.0f};
  bool f = false, a = false, s = false, tk = false, sb = false;
  // The std::less<> comparator lets find() take a string_view directly, without building a
  // std::string for the lookup.
  std::set<std::string, std::less<>> pending;
  // Counts poll calls, which lets a test show that hidden controls are not even polled.
  int polls = 0;

  bool visible() const override { return shown; }
  void poll(double) override { ++polls; }
  Vec2 move() const override { return stick; }
  bool fire() const override { return f; }
  bool ads() const override { return a; }
  bool sprint() const override { return s; }
  bool talk() const override { return tk; }
  bool scoreboard() const override { return sb; }
  // Copies the drag before zeroing it. A second call with no new drag returns zero.
  Vec2 take_look() override {
    Vec2 v = drag;
    drag = Vec2(0.0f);
    return v;
  }
  // Removes the edge it reports, so true comes back once per entry put in pending. An unknown name
  // returns false and changes nothing.
  bool take(std::string_view edge) override {
    auto it = pending.find(edge);
    if (it == pending.end()) return false;
    pending.erase(it);
    return true;
  }
};

// Gives each test a fresh fake and default globals. G is reset before the test as well as after
// it, so settings, the phone flag, the menu flag and the haptics object do not leak from one test
// to another.
class InputSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    dev = std::make_shared<FakeDevices>();
  }
  void TearDown() override { G::reset(); }

  // One source, set up as slot s of n.
  std::unique_ptr<InputSource> make(int s = 0, int n = 1) {
    // The source shares ownership of the fake, and setup hands out the pads connected at that
    // moment. Tests that assign dev->ids directly do so before calling make, since the assignment
    // sends no event; later changes go through plug and unplug.
    auto src = std::make_unique<InputSource>(dev);
    src->setup(s, n);
    return src;
  }

  std::shared_ptr<FakeDevices> dev;
};

// Tolerance for movement values, which are around 1. The look tests use a tighter 1e-6, as their
// expected values can be as small as 0.006.
constexpr float EPS = 1e-5f;

// --- keyboard ---------------------------------------------------------------

struct KeyEdge {
  Key key;
  const char* edge;
  int streak_idx;  // expected after the press
  int slot_req;
};

// Maps the names used in the case tables to the fields of the source. slot_req is a number, not a
// flag: -1 means no request, so 0 or more counts as set. A misspelt name fails the test instead of
// passing as an edge that is not set.
bool edge_of(const InputSource& s, std::string_view name) {
  if (name == "jump") return s.jump;
  if (name == "stance_hold") return s.stance_hold;
  if (name == "reload") return s.reload;
  if (name == "switch_w") return s.switch_w;
  if (name == "melee") return s.melee;
  if (name == "grenade") return s.grenade;
  if (name == "interact") return s.interact;
  if (name == "streak") return s.streak;
  if (name == "pause") return s.pause;
  if (name == "slot_req") return s.slot_req >= 0;
  ADD_FAILURE() << "no edge " << name;
  return false;
}

// Adds the flags as 0 or 1. Comparing the total with the expected count catches an input that sets
// a second, unwanted edge. streak_idx is left out because it only refines the streak edge.
int edges_set(const InputSource& s) {
  return s.jump + s.stance_tap + s.stance_hold + s.reload + s.switch_w + s.melee + s.grenade + s.interact + s.streak +
         s.pause + (s.slot_req >= 0);
}

TEST_F(InputSourceTest, KeyPressesSetTheirEdgeOnly) {
  // The number keys differ in what they carry: N1 and N2 ask for weapon slots 0 and 1, N3 sets
  // streak with index -1, meaning none chosen, and N4 to N6 set it with index 0 to 2.
  const KeyEdge cases[] = {
      {Key::SPACE, "jump", -1, -1},      {Key::LCTRL, "stance_hold", -1, -1}, {Key::RCTRL, "stance_hold", -1, -1},
      {Key::Z, "stance_hold", -1, -1},   {Key::R, "reload", -1, -1},          {Key::Q, "switch_w", -1, -1},
      {Key::N1, "slot_req", -1, 0},      {Key::N2, "slot_req", -1, 1},        {Key::N3, "streak", -1, -1},
      {Key::X, "streak", -1, -1},        {Key::N4, "streak", 0, -1},          {Key::N5, "streak", 1, -1},
      {Key::N6, "streak", 2, -1},        {Key::V, "melee", -1, -1},           {Key::E, "melee", -1, -1},
      {Key::G, "grenade", -1, -1},       {Key::F, "interact", -1, -1},        {Key::ESCAPE, "pause", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    SCOPED_TRACE(static_cast<int>(c.key));
    auto s = make();
    // Starts from another device, so that ending on "kbm" proves the key press changed it and not
    // that the default was left in place.
    s->last_device = "pad";
    dev->key(c.key, true);
    EXPECT_TRUE(edge_of(*s, c.edge));
    EXPECT_EQ(edges_set(*s), 1);
    EXPECT_EQ(s->streak_idx, c.streak_idx);
    EXPECT_EQ(s->slot_req, c.slot_req);
    EXPECT_EQ(s->last_device, "kbm");
    dev->key(c.key, false);
  }
}

// clear_edges drops the one-shot edges but keeps pause and the slot request. N2 leaves slot_req at
// 1 after the clear, while the index 1 set by N5 goes back to -1.
TEST_F(InputSourceTest, ClearEdgesLeavesPauseAndSlotRequest) {
  auto s = make();
  for (Key k : {Key::SPACE, Key::Z, Key::R, Key::Q, Key::N2, Key::N5, Key::V, Key::G, Key::F, Key::ESCAPE}) dev->tap(k);
  // C is pressed and released with no poll in between, so no hold time builds up and the release
  // counts as a tap.
  dev->tap(Key::C);
  EXPECT_TRUE(s->stance_tap);
  s->clear_edges();
  // The two that remain are pause and slot_req.
  EXPECT_EQ(edges_set(*s), 2);
  EXPECT_TRUE(s->pause);
  EXPECT_EQ(s->slot_req, 1);
  EXPECT_EQ(s->streak_idx, -1);
}

TEST_F(InputSourceTest, KeyRepeatAndUnknownKeysSetNothing) {
  auto s = make();
  s->last_device = "pad";
  dev->key(Key::SPACE, true, true);
  dev->key(Key::F12, true);
  EXPECT_FALSE(s->jump);
  EXPECT_EQ(edges_set(*s), 0);
  EXPECT_EQ(s->last_device, "kbm");  // a real press still says who played last
}

TEST_F(InputSourceTest, HeldKeysAreReadEveryPoll) {
  auto s = make();
  dev->key(Key::W, true);
  dev->key(Key::D, true);
  dev->key(Key::LSHIFT, true);
  dev->key(Key::TAB, true);
  dev->key(Key::T, true);
  // Nothing is read from the held keys until this poll. W and D together give (1, 1), of length
  // about 1.41, which is scaled to about 0.707 on each axis.
  s->poll(0.016);
  EXPECT_NEAR(glm::length(s->move), 1.0f, EPS);  // the diagonal is not faster
  EXPECT_NEAR(s->move.x, s->move.y, EPS);
  EXPECT_GT(s->move.x, 0.0f);
  EXPECT_TRUE(s->sprint);
  EXPECT_TRUE(s->scoreboard);
  EXPECT_TRUE(s->talk);

  dev->key(Key::W, false);
  dev->key(Key::D, false);
  dev->key(Key::S, true);
  dev->key(Key::A, true);
  dev->key(Key::LSHIFT, false);
  dev->key(Key::TAB, false);
  dev->key(Key::T, false);
  s->poll(0.016);
  EXPECT_NEAR(s->move.x, -std::sqrt(0.5f), EPS);
  EXPECT_NEAR(s->move.y, -std::sqrt(0.5f), EPS);
  EXPECT_FALSE(s->sprint);
  EXPECT_FALSE(s->scoreboard);
  EXPECT_FALSE(s->talk);

  dev->key(Key::A, false);
  dev->key(Key::D, true);  // S and D with A gone; W+S cancel
  dev->key(Key::W, true);
  // S, D and W are held now: forward and back give 0, right gives 1, so the result is full speed
  // to the right.
  s->poll(0.016);
  EXPECT_NEAR(s->move.x, 1.0f, EPS);
  EXPECT_NEAR(s->move.y, 0.0f, EPS);
}

// --- tap or hold ------------------------------------------------------------

struct HoldCase {
  const char* name;
  std::vector<double> polls;  // frame times while held
  bool release;
  bool tap, hold;
};

// The cases pin the limit from both sides. Two frames of 0.14 make 0.28 and the release is still a
// tap; 0.2 plus 0.1 makes 0.3 and the hold has fired. The fourth case keeps holding to 0.6 to show
// that the hold neither fires again nor turns into a tap on release.
const HoldCase HOLD_CASES[] = {
    {"quick tap", {0.1, 0.1}, true, true, false},
    {"released at exactly the limit", {0.14, 0.14}, true, true, false},
    {"held past the limit goes prone before release", {0.2, 0.1}, false, false, true},
    {"release after the hold adds nothing", {0.2, 0.1, 0.3}, true, false, true},
    {"tap without any frame", {}, true, true, false},
};

TEST_F(InputSourceTest, CKeyTapCrouchesHoldGoesProne) {
  for (const auto& c : HOLD_CASES) {
    SCOPED_TRACE(c.name);
    auto s = make();
    dev->key(Key::C, true);
    int holds = 0;
    for (double dt : c.polls) {
      s->poll(dt);
      // Each frame's edge is counted and then cleared, so a hold that fired every frame would add
      // up to more than 1. Clearing also means that stance_tap, read after the loop, can only come
      // from the release.
      holds += s->stance_hold;
      s->clear_edges();
    }
    if (c.release) dev->key(Key::C, false);
    EXPECT_EQ(s->stance_tap, c.tap);
    EXPECT_EQ(holds, c.hold ? 1 : 0);  // fires once, not every frame
    // The third case never lets go of C. Emptying the set stops the next source from starting with
    // the key already down.
    dev->keys.clear();
  }
}

// Runs the same table through the pad to show that B follows the same time limit as the C key.
TEST_F(InputSourceTest, PadBTapCrouchesHoldGoesProne) {
  dev->ids = {7};
  for (const auto& c : HOLD_CASES) {
    SCOPED_TRACE(c.name);
    auto s = make();
    dev->button(7, PadButton::B, true);
    int holds = 0;
    for (double dt : c.polls) {
      s->poll(dt);
      holds += s->stance_hold;
      s->clear_edges();
    }
    if (c.release) dev->button(7, PadButton::B, false);
    EXPECT_EQ(s->stance_tap, c.tap);
    EXPECT_EQ(holds, c.hold ? 1 : 0);
    EXPECT_EQ(s->last_device, "pad");
  }
}

// With the touch flag given, 1.0 of hold time passes without going prone, though 0.3 is enough on
// a desktop. The tap still waits for the release.
TEST_F(InputSourceTest, OnAPhoneTheCKeyAlwaysTaps) {
  G::parse_args({"--touch"});
  auto s = make();
  dev->key(Key::C, true);
  s->poll(0.5);
  s->poll(0.5);
  EXPECT_FALSE(s->stance_hold);
  dev->key(Key::C, false);
  EXPECT_TRUE(s->stance_tap);
}

// --- mouse ------------------------------------------------------------------

TEST_F(InputSourceTest, MouseLookScalesBySensitivityAndTurnsWithTheHand) {
  struct Case {
    double sens;
    Vec2 rel;
  };
  for (const Case& c : {Case{1.0, {10.0f, 0.0f}}, Case{2.5, {-4.0f, 6.0f}}, Case{0.2, {0.0f, -30.0f}}}) {
    SCOPED_TRACE(c.sens);
    G::settings.set("sens_mouse", c.sens);
    auto s = make();
    dev->motion(c.rel);
    dev->motion(c.rel);
    Vec2 l = s->take_look();
    float k = 0.0022f * static_cast<float>(c.sens);
    // Mouse right turns right (look x down), mouse down looks down.
    EXPECT_NEAR(l.x, -2.0f * c.rel.x * k, 1e-6f);
    EXPECT_NEAR(l.y, -2.0f * c.rel.y * k, 1e-6f);
    EXPECT_EQ(s->take_look(), Vec2(0.0f));  // taken means gone
  }
}

// While the mouse is free its events leave look, melee, weapon switch and last_device alone. The
// left button is the exception: it is remembered without firing.
TEST_F(InputSourceTest, FreeMouseNeitherLooksNorFiresNorClaimsTheDevice) {
  dev->captured = false;
  auto s = make();
  s->last_device = "pad";
  dev->motion(Vec2(50.0f, 50.0f));
  dev->mouse(MouseButton::LEFT, true);
  dev->mouse(MouseButton::MIDDLE, true);
  dev->wheel(1);
  s->poll(0.016);
  EXPECT_EQ(s->look, Vec2(0.0f));
  EXPECT_FALSE(s->fire);
  EXPECT_FALSE(s->melee);
  EXPECT_FALSE(s->switch_w);
  EXPECT_EQ(s->last_device, "pad");

  // The button was tracked all along: capturing the mouse fires at once.
  dev->captured = true;
  s->poll(0.016);
  EXPECT_TRUE(s->fire);
}

TEST_F(InputSourceTest, CapturedMouseButtons) {
  auto s = make();
  dev->mouse(MouseButton::LEFT, true);
  dev->mouse(MouseButton::RIGHT, true);
  s->poll(0.016);
  EXPECT_TRUE(s->fire);
  EXPECT_TRUE(s->ads);
  dev->mouse(MouseButton::LEFT, false);
  s->poll(0.016);
  EXPECT_FALSE(s->fire);
  EXPECT_TRUE(s->ads);

  for (MouseButton b : {MouseButton::MIDDLE, MouseButton::X1}) {
    // Edges stay set until cleared. Without this the second button would pass on the melee left
    // over from the first.
    s->clear_edges();
    dev->mouse(b, true);
    EXPECT_TRUE(s->melee);
  }
  s->clear_edges();
  dev->mouse(MouseButton::X2, true);
  EXPECT_FALSE(s->melee);
  // Both wheel directions give the same edge, as switching has no direction.
  for (int w : {1, -1}) {
    s->clear_edges();
    dev->wheel(w);
    EXPECT_TRUE(s->switch_w);
  }
}

// The last argument of both helpers marks the event as made from a touch. Such events must not
// fire or look, and must not take last_device from the pad, or one finger would count as touch and
// mouse at once.
TEST_F(InputSourceTest, MouseEventsMadeFromTouchesAreIgnored) {
  auto s = make();
  s->last_device = "pad";
  dev->mouse(MouseButton::LEFT, true, true);
  dev->motion(Vec2(40.0f, 0.0f), true);
  s->poll(0.016);
  EXPECT_FALSE(s->fire);
  EXPECT_EQ(s->look, Vec2(0.0f));
  EXPECT_EQ(s->last_device, "pad");
}

// A touch makes the source forget the buttons it tracked as down, so the next poll neither fires
// nor aims though no release was sent. A new press is needed to fire again.
TEST_F(InputSourceTest, ATouchReleasesTheMouseButtonsAndStopsMouseFire) {
  auto s = make();
  dev->mouse(MouseButton::LEFT, true);
  dev->mouse(MouseButton::RIGHT, true);
  dev->finger(InputEvent::Type::TOUCH_DOWN);
  EXPECT_EQ(s->last_device, "touch");
  s->poll(0.016);
  EXPECT_FALSE(s->fire);
  EXPECT_FALSE(s->ads);
  // A fresh captured click claims the device back, and fires.
  dev->mouse(MouseButton::LEFT, false);
  dev->mouse(MouseButton::LEFT, true);
  EXPECT_EQ(s->last_device, "kbm");
  s->poll(0.016);
  EXPECT_TRUE(s->fire);
}

// --- gamepads ---------------------------------------------------------------

TEST_F(InputSourceTest, LeftStickDeadZoneAndRange) {
  struct Case {
    Vec2 raw;  // stick axes (y down)
    Vec2 move;
  };
  const float d = std::sqrt(0.5f);
  // The raw length is rescaled from 0.2..0.95 to 0..1 and the direction is kept, with y flipped so
  // that up is forward. For (-0.3, -0.4) the length 0.5 becomes 0.4, and the direction (-0.6, 0.8)
  // gives (-0.24, 0.32).
  const Case cases[] = {
      {{0.19f, 0.0f}, {0.0f, 0.0f}},            // inside the dead zone
      {{0.0f, -0.2f}, {0.0f, 0.0f}},            // on its edge
      {{0.5f, 0.0f}, {0.4f, 0.0f}},             // (0.5 - 0.2) / 0.75
      {{0.0f, -0.95f}, {0.0f, 1.0f}},           // full at 0.95, up is forward
      {{0.0f, 1.0f}, {0.0f, -1.0f}},            // and no further
      {{0.8f, 0.8f}, {d, -d}},                  // corner: length capped at 1
      {{-0.3f, -0.4f}, {-0.24f, 0.32f}},        // length 0.5: 0.4 along its direction
  };
  dev->ids = {3};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw.x << "," << c.raw.y);
    auto s = make();
    dev->stick(3, PadAxis::LEFT_X, PadAxis::LEFT_Y, c.raw);
    s->poll(0.016);
    EXPECT_NEAR(s->move.x, c.move.x, 1e-5f);
    EXPECT_NEAR(s->move.y, c.move.y, 1e-5f);
    // A stick inside its dead zone does not claim the device, so last_device keeps the desktop
    // default. Otherwise a drifting pad would take over from the keyboard.
    EXPECT_EQ(s->last_device, c.move == Vec2(0.0f) ? "kbm" : "pad");
  }
}

TEST_F(InputSourceTest, RightStickLookCurve) {
  struct Case {
    Vec2 raw;
    double sens;
    float response;  // m^2 (0.55 + 0.45 m)
  };
  // m is the deflection after the dead zone. A raw 0.57 stands for m = 0.5, which fits a dead zone
  // of 0.14 with full range at 1: 0.43 / 0.86. The response there is 0.25 * 0.775, about 0.194, so
  // half a push turns at a fifth of full speed.
  const Case cases[] = {
      {{0.13f, 0.0f}, 1.0, 0.0f},
      {{1.0f, 0.0f}, 1.0, 1.0f},
      {{0.57f, 0.0f}, 1.0, 0.25f * (0.55f + 0.225f)},  // m = 0.5
      {{0.0f, 0.57f}, 1.0, 0.25f * (0.55f + 0.225f)},
      {{-1.0f, 0.0f}, 2.0, 1.0f},
      {{0.0f, -1.0f}, 0.5, 1.0f},
  };
  dev->ids = {3};
  const double dt = 0.02;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw.x << "," << c.raw.y << " sens " << c.sens);
    G::settings.set("sens_pad", c.sens);
    auto s = make();
    dev->stick(3, PadAxis::RIGHT_X, PadAxis::RIGHT_Y, c.raw);
    s->poll(dt);
    Vec2 dir = glm::length(c.raw) > 0.0f ? c.raw / glm::length(c.raw) : Vec2(0.0f);
    // Look from a stick is a rate, so it scales with frame time, unlike mouse motion. At full left
    // with sensitivity 2 it is 3.4 * 2 * 0.02 = 0.136 for this frame, and look.x is +0.136.
    float rate = c.response * 3.4f * static_cast<float>(c.sens) * static_cast<float>(dt);
    // Stick right turns right, stick down looks down; pitch is slower.
    EXPECT_NEAR(s->look.x, -dir.x * rate, 1e-6f);
    EXPECT_NEAR(s->look.y, -dir.y * rate * 0.62f, 1e-6f);
  }
}

TEST_F(InputSourceTest, TriggersAndHeldButtons) {
  dev->ids = {3};
  auto s = make();
  // The trigger limit is exclusive: 0.35 does not fire yet, while 0.36 on the other trigger
  // already aims.
  dev->axes[{3, PadAxis::TRIGGER_RIGHT}] = 0.35f;
  dev->axes[{3, PadAxis::TRIGGER_LEFT}] = 0.36f;
  s->poll(0.016);
  EXPECT_FALSE(s->fire);
  EXPECT_TRUE(s->ads);
  dev->axes[{3, PadAxis::TRIGGER_RIGHT}] = 1.0f;
  dev->button(3, PadButton::BACK, true);
  dev->button(3, PadButton::DPAD_DOWN, true);
  s->poll(0.016);
  EXPECT_TRUE(s->fire);
  EXPECT_TRUE(s->scoreboard);
  EXPECT_TRUE(s->talk);
}

TEST_F(InputSourceTest, PadButtonsSetTheirEdges) {
  struct Case {
    PadButton b;
    std::vector<const char*> edges;
  };
  const Case cases[] = {
      {PadButton::A, {"jump"}},
      {PadButton::X, {"reload", "interact"}},  // one button, two intents
      {PadButton::Y, {"switch_w"}},
      {PadButton::RIGHT_SHOULDER, {"grenade"}},
      {PadButton::RIGHT_STICK, {"melee"}},
      {PadButton::LEFT_SHOULDER, {"streak"}},
      {PadButton::DPAD_RIGHT, {"streak"}},
      {PadButton::START, {"pause"}},
      {PadButton::GUIDE, {}},
  };
  // Presses come from the second of two connected pads, so active_pad must follow the pad in use
  // and cannot just be the first in the list.
  dev->ids = {3, 4};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.b));
    auto s = make();
    dev->button(4, c.b, true);
    for (const char* e : c.edges) EXPECT_TRUE(edge_of(*s, e)) << e;
    // The count rules out extra edges. GUIDE has an empty list and must set none, yet it still
    // claims the pad as the device used last.
    EXPECT_EQ(edges_set(*s), static_cast<int>(c.edges.size()));
    EXPECT_EQ(s->streak_idx, -1);
    EXPECT_EQ(s->active_pad, 4);
    EXPECT_EQ(s->last_device, "pad");
    dev->button(4, c.b, false);
  }
}

TEST_F(InputSourceTest, StickClickLatchesSprintUntilLetGoOrTurnedAside) {
  dev->ids = {3};
  auto s = make();
  auto left = [&](Vec2 v) { dev->stick(3, PadAxis::LEFT_X, PadAxis::LEFT_Y, v); };
  left({0.0f, -0.9f});
  dev->button(3, PadButton::LEFT_STICK, true);
  // The click is over before the first poll, so sprint has to latch on the press event. Reading
  // the button state in poll would miss it.
  dev->button(3, PadButton::LEFT_STICK, false);
  s->poll(0.016);
  EXPECT_TRUE(s->sprint);
  // After the dead zone the forward part is about 0.55, well over the 0.3 that keeps the latch.
  left({0.2f, -0.6f});  // still mostly forward
  s->poll(0.016);
  EXPECT_TRUE(s->sprint);
  left({0.0f, -0.1f});  // let go
  s->poll(0.016);
  EXPECT_FALSE(s->sprint);
  left({0.0f, -0.9f});
  s->poll(0.016);
  EXPECT_FALSE(s->sprint);  // needs a new click

  dev->button(3, PadButton::LEFT_STICK, true);
  s->poll(0.016);
  EXPECT_TRUE(s->sprint);
  // The stick is pushed almost fully, but the forward part of the movement is only about 0.21, so
  // direction ends the sprint here and not a lack of push.
  left({0.9f, -0.2f});  // turned sideways: forward part below 0.3
  s->poll(0.016);
  EXPECT_FALSE(s->sprint);
}

// --- assignment -------------------------------------------------------------

TEST_F(InputSourceTest, DevicesAreSharedOutAmongLocalPlayers) {
  struct Case {
    const char* name;
    int n;
    bool phone;
    std::vector<int> connected;
    std::vector<std::pair<bool, std::vector<int>>> slots;  // use_kbm, pads per slot
  };
  // Slot 0 has the keyboard and mouse in each case. With one pad on a desktop and more than one
  // player, that pad goes to slot 1, so that a second person can play. On a phone slot 0 gets it
  // instead. With as many pads as players, slot k takes pad k.
  const Case cases[] = {
      {"one player takes everything", 1, false, {5, 6}, {{true, {5, 6}}}},
      {"two players, one pad", 2, false, {5}, {{true, {}}, {false, {5}}}},
      {"two players, two pads", 2, false, {5, 6}, {{true, {5}}, {false, {6}}}},
      {"three players, one pad", 3, false, {5}, {{true, {}}, {false, {5}}, {false, {}}}},
      {"four players, four pads", 4, false, {5, 6, 7, 8}, {{true, {5}}, {false, {6}}, {false, {7}}, {false, {8}}}},
      {"phone, two players, one pad", 2, true, {5}, {{true, {5}}, {false, {}}}},
      {"no pads", 2, false, {}, {{true, {}}, {false, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    G::mobile = c.phone;
    dev->ids = c.connected;
    for (size_t k = 0; k < c.slots.size(); ++k) {
      // Each source is destroyed before the next is made, so the share depends on the slot, the
      // player count and the connected pads, not on which other sources exist.
      auto s = make(static_cast<int>(k), c.n);
      EXPECT_EQ(s->use_kbm, c.slots[k].first) << "slot " << k;
      EXPECT_EQ(s->pads, c.slots[k].second) << "slot " << k;
      EXPECT_EQ(s->last_device, c.phone ? "touch" : "kbm");
    }
  }
}

TEST_F(InputSourceTest, HotPlugReassignsEverySource) {
  auto p1 = make(0, 2);
  auto p2 = make(1, 2);
  EXPECT_TRUE(p2->pads.empty());
  dev->plug(11);
  EXPECT_TRUE(p1->pads.empty());
  EXPECT_EQ(p2->pads, std::vector<int>{11});
  // With two pads for two players each slot gets its own, so pad 11 moves from the second player
  // to the first and the second player gets 12.
  dev->plug(12);
  EXPECT_EQ(p1->pads, std::vector<int>{11});
  EXPECT_EQ(p2->pads, std::vector<int>{12});

  // Each source hears only its own pad.
  dev->button(12, PadButton::A, true);
  EXPECT_FALSE(p1->jump);
  EXPECT_TRUE(p2->jump);

  // One pad is left for two players, so it belongs to slot 1 again. The first player goes back to
  // keyboard and mouse alone.
  dev->unplug(11);
  EXPECT_TRUE(p1->pads.empty());
  EXPECT_EQ(p2->pads, std::vector<int>{12});
  dev->button(11, PadButton::Y, true);  // a pad nobody has: ignored
  EXPECT_FALSE(p1->switch_w);
  EXPECT_FALSE(p2->switch_w);
}

// Slot 1 has no keyboard or mouse, so both paths have to be closed: the key and motion events as
// well as the held W and mouse button that the poll would read.
TEST_F(InputSourceTest, SecondPlayerIgnoresKeyboardAndMouse) {
  dev->ids = {5};
  auto p2 = make(1, 2);
  dev->key(Key::W, true);
  dev->key(Key::SPACE, true);
  dev->motion(Vec2(30.0f, 0.0f));
  dev->mouse(MouseButton::LEFT, true);
  p2->poll(0.016);
  EXPECT_EQ(p2->move, Vec2(0.0f));
  EXPECT_FALSE(p2->jump);
  EXPECT_EQ(p2->look, Vec2(0.0f));
  EXPECT_FALSE(p2->fire);
}

// --- vibration --------------------------------------------------------------

TEST_F(InputSourceTest, RumbleGoesToTheDeviceUsedLast) {
  // The source picks the target from last_device and the motor call goes out through G::haptics,
  // so the object has to be in place before rumble is called.
  G::haptics = std::make_shared<InputHaptics>(dev);
  dev->ids = {3, 4};
  auto s = make();
  dev->tap(Key::R);
  s->rumble(100, 0.5f);
  EXPECT_TRUE(dev->rumbles.empty());
  EXPECT_TRUE(dev->vibrations.empty());

  // The press on pad 4 makes it the active pad, so the rumble goes there and not to pad 3. An
  // amplitude of 0.5 drives the strong motor at 0.5 and the weak one at 0.3, and 100 ms becomes
  // 0.1 seconds.
  dev->button(4, PadButton::A, true);
  s->rumble(100, 0.5f);
  ASSERT_EQ(dev->rumbles.size(), 1u);
  EXPECT_EQ(dev->rumbles[0].pad, 4);
  EXPECT_NEAR(dev->rumbles[0].strong, 0.5f, EPS);
  EXPECT_NEAR(dev->rumbles[0].weak, 0.3f, EPS);
  EXPECT_NEAR(dev->rumbles[0].seconds, 0.1f, EPS);

  G::settings.set("haptics", false);
  s->rumble(100, 0.5f);
  EXPECT_EQ(dev->rumbles.size(), 1u);
  G::settings.set("haptics", true);

  // A touch on a desktop has no motor to drive; on a phone the phone buzzes.
  dev->finger(InputEvent::Type::TOUCH_DOWN);
  s->rumble(60, 0.8f);
  EXPECT_TRUE(dev->vibrations.empty());
  G::mobile = true;
  s->rumble(60, 0.8f);
  ASSERT_EQ(dev->vibrations.size(), 1u);
  EXPECT_EQ(dev->vibrations[0].first, 60);
  EXPECT_EQ(dev->rumbles.size(), 1u);
}

TEST_F(InputSourceTest, HapticsOutliveTheirDevicesSafely) {
  auto h = std::make_shared<InputHaptics>(dev);
  G::haptics = h;
  // Gives up the fixture's reference to the fake while the haptics object lives on. No value is
  // compared afterwards: the test passes when the call returns.
  dev.reset();
  G::haptic(50, 1.0f, 2);  // nothing to drive, nothing to crash
  SUCCEED();
}

// --- touch mode -------------------------------------------------------------

TEST_F(InputSourceTest, TouchControlsInTouchMode) {
  G::parse_args({"--touch"});
  ASSERT_TRUE(G::mobile);
  auto s = make();
  EXPECT_EQ(s->last_device, "touch");
  FakeTouch t;
  s->set_touch(&t);
  dev->key(Key::W, true);  // a phone's keyboard does not walk
  t.stick = Vec2(0.3f, 0.4f);
  t.drag = Vec2(0.05f, -0.02f);
  t.f = t.s = t.tk = true;
  // Edge names differ from the field names: "switch" sets switch_w, and "streak1" sets streak with
  // its index taken from the digit.
  t.pending = {"jump", "switch", "streak1", "pause", "interact"};
  // One poll reads the state and takes the drag and edges. The drag goes into look unscaled, and W
  // adds nothing to the movement from the touch stick.
  s->poll(0.016);
  EXPECT_EQ(t.polls, 1);
  EXPECT_NEAR(s->move.x, 0.3f, EPS);
  EXPECT_NEAR(s->move.y, 0.4f, EPS);
  EXPECT_NEAR(s->look.x, 0.05f, EPS);
  EXPECT_NEAR(s->look.y, -0.02f, EPS);
  EXPECT_TRUE(s->fire);
  EXPECT_FALSE(s->ads);
  EXPECT_TRUE(s->sprint);
  EXPECT_TRUE(s->talk);
  EXPECT_FALSE(s->scoreboard);
  EXPECT_TRUE(s->jump);
  EXPECT_TRUE(s->switch_w);
  EXPECT_TRUE(s->streak);
  EXPECT_EQ(s->streak_idx, 1);
  EXPECT_TRUE(s->pause);
  EXPECT_TRUE(s->interact);
  EXPECT_TRUE(t.pending.empty());  // taken, so they count once

  // A tiny stick value is noise, and hidden controls are not read.
  s->clear_edges();
  s->last_device = "pad";
  t.stick = Vec2(0.005f, 0.0f);
  s->poll(0.016);
  EXPECT_EQ(s->move, Vec2(0.0f));
  EXPECT_EQ(s->last_device, "pad");
  t.shown = false;
  t.stick = Vec2(0.0f, 1.0f);
  t.pending = {"jump"};
  s->poll(0.016);
  EXPECT_EQ(s->move, Vec2(0.0f));
  EXPECT_FALSE(s->jump);
  // Still 2 after three polls of the source, as the last one found the controls hidden and left
  // them alone.
  EXPECT_EQ(t.polls, 2);
}

// The source keeps a plain pointer to controls owned elsewhere. When they are destroyed at the end
// of the inner scope, that pointer has to become null without a call to set_touch, or the poll
// below would read a dead object.
TEST_F(InputSourceTest, TouchControlsThatGoAwayAreNotRead) {
  auto s = make();
  {
    FakeTouch t;
    s->set_touch(&t);
    EXPECT_EQ(s->touch(), &t);
  }
  EXPECT_EQ(s->touch(), nullptr);
  s->poll(0.016);
}

TEST_F(InputSourceTest, TouchStickAddsToPadMovementThenCaps) {
  G::mobile = true;
  dev->ids = {3};
  auto s = make();
  FakeTouch t;
  s->set_touch(&t);
  dev->stick(3, PadAxis::LEFT_X, PadAxis::LEFT_Y, {0.0f, -1.0f});
  t.stick = Vec2(0.0f, 1.0f);
  // Pad and touch each ask for full forward, which adds up to 2 and is capped to 1. When both move
  // in one frame, touch is recorded as the device used last.
  s->poll(0.016);
  EXPECT_NEAR(s->move.y, 1.0f, EPS);
  EXPECT_EQ(s->last_device, "touch");
}

// --- gyroscope --------------------------------------------------------------

TEST_F(InputSourceTest, GyroscopeTurnsTheViewPerSetting) {
  struct Case {
    const char* name;
    bool phone;
    int gyro;
    bool aiming;
    Vec3 w, g;
    double sens;
    bool turns;
  };
  const Vec3 w(0.4f, 0.0f, 0.3f), down(0.0f, 0.0f, -9.8f);
  // The gyro setting is 0 for off, 1 for while aiming and 2 for always. Two readings are dropped
  // even then: a gravity vector as short as 0.5, which gives no reliable up direction, and a turn
  // as slow as 0.01.
  const Case cases[] = {
      {"off", true, 0, true, w, down, 1.0, false},
      {"while aiming, not aiming", true, 1, false, w, down, 1.0, false},
      {"while aiming, aiming", true, 1, true, w, down, 1.0, true},
      {"always", true, 2, false, w, down, 1.0, true},
      {"inverted", true, 2, false, w, down, -1.5, true},
      {"desktop never", false, 2, true, w, down, 1.0, false},
      {"no gravity reading", true, 2, false, w, {0.0f, 0.0f, -0.5f}, 1.0, false},
      {"resting hand", true, 2, false, {0.01f, 0.0f, 0.0f}, down, 1.0, false},
  };
  const double dt = 0.02;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    G::mobile = c.phone;
    G::settings.set("gyro", c.gyro);
    G::settings.set("gyro_sens", c.sens);
    dev->gyro = c.w;
    dev->gravity = c.g;
    auto s = make();
    FakeTouch t;
    // Aiming comes from the touch controls here. Their drag stays zero, so the look holds the
    // gyroscope's share alone.
    t.a = c.aiming;
    s->set_touch(&t);
    s->poll(dt);
    if (!c.turns) {
      EXPECT_EQ(s->look, Vec2(0.0f));
      continue;
    }
    // Yaw is the turn rate around the real vertical, so it works however the phone is tilted, and
    // pitch is the rate around its x axis. With up = (0, 0, 1) and sensitivity 1 the look is (0.3
    // * 0.02, 0.4 * 0.02) = (0.006, 0.008). Sensitivity -1.5 gives (-0.009, -0.012).
    Vec3 up = -c.g / glm::length(c.g);
    float k = static_cast<float>(dt * c.sens);
    EXPECT_NEAR(s->look.x, glm::dot(c.w, up) * k, 1e-6f);
    EXPECT_NEAR(s->look.y, c.w.x * k, 1e-6f);
  }
}

// --- menus ------------------------------------------------------------------

TEST_F(InputSourceTest, AnOpenMenuClearsGameInput) {
  dev->ids = {3};
  // An open menu and a disabled source must act the same, so both run through the same checks.
  for (bool by_menu : {true, false}) {
    SCOPED_TRACE(by_menu ? "ui_open" : "disabled");
    auto s = make();
    dev->key(Key::W, true);
    dev->key(Key::TAB, true);
    dev->key(Key::T, true);
    dev->mouse(MouseButton::LEFT, true);
    dev->motion(Vec2(10.0f, 0.0f));
    dev->stick(3, PadAxis::RIGHT_X, PadAxis::RIGHT_Y, {1.0f, 0.0f});
    // Leaves a pause edge waiting, since poll does not clear it. The check below shows that the
    // menu drops it, which clear_edges does not do.
    dev->tap(Key::ESCAPE);
    s->poll(0.016);
    ASSERT_TRUE(s->fire);
    ASSERT_TRUE(s->scoreboard);

    if (by_menu)
      G::ui_open = true;
    else
      s->enabled = false;
    s->poll(0.016);
    EXPECT_EQ(s->move, Vec2(0.0f));
    EXPECT_EQ(s->look, Vec2(0.0f));
    EXPECT_FALSE(s->fire);
    EXPECT_FALSE(s->ads);
    EXPECT_FALSE(s->sprint);
    EXPECT_FALSE(s->pause);
    EXPECT_TRUE(s->scoreboard);  // held as the menu opened: kept
    EXPECT_TRUE(s->talk);

    // Nothing new gets through while it is open.
    const std::string before = s->last_device;
    dev->tap(Key::SPACE);
    dev->button(3, PadButton::X, true);
    dev->motion(Vec2(10.0f, 0.0f));
    dev->wheel(1);
    s->poll(0.016);
    EXPECT_FALSE(s->jump);
    EXPECT_FALSE(s->reload);
    EXPECT_FALSE(s->switch_w);
    EXPECT_EQ(s->look, Vec2(0.0f));
    EXPECT_EQ(s->last_device, before);

    // Both ways of blocking input are undone for the next pass, and the fake's state is emptied
    // without events.
    G::ui_open = false;
    s->enabled = true;
    dev->keys.clear();
    dev->held.clear();
    dev->axes.clear();
    dev->mouse(MouseButton::LEFT, false);
  }
}

TEST_F(InputSourceTest, TapOrHoldLetGoDuringAMenuNeverGoesProneAfter) {
  dev->ids = {3};
  auto s = make();
  dev->key(Key::C, true);
  dev->button(3, PadButton::B, true);
  // Starts the hold time of both C and B at 0.1, below the limit, so a tap or hold is still
  // undecided when the menu opens.
  s->poll(0.1);
  G::ui_open = true;
  s->poll(0.1);
  dev->key(Key::C, false);  // unheard: the menu is open
  dev->button(3, PadButton::B, false);
  s->poll(0.5);
  G::ui_open = false;
  // Another 0.5 of frame time, more than the hold limit. If the source still believed C or B was
  // down, it would go prone here.
  for (int i = 0; i < 5; ++i) s->poll(0.1);
  EXPECT_FALSE(s->stance_hold);
  EXPECT_FALSE(s->stance_tap);

  // Still held through the menu and let go after: no late tap either.
  dev->key(Key::C, true);
  G::ui_open = true;
  // This poll with the menu open is what drops the undecided press, so the release after the menu
  // finds nothing to finish.
  s->poll(0.016);
  G::ui_open = false;
  s->poll(0.016);
  dev->key(Key::C, false);
  EXPECT_FALSE(s->stance_tap);
  EXPECT_FALSE(s->stance_hold);
}

TEST_F(InputSourceTest, ProcessDevicesServeSourcesMadeWithoutTheirOwn) {
  // Sets the devices for the whole process, which a source built without an argument then uses. It
  // is static, so it outlives the source and is set back to null below.
  InputSource::set_devices(dev);
  InputSource s;
  s.setup(0, 1);
  dev->tap(Key::SPACE);
  EXPECT_TRUE(s.jump);
  InputSource::set_devices(nullptr);
  InputSource idle;  // nothing attached: no devices, nothing happens
  idle.setup(0, 1);
  // The key event still goes out on the fake, but idle was made with no devices attached and does
  // not hear it.
  dev->tap(Key::R);
  idle.poll(0.016);
  EXPECT_FALSE(idle.reload);
  EXPECT_EQ(idle.move, Vec2(0.0f));
}

}  // namespace
}  // namespace quorl
