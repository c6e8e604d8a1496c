#include "engine/physics/physics_world.h"

#include "engine/scene/world3d.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorl {

namespace {

constexpr int MAX_FIELD_SAMPLES = 4096;  // per side of a height field
// A sweep's fraction is pulled back by this distance so the shape stays clear.
constexpr float SWEEP_BACKOFF = 0.0001f;

btVector3 to_bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool finite_transform(const Transform& t) {
  return is_finite(t.origin) && is_finite(t.basis.x()) && is_finite(t.basis.y()) && is_finite(t.basis.z());
}

// Rigid Bullet transform: the basis is made orthonormal (scale dropped).
btTransform to_bt(const Transform& t) {
  // Most placements (characters, queries) are unturned; the identity comes
  // out of the orthonormalising unchanged, bit for bit.
  static const Basis identity;
  if (std::memcmp(&t.basis.m, &identity.m, sizeof identity.m) == 0)
    return btTransform(btMatrix3x3::getIdentity(), to_bt(t.origin));
  Basis b = t.basis.orthonormalized();
  const Mat3& m = b.m;
  btMatrix3x3 r(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
  return btTransform(r, to_bt(t.origin));
}

bool same_bits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

bool same_bits(const btTransform& a, const btTransform& b) {
  return same_bits(a.getOrigin(), b.getOrigin()) && same_bits(a.getBasis()[0], b.getBasis()[0]) &&
         same_bits(a.getBasis()[1], b.getBasis()[1]) && same_bits(a.getBasis()[2], b.getBasis()[2]);
}

bool excluded(std::span<const BodyId> exclude, BodyId id) {
  return std::find(exclude.begin(), exclude.end(), id) != exclude.end();
}

// Keeps the best candidate: smaller fraction, then smaller body id, then child.
struct Best {
  float fraction = std::numeric_limits<float>::infinity();
  BodyId body = NO_BODY;
  int child = -1;
  btVector3 normal{0, 1, 0};
  btVector3 point{0, 0, 0};
  NodeId owner = NO_NODE;
  bool found = false;

  void offer(float f, BodyId b, int c, const btVector3& n, const btVector3& p, NodeId o) {
    bool better = !found || f < fraction || (f == fraction && (b < body || (b == body && c < child)));
    if (!better) return;
    found = true;
    fraction = f;
    body = b;
    child = c;
    normal = n;
    point = p;
    owner = o;
  }
};

btVector3 unit_or(const btVector3& v, const btVector3& fallback) {
  btScalar l2 = v.length2();
  if (!(l2 > btScalar(1e-20)) || !std::isfinite(l2)) return fallback;
  return v / btSqrt(l2);
}

// Bullet's default pools hold 4,096 manifolds and algorithms, each one
// written at start-up. A world here keeps one algorithm per pair of shape
// types and one transient per contact test (a match peaks at one, with no
// manifold); a full pool falls back to the heap, so this only sizes memory.
btDefaultCollisionConstructionInfo small_pools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 64;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
  return info;
}

}  // namespace

struct PhysicsWorld::Bullet {
  btDefaultCollisionConfiguration config{small_pools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<int> children;  // scratch: the boxes one query reaches
  // One contact algorithm per pair of shape types, kept for every query, on
  // a manifold of our own: results go straight to the query's list, so the
  // manifold stays empty and only its thresholds, set per pair as a fresh
  // one would have them, carry meaning.
  btPersistentManifold manifold;
  std::map<std::pair<int, int>, btCollisionAlgorithm*> algorithms;

  btCollisionAlgorithm* algorithm(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) {
    const btCollisionObject* oa = a.getCollisionObject();
    const btCollisionObject* ob = b.getCollisionObject();
    manifold.setBodies(oa, ob);
    manifold.setContactBreakingThreshold(
        std::min(oa->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                 ob->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold)));
    manifold.setContactProcessingThreshold(
        std::min(oa->getContactProcessingThreshold(), ob->getContactProcessingThreshold()));
    const std::pair<int, int> key{a.getCollisionShape()->getShapeType(), b.getCollisionShape()->getShapeType()};
    auto it = algorithms.find(key);
    if (it != algorithms.end()) return it->second;
    btCollisionAlgorithm* algo = dispatcher.findAlgorithm(&a, &b, &manifold, BT_CONTACT_POINT_ALGORITHMS);
    algorithms.emplace(key, algo);
    return algo;
  }

  ~Bullet() {
    for (auto& [key, algo] : algorithms) {
      if (!algo) continue;
      algo->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(algo);
    }
  }
};

namespace {

// A copy of a compound's box tree in one array, each node followed by its
// subtree. The tree's own nodes lie wherever the heap put them, and a query
// at real time finds them out of the cache; this copy is read forward. It
// holds the same volumes and is walked with the same tests, so a query
// reaches the same boxes as one that walks the tree.
struct FlatTree {
  struct Node {
    btDbvtVolume volume;
    int leaf;  // the compound's child, or -1 for an inner node
    int next;  // the first node past this one's subtree
    int box;   // the leaf's entry in `boxes`
  };
  std::vector<Node> nodes;

  // What a ray's box test reads of one box, so that it neither chases the
  // compound's child records nor the box shapes. In the order of the
  // grid's cells below, so the boxes of neighbouring cells lie together.
  struct Box {
    float centre[3];  // the child's origin
    float half[3];    // half extents with margin
    int child;
    int node;    // in `nodes`: the tree walk's order
    int turned;  // in `turns`, or -1 when the child's basis is the identity
  };
  std::vector<Box> boxes;
  std::vector<btTransform> turns;  // the child transforms of turned boxes

  // The boxes binned over x and z. A leaf the query's bounds overlap has
  // every enclosing volume overlap them too, so the leaves so found are the
  // ones the walk finds; they are handed out in the walk's order. Each cell
  // holds a copy of its boxes' bounds, so a query reads its cells' lists
  // forward and nothing else until a box's bounds pass. A box spanning
  // cells is listed in each and taken only in the first of them the query
  // visits, known from the box's own span of cells.
  struct alignas(32) Item {
    float lo[3], hi[3];  // the leaf's volume, in the compound's frame
    int box;             // in `boxes`
    uint8_t x0, x1, z0, z1;  // the box's cells, first and last

