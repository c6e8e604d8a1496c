// Shape contacts and sweeps against freight's boxes, asked over a lattice
// that covers the arena, give bit for bit the answers recorded from an
// earlier build: characters and bots move by these answers, so any change
// in them (which boxes are tested, in what order of operations) would change
// a match. The digest covers every field of every contact and sweep but the
// owner, which is the arena's own node.
#include "arena/arena_map.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace quorl {
namespace {

struct Digest {
  uint64_t h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void add(float f) { add(&f, sizeof f); }
  void add(const Vec3& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(int64_t v) { add(&v, sizeof v); }
};

struct Query {
  const char* name;
  ConvexShape shape;
  Basis turn;
  uint64_t contacts_digest;
  size_t contacts;
  uint64_t sweeps_digest;
  size_t sweep_hits;
};

TEST(FreightContacts, LatticeOfQueriesAnswersAsRecorded) {
  World3D world;
  ArenaMap* map = world.make_child<ArenaMap>("freight", true);
  map->build();
  const PhysicsWorld& pw = PhysicsWorld::of(world);
  const Aabb& box = map->bounds;

  const Query queries[] = {
      {"standing capsule", ConvexShape::capsule(0.4f, 1.8f), Basis(), 0x17a7a009287bdd6eull, 5360,
       0x4d3759dce048c078ull, 6278},
      {"crouched capsule", ConvexShape::capsule(0.4f, 1.1f), Basis(), 0x9256437c24d83704ull, 5090,
       0xf638cbcd60de5736ull, 6141},
      {"sphere", ConvexShape::sphere(0.5f), Basis(), 0x96ad86888ac33de3ull, 5374, 0x97b5f9e3412012cfull, 6189},
      {"turned box", ConvexShape::box(Vec3(0.3f, 0.6f, 0.45f)), Basis::from_euler(Vec3(0.2f, 0.7f, -0.1f)),
       0x6be56123e8be11f1ull, 17632, 0xe59d31548dfaf0ffull, 6317},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.name);
    Digest contacts, sweeps;
    size_t n_contacts = 0, n_hits = 0;
    bool owners_ok = true;
    for (float y : {0.3f, 1.0f, 2.2f, 4.1f}) {
      for (float x = box.position.x + 0.25f; x < box.position.x + box.size.x; x += 1.1f) {
        for (float z = box.position.z + 0.4f; z < box.position.z + box.size.z; z += 1.1f) {
          const Transform at(q.turn, Vec3(x, y, z));
          for (const ShapeContact& c : pw.intersect_shape(q.shape, at)) {
            ++n_contacts;
            contacts.add(c.point);
            contacts.add(c.normal);
            contacts.add(c.depth);
            contacts.add(static_cast<int64_t>(c.body));
            contacts.add(static_cast<int64_t>(c.child));
            owners_ok = owners_ok && c.owner == map->id();
          }
          const SweepResult s = pw.sweep_shape(q.shape, at, at.origin + Vec3(1.3f, -0.6f, 0.8f));
          sweeps.add(static_cast<int64_t>(s.hit));
          sweeps.add(s.fraction);
          if (!s.hit) continue;
          ++n_hits;
          sweeps.add(s.point);
          sweeps.add(s.normal);
          sweeps.add(static_cast<int64_t>(s.child));
        }
      }
    }
    printf("%s: contacts %zu digest 0x%016llx, sweep hits %zu digest 0x%016llx\n", q.name, n_contacts,
           static_cast<unsigned long long>(contacts.h), n_hits, static_cast<unsigned long long>(sweeps.h));
    EXPECT_TRUE(owners_ok);
    EXPECT_EQ(n_contacts, q.contacts);
    EXPECT_EQ(contacts.h, q.contacts_digest);
    EXPECT_EQ(n_hits, q.sweep_hits);
    EXPECT_EQ(sweeps.h, q.sweeps_digest);
  }
}

}  // namespace
}  // namespace quorl
