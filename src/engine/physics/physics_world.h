// PhysicsWorld: the collision world of one World3D (its attachment; find it
// with PhysicsWorld::of). It holds static bodies (compounds of boxes, height
// fields) and the bodies of characters, each on a bit-mask layer, and answers
// ray, shape-overlap and shape-sweep queries filtered by a layer mask and a
// list of excluded bodies.
//
// Queries visit bodies in id order and break ties by body id and child index,
// so equal worlds give equal answers however they were built up; nothing is
// cached between calls. Main thread only.
#pragma once

#include "engine/physics/convex_shape.h"
#include "engine/physics/physics_types.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

struct btCollisionObjectWrapper;
class btVector3;

namespace quorl {

class World3D;

class PhysicsWorld : public std::enable_shared_from_this<PhysicsWorld> {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world's physics, made on first use.
  static PhysicsWorld& of(World3D& world);
  // The world's physics, or nullptr when it has none yet.
  static PhysicsWorld* find(const World3D* world);

  // bodies; every add returns NO_BODY for bad input (sizes, non-finite reals)
  // One static body of boxes; boxes of equal size share one shape.
  BodyId add_boxes(std::span<const BoxPart> boxes, const Transform& at = {}, uint32_t layer = 1,
                   NodeId owner = NO_NODE);
  // One more box joins a body of boxes (placed in the body's frame; equal
  // sizes share a shape); false for another kind of body or bad input.
  bool add_box(BodyId id, const BoxPart& box);
  BodyId add_height_field(const HeightField& field, uint32_t layer = 1, NodeId owner = NO_NODE);
  // A body of one convex shape (character bodies use it).
  BodyId add_convex(const ConvexShape& shape, const Transform& at, uint32_t layer, NodeId owner = NO_NODE);
  bool remove_body(BodyId id);
  bool has_body(BodyId id) const { return _slot(id) != nullptr; }
  size_t body_count() const { return _bodies.size(); }
  // Rotation and origin (scale ignored); false for an unknown body, a height
  // field (they stay where they were made) or bad input.
  bool set_body_transform(BodyId id, const Transform& at);
  bool set_body_layer(BodyId id, uint32_t layer);
  // Swaps the shape of a body made by add_convex.
  bool set_body_shape(BodyId id, const ConvexShape& shape);
  uint32_t body_layer(BodyId id) const;
  // Boxes in a compound body (0 for other bodies) and distinct box shapes.
  int body_child_count(BodyId id) const;
  int body_shape_count(BodyId id) const;
  // Grows whenever a body on a layer of `mask` is added, removed, moved,
  // reshaped or moved between layers: while it stands still, every query
  // with that mask gives the answer it gave before.
  uint64_t revision(uint32_t mask) const;

  // queries
  // Closest hit from `from` to `to` on bodies whose layer meets `mask`. A
  // shape that contains `from` (its surface included) is not reported: the
  // ray passes out of it and may hit what lies beyond. Height fields are
  // solid below their surface.
  std::optional<RayHit> intersect_ray(const Vec3& from, const Vec3& to, uint32_t mask = ALL_LAYERS,
                                      std::span<const BodyId> exclude = {}) const;
  // Whether `intersect_ray` would hit anything: the same rules, but it stops
  // at the first hit instead of looking for the closest (sight lines).
  bool ray_blocked(const Vec3& from, const Vec3& to, uint32_t mask = ALL_LAYERS,
                   std::span<const BodyId> exclude = {}) const;
  // Penetrations of `shape` placed at `at`, deepest first, at most `max_results`.
  std::vector<ShapeContact> intersect_shape(const ConvexShape& shape, const Transform& at,
                                            uint32_t mask = ALL_LAYERS, std::span<const BodyId> exclude = {},
                                            size_t max_results = 32) const;
  // Whether `shape` at `at` penetrates anything (touching is no overlap).
  bool overlaps(const ConvexShape& shape, const Transform& at, uint32_t mask = ALL_LAYERS,
                std::span<const BodyId> exclude = {}) const;
  // Moves `shape` from `from` to `to_origin` (no turning). A shape that starts
  // inside something and moves away from it is not stopped by it.
  SweepResult sweep_shape(const ConvexShape& shape, const Transform& from, const Vec3& to_origin,
                          uint32_t mask = ALL_LAYERS, std::span<const BodyId> exclude = {}) const;

 private:
  struct Body;
  struct Bullet;

  BodyId _insert(std::unique_ptr<Body> body);
  std::optional<RayHit> _ray(const Vec3& from, const Vec3& to, uint32_t mask, std::span<const BodyId> exclude,
                             bool any) const;
  void _contact_boxes(const Body& b, const btCollisionObjectWrapper& query, const btVector3& query_lo,
                      const btVector3& query_hi, std::vector<ShapeContact>& out) const;
  template <class F>
  void _each_candidate(const Vec3& lo, const Vec3& hi, uint32_t mask, std::span<const BodyId> exclude, F&& f) const;

  std::unique_ptr<Bullet> _bt;
  std::map<BodyId, std::unique_ptr<Body>> _bodies;
  // Per body in id order, what the first test of every query reads: packed,
  // so a query does not visit each body to learn that it is out of reach.
  struct Slot {
    BodyId id;
    uint32_t layer;
    Vec3 lo, hi;  // world bounds
    Body* body;
  };
  std::vector<Slot> _slots;
  // A body's slot, found in the packed table rather than the owning map.
  Slot* _slot(BodyId id);
  const Slot* _slot(BodyId id) const { return const_cast<PhysicsWorld*>(this)->_slot(id); }
  void _sync_slot(const Body& b);
  void _touch(uint32_t layers);
  std::array<uint64_t, 32> _layer_revisions{};
  BodyId _next_id = 1;
};

}  // namespace quorl