    // Whether it lies in column x between cells z_lo and z_hi.
    bool spans(int x, int z_lo, int z_hi) const { return x0 <= x && x <= x1 && z0 <= z_hi && z_lo <= z1; }

    btDbvtVolume volume() const {
      return btDbvtVolume::FromMM(btVector3(lo[0], lo[1], lo[2]), btVector3(hi[0], hi[1], hi[2]));
    }
  };
  struct Grid {
    float x0 = 0.0f, z0 = 0.0f, cell = 0.0f, inv_cell = 0.0f;
    int nx = 0, nz = 0;
    std::vector<int> start;  // per cell, into `items`; one more at the end
    std::vector<Item> items;
  } grid;
  mutable std::vector<std::pair<int, int>> found;  // node, child

  void build(const btDbvtNode* root, const btCompoundShape& compound, std::span<const btBoxShape* const> shapes) {
    nodes.clear();
    if (root) add(root);
    build_grid();
    build_boxes(compound, shapes);
  }

  int cell_x(float x) const { return cell(x, grid.x0, grid.nx); }
  int cell_z(float z) const { return cell(z, grid.z0, grid.nz); }
  int cell(float v, float v0, int n) const {
    const float c = std::floor((v - v0) * grid.inv_cell);
    if (!(c > 0.0f)) return 0;  // below the grid, or not a number
    return c >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(c);
  }

  template <class F>
  void each_cell(const btDbvtVolume& v, F&& f) const {
    const int x1 = cell_x(v.Maxs().x()), z1 = cell_z(v.Maxs().z());
    for (int x = cell_x(v.Mins().x()); x <= x1; ++x)
      for (int z = cell_z(v.Mins().z()); z <= z1; ++z) f(x * grid.nz + z);
  }

  void build_grid() {
    grid = Grid{};
    float lo_x = std::numeric_limits<float>::infinity(), lo_z = lo_x;
    float hi_x = -lo_x, hi_z = -lo_x;
    for (const Node& n : nodes) {
      if (n.leaf < 0) continue;
      lo_x = std::min(lo_x, n.volume.Mins().x());
      lo_z = std::min(lo_z, n.volume.Mins().z());
      hi_x = std::max(hi_x, n.volume.Maxs().x());
      hi_z = std::max(hi_z, n.volume.Maxs().z());
    }
    if (!(lo_x <= hi_x && lo_z <= hi_z) || !std::isfinite(hi_x - lo_x) || !std::isfinite(hi_z - lo_z)) return;
    constexpr float CELL = 4.0f;  // metres: a few boxes a cell in an arena
    constexpr int MAX_CELLS = 64;  // per side; a cell's number fits a byte
    const float size = std::max({CELL, (hi_x - lo_x) / MAX_CELLS, (hi_z - lo_z) / MAX_CELLS});
    grid.x0 = lo_x;
    grid.z0 = lo_z;
    grid.cell = size;
    grid.inv_cell = 1.0f / size;
    grid.nx = std::clamp(static_cast<int>((hi_x - lo_x) / size) + 1, 1, MAX_CELLS + 1);
    grid.nz = std::clamp(static_cast<int>((hi_z - lo_z) / size) + 1, 1, MAX_CELLS + 1);
  }

