// BackroomsApi: what the match and the front end see of the exploration
// mode's driver, one per match. The exploration mode's driver derives from it
// (made by MatchHooks::make_backrooms); without that hook the match keeps
// this least form: one level without geometry, interaction points or exits,
// which keeps the survival stats, hands out the entry point and resets the
// speed cap of the actors inside.
#pragma once

#include "engine/core/value.h"
#include "engine/math/math.h"
#include "engine/scene/environment.h"
#include "engine/scene/node.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorl {

class Actor;
class Match;

class BackroomsApi : public Node {
 public:
  static constexpr float DEFAULT_CAP = 5.6f;  // m/s inside the mode
  // The mode lies far below every arena.
  static constexpr Vec3 LEVEL0_ENTRY{0.0f, -500.0f, 0.0f};

  struct LevelName {
    std::string name;
    std::string sub;
  };

  BackroomsApi() : Node("Backrooms") {}

  // calls of the match
  // Where an entering player is placed; an entry while nobody is inside
  // (cur_id "") starts Level 0 with full survival stats.
  virtual Vec3 entry_point();
  // The prompt of the nearest interaction point in reach of `pos`; "" when none.
  virtual std::string prompt(const Vec3& pos) const;
  // Uses the nearest interaction point or exit when a prompt shows.
  virtual void use_exit(Actor& a);
  // Footstep sound of the current level.
  virtual std::string step_snd() const { return "step"; }

  // calls of the front end
  // Name and subtitle of the current level; both "" while there is no level record.
  virtual std::array<std::string, 2> level_title() const { return {"", ""}; }
  // Moves every player inside to level `id` ("prev": the level before); the
  // least form has no levels to go to.
  virtual void travel_all(const std::string& id, const std::string& why = "");
  // After a settings change.
  virtual void apply_quality() {}
  // A bottom message for `t` seconds.
  void say(std::string text, float t = 4.5f);

  // the level and the levels
  std::string cur_id;                   // "" while nobody is inside
  std::vector<std::string> order;       // catalogue order
  std::vector<std::string> visited;     // first-visit order in this match
  std::map<std::string, LevelName, std::less<>> level_names;  // by id

  // survival stats shared by the players inside
  float health = 1.0f;  // 0..1
  float sanity = 1.0f;  // 0..1
  float thirst = 0.0f;  // 0..1
  int bottles = 0;      // 0..3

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
  // The current level's keys that the views read: "torch", "stopmo", "cast"
  // and "grain".
  Value level_keys = Value::map();

  static Value start_fx();
  static std::shared_ptr<Environment> start_env();

 protected:
  void _physics_process(double dt) override;
  Match* _match() const;

 private:
  // The parent last looked up (ids are never reused) and the match it was.
  mutable NodeId _parent_id = NO_NODE;
  mutable Match* _parent_match = nullptr;
};

}  // namespace quorl
