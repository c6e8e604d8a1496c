// Backrooms: the driver of the exploration mode, one per match. Minimal until
// the exploration issues build the mode: one level without geometry,
// interaction points or exits; it keeps the survival stats, hands out the
// level's entry point and resets the speed cap of the actors inside.
#pragma once

#include "engine/core/value.h"
#include "engine/math/math.h"
#include "engine/scene/environment.h"
#include "engine/scene/node.h"

#include <array>
#include <memory>
#include <string>

namespace quorl {

class Actor;
class Match;

class Backrooms : public Node {
 public:
  static constexpr float DEFAULT_CAP = 5.6f;  // m/s inside the mode
  // The mode lies far below every arena.
  static constexpr Vec3 LEVEL0_ENTRY{0.0f, -500.0f, 0.0f};

  Backrooms() : Node("Backrooms") {}

  // Where an entering player is placed; the first call starts Level 0 with
  // full survival stats.
  Vec3 entry_point();
  // The prompt of the nearest interaction point in reach of `pos`; "" (this
  // level has none).
  std::string prompt(const Vec3& pos) const;
  // Uses the nearest interaction point or exit when a prompt shows; nothing here.
  void use_exit(Actor& a);
  // Footstep sound of the current level.
  std::string step_snd() const { return "step"; }
  // Name and subtitle of the current level; both "" while there is no level record.
  std::array<std::string, 2> level_title() const { return {"", ""}; }
  // A bottom message for `t` seconds.
  void say(std::string text, float t = 4.5f);

  // survival stats and level
  int level = -1;  // none until the first entry
  float health = 100.0f;
  float sanity = 100.0f;
  float thirst = 0.0f;
  int bottles = 0;

  // what the HUD shows: why the players arrived, and the bottom message
  std::string notice;
  std::string msg;
  float msg_t = 0.0f;  // seconds it still shows
  // What the player views read every frame.
  // Post-effect values: "dark", "phos", "wobble", "desat", "hurt" (reals)
  // and "under" (a colour with alpha).
  Value fx = start_fx();
  bool torch_on = false;
  float tilt = 0.0f;  // radians of camera roll
  std::shared_ptr<Environment> env = start_env();
  std::shared_ptr<CameraAttributes> cam_attr = std::make_shared<CameraAttributes>();
  // The current level record; the views read "torch", "stopmo", "cast" and "grain".
  Value L = Value::map();

  static Value start_fx();
  static std::shared_ptr<Environment> start_env();

 protected:
  void _physics_process(double dt) override;

 private:
  Match* _match() const;
  // The parent last looked up (ids are never reused) and the match it was.
  mutable NodeId _parent_id = NO_NODE;
  mutable Match* _parent_match = nullptr;
};

}  // namespace quorl