  // The box records in the order of each leaf's first cell (then the
  // walk's), and the cells' lists of them.
  void build_boxes(const btCompoundShape& compound, std::span<const btBoxShape* const> shapes) {
    boxes.clear();
    turns.clear();
    std::vector<std::pair<int, int>> order;  // first cell, node
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].leaf < 0) continue;
      int first = -1;
      if (grid.nx > 0) each_cell(nodes[i].volume, [&](int c) { first = first < 0 ? c : first; });
      order.emplace_back(first, static_cast<int>(i));
    }
    std::sort(order.begin(), order.end());
    static const btMatrix3x3 identity = btMatrix3x3::getIdentity();
    for (const auto& [first, i] : order) {
      Node& n = nodes[static_cast<size_t>(i)];
      const btTransform& ct = compound.getChildTransform(n.leaf);
      const btVector3 h = shapes[static_cast<size_t>(n.leaf)]->getHalfExtentsWithMargin();
      Box b{};
      for (int k = 0; k < 3; ++k) {
        b.centre[k] = ct.getOrigin()[k];
        b.half[k] = h[k];
      }
      b.child = n.leaf;
      b.node = i;
      b.turned = -1;
      const btMatrix3x3& m = ct.getBasis();
      if (!(same_bits(m[0], identity[0]) && same_bits(m[1], identity[1]) && same_bits(m[2], identity[2]))) {
        b.turned = static_cast<int>(turns.size());
        turns.push_back(ct);
      }
      n.box = static_cast<int>(boxes.size());
      boxes.push_back(b);
    }
    if (grid.nx == 0) return;
    std::vector<int> count(static_cast<size_t>(grid.nx * grid.nz) + 1, 0);
    for (const Box& b : boxes)
      each_cell(nodes[static_cast<size_t>(b.node)].volume, [&](int c) { ++count[static_cast<size_t>(c) + 1]; });
    for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
    grid.start = count;
    grid.items.resize(static_cast<size_t>(count.back()));
    for (size_t i = 0; i < boxes.size(); ++i) {
      const btDbvtVolume& v = nodes[static_cast<size_t>(boxes[i].node)].volume;
      Item item{};
      for (int k = 0; k < 3; ++k) {
        item.lo[k] = v.Mins()[k];
        item.hi[k] = v.Maxs()[k];
      }
      item.box = static_cast<int>(i);
      item.x0 = static_cast<uint8_t>(cell_x(v.Mins().x()));
      item.x1 = static_cast<uint8_t>(cell_x(v.Maxs().x()));
      item.z0 = static_cast<uint8_t>(cell_z(v.Mins().z()));
      item.z1 = static_cast<uint8_t>(cell_z(v.Maxs().z()));
      each_cell(v, [&](int c) { grid.items[static_cast<size_t>(count[static_cast<size_t>(c)]++)] = item; });
    }
  }

  // The child's own transform, or the identity with its origin: the same
  // values, so a test on either gives the same bits.
  btTransform transform(const Box& b) const {
    if (b.turned >= 0) return turns[static_cast<size_t>(b.turned)];
    return btTransform(btMatrix3x3::getIdentity(), btVector3(b.centre[0], b.centre[1], b.centre[2]));
  }

  void add(const btDbvtNode* n) {
    const size_t at = nodes.size();
    nodes.push_back({n->volume, n->isleaf() ? n->dataAsInt : -1, 0, -1});
    if (n->isinternal()) {
      add(n->childs[0]);
      add(n->childs[1]);
    }
    nodes[at].next = static_cast<int>(nodes.size());
  }

  // A ray's test against a box tree's volumes, in the arithmetic of
  // btDbvt::rayTest.
  struct Slab {
    btVector3 inv;
    unsigned int signs[3];
    btScalar lambda_max;
    explicit Slab(const btVector3& from, const btVector3& to) {
      btVector3 dir = to - from;
      dir.normalize();
      inv[0] = dir[0] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[0];
      inv[1] = dir[1] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[1];
      inv[2] = dir[2] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[2];
      signs[0] = inv[0] < 0.0;
      signs[1] = inv[1] < 0.0;
      signs[2] = inv[2] < 0.0;
      lambda_max = dir.dot(to - from);
    }
    bool hits(const btVector3& from, const btVector3& lo, const btVector3& hi) const {
      const btVector3 bounds[2] = {lo, hi};
      btScalar tmin = 1.f;
      return btRayAabb2(from, inv, signs, bounds, tmin, 0.f, lambda_max);
    }
    bool hits(const btVector3& from, const btDbvtVolume& v) const { return hits(from, v.Mins(), v.Maxs()); }
    bool hits(const btVector3& from, const Item& b) const {
      return hits(from, btVector3(b.lo[0], b.lo[1], b.lo[2]), btVector3(b.hi[0], b.hi[1], b.hi[2]));
    }
  };

  // The boxes whose bounds, and every enclosing volume's, the ray from..to
  // meets, in the arithmetic of btDbvt::rayTest, until `leaf` (given the
  // box's record) returns false. `best` gives the fraction of the closest
  // hit so far (infinity before one): the grid walk then leaves out cells
  // that lie wholly beyond it.
  template <class F, class B>
  void ray(const btVector3& from, const btVector3& to, F&& leaf, B&& best) const {
    const Slab slab(from, to);
    if (grid.nx > 0) {
      ray_cells(from, to, slab, leaf, best);
      return;
    }
    for (size_t i = 0; i < nodes.size();) {
      const Node& n = nodes[i];
      if (slab.hits(from, n.volume)) {
        if (n.leaf >= 0 && !leaf(boxes[static_cast<size_t>(n.box)])) return;
        ++i;
      } else {
        i = static_cast<size_t>(n.next);
      }
    }
  }

  // The same leaves as the tree walk: a leaf the ray meets has every
  // enclosing volume met too (the slab test only widens with the volume),
  // so each leaf is tested alone. Cells are taken column by column along
  // the ray over x, and in each column the z cells the ray crosses there,
  // both widened by RAY_SLACK against rounding at cell edges. A box first
  // met in a later column lies beyond that column's start, so the walk
  // stops once the closest hit lies before it. A box the previous column
  // visited was tested there.
  template <class F, class B>
  void ray_cells(const btVector3& from, const btVector3& to, const Slab& slab, F&& leaf, B&& best) const {
    constexpr float RAY_SLACK = 0.01f;  // metres; cells are metres wide
    const float inf = std::numeric_limits<float>::infinity();
    const btVector3 d = to - from;
    const int step = d.x() < 0.0f ? -1 : 1;
    const float slack_x = static_cast<float>(step) * RAY_SLACK;
    const int x_first = cell_x(from.x() - slack_x), x_last = cell_x(to.x() + slack_x);
    const float size = grid.cell;
    const float slack_t = d.x() != 0.0f ? RAY_SLACK / std::fabs(d.x()) : inf;
    int prev_z0 = 0, prev_z1 = -1;  // the previous column's cells
    for (int cx = x_first;; cx += step) {
      float t0 = 0.0f, t1 = 1.0f;
      if (d.x() != 0.0f) {
        // the edge columns reach out for good, as the cells clamp
        const float lo = cx == 0 ? -inf : grid.x0 + static_cast<float>(cx) * size;
        const float hi = cx == grid.nx - 1 ? inf : grid.x0 + static_cast<float>(cx + 1) * size;
        const float ta = (lo - from.x()) / d.x(), tb = (hi - from.x()) / d.x();
        t0 = std::max(0.0f, std::min(ta, tb));
        t1 = std::min(1.0f, std::max(ta, tb));
        if (cx != x_first && best() < t0 - slack_t) return;
        t0 = std::max(0.0f, t0 - slack_t);
        t1 = std::min(1.0f, t1 + slack_t);
      }
      const float za = from.z() + d.z() * t0, zb = from.z() + d.z() * t1;
      const int z0 = cell_z(std::min(za, zb) - RAY_SLACK), z1 = cell_z(std::max(za, zb) + RAY_SLACK);
      for (int cz = z0; cz <= z1; ++cz) {
        const size_t c = static_cast<size_t>(cx * grid.nz + cz);
        for (int k = grid.start[c]; k < grid.start[c + 1]; ++k) {
          const Item& item = grid.items[static_cast<size_t>(k)];
          if (std::max<int>(item.z0, z0) != cz) continue;  // met lower in this column
          if (item.spans(cx - step, prev_z0, prev_z1)) continue;
          if (slab.hits(from, item) && !leaf(boxes[static_cast<size_t>(item.box)])) return;
        }
      }
      if (cx == x_last) return;
      prev_z0 = z0;
      prev_z1 = z1;
    }
  }

  // The boxes whose bounds, and every enclosing volume's, overlap `volume`,
  // as btDbvt::collideTV finds them.
  template <class F>
  void overlap(const btDbvtVolume& volume, F&& leaf) const {
    if (grid.nx > 0) {
      found.clear();
      // Both ends' cells, in either order: a turned-over volume still
      // meets what spans it.
      const int xa = cell_x(volume.Mins().x()), xb = cell_x(volume.Maxs().x());
      const int za = cell_z(volume.Mins().z()), zb = cell_z(volume.Maxs().z());
      const int x_lo = std::min(xa, xb), z_lo = std::min(za, zb);
      for (int x = x_lo; x <= std::max(xa, xb); ++x)
        for (int z = z_lo; z <= std::max(za, zb); ++z) {
          const size_t c = static_cast<size_t>(x * grid.nz + z);
          for (int k = grid.start[c]; k < grid.start[c + 1]; ++k) {
            const Item& item = grid.items[static_cast<size_t>(k)];
            // taken in the first of its cells the query visits
            if (std::max<int>(item.x0, x_lo) != x || std::max<int>(item.z0, z_lo) != z) continue;
            if (!Intersect(item.volume(), volume)) continue;
            const Box& b = boxes[static_cast<size_t>(item.box)];
            found.emplace_back(b.node, b.child);
          }
        }
      std::sort(found.begin(), found.end());
      for (const auto& [node, child] : found) leaf(child);
      return;
    }
    for (size_t i = 0; i < nodes.size();) {
      const Node& n = nodes[i];
      if (Intersect(n.volume, volume)) {
        if (n.leaf >= 0) leaf(n.leaf);
        ++i;
      } else {
        i = static_cast<size_t>(n.next);
      }
    }
  }
};

}  // namespace

