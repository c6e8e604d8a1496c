// HapticDevice: where G::haptic sends its vibrations. The input layer installs
// the real one (gamepad rumble, handheld vibration); this base does nothing,
// which is also what a device without motors does.
#pragma once

namespace quorl {

class HapticDevice {
 public:
  virtual ~HapticDevice() = default;
  // Gamepad `pad` for `seconds`, motor strengths 0..1.
  virtual void rumble_pad(int /*pad*/, float /*weak*/, float /*strong*/, float /*seconds*/) {}
  // The handheld device itself (phones) for `ms` milliseconds at `amp` 0.05..1.
  virtual void vibrate_handheld(int /*ms*/, float /*amp*/) {}
};

}  // namespace quorl
