// The SDL input layer, driven only by injected events and virtual pads, with
// no window and no video subsystem.
#include "engine/input/input_server.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorl {
namespace {

// Runs each test on a freshly started server. Injected events wait in a queue until pump() hands
// them to the listener, which collects them in `seen`.
class InputServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(in.start()) << in.error();
    in.pump();  // whatever SDL announces at start
    // Connected only after the first pump, so start-up announcements do not end up in `seen`.
    conn = in.events.connect([this](const InputEvent& e) { seen.push_back(e); });
  }
  void TearDown() override { in.stop(); }

  // Returns just the events of this one pump, as a copy that a later pump leaves alone. The
  // listener runs inside in.pump(), so the list is complete when that returns.
  std::vector<InputEvent> pump() {
    seen.clear();
    in.pump();
    return seen;
  }
  // A virtual pad that has arrived through the queue.
  int add_pad() {
    // Attaching only queues the arrival; the pump below makes the pad show up and discards its
    // events. The check is an EXPECT because gtest's ASSERT macros need a function returning void.
    int id = in.attach_virtual_pad();
    EXPECT_GE(id, 0) << in.error();
    pump();
    return id;
  }

  InputServer in;
  // Members are destroyed in reverse order, so the connection goes before the server it was made
  // on.
  Connection conn;
  std::vector<InputEvent> seen;
};

TEST_F(InputServerTest, KeysArriveAsPhysicalKeysAndAreHeldUntilReleased) {
  ASSERT_TRUE(in.inject_key(Key::W, true));
  auto ev = pump();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].type, InputEvent::Type::KEY);
  EXPECT_EQ(ev[0].key, Key::W);
  EXPECT_TRUE(ev[0].pressed);
  EXPECT_FALSE(ev[0].repeat);
  EXPECT_TRUE(in.key_down(Key::W));
  EXPECT_FALSE(in.key_down(Key::S));

  // The last argument marks an auto-repeat, which arrives as one more press event with `repeat`
  // set.
  in.inject_key(Key::W, true, true);
  ev = pump();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_TRUE(ev[0].repeat);

  in.inject_key(Key::W, false);
  ev = pump();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_FALSE(ev[0].pressed);
  EXPECT_FALSE(in.key_down(Key::W));
}

TEST_F(InputServerTest, RejectsKeysOutsideTheTable) {
  EXPECT_FALSE(in.inject_key(Key::UNKNOWN, true));
  // KEY_COUNT is the first value past the table. Refused keys queue nothing, as the empty pump
  // below shows, and asking for one reads as not held.
  EXPECT_FALSE(in.inject_key(static_cast<Key>(KEY_COUNT), true));
  EXPECT_FALSE(in.key_down(static_cast<Key>(KEY_COUNT + 5)));
  EXPECT_TRUE(pump().empty());
}

TEST_F(InputServerTest, MouseButtonsMotionAndWheel) {
  in.inject_mouse_button(MouseButton::RIGHT, true);
  in.inject_mouse_motion(Vec2(12.0f, -3.0f));
  in.inject_wheel(-2);
  // One pump delivers all three events in the order they were injected, and the wheel's two steps
  // come as a single event.
  auto ev = pump();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].type, InputEvent::Type::MOUSE_BUTTON);
  EXPECT_EQ(ev[0].mouse_button, MouseButton::RIGHT);
  EXPECT_TRUE(ev[0].pressed);
  EXPECT_EQ(ev[1].type, InputEvent::Type::MOUSE_MOTION);
  EXPECT_EQ(ev[1].motion, Vec2(12.0f, -3.0f));
  EXPECT_EQ(ev[2].type, InputEvent::Type::MOUSE_WHEEL);
  EXPECT_EQ(ev[2].wheel, -2);
  for (const auto& e : ev) EXPECT_FALSE(e.from_touch);
  EXPECT_TRUE(in.mouse_down(MouseButton::RIGHT));
  EXPECT_FALSE(in.mouse_down(MouseButton::LEFT));
  // NaN is refused at injection, before it can reach a listener.
  EXPECT_FALSE(in.inject_mouse_motion(Vec2(NAN, 0.0f)));
}

// The flagged events still reach listeners, but the press does not count in mouse_down(), so a
// finger on the screen does not read as a held mouse button.
TEST_F(InputServerTest, MouseEventsMadeFromTouchesAreMarkedAndHoldNoButton) {
  in.inject_mouse_button(MouseButton::LEFT, true, true);
  in.inject_mouse_motion(Vec2(1.0f, 1.0f), true);
  auto ev = pump();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_TRUE(ev[0].from_touch);
  EXPECT_TRUE(ev[1].from_touch);
  EXPECT_FALSE(in.mouse_down(MouseButton::LEFT));
}

