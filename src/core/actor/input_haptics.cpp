/*
 * Each call locks the weak device handle for its own duration, so the devices outlive the
 * forwarded call.
 */
#include "core/actor/input_haptics.h"

namespace quorl {

void InputHaptics::rumble_pad(int pad, float weak, float strong, float seconds) {
  if (auto d = _devices.lock()) d->rumble_pad(pad, weak, strong, seconds);
}

void InputHaptics::vibrate_handheld(int ms, float amp) {
  if (auto d = _devices.lock()) d->vibrate_handheld(ms, amp);
}

}  // namespace quorl