struct PhysicsWorld::Body {
  enum class Kind { BOXES, HEIGHT_FIELD, CONVEX };

  // What a move or a query reads first lies together, ahead of the
  // library's large object.
  BodyId id = NO_BODY;
  Kind kind = Kind::BOXES;
  uint32_t layer = 0;
  NodeId owner = NO_NODE;
  btVector3 lo, hi;  // world bounds
  // Placed unturned at the origin: its frame is the world's, so bounds in
  // its frame are the world bounds (equal values; only the sign of a zero
  // may differ, which no bounds test sees).
  bool unmoved = false;
  mutable bool placed_stale = true;
  // Made at the first query after the boxes changed.
  mutable bool flat_stale = true;
  mutable bool has_tree = false;
  btCollisionObject object;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::unique_ptr<btBoxShape>> boxes;
  std::vector<const btBoxShape*> child_boxes;  // per compound child
  std::unique_ptr<btHeightfieldTerrainShape> terrain;
  std::vector<float> heights;
  ConvexShape convex;
  mutable FlatTree flat;
  // Per compound child: its world placement and bounds, as the queries
  // would work them out each time; made again after a move or a new box.
  // A placement fills one cache line; the bounds, which a body at the
  // origin need not read, lie apart.
  struct alignas(64) Placed {
    btTransform xf;
  };
  struct Bounds {
    btVector3 lo, hi;
  };
  mutable std::vector<Placed> placed;
  mutable std::vector<Bounds> placed_bounds;

  void update_bounds() {
    const btTransform& xf = object.getWorldTransform();
    object.getCollisionShape()->getAabb(xf, lo, hi);
    const btMatrix3x3& m = xf.getBasis();
    unmoved = xf.getOrigin() == btVector3(0, 0, 0) && m[0] == btVector3(1, 0, 0) && m[1] == btVector3(0, 1, 0) &&
              m[2] == btVector3(0, 0, 1);
    placed_stale = true;
  }

  const btTransform& child(int i) const {
    if (placed_stale) place();
    return placed[static_cast<size_t>(i)].xf;
  }
  const Bounds& child_bounds(int i) const {
    if (placed_stale) place();
    return placed_bounds[static_cast<size_t>(i)];
  }
  void place() const {
    const btTransform& xf = object.getWorldTransform();
    const size_t n = static_cast<size_t>(compound->getNumChildShapes());
    placed.resize(n);
    placed_bounds.resize(n);
    for (size_t k = 0; k < n; ++k) {
      btTransform& p = placed[k].xf;
      p = xf * compound->getChildTransform(static_cast<int>(k));
      compound->getChildShape(static_cast<int>(k))->getAabb(p, placed_bounds[k].lo, placed_bounds[k].hi);
    }
    placed_stale = false;
  }

  // Null when the compound keeps no tree (every box is then tested).
  const FlatTree* tree() const {
    if (flat_stale) {
      const btDbvt* t = compound ? compound->getDynamicAabbTree() : nullptr;
      has_tree = t && t->m_root;
      if (has_tree) flat.build(t->m_root, *compound, child_boxes);
      flat_stale = false;
    }
    return has_tree ? &flat : nullptr;
  }
};

PhysicsWorld::PhysicsWorld() : _bt(std::make_unique<Bullet>()) {}

PhysicsWorld::~PhysicsWorld() {
  for (auto& [id, body] : _bodies) _bt->world.removeCollisionObject(&body->object);
}

