// What the driver makes of an outdoor chunk: the height-field collider an
// actor stands on, the instanced wheat and the city's lamps as omni lights.
#include "driver_fixture.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/world3d.h"

#include <cmath>

namespace quorl::test {
namespace {

class BrOutdoorAssembly : public DriverTest {
 protected:
  BrChunkData data_of(BrKey k) {
    Backrooms& b = *br();
    return Backrooms::_job(k, b.gen_id, std::make_shared<const BrLevel>(b.L), b.lmap, b.eps);
  }
  // The sample of a chunk's height map at a whole-metre world point.
  static float sample(const BrHeightMap& h, float x, float z) {
    const float half = 0.5f * float(h.m - 1);
    const int i = int(std::lround(x - (h.centre.x - half))), j = int(std::lround(z - (h.centre.z - half)));
    EXPECT_TRUE(i >= 0 && i < h.m && j >= 0 && j < h.m);
    return h.heights.at(size_t(j) * size_t(h.m) + size_t(i));
  }
  template <class T>
  static std::vector<T*> kids(const Node& n) {
    std::vector<T*> out;
    for (size_t i = 0; i < n.child_count(); ++i)
      if (auto* t = dynamic_cast<T*>(n.child(i))) out.push_back(t);
    return out;
  }
};

TEST_F(BrOutdoorAssembly, AnActorStandsOnTheTerrainWhereTheHeightMapSays) {
  Actor& me = enter();
  Backrooms& b = *br();
  struct Case {
    const char* level;
    BrKey key;
    Vec3 at;  // a whole-metre world point clear of boxes
  };
  // Sea floor by the hut, the hills beyond the village, off-centre in x and z
  // so that a field laid the wrong way round or shifted would show.
  for (const Case& c : {Case{"7", {0, 0}, {14.0f, 0.0f, 17.0f}}, Case{"7", {-1, 0}, {-5.0f, 0.0f, 9.0f}},
                        Case{"94", {1, 1}, {70.0f, 0.0f, 59.0f}}, Case{"94", {-2, 0}, {-61.0f, 0.0f, 30.0f}}}) {
    SCOPED_TRACE(std::string(c.level) + " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.z));
    b.travel_all(c.level);
    ASSERT_EQ(b.cur_id, c.level);
    ASSERT_EQ(b.key_of(c.at), c.key);
    b._build_now(c.key);
    const BrLoadedChunk* lc = b.chunk(c.key);
    ASSERT_NE(lc, nullptr);
    ASSERT_NE(lc->hbody, NO_BODY) << "a chunk with a height map gets a height field";
    const BrChunkData d = data_of(c.key);
    ASSERT_FALSE(d.hmap.empty());
    const float h = sample(d.hmap, c.at.x, c.at.z);

    PhysicsWorld& pw = PhysicsWorld::of(*b.world());
    const Vec3 top(c.at.x, h + 3.0f, c.at.z);
    const std::optional<RayHit> hit = pw.intersect_ray(top, top - Vec3(0.0f, 6.0f, 0.0f));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, lc->hbody) << "the point is meant to be bare ground";
    EXPECT_NEAR(hit->position.y, h, 0.02f);

    place(me, Vec3(c.at.x, h + 0.6f, c.at.z));
    // Under water the body sinks slowly, so wait for the floor.
    steps(30);
    for (int i = 0; i < 600 && !me.is_on_floor(); ++i) steps(1);
    steps(5);
    EXPECT_TRUE(me.is_on_floor());
    EXPECT_NEAR(me.feet().y, h, 0.1f);
    EXPECT_NEAR(me.feet().x, c.at.x, 0.3f);
    EXPECT_NEAR(me.feet().z, c.at.z, 0.3f);
  }
}

}  // namespace
}  // namespace quorl::test
