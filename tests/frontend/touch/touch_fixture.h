// The on-screen controls of a real slot-0 view in a headless offline match,
// driven by synthetic touches in overlay pixels. Devices are a fake whose
// keys and mouse capture the test sets; haptic pulses are recorded.
#pragma once

#include "../view/view_fixture.h"
#include "core/api/haptic_device.h"
#include "frontend/touch/touch_controls.h"

#include <memory>
#include <vector>

namespace quorl::test {

class FakeDevices : public InputDevices {
 public:
  bool key_down(Key k) const override { return k == Key::LALT && alt; }
  bool mouse_captured() const override { return captured; }
  void set_mouse_captured(bool on) override { captured = on; }
  bool alt = false;
  bool captured = true;
};

class PulseLog : public HapticDevice {
 public:
  void vibrate_handheld(int ms, float amp) override { pulses.push_back({ms, amp}); }
  struct Pulse {
    int ms;
    float amp;
  };
  std::vector<Pulse> pulses;
};

class TouchTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    devices = std::make_shared<FakeDevices>();
    InputSource::set_devices(devices);
    pulses = std::make_shared<PulseLog>();
    G::haptics = pulses;
  }
  void TearDown() override {
    ViewTest::TearDown();
    InputSource::set_devices(nullptr);
  }
  // A match whose slot-0 controls lie on a w x h overlay.
  void begin(float w = 1280.0f, float h = 720.0f, bool phone = true) {
    G::mobile = phone;
    start();
    tc().set_rect(Vec2(0.0f), Vec2(w, h), Vec2(w, h));
    tc().set_visible(true);
    tc().alt_frame();  // renews the desktop flag
  }
  TouchControls& tc() { return *views[0]->touch; }
  Vec2 at(std::string_view key) { return tc().button(key).pos; }
  float r(std::string_view key) { return tc().button(key).r; }
  void tap(int64_t f, Vec2 p) {
    tc().touch_begin(f, p);
    tc().touch_end(f);
  }
  void drag(int64_t f, Vec2 p) {
    const auto it = tc().fingers().find(f);
    const Vec2 from = it == tc().fingers().end() ? p : it->second.pos;
    tc().touch_drag(f, p, p - from);
  }
  // A point clear of every button, the hotbar and the stick side.
  Vec2 empty_spot() { return Vec2(tc().size().x * 0.5f, tc().size().y * 0.22f); }

  std::shared_ptr<FakeDevices> devices;
  std::shared_ptr<PulseLog> pulses;
};

}  // namespace quorl::test