PhysicsWorld& PhysicsWorld::of(World3D& world) {
  if (auto* p = world.attachment<PhysicsWorld>()) return *p;
  return world.emplace_attachment<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::find(const World3D* world) {
  return world ? world->attachment<PhysicsWorld>() : nullptr;
}

BodyId PhysicsWorld::_insert(std::unique_ptr<Body> body) {
  if (_next_id == std::numeric_limits<BodyId>::max()) return NO_BODY;
  body->id = _next_id++;
  body->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  body->update_bounds();
  // The Bullet world's own filtering is not used: queries test layers
  // themselves. Nor is its broadphase (queries walk the body table with the
  // bounds kept here), so a moved body does not update it.
  _bt->world.addCollisionObject(&body->object, 1, -1);
  BodyId id = body->id;
  // ids only grow, so the slots stay in id order
  _slots.push_back({id, body->layer, from_bt(body->lo), from_bt(body->hi), body.get()});
  _touch(body->layer);
  _bodies.emplace(id, std::move(body));
  return id;
}

void PhysicsWorld::_touch(uint32_t layers) {
  for (; layers != 0; layers &= layers - 1) ++_layer_revisions[static_cast<size_t>(std::countr_zero(layers))];
}

uint64_t PhysicsWorld::revision(uint32_t mask) const {
  // Counters only grow, so their sum changes whenever one of them does.
  uint64_t sum = 0;
  for (; mask != 0; mask &= mask - 1) sum += _layer_revisions[static_cast<size_t>(std::countr_zero(mask))];
  return sum;
}

PhysicsWorld::Slot* PhysicsWorld::_slot(BodyId id) {
  auto it = std::lower_bound(_slots.begin(), _slots.end(), id, [](const Slot& s, BodyId i) { return s.id < i; });
  return it != _slots.end() && it->id == id ? &*it : nullptr;
}

void PhysicsWorld::_sync_slot(const Body& b) {
  Slot* s = _slot(b.id);
  if (!s) return;
  s->layer = b.layer;
  s->lo = from_bt(b.lo);
  s->hi = from_bt(b.hi);
}

BodyId PhysicsWorld::add_boxes(std::span<const BoxPart> boxes, const Transform& at, uint32_t layer, NodeId owner) {
  if (boxes.empty() || !finite_transform(at)) return NO_BODY;
  for (const BoxPart& b : boxes) {
    if (!finite_transform(b.placement) || !is_finite(b.size)) return NO_BODY;
    if (!(b.size.x > 0.0f && b.size.y > 0.0f && b.size.z > 0.0f)) return NO_BODY;
  }
  auto body = std::make_unique<Body>();
  body->kind = Body::Kind::BOXES;
  body->layer = layer;
  body->owner = owner;
  body->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(boxes.size()));
  std::map<std::array<uint32_t, 3>, btBoxShape*> by_size;
  for (const BoxPart& b : boxes) {
    std::array<uint32_t, 3> key{std::bit_cast<uint32_t>(b.size.x), std::bit_cast<uint32_t>(b.size.y),
                                std::bit_cast<uint32_t>(b.size.z)};
    btBoxShape*& shape = by_size[key];
    if (!shape) {
      Vec3 half = b.size * 0.5f;
      auto owned = std::make_unique<btBoxShape>(to_bt(half));
      owned->setMargin(std::min({0.005f, 0.5f * half.x, 0.5f * half.y, 0.5f * half.z}));
      shape = owned.get();
      body->boxes.push_back(std::move(owned));
    }
    body->compound->addChildShape(to_bt(b.placement), shape);
    body->child_boxes.push_back(shape);
  }
  body->object.setCollisionShape(body->compound.get());
  body->object.setWorldTransform(to_bt(at));
  return _insert(std::move(body));
}

BodyId PhysicsWorld::add_height_field(const HeightField& f, uint32_t layer, NodeId owner) {
  if (f.width < 2 || f.depth < 2 || f.width > MAX_FIELD_SAMPLES || f.depth > MAX_FIELD_SAMPLES) return NO_BODY;
  if (f.heights.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.depth)) return NO_BODY;
  if (!(std::isfinite(f.cell) && f.cell > 0.0f) || !is_finite(f.origin)) return NO_BODY;
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (float h : f.heights) {
    if (!std::isfinite(h)) return NO_BODY;
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  }
  auto body = std::make_unique<Body>();
  body->kind = Body::Kind::HEIGHT_FIELD;
  body->layer = layer;
  body->owner = owner;
  body->heights = f.heights;
  body->terrain = std::make_unique<btHeightfieldTerrainShape>(f.width, f.depth, body->heights.data(), lo, hi, 1,
                                                              false);
  body->terrain->setLocalScaling(btVector3(f.cell, 1.0f, f.cell));
  body->terrain->buildAccelerator();
  // Bullet centres the grid on its bounds; shift it so sample (0, 0) lands on origin.
  Vec3 centre = f.origin + Vec3(0.5f * f.cell * static_cast<float>(f.width - 1), 0.5f * (lo + hi),
                                0.5f * f.cell * static_cast<float>(f.depth - 1));
  body->object.setCollisionShape(body->terrain.get());
  body->object.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), to_bt(centre)));
  return _insert(std::move(body));
}

BodyId PhysicsWorld::add_convex(const ConvexShape& shape, const Transform& at, uint32_t layer, NodeId owner) {
  if (!shape.valid() || !finite_transform(at)) return NO_BODY;
  auto body = std::make_unique<Body>();
  body->kind = Body::Kind::CONVEX;
  body->layer = layer;
  body->owner = owner;
  body->convex = shape;
  body->object.setCollisionShape(const_cast<btConvexShape*>(shape.bt()));
  body->object.setWorldTransform(to_bt(at));
  return _insert(std::move(body));
}

bool PhysicsWorld::add_box(BodyId id, const BoxPart& b) {
  auto it = _bodies.find(id);
  if (it == _bodies.end() || it->second->kind != Body::Kind::BOXES) return false;
  if (!finite_transform(b.placement) || !is_finite(b.size)) return false;
  if (!(b.size.x > 0.0f && b.size.y > 0.0f && b.size.z > 0.0f)) return false;
  Body& body = *it->second;
  const btVector3 half = to_bt(b.size * 0.5f);
  const btBoxShape* shape = nullptr;
  for (const auto& owned : body.boxes)
    if (owned->getHalfExtentsWithMargin() == half) {
      shape = owned.get();
      break;
    }
  if (!shape) {
    Vec3 h = b.size * 0.5f;
    auto owned = std::make_unique<btBoxShape>(half);
    owned->setMargin(std::min({0.005f, 0.5f * h.x, 0.5f * h.y, 0.5f * h.z}));
    shape = owned.get();
    body.boxes.push_back(std::move(owned));
  }
  body.compound->addChildShape(to_bt(b.placement), const_cast<btBoxShape*>(shape));
  body.child_boxes.push_back(shape);
  body.flat_stale = true;
  body.update_bounds();
  _sync_slot(body);
  _touch(body.layer);
  return true;
}

bool PhysicsWorld::remove_body(BodyId id) {
  auto it = _bodies.find(id);
  if (it == _bodies.end()) return false;
  _bt->world.removeCollisionObject(&it->second->object);
  _touch(it->second->layer);
  _slots.erase(std::remove_if(_slots.begin(), _slots.end(), [id](const Slot& s) { return s.id == id; }), _slots.end());
  _bodies.erase(it);
  return true;
}

bool PhysicsWorld::set_body_transform(BodyId id, const Transform& at) {
  Slot* s = _slot(id);
  if (!s || !finite_transform(at)) return false;
  Body& b = *s->body;
  if (b.kind == Body::Kind::HEIGHT_FIELD) return false;  // height fields stay where they were made
  const btTransform placed = to_bt(at);
  // A body at rest is placed again each step where it already stands.
  if (same_bits(placed, b.object.getWorldTransform())) return true;
  b.object.setWorldTransform(placed);
  b.update_bounds();
  s->lo = from_bt(b.lo);
  s->hi = from_bt(b.hi);
  _touch(b.layer);
  return true;
}

