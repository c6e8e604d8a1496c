// BrEntities: the creatures of the exploration mode, a child of the driver.
// It spawns them around the lead by the level's table, moves each by the
// rules of its kind, lets some catch or hurt the lead, reports the threat
// that drains the mind and, on levels with a chase, draws the horde.
//
// Files: br_entities_spawn.cpp (spawning, spawn points, clear),
// br_entities_ai.cpp (sight, paths, the behaviours), br_entities_motion.cpp
// (the step, motion, facing, threat and contact), br_entities_horde.cpp.
//
// Main thread only, inside the driver's fixed step.
#pragma once

#include "engine/math/rng.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"
#include "explore/creatures/br_creature.h"
#include "explore/levels/br_level.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class Actor;
class Backrooms;

// What the behaviours reach of the world; tests give a fake one.
class BrWorld {
 public:
  virtual ~BrWorld() = default;
  // The closest hit of the world layer between two points.
  virtual std::optional<RayHit> ray(const Vec3& from, const Vec3& to) = 0;
  struct Move {
    Vec3 vel{0.0f};  // the velocity after what the body met
    bool floor = false;
    bool wall = false;
  };
  // One slide move of the creature's body by vel for dt.
  virtual Move slide(BrCreature& e, const Vec3& vel, float dt) = 0;
};

// The physics world of the bodies.
class BrPhysicsWorld : public BrWorld {
 public:
  explicit BrPhysicsWorld(Node3D* at) : _at(at) {}
  std::optional<RayHit> ray(const Vec3& from, const Vec3& to) override;
  Move slide(BrCreature& e, const Vec3& vel, float dt) override;

 private:
  Node3D* _at;  // a node in the bodies' world
};

// What the creatures read of the lead player in one step.
struct BrLead {
  Vec3 feet{0.0f};
  Vec3 eye{0.0f, 1.6f, 0.0f};
  Vec3 aim{0.0f, 0.0f, -1.0f};  // unit
  bool sprinting = false;
  Vec3 vel{0.0f};
  float yaw = 0.0f;
  static BrLead of(const Actor& a);
};

class BrEntities : public Node3D {
 public:
  static constexpr float SPAWN_WAIT = 6.0f;
  static constexpr float CAP_RADIUS = 0.28f;

  explicit BrEntities(Backrooms* driver);
  ~BrEntities() override;

  // A creature of kind type at pos, added to `list`; null (and one console
  // line) for an id no kind has. The level's limit is not checked.
  BrCreature* spawn(std::string_view type, const Vec3& pos);
  // One fixed step around the lead.
  void tick(double delta, const Actor& lead);
  void tick(double delta, const BrLead& lead);
  // Frees every creature and the horde; the next spawn waits SPAWN_WAIT.
  void clear();
  // How strongly the creatures press the lead now, 0..1.
  float threat() const { return _threat; }

  Backrooms* driver() const { return br; }
  float countdown() const { return _count; }
  void set_countdown(float s) { _count = s; }

  // --- what tests inject
  // Replaces the physics world (null: the real one again).
  void set_world(std::unique_ptr<BrWorld> w);
  BrWorld& world_q() { return *_wq; }
  // The manager's generator; seeded from entropy at creation.
  Rng rng;
  // When set, replaces the weighted pick's uniform(0, 1) draw.
  std::function<double()> pick_draw;

  // --- fields
  Backrooms* br;
  std::vector<std::unique_ptr<BrCreature>> list;  // spawn order
  NodeRef<Node3D> horde;
  std::vector<BrCreature> horde_figs;
  bool frozen = false;

  // --- the parts of the step (public for the tests)
  // The kind chosen from rows of [kind, weight] for the draw u in [0, 1].
  static std::string pick(const std::vector<BrEntWeight>& rows, double u);
  // The weights of the level's table after the rules of this step.
  std::vector<BrEntWeight> weights(const BrLead& lead) const;
  void _spawning(float delta, const BrLead& lead);
  // A spawn point for a kind; `attempt` (when given) gets the number of the
  // attempt that found it.
  std::optional<Vec3> spawn_point(std::string_view type, const BrLead& lead, int* attempt = nullptr);
  std::optional<Vec3> _grid_point(std::string_view type, const BrLead& lead, int* attempt);
  std::optional<Vec3> _out_point(const BrLead& lead, int* attempt);
  // The waypoint from `from` toward `to`, or none.
  std::optional<Vec3> _waypoint(const Vec3& from, const Vec3& to);
  // One step of a cell to a 4-neighbour (exactly one of dx, dz is +1 or -1).
  using Passable = std::function<bool(int gi, int gj, int dx, int dz)>;
  // The same on a grid of square cells: a bounded breadth-first search.
  static std::optional<Vec3> grid_waypoint(const Vec3& from, const Vec3& to, double cell, const Passable& passable);
  void _sight(BrCreature& e, float delta, const BrLead& lead);
  Vec3 _toward(BrCreature& e, const Vec3& target, float speed, float delta);
  Vec3 _wander(BrCreature& e, float speed, float delta);
  // The behaviour: the wanted velocity; sets face. False when it removed e.
  bool _behave(BrCreature& e, float delta, const BrLead& lead, Vec3& want, bool& face);
  // One creature's update; false when it was removed.
  bool _update(BrCreature& e, float delta, const BrLead& lead);
  void _motion(BrCreature& e, float delta, const Vec3& want, bool face, const BrLead& lead);
  void _contact(BrCreature& e, float delta, const BrLead& lead);
  void _horde_step(float delta);
  void remove(BrCreature& e);
  bool hostile(const BrCreature& e) const;
  // The lead watches e: sees and looks at it within the gaze cone.
  bool watched(const BrCreature& e, const BrLead& lead) const;
  float look(const BrCreature& e, const BrLead& lead) const;
  static bool moving_fast(const BrLead& lead);

 private:
  void _make_horde();
  void _free_body(BrCreature& e);
  bool _grid() const;
  bool _mild() const;

  std::unique_ptr<BrWorld> _wq;
  float _threat = 0.0f;
  float _count = SPAWN_WAIT;
};

}  // namespace quorl
