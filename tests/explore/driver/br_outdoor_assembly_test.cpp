// What the driver makes of an outdoor chunk: the height-field collider an
// actor stands on, the instanced wheat and the city's lamps as omni lights.
#include "driver_fixture.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/world3d.h"

#include <cmath>
#include <cstdio>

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

TEST_F(BrOutdoorAssembly, WheatIsOneInstancedMeshAChunkWithEachStalksTransformAndColour) {
  enter();
  Backrooms& b = *br();
  b.travel_all("10");
  // Negative keys too: the stalk grid must not lose a row or column there.
  for (const BrKey k : {BrKey{0, 0}, BrKey{-2, 1}, BrKey{3, -4}}) {
    SCOPED_TRACE(std::to_string(k.first) + "," + std::to_string(k.second));
    b._build_now(k);
    const BrLoadedChunk* lc = b.chunk(k);
    ASSERT_NE(lc, nullptr);
    const BrChunkData d = data_of(k);
    const auto want = d.inst.find("wheat:wheat");
    ASSERT_NE(want, d.inst.end());
    ASSERT_FALSE(want->second.empty());
    std::vector<MultiMeshInstance3D*> mm = kids<MultiMeshInstance3D>(*lc->node.get());
    const MeshRef stalk = b.meshes.at("wheat");
    std::erase_if(mm, [&](const MultiMeshInstance3D* m) { return m->mesh() != stalk; });
    const MultiMeshInstance3D& w = *mm[0];
    EXPECT_EQ(w.name(), "wheat:wheat");
    EXPECT_EQ(w.material_override(), b.mats.at("wheat"));
    EXPECT_EQ(w.visible_instance_count(), -1);
    ASSERT_EQ(w.instance_count(), want->second.size());
    for (size_t i = 0; i < w.instance_count(); ++i) {
      ASSERT_EQ(w.instance_transform(i), want->second[i].xf) << i;
      ASSERT_EQ(w.instance_color(i), want->second[i].col) << i;
    }
  }
}

TEST_F(BrOutdoorAssembly, CityLampsAreOmniLightsMostlyHiddenAndOnOnlyOverAPlayer) {
  Actor& me = enter();
  Backrooms& b = *br();
  b.travel_all("11");
  const BrKey home = b.key_of(me.feet());
  for (int dx = -2; dx <= 2; ++dx)
    for (int dz = -2; dz <= 2; ++dz) b._build_now({home.first + dx, home.second + dz});
  ASSERT_EQ(b.chunks.size(), 25u);
  size_t defs = 0, lights = 0;
  std::vector<const BrLampState*> autos;
  for (const auto& [k, c] : b.chunks) {
    defs += data_of(k).lamps.size();
    lights += kids<OmniLight3D>(*c.node.get()).size();
    for (const BrLampState& l : c.lamps)
      if (l.mode == "auto") autos.push_back(&l);
  }
  std::printf("city: %zu lamps loaded, %zu of them auto\n", defs, autos.size());
  EXPECT_EQ(lights, defs) << "one omni light per lamp";
  EXPECT_LE(defs, 100u);
  ASSERT_FALSE(autos.empty());
  EXPECT_GT(autos.size() * 2, defs) << "most of the city's lamps wait for a player";

  // Outside every lobby: the auto lamps are all dark.
  const BrLampState& one = *autos.front();
  place(me, one.pos + Vec3(0.0f, 0.0f, one.ext.z + 6.0f));
  b._lamps(0.1, {&me});
  for (const BrLampState* l : autos) EXPECT_FALSE(l->light.get()->is_visible());
  // Under one of them: that one lights, and no other.
  place(me, Vec3(one.pos.x, one.pos.y - 2.5f, one.pos.z));
  b._lamps(0.1, {&me});
  size_t on = 0;
  for (const BrLampState* l : autos) on += l->light.get()->is_visible();
  EXPECT_TRUE(one.light.get()->is_visible());
  EXPECT_EQ(on, 1u);
}

}  // namespace
}  // namespace quorl::test