bool PhysicsWorld::set_body_layer(BodyId id, uint32_t layer) {
  auto it = _bodies.find(id);
  if (it == _bodies.end()) return false;
  _touch(it->second->layer | layer);
  it->second->layer = layer;
  _sync_slot(*it->second);
  return true;
}

bool PhysicsWorld::set_body_shape(BodyId id, const ConvexShape& shape) {
  auto it = _bodies.find(id);
  if (it == _bodies.end() || it->second->kind != Body::Kind::CONVEX || !shape.valid()) return false;
  Body& b = *it->second;
  b.convex = shape;
  b.object.setCollisionShape(const_cast<btConvexShape*>(shape.bt()));
  b.update_bounds();
  _sync_slot(b);
  _touch(b.layer);
  return true;
}

uint32_t PhysicsWorld::body_layer(BodyId id) const {
  auto it = _bodies.find(id);
  return it == _bodies.end() ? 0u : it->second->layer;
}

int PhysicsWorld::body_child_count(BodyId id) const {
  auto it = _bodies.find(id);
  if (it == _bodies.end() || !it->second->compound) return 0;
  return it->second->compound->getNumChildShapes();
}

int PhysicsWorld::body_shape_count(BodyId id) const {
  auto it = _bodies.find(id);
  if (it == _bodies.end()) return 0;
  return it->second->compound ? static_cast<int>(it->second->boxes.size()) : 1;
}

template <class F>
void PhysicsWorld::_each_candidate(const Vec3& lo, const Vec3& hi, uint32_t mask, std::span<const BodyId> exclude,
                                   F&& f) const {
  for (const Slot& s : _slots) {
    if ((s.layer & mask) == 0 || excluded(exclude, s.id)) continue;
    if (lo.x > s.hi.x || hi.x < s.lo.x || lo.y > s.hi.y || hi.y < s.lo.y || lo.z > s.hi.z || hi.z < s.lo.z) continue;
    f(*s.body);
  }
}

// ---------------------------------------------------------------- rays

namespace {

// Exact ray against the boxes of a compound, in the compound's frame. The
// compound's own tree picks the boxes; a box holding the origin is skipped.
struct BoxRay {
  const btCompoundShape* compound = nullptr;
  const std::vector<const btBoxShape*>* boxes = nullptr;
  btVector3 from, to;
  float best = std::numeric_limits<float>::infinity();
  int best_child = -1;
  btVector3 best_normal{0, 1, 0};
  bool any = false;  // the first hit will do

  // False once any box will do and one was hit: the rest need no visit.
  bool test(int i) {
    return test(i, compound->getChildTransform(i), (*boxes)[static_cast<size_t>(i)]->getHalfExtentsWithMargin());
  }
  bool test(const FlatTree& tree, const FlatTree::Box& b) {
    return test(b.child, tree.transform(b), btVector3(b.half[0], b.half[1], b.half[2]));
  }
  bool test(int i, const btTransform& ct, const btVector3& h) {
    if (any && best_child >= 0) return false;
    btVector3 o = ct.invXform(from);
    btVector3 d = (to - from) * ct.getBasis();  // inverse rotation
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0.0f;
    for (int k = 0; k < 3; ++k) {
      float ok = o[k], dk = d[k], hk = h[k];
      if (std::fabs(dk) < 1e-12f) {
        if (ok < -hk || ok > hk) return true;
        continue;
      }
      float t1 = (-hk - ok) / dk, t2 = (hk - ok) / dk;
      float near = std::min(t1, t2), far = std::max(t1, t2);
      if (near > tmin) {
        tmin = near;
        axis = k;
        sign = dk > 0.0f ? -1.0f : 1.0f;
      }
      tmax = std::min(tmax, far);
      if (tmin > tmax) return true;
    }
    // inside (or on the surface): the ray leaves this box unreported
    if (axis < 0 || !(tmin > 0.0f) || tmin > 1.0f) return true;
    if (tmin < best || (tmin == best && i < best_child)) {
      best = tmin;
      best_child = i;
      btVector3 n(0, 0, 0);
      n[axis] = sign;
      best_normal = ct.getBasis() * n;
    }
    return !(any && best_child >= 0);
  }
};

struct RayCollect : btCollisionWorld::RayResultCallback {
  struct Hit {
    float fraction;
    btVector3 normal;
  };
  const btCollisionObject* object = nullptr;
  std::vector<Hit> hits;

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
    btVector3 n = in_world ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_hitFraction, n});
    return m_closestHitFraction;  // never narrowed: every hit is seen, ties are ours to break
  }
};

}  // namespace

std::optional<RayHit> PhysicsWorld::intersect_ray(const Vec3& from, const Vec3& to, uint32_t mask,
                                                  std::span<const BodyId> exclude) const {
  return _ray(from, to, mask, exclude, false);
}

bool PhysicsWorld::ray_blocked(const Vec3& from, const Vec3& to, uint32_t mask, std::span<const BodyId> exclude) const {
  return _ray(from, to, mask, exclude, true).has_value();
}

