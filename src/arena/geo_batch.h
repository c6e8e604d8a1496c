// GeoBatch: collects the coloured boxes of an arena while its layout runs and
// turns them, once, into a few meshes (one per surface key per 16 m ground
// chunk, plus one "|big" mesh per key for long boxes) and one static
// collision body of boxes. It also keeps a minimap footprint of each colliding
// box that stands upright, and builds walls with openings cut out of them.
// Used by ArenaMap only (its `geo`).
#pragma once

#include "core/config/g.h"
#include "engine/math/transform.h"
#include "engine/mesh/material.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/node_ref.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl {

class Node3D;

class GeoBatch {
 public:
  static constexpr float CHUNK = 16.0f;
  // A box longer than this along its own x or z goes to its key's "|big" bucket.
  static constexpr float BIG = 24.0f;
  // Wall pieces thinner than this along the wall or in height are dropped.
  static constexpr float MIN_PIECE = 0.01f;

  // One mesh's worth of vertices. Winding: counter-clockwise front faces.
  struct Bucket {
    std::string surface;  // surface key
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec4> colors;
    std::vector<uint32_t> indices;
    // with face data: (u m, v m, face size u, face size v) and (world u axis, sign)
    std::vector<Vec4> custom0;
    std::vector<Vec4> custom1;
  };
  // Ground-plane rectangle and height span of an upright colliding box.
  struct Footprint {
    float x = 0, z = 0;            // corner with the smallest x and z
    float size_x = 0, size_z = 0;
    float bottom = 0, top = 0;
  };
  // Extent along the wall and the height span of a hole in it.
  struct Opening {
    float from = 0, to = 0, bottom = 0, top = 0;
  };
  struct Instance {
    NodeRef<MeshInstance3D> mesh;
    std::string key;  // surface key
  };
  using MaterialMap = std::map<std::string, MaterialRef, std::less<>>;

  // `face_data`: carry the two per-vertex channels (left out on phones).
  // `visual`: keep mesh data at all (a server needs only collision and footprints).
  explicit GeoBatch(bool face_data = !G::mobile, bool visual = true) : _face_data(face_data), _visual(visual) {}

  // --- filling (during the layout)
  // One box: centre, full size, surface key, colour with alpha, whether it
  // collides, its rotation; with `sym` also its mirror image under a half
  // turn about the vertical axis through the origin.
  void add_box(const Vec3& center, const Vec3& size, std::string_view mat, const Vec4& color, bool collide = true,
               const Basis& basis = Basis(), bool sym = false);
  // A straight wall of thickness `th` centred on the plane `fixed`, running
  // along `axis` ('x', anything else is z) from a0 to a1 and y0 to y1, with
  // openings (ascending, not overlapping, inside a0 .. a1) cut out. Every
  // piece collides.
  void wall(char axis, float fixed, float a0, float a1, float y0, float y1, float th, std::string_view mat,
            const Vec4& color, const std::vector<Opening>& openings = {}, bool sym = false);
  // A collision entry only (invisible blockers): no mesh, no footprint.
  void add_shape(const Transform& placement, const Vec3& size) { shapes.push_back({placement, size}); }

  // --- building (once, after the layout)
  // Makes one MeshInstance3D per bucket with vertices under `parent` (when
  // visual), then the collision body in the parent's world physics on layer
  // L_WORLD owned by the parent. Returns the body, or NO_BODY when the parent
  // is not in a 3D world or there is nothing to collide with.
  BodyId build(Node3D* parent, const MaterialMap& mats, bool cast_shadows = true);
  // The two halves of build, for callers that place the body themselves.
  void build_meshes(Node3D* parent, const MaterialMap& mats, bool cast_shadows = true);

  // --- queries
  static std::string bucket_key(std::string_view mat, const Vec3& center, const Vec3& size);
  const Bucket* bucket(std::string_view key) const;
  const std::vector<Bucket>& buckets() const { return _buckets; }  // in order of first use
  bool face_data() const { return _face_data; }
  bool visual() const { return _visual; }
  bool built() const { return _built; }

  // Collision list, one entry per colliding box (and blocker), in order.
  std::vector<BoxPart> shapes;
  // Footprints of colliding boxes turned by nothing or a half turn, in order.
  std::vector<Footprint> minimap;
  // After build: every mesh made, with its surface key.
  std::vector<Instance> instances;
  uint32_t visual_layer = G::VL_WORLD;

 private:
  void _add_one(const Vec3& center, const Vec3& size, std::string_view mat, const Vec4& color, bool collide,
                const Basis& basis);
  Bucket& _bucket_for(const std::string& key, std::string_view mat);

  bool _face_data;
  bool _visual;
  bool _built = false;
  std::vector<Bucket> _buckets;
  std::unordered_map<std::string, size_t> _index;
};

}  // namespace quorl