// With no window to capture the pointer, the state read back is simply the one requested.
TEST_F(InputServerTest, CaptureWithoutVideoIsGrantedAsAsked) {
  EXPECT_FALSE(in.mouse_captured());
  in.set_mouse_captured(true);
  EXPECT_TRUE(in.mouse_captured());
  in.set_mouse_captured(false);
  EXPECT_FALSE(in.mouse_captured());
}

TEST_F(InputServerTest, MultiTouchKeepsEachFingerUntilItLifts) {
  using P = InputServer::TouchPhase;
  in.inject_touch(1, P::DOWN, Vec2(0.2f, 0.8f));
  in.inject_touch(2, P::DOWN, Vec2(0.7f, 0.3f));
  in.inject_touch(2, P::MOTION, Vec2(0.75f, 0.3f), Vec2(0.05f, 0.0f));
  auto ev = pump();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].type, InputEvent::Type::TOUCH_DOWN);
  EXPECT_EQ(ev[2].type, InputEvent::Type::TOUCH_MOTION);
  EXPECT_EQ(ev[2].finger, 2);
  EXPECT_FLOAT_EQ(ev[2].motion.x, 0.05f);
  auto t = in.touches();
  ASSERT_EQ(t.size(), 2u);
  // Finger 2 went down second, so it sits at index 1, with the position from its latest motion.
  EXPECT_FLOAT_EQ(t[1].position.x, 0.75f);

  in.inject_touch(1, P::UP, Vec2(0.2f, 0.8f));
  ev = pump();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].type, InputEvent::Type::TOUCH_UP);
  ASSERT_EQ(in.touches().size(), 1u);
  // With finger 1 gone, finger 2 moves to index 0. An index in touches() is therefore no lasting
  // identity; the `finger` field is.
  EXPECT_EQ(in.touches()[0].finger, 2);
}

TEST_F(InputServerTest, VirtualPadsHotPlugInConnectionOrder) {
  EXPECT_TRUE(in.pads().empty());
  int a = in.attach_virtual_pad();
  int b = in.attach_virtual_pad();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_TRUE(in.pads().empty());  // not before the arrival is pumped
  auto ev = pump();
  // Other kinds of event may come in the same pump, so only the arrivals are picked out and
  // compared.
  std::vector<int> added;
  for (const auto& e : ev)
    if (e.type == InputEvent::Type::PAD_ADDED) added.push_back(e.pad);
  EXPECT_EQ(added, (std::vector<int>{a, b}));
  EXPECT_EQ(in.pads(), (std::vector<int>{a, b}));

  ASSERT_TRUE(in.detach_virtual_pad(a));
  ev = pump();
  std::vector<int> removed;
  for (const auto& e : ev)
    if (e.type == InputEvent::Type::PAD_REMOVED) removed.push_back(e.pad);
  EXPECT_EQ(removed, (std::vector<int>{a}));
  EXPECT_EQ(in.pads(), (std::vector<int>{b}));
  // The id is no longer valid once the pad is detached, so a second detach reports failure.
  EXPECT_FALSE(in.detach_virtual_pad(a));
}