std::optional<RayHit> PhysicsWorld::_ray(const Vec3& from, const Vec3& to, uint32_t mask,
                                         std::span<const BodyId> exclude, bool any) const {
  if (!is_finite(from) || !is_finite(to) || from == to) return std::nullopt;
  Best best;
  btVector3 bfrom = to_bt(from), bto = to_bt(to);
  btVector3 dir = bto - bfrom;
  _each_candidate(glm::min(from, to), glm::max(from, to), mask, exclude, [&](const Body& b) {
    if (any && best.found) return;
    const btTransform& xf = b.object.getWorldTransform();
    if (b.kind == Body::Kind::BOXES) {
      BoxRay ray;
      ray.any = any;
      ray.compound = b.compound.get();
      ray.boxes = &b.child_boxes;
      ray.from = xf.invXform(bfrom);
      ray.to = xf.invXform(bto);
      if (const FlatTree* tree = b.tree()) {
        tree->ray(
            ray.from, ray.to, [&ray, tree](const FlatTree::Box& box) { return ray.test(*tree, box); },
            [&ray] { return ray.best_child >= 0 ? ray.best : std::numeric_limits<float>::infinity(); });
      } else {
        for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
          if (!ray.test(i)) break;
      }
      if (ray.best_child >= 0) {
        btVector3 n = unit_or(xf.getBasis() * ray.best_normal, -dir.normalized());
        best.offer(ray.best, b.id, ray.best_child, n, bfrom + dir * ray.best, b.owner);
      }
      return;
    }
    if (b.kind == Body::Kind::CONVEX && b.convex.contains_local(from_bt(xf.invXform(bfrom)))) return;
    RayCollect cb;
    cb.object = &b.object;
    cb.m_flags = btTriangleRaycastCallback::kF_KeepUnflippedNormal;
    btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), bfrom),
                                    btTransform(btMatrix3x3::getIdentity(), bto), const_cast<btCollisionObject*>(&b.object),
                                    b.object.getCollisionShape(), xf, cb);
    for (const auto& h : cb.hits) {
      btVector3 n = unit_or(h.normal, -dir.normalized());
      if (b.kind == Body::Kind::HEIGHT_FIELD) {
        // solid below: only hits from above the surface count
        if (n.y() < 0) n = -n;
        if (n.dot(dir) >= 0) continue;
      } else if (n.dot(dir) > 0) {
        n = -n;
      }
      if (!(h.fraction >= 0.0f && h.fraction <= 1.0f)) continue;
      best.offer(h.fraction, b.id, -1, n, bfrom + dir * h.fraction, b.owner);
    }
  });
  if (!best.found) return std::nullopt;
  RayHit hit;
  hit.position = from_bt(best.point);
  hit.normal = from_bt(best.normal);
  hit.fraction = best.fraction;
  hit.body = best.body;
  hit.child = best.child;
  hit.owner = best.owner;
  return hit;
}

// ---------------------------------------------------------------- overlaps

namespace {

struct ContactCollect : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query = nullptr;
  bool compound = false;
  BodyId body = NO_BODY;
  NodeId owner = NO_NODE;
  std::vector<ShapeContact>* out = nullptr;

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper*, int, int i1) override {
    float dist = cp.getDistance();
    if (!(dist < 0.0f)) return 0;
    // The manifold's normal points from its body B toward its body A.
    bool query_is_a = w0->getCollisionObject() == query;
    btVector3 n = query_is_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    btVector3 p = query_is_a ? cp.m_positionWorldOnB : cp.m_positionWorldOnA;
    if (!std::isfinite(n.length2()) || !std::isfinite(p.length2())) return 0;
    ShapeContact c;
    c.point = from_bt(p);
    c.normal = from_bt(unit_or(n, btVector3(0, 1, 0)));
    c.depth = -dist;
    c.body = body;
    c.child = compound ? (query_is_a ? i1 : i0) : -1;
    c.owner = owner;
    out->push_back(c);
    return 0;
  }
};

// A contact of the query with one box of a compound. The pair is tested box
// first, query second, as Bullet's compound test does it, and the point is
// reported the way that test reports it: on the box, with the normal
// turned toward the query.
struct BoxContact : btManifoldResult {
  BodyId body = NO_BODY;
  NodeId owner = NO_NODE;
  int child = -1;
  std::vector<ShapeContact>* out = nullptr;

  BoxContact(const btCollisionObjectWrapper* query, const btCollisionObjectWrapper* box)
      : btManifoldResult(query, box) {}

  void addContactPoint(const btVector3& normal_on_b, const btVector3& point_on_b, btScalar depth) override {
    if (!(depth < 0.0f)) return;
    btVector3 n = -normal_on_b;
    btVector3 p = point_on_b + normal_on_b * depth;
    if (!std::isfinite(n.length2()) || !std::isfinite(p.length2())) return;
    ShapeContact c;
    c.point = from_bt(p);
    c.normal = from_bt(unit_or(n, btVector3(0, 1, 0)));
    c.depth = -depth;
    c.body = body;
    c.child = child;
    c.owner = owner;
    out->push_back(c);
  }
};

bool contact_before(const ShapeContact& a, const ShapeContact& b) {
  if (a.depth != b.depth) return a.depth > b.depth;
  if (a.body != b.body) return a.body < b.body;
  if (a.child != b.child) return a.child < b.child;
  if (a.point.x != b.point.x) return a.point.x < b.point.x;
  if (a.point.y != b.point.y) return a.point.y < b.point.y;
  return a.point.z < b.point.z;
}

}  // namespace

std::vector<ShapeContact> PhysicsWorld::intersect_shape(const ConvexShape& shape, const Transform& at, uint32_t mask,
                                                        std::span<const BodyId> exclude, size_t max_results) const {
  std::vector<ShapeContact> out;
  if (!shape.valid() || !finite_transform(at) || max_results == 0) return out;
  btCollisionObject query;
  query.setCollisionShape(const_cast<btConvexShape*>(shape.bt()));
  query.setWorldTransform(to_bt(at));
  btVector3 lo, hi;
  shape.bt()->getAabb(query.getWorldTransform(), lo, hi);
  const btCollisionObjectWrapper query_wrap(nullptr, query.getCollisionShape(), &query, query.getWorldTransform(), -1,
                                            -1);
  _each_candidate(from_bt(lo), from_bt(hi), mask, exclude, [&](const Body& b) {
    if (b.kind == Body::Kind::BOXES) {
      _contact_boxes(b, query_wrap, lo, hi, out);
      return;
    }
    ContactCollect cb;
    cb.query = &query;
    cb.compound = b.kind == Body::Kind::BOXES;
    cb.body = b.id;
    cb.owner = b.owner;
    cb.out = &out;
    _bt->world.contactPairTest(&query, const_cast<btCollisionObject*>(&b.object), cb);
  });
  std::sort(out.begin(), out.end(), contact_before);
  if (out.size() > max_results) out.resize(max_results);
  return out;
}

