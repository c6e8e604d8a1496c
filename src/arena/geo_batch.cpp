/*
 * Gathers boxes into growing vertex buckets, then copies each bucket into one mesh and hands the
 * collected collision parts to the physics world as one body. Walls are cut into boxes that go
 * through add_box, which passes the box and, when asked, its half-turned twin to _add_one. That
 * step picks the bucket from surface key and centre, and fills shapes and minimap whether or not
 * mesh data is kept. Building reads what has been gathered so far, so boxes must be added first.
 */
#include "arena/geo_batch.h"

#include "engine/core/convert.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface_tool.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace quorl {
namespace {

const Mat3 HALF_TURN(Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1));

// The negated test makes a NaN element count as different.
bool near_matrix(const Mat3& a, const Mat3& b) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (!(std::abs(a[c][r] - b[c][r]) < 1e-4f)) return false;
  return true;
}

// Quarter turns fail here too, because a footprint takes size.x and size.z unswapped.
bool upright(const Basis& b) { return near_matrix(b.m, Mat3(1.0f)) || near_matrix(b.m, HALF_TURN); }

// Flooring before the conversion keeps chunks equally wide across zero: -0.5 gives -1, 15.9 gives
// 0, 16 gives 1.
int chunk_index(float v) { return real_to_int<int>(std::floor(double(v) / double(GeoBatch::CHUNK))); }

}  // namespace

// The size is tested before rotation. A short box centred at x 20, z -3 gets the suffix "|1|-1".
std::string GeoBatch::bucket_key(std::string_view mat, const Vec3& center, const Vec3& size) {
  std::string key(mat);
  if (size.x > BIG || size.z > BIG) return key + "|big";
  char buf[32];
  std::snprintf(buf, sizeof buf, "|%d|%d", chunk_index(center.x), chunk_index(center.z));
  return key + buf;
}

const GeoBatch::Bucket* GeoBatch::bucket(std::string_view key) const {
  auto it = _index.find(std::string(key));
  return it == _index.end() ? nullptr : &_buckets[it->second];
}

GeoBatch::Bucket& GeoBatch::_bucket_for(const std::string& key, std::string_view mat) {
  auto it = _index.find(key);
  if (it != _index.end()) return _buckets[it->second];
  // The index stores positions, not pointers, since growing the vector moves the buckets. For the
  // same reason the returned reference holds only until the next new bucket.
  _index.emplace(key, _buckets.size());
  _buckets.push_back(Bucket{std::string(mat), {}, {}, {}, {}, {}, {}});
  return _buckets.back();
}

void GeoBatch::add_box(const Vec3& center, const Vec3& size, std::string_view mat, const Vec4& color, bool collide,
                       const Basis& basis, bool sym) {
  _add_one(center, size, mat, color, collide, basis);
  // The half turn multiplies from the left, so it acts in world space after the box's own
  // rotation.
  if (sym) _add_one(Vec3(-center.x, center.y, -center.z), size, mat, color, collide, Basis(HALF_TURN) * basis);
}