TEST_F(InputServerTest, PadAxesAndButtonsReadBackAndArriveAsEvents) {
  int p = add_pad();
  ASSERT_TRUE(in.set_virtual_pad_axis(p, PadAxis::LEFT_X, 0.5f));
  ASSERT_TRUE(in.set_virtual_pad_axis(p, PadAxis::RIGHT_Y, -1.0f));
  ASSERT_TRUE(in.set_virtual_pad_axis(p, PadAxis::TRIGGER_RIGHT, 0.8f));
  ASSERT_TRUE(in.set_virtual_pad_button(p, PadButton::B, true));
  auto ev = pump();
  // SDL keeps axes as 16-bit integers, so 0.5 comes back only to within about 1/32767; the
  // tolerance leaves room for that.
  EXPECT_NEAR(in.pad_axis(p, PadAxis::LEFT_X), 0.5f, 1e-3f);
  EXPECT_NEAR(in.pad_axis(p, PadAxis::RIGHT_Y), -1.0f, 1e-3f);
  EXPECT_NEAR(in.pad_axis(p, PadAxis::TRIGGER_RIGHT), 0.8f, 1e-3f);
  EXPECT_NEAR(in.pad_axis(p, PadAxis::TRIGGER_LEFT), 0.0f, 1e-3f);
  EXPECT_TRUE(in.pad_button(p, PadButton::B));
  EXPECT_FALSE(in.pad_button(p, PadButton::A));

  // Four inputs were changed, so the events are searched for the two of interest and no count or
  // order is assumed.
  bool button = false, axis = false;
  for (const auto& e : ev) {
    if (e.type == InputEvent::Type::PAD_BUTTON && e.pad == p && e.pad_button == PadButton::B && e.pressed)
      button = true;
    if (e.type == InputEvent::Type::PAD_AXIS && e.pad == p && e.pad_axis == PadAxis::LEFT_X)
      axis = std::abs(e.axis_value - 0.5f) < 1e-3f;
  }
  EXPECT_TRUE(button);
  EXPECT_TRUE(axis);

  // Out of range stays out.
  EXPECT_TRUE(in.set_virtual_pad_axis(p, PadAxis::LEFT_Y, 7.0f));
  // The 7 above is accepted and clamped to 1, while NaN is refused and leaves that value in place,
  // so the axis reads 1 after the pump.
  EXPECT_FALSE(in.set_virtual_pad_axis(p, PadAxis::LEFT_Y, NAN));
  pump();
  EXPECT_NEAR(in.pad_axis(p, PadAxis::LEFT_Y), 1.0f, 1e-3f);
  // For an unknown pad, writing reports failure and reading gives a neutral 0.
  EXPECT_FALSE(in.set_virtual_pad_axis(p + 100, PadAxis::LEFT_X, 0.5f));
  EXPECT_FLOAT_EQ(in.pad_axis(p + 100, PadAxis::LEFT_X), 0.0f);
}

TEST_F(InputServerTest, RumbleDrivesThePadsMotors) {
  int p = add_pad();
  // The arguments after the pad are the weak strength, the strong strength and the length in
  // seconds. The motors can be read back at once, without a pump.
  in.rumble_pad(p, 0.3f, 1.0f, 0.2f);
  auto m = in.virtual_pad_motors(p);
  EXPECT_EQ(m.calls, 1);
  EXPECT_NEAR(m.low, 1.0f, 1e-4f);   // the heavy motor takes the strong part
  EXPECT_NEAR(m.high, 0.3f, 1e-4f);

  // Nothing for bad lengths or strengths beyond the motors' range.
  in.rumble_pad(p, 0.3f, 1.0f, NAN);
  in.rumble_pad(p, 0.3f, 1.0f, 0.0f);
  // The count staying at 1 shows that the two requests above never reached the motors.
  EXPECT_EQ(in.virtual_pad_motors(p).calls, 1);
  // Strengths are clamped, not refused: -2 becomes 0 and 9 becomes 1.
  in.rumble_pad(p, -2.0f, 9.0f, 0.1f);
  m = in.virtual_pad_motors(p);
  EXPECT_NEAR(m.low, 1.0f, 1e-4f);
  EXPECT_NEAR(m.high, 0.0f, 1e-4f);
  in.rumble_pad(p + 100, 1.0f, 1.0f, 0.1f);  // unknown pad: ignored
}

TEST_F(InputServerTest, PadsWithoutMotionSensorsReadNoMotion) {
  int p = add_pad();
  // A missing sensor reads as zero, just like one at rest; pad_has_gyro() tells the two apart.
  EXPECT_FALSE(in.pad_has_gyro(p));
  EXPECT_EQ(in.pad_gyro(p), Vec3(0.0f));
  EXPECT_EQ(in.pad_accel(p), Vec3(0.0f));
  // A desktop has no handheld sensors.
  EXPECT_EQ(in.handheld_gyro(), Vec3(0.0f));
  EXPECT_EQ(in.handheld_gravity(), Vec3(0.0f));
}

TEST_F(InputServerTest, StopForgetsHeldStateAndRestartWorks) {
  in.inject_key(Key::A, true);
  // This pumps the queue, which also delivers the key press injected above.
  add_pad();
  EXPECT_TRUE(in.key_down(Key::A));
  in.stop();
  EXPECT_FALSE(in.key_down(Key::A));
  EXPECT_TRUE(in.pads().empty());
  // A stopped server refuses injection, so nothing is left queued for the next start.
  EXPECT_FALSE(in.inject_key(Key::A, true));
  ASSERT_TRUE(in.start());
  in.pump();
  EXPECT_TRUE(in.pads().empty());  // the virtual pad went with the stop
  int p = add_pad();
  EXPECT_EQ(in.pads(), (std::vector<int>{p}));
}

}  // namespace
}  // namespace quorl