// What Bullet's compound test does for the query against a compound body,
// step for step, so the answers stay the same to the bit: the compound's
// tree picks the boxes the query's bounds reach in the compound's frame,
// each box passes a world bounds test and then gets a fresh pair test of its
// own. Bullet's own test also builds, scans and frees a table of every box
// of the compound per call, which for an arena of many boxes cost more than
// the pair tests.
void PhysicsWorld::_contact_boxes(const Body& b, const btCollisionObjectWrapper& query, const btVector3& query_lo,
                                  const btVector3& query_hi, std::vector<ShapeContact>& out) const {
  const btCompoundShape& compound = *b.compound;
  const btTransform& xf = b.object.getWorldTransform();
  std::vector<int>& children = _bt->children;
  children.clear();
  if (const FlatTree* tree = b.tree()) {
    btVector3 lo = query_lo, hi = query_hi;
    if (!b.unmoved) query.getCollisionShape()->getAabb(xf.inverse() * query.getWorldTransform(), lo, hi);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
    tree->overlap(bounds, [&children](int i) { children.push_back(i); });
  } else {
    for (int i = 0; i < compound.getNumChildShapes(); ++i) children.push_back(i);
  }
  const btCollisionObjectWrapper body_wrap(nullptr, &compound, &b.object, xf, -1, -1);
  // A body at the origin has each box's world bounds equal to its volume in
  // the tree, already tested against the query's own bounds above.
  const bool tested = b.unmoved && b.tree();
  for (int i : children) {
    if (!tested) {
      const Body::Bounds& placed = b.child_bounds(i);
      if (!TestAabbAgainstAabb2(placed.lo, placed.hi, query_lo, query_hi)) continue;
    }
    const btCollisionShape* shape = b.child_boxes[static_cast<size_t>(i)];
    const btTransform& child_xf = compound.getChildTransform(i);
    const btTransform& world_xf = b.child(i);
    const btCollisionObjectWrapper box(&body_wrap, shape, &b.object, world_xf, child_xf, -1, i);
    btCollisionAlgorithm* algo = _bt->algorithm(box, query);
    if (!algo) continue;
    BoxContact result(&query, &box);
    result.setShapeIdentifiersB(-1, i);
    result.body = b.id;
    result.owner = b.owner;
    result.child = i;
    result.out = &out;
    algo->processCollision(&box, &query, _bt->world.getDispatchInfo(), &result);
  }
}

bool PhysicsWorld::overlaps(const ConvexShape& shape, const Transform& at, uint32_t mask,
                            std::span<const BodyId> exclude) const {
  return !intersect_shape(shape, at, mask, exclude, 1).empty();
}

// ---------------------------------------------------------------- sweeps

namespace {

struct SweepCollect : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* object = nullptr;
  bool compound = false;
  BodyId body = NO_BODY;
  NodeId owner = NO_NODE;
  Best* best = nullptr;
  int box = -1;  // the compound's child under test, when the sweep goes box by box

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool in_world) override {
    btVector3 n = in_world ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    float f = r.m_hitFraction;
    if (!(f >= 0.0f && f <= 1.0f) || !std::isfinite(n.length2())) return m_closestHitFraction;
    int child = box >= 0 ? box : compound && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    best->offer(f, body, child, unit_or(n, btVector3(0, 1, 0)), r.m_hitPointLocal, owner);
    return m_closestHitFraction;  // never narrowed, see RayCollect
  }
};

}  // namespace

SweepResult PhysicsWorld::sweep_shape(const ConvexShape& shape, const Transform& from, const Vec3& to_origin,
                                      uint32_t mask, std::span<const BodyId> exclude) const {
  SweepResult res;
  if (!shape.valid() || !finite_transform(from) || !is_finite(to_origin)) {
    res.fraction = 0.0f;  // nothing is known to be safe
    return res;
  }
  Vec3 motion = to_origin - from.origin;
  float length = glm::length(motion);
  if (!(length > 0.0f)) return res;
  btTransform a = to_bt(from);
  btTransform b = a;
  b.setOrigin(to_bt(to_origin));
  btVector3 lo0, hi0, lo1, hi1;
  shape.bt()->getAabb(a, lo0, hi0);
  shape.bt()->getAabb(b, lo1, hi1);
  lo0.setMin(lo1);
  hi0.setMax(hi1);
  Best best;
  _each_candidate(from_bt(lo0), from_bt(hi0), mask, exclude, [&](const Body& body) {
    SweepCollect cb;
    cb.object = &body.object;
    cb.compound = body.kind == Body::Kind::BOXES;
    cb.body = body.id;
    cb.owner = body.owner;
    cb.best = &best;
    if (const FlatTree* tree = body.kind == Body::Kind::BOXES ? body.tree() : nullptr) {
      // What Bullet's sweep against a compound does, to the bit: the
      // sweep's bounds in the compound's frame pick the boxes from its
      // tree, and each box gets the convex sweep at its place in the world.
      // Only the walk differs, over the flat copy of the tree.
      const btCompoundShape& compound = *body.compound;
      const btTransform& xf = body.object.getWorldTransform();
      btVector3 lo = lo0, hi = hi0;
      if (!body.unmoved) {
        const btTransform to_body = xf.inverse();
        btVector3 lo1, hi1;
        shape.bt()->getAabb(to_body * a, lo, hi);
        shape.bt()->getAabb(to_body * b, lo1, hi1);
        lo.setMin(lo1);
        hi.setMax(hi1);
      }
      const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
      const btCollisionObjectWrapper body_wrap(nullptr, &compound, &body.object, xf, -1, -1);
      tree->overlap(bounds, [&](int i) {
        const btTransform& child_xf = body.child(i);
        const btCollisionShape* child = body.child_boxes[static_cast<size_t>(i)];
        const btCollisionObjectWrapper box(&body_wrap, child, &body.object, child_xf, -1, i);
        cb.box = i;
        btCollisionWorld::objectQuerySingleInternal(shape.bt(), a, b, &box, cb, 0.0f);
      });
      return;
    }
    btCollisionWorld::objectQuerySingle(shape.bt(), a, b, const_cast<btCollisionObject*>(&body.object),
                                        body.object.getCollisionShape(), body.object.getWorldTransform(), cb, 0.0f);
  });
  if (!best.found) return res;
  res.hit = true;
  res.fraction = std::max(0.0f, best.fraction - SWEEP_BACKOFF / length);
  res.point = from_bt(best.point);
  res.normal = from_bt(best.normal);
  res.body = best.body;
  res.child = best.child;
  res.owner = best.owner;
  return res;
}

}  // namespace quorl