void GeoBatch::_add_one(const Vec3& center, const Vec3& size, std::string_view mat, const Vec4& color, bool collide,
                        const Basis& basis) {
  if (_visual) {
    Bucket& b = _bucket_for(bucket_key(mat, center, size), mat);
    Vec3 h = size * 0.5f;
    for (const auto& f : SurfaceTool::BOX_FACES) {
      const Vec3 &n = f[0], &u = f[1], &v = f[2];
      Vec3 cn = n * h, cu = u * h, cv = v * h;
      // Taken before the four corners are appended, so the indices below start at this face's
      // first vertex.
      uint32_t base = static_cast<uint32_t>(b.positions.size());
      const Vec3 corners[4] = {cn - cu - cv, cn + cu - cv, cn + cu + cv, cn - cu + cv};
      Vec3 wn = basis.xform(n);
      for (const Vec3& c : corners) {
        b.positions.push_back(center + basis.xform(c));
        b.normals.push_back(wn);
        b.colors.push_back(color);
      }
      if (_face_data) {
        // The absolute value is needed because a face axis may point in a negative direction. The
        // four entries follow the order of corners.
        float su = std::abs(glm::dot(size, u)), sv = std::abs(glm::dot(size, v));
        b.custom0.push_back({0.0f, 0.0f, su, sv});
        b.custom0.push_back({su, 0.0f, su, sv});
        b.custom0.push_back({su, sv, su, sv});
        b.custom0.push_back({0.0f, sv, su, sv});
        Vec3 wu = basis.xform(u);
        // Records whether v is cross(n, u) or its opposite, so v can be rebuilt from the normal
        // and wu.
        float sign = glm::dot(glm::cross(n, u), v) >= 0.0f ? 1.0f : -1.0f;
        for (int i = 0; i < 4; ++i) b.custom1.push_back(Vec4(wu, sign));
      }
      // corners 0..3 run counter-clockwise seen from outside: our front faces
      b.indices.insert(b.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
  if (!collide) return;
  shapes.push_back({Transform(basis, center), size});
  if (upright(basis)) {
    Vec3 h = size * 0.5f;
    minimap.push_back({center.x - h.x, center.z - h.z, size.x, size.z, center.y - h.y, center.y + h.y});
  }
}

void GeoBatch::wall(char axis, float fixed, float a0, float a1, float y0, float y1, float th, std::string_view mat,
                    const Vec4& color, const std::vector<Opening>& openings, bool sym) {
  auto piece = [&](float a, float b, float c, float d) {
    // Also drops spans that clamping has turned negative.
    if (b - a < MIN_PIECE || d - c < MIN_PIECE) return;
    if (axis == 'x')
      add_box({(a + b) * 0.5f, (c + d) * 0.5f, fixed}, {b - a, d - c, th}, mat, color, true, Basis(), sym);
    else
      add_box({fixed, (c + d) * 0.5f, (a + b) * 0.5f}, {th, d - c, b - a}, mat, color, true, Basis(), sym);
  };
  // For a wall 0 to 10 and 3 high with a door 4 to 5 and 2 high, this yields 0 to 4, the lintel
  // from 2 to 3, then 5 to 10.
  float cursor = a0;
  for (const Opening& o : openings) {
    if (o.from > cursor) piece(cursor, o.from, y0, y1);
    if (o.bottom > y0) piece(o.from, o.to, y0, std::min(o.bottom, y1));
    if (o.top < y1) piece(o.from, o.to, std::max(o.top, y0), y1);
    cursor = o.to;
  }
  if (cursor < a1) piece(cursor, a1, y0, y1);
}

void GeoBatch::build_meshes(Node3D* parent, const MaterialMap& mats, bool cast_shadows) {
  // Set before the early return, so a batch without visuals also counts as built.
  _built = true;
  if (!parent || !_visual) return;
  for (Bucket& b : _buckets) {
    if (b.positions.empty()) continue;
    MeshSurface s;
    s.positions = b.positions;
    s.normals = b.normals;
    s.colors = b.colors;
    s.indices = b.indices;
    if (_face_data && b.custom0.size() == b.positions.size() && b.custom1.size() == b.positions.size()) {
      s.custom0 = b.custom0;
      s.custom1 = b.custom1;
    }
    auto it = mats.find(b.surface);
    // An unknown surface key still gets its mesh, with a null material.
    s.material = it == mats.end() ? nullptr : it->second;
    auto* mi = parent->make_child<MeshInstance3D>("geo_" + b.surface, std::make_shared<Mesh>(std::move(s)));
    mi->set_layers(visual_layer);
    mi->set_cast_shadows(cast_shadows && b.surface != "glow");
    instances.push_back({NodeRef<MeshInstance3D>(mi), b.surface});
  }
}

BodyId GeoBatch::build(Node3D* parent, const MaterialMap& mats, bool cast_shadows) {
  build_meshes(parent, mats, cast_shadows);
  World3D* world = parent ? parent->world() : nullptr;
  if (!world || shapes.empty()) return NO_BODY;
  // The parts already carry their placement, so the body itself uses the identity transform.
  return PhysicsWorld::of(*world).add_boxes(shapes, Transform(), G::L_WORLD, parent->id());
}

}  // namespace quorl
