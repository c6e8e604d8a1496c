// core/bots: the navigation grid and the bot brain.
//
// BotBrain: drives one bot like a player would. It writes the bot actor's
// command fields and look angles; the actor's ordinary step then moves,
// shoots, reloads, throws and knifes exactly as for a human. It sees only
// what the rules allow (a view cone, line of sight, the sound of recent
// shots), reacts after a delay, aims with a wandering error, fires in bursts
// or taps, strafes at its weapon's preferred range, walks navigation-grid
// paths toward enemies, roams when it has none, frees itself when stuck and
// calls grenades and scorestreaks.
//
// Made by an authoritative match for each of its bots, as a child of the
// bot's actor, so it goes with it. The match runs `tick` once per fixed step
// for every bot in roster order, before the actors step. The brain holds its
// actor, its target and its match by id and looks them up at every use: a
// freed actor is simply gone. Main thread only.
#pragma once

#include "engine/math/math.h"
#include "engine/math/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"

#include <array>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace quorl {

class Actor;
class Match;

class BotBrain final : public Node {
 public:
  // The brain that `n` is, or nullptr. The class is final, so comparing the
  // exact type answers what a cast would, for much less on every step.
  static BotBrain* of(Node* n) { return n && typeid(*n) == typeid(BotBrain) ? static_cast<BotBrain*>(n) : nullptr; }

  // by skill 0..2
  static constexpr std::array<float, 3> REACT{0.8f, 0.55f, 0.32f};      // reaction delay (s)
  static constexpr std::array<float, 3> AIM_ERR{0.085f, 0.055f, 0.03f};  // aim error, standard deviation (rad)
  static constexpr std::array<float, 3> TURN{3.0f, 4.4f, 6.5f};          // turn rate (rad/s)
  static constexpr float HEAD_BIAS = 0.18f;  // skill 2 aims this far above a standing target's chest

  // sight
  static constexpr float SIGHT_RANGE = 80.0f;
  static constexpr float HEAR_RANGE = 30.0f;
  static constexpr double HEAR_TIME = 1.0;
  static constexpr float VIEW_COS = 0.42f;  // about 65 degrees off the aim
  static constexpr float NEAR_SENSE = 5.0f;

  // thinking
  static constexpr float THINK_EVERY = 0.11f;  // plus up to THINK_JITTER
  static constexpr float THINK_JITTER = 0.05f;
  static constexpr float KNIFE_RANGE = 2.1f;
  static constexpr double ARTY_SIGHTING = 6.0;
  static constexpr float REPATH_STEP = 0.13f;  // per think, whatever time passed
  static constexpr float REPATH_TARGET = 0.9f;
  static constexpr float REPATH_LAST_SEEN = 1.6f;
  static constexpr double CHASE_MEMORY = 5.0;
  static constexpr float ROAM_NEAR_ENEMY = 0.65f;
  static constexpr float ROAM_SPREAD = 6.0f;

  // steering
  static constexpr float ADVANCE_FACTOR = 1.35f;  // of the weapon's range: farther, it advances
  static constexpr float BACK_FACTOR = 0.55f;     // nearer, it backs away while strafing
  static constexpr float BACK_WEIGHT = 0.6f;
  static constexpr float SCOPE_HOLD = 14.0f;      // a scoped bot stands still beyond this
  static constexpr float WAYPOINT_REACH = 0.55f;
  static constexpr float STUCK_EVERY = 0.7f;
  static constexpr float STUCK_MOVED = 0.35f;
  static constexpr int STUCK_LIMIT = 2;
  static constexpr int SPRINT_WAYPOINTS = 5;
  static constexpr double SPRINT_UNHURT = 1.5;
  static constexpr float SPRINT_YAW = 0.5f;
  static constexpr float ALERT_TIME = 1.2f;

  // aiming
  static constexpr float ON_TARGET = 0.14f;  // yaw plus pitch difference (rad)
  static constexpr float ADS_RANGE = 11.0f;
  static constexpr float PITCH_LIMIT = 1.3f;

  // set-up
  // `skill` is clamped to 0..2. The generator is seeded from the match's
  // state and the actor id without drawing from the match's generator.
  BotBrain(Actor& a, Match& game, int64_t skill);

  // per step (the match calls these)
  void tick(float delta);
  // The same for a caller that holds the brain's actor (a() without its
  // look-up): the match stepping its roster.
  void tick(Actor& me, float delta);
  // At every respawn: forgets the target, path and goal.
  void on_spawn();
  // The bot took damage; `attacker` may be null.
  void on_damaged(const Actor* attacker);

  // look-ups by id; null when gone (the target also when dead)
  Actor* a() const;
  Match* game() const;
  Actor* target_actor() const;

  // --- state (read by tests and by the match's streak call: last_seen_pos)
  int skill = 1;
  int64_t actor_id = 0;
  int64_t target = 0;  // actor id of the target, 0 for none
  Vec3 last_seen_pos{0.0f};
  double last_seen_t = -99.0;
  float react_t = 0.0f;

  Vec2 aim_err{0.0f};       // yaw, pitch offsets (rad)
  Vec2 aim_err_goal{0.0f};
  float err_t = 0.0f;
  float want_yaw = 0.0f;
  float want_pitch = 0.0f;
  float burst_t = 0.0f;
  bool burst_on = true;
  float tap_t = 0.0f;

  std::vector<Vec3> path;
  size_t path_i = 0;
  bool has_goal = false;
  Vec3 goal{0.0f};
  float repath_t = 0.0f;
  float think_t = 0.0f;
  float strafe = 1.0f;
  float strafe_t = 0.0f;
  float crouch_t = 0.0f;
  float stuck_t = 0.0f;
  int stuck_n = 0;
  Vec3 last_p{0.0f};
  Vec3 move_dir{0.0f};  // the last step's wish (world, horizontal)

  Vec3 alert_pos{0.0f};
  float alert_dir_t = 0.0f;

  Rng rng;

  // --- rules, one each (public for tests)
  // Whether `me` notices `e` now (range, hearing, view cone, line of sight).
  bool _visible(const Actor& me, const Actor& e) const;
  void _think(Actor& me);
  // `tgt` is target_actor() at the call.
  void _steer(Actor& me, const Actor* tgt, float delta);
  void _aim(Actor& me, const Actor* tgt, float delta);
  void _set_goal(Actor& me, const Vec3& to);
  void _roam(Actor& me);
  // Standard normal draw (two uniform draws).
  float _normal();

 private:
  void _face(const Actor& me, const Vec3& point);
  void _clean(Actor& me);

  NodeRef<Match> _game;
  struct Near {
    float d;
    Actor* e;
  };
  std::vector<Near> _near;  // scratch of one think: enemies by distance
};

}  // namespace quorl
