// InputHaptics: G's vibration sink on the client, forwarding to the input
// devices (gamepad motors, the handheld's own motor). Install it with
// `G::haptics = std::make_shared<InputHaptics>(devices)`. Once the devices
// are gone it does nothing.
#pragma once

#include "core/api/haptic_device.h"
#include "engine/input/input_devices.h"

#include <memory>

namespace quorl {

class InputHaptics : public HapticDevice {
 public:
  explicit InputHaptics(std::weak_ptr<InputDevices> devices) : _devices(std::move(devices)) {}

  void rumble_pad(int pad, float weak, float strong, float seconds) override;
  void vibrate_handheld(int ms, float amp) override;

 private:
  std::weak_ptr<InputDevices> _devices;
};

}  // namespace quorl
