// InputTouch: what an input source reads of the on-screen touch controls.
// The front end's controls implement it; the match core knows no more of
// them. Values use the signs of InputSource (move x right, y forward; look x
// turns left, y looks up).
#pragma once

#include "engine/input/input_event.h"
#include "engine/math/math.h"

#include <memory>
#include <string_view>

namespace quorl {

class InputTouch {
 public:
  InputTouch() = default;
  virtual ~InputTouch() = default;
  InputTouch(const InputTouch&) = delete;
  InputTouch& operator=(const InputTouch&) = delete;

  // Expires with the controls, so a holder can tell they are gone.
  std::weak_ptr<const void> lifetime_token() const { return _life; }

  virtual bool visible() const = 0;
  virtual void poll(double /*dt*/) {}
  virtual Vec2 move() const = 0;  // length at most 1
  virtual bool fire() const = 0;
  virtual bool ads() const = 0;
  virtual bool sprint() const = 0;
  virtual bool talk() const = 0;
  virtual bool scoreboard() const = 0;
  // Finger-drag look delta in radians, zeroed when taken.
  virtual Vec2 take_look() = 0;
  // True once per press of a one-shot control, clearing it: "jump",
  // "stance_tap", "stance_hold", "reload", "switch", "melee", "grenade",
  // "interact", "streak0", "streak1", "streak2", "pause".
  virtual bool take(std::string_view edge) = 0;
  // Whether the controls take this device event for themselves (a click on
  // an on-screen button), so the source must not read it too.
  virtual bool claims(const InputEvent& /*e*/) const { return false; }

 private:
  std::shared_ptr<int> _life = std::make_shared<int>(0);
};

}  // namespace quorl
