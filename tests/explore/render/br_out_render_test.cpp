// Outdoor chunks and landmarks drawn as the driver draws their surfaces, the
// instanced pipes, cones and balls as plain primitives in their baked
// colours. A picture per view for the reader; each must show lit geometry,
// not a black or flat frame.
#include "engine/mesh/primitive_mesh.h"
#include "engine/render/render_test_util.h"
#include "explore/render/br_chunk_meshes.h"
#include "explore/levels/br_catalogue.h"
#include "explore/outdoor/br_out.h"
#include "support/test_output.h"

#include <cmath>
#include <map>
#include <vector>

namespace quorl::test {
namespace {

constexpr float B = float(BrBuild::BASE_Y);

class BrOutRender : public SizedRenderFixture<320, 240> {
 protected:
  // Draws the chunk's surfaces through the shared helper, then gives each instance of a known
  // shape a node of its own.
  void add_chunk(const BrChunkData& d) {
    add_chunk_surfaces(world, d);
    // Built on the first call and shared by every later chunk and view, so these meshes outlive
    // the teardown between views.
    static const std::map<std::string, MeshRef> meshes = {
        {"pipe", PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.08f, 0.08f, 1.0f, 12, 1))},
        {"cone", PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.08f, 0.0f, 1.0f, 12, 1))},
        {"ball", PrimitiveMesh::mesh(PrimitiveMesh::sphere(0.5f, 1.0f, 12, 6))}};
    for (const auto& [key, list] : d.inst) {
      // The shape is the part of the key before the first colon; a key without one is looked up
      // whole. Shapes missing from the table are skipped, so they don't appear in the picture.
      const auto m = meshes.find(key.substr(0, key.find(':')));
      if (m == meshes.end()) continue;
      for (const BrInstance& i : list) {
        auto* mi = world->make_child<MeshInstance3D>(key, m->second);
        mi->set_transform(i.xf);
        mi->set_material_override(mat(Vec3(i.col), true));
      }
    }
  }
};

struct View {
  const char* level;
  // May be empty: the view then shows the level's landmark alone.
  std::vector<BrKey> chunks;
  Vec3 eye;  // y above the base height
  float yaw, pitch;
  const char* step;
  // Zero keeps the level's own ambient.
  float amb = 0.0f;  // raises the level's ambient: the suburb's night hides its geometry
};

}  // namespace

TEST_F(BrOutRender, OutdoorViewsShowLitGeometry) {
  const float pi = 3.14159265f;
  const View views[] = {
      {"7", {{0, 0}}, {4.6f, 1.1f, 6.0f}, -pi / 2, 0.0f, "ocean_hut"},
      {"7", {{0, 0}, {1, 0}, {0, 1}}, {22.0f, 0.7f, 14.0f}, 0.65f * pi, 0.05f, "ocean_sea"},
      {"7", {{1, 0}}, {55.0f, -13.1f, 6.0f}, -pi / 2, 0.0f, "ocean_ledge"},
      {"9", {{0, 0}, {1, 0}, {0, 1}}, {3.0f, 1.8f, 18.0f}, -pi / 2 - 0.35f, 0.0f, "suburb_by_day", 0.4f},
      {"9", {{0, 0}, {1, 0}}, {20.0f, 2.5f, 16.0f}, pi + 0.3f, -0.05f, "suburb_houses_by_day", 0.4f},
      {"10", {{0, 0}, {0, 1}, {1, 0}, {-1, 0}}, {12.0f, 1.8f, 2.0f}, pi, 0.0f, "field"},
      {"94", {{0, 0}, {-1, 0}, {0, -1}, {-1, -1}}, {0.0f, 1.8f, 16.0f}, 0.0f, 0.05f, "village"},
      {"94", {{-1, -2}, {-1, -3}, {-1, -4}, {-1, -5}}, {-24.0f, 2.6f, -50.0f}, 0.0f, 0.3f, "castle_ramp"},
      {"188", {}, {8.0f, 1.7f, 14.0f}, 0.6f, 0.35f, "courtyard"},
      {"974", {}, {2.3f, 1.7f, 7.0f}, pi - 0.3f, -0.25f, "flat_bedroom"},
  };
  const BrCatalogue cat;
  for (const View& v : views) {
    SCOPED_TRACE(v.step);
    // Each view starts from a fresh world, so geometry and cameras of the previous one can't show
    // in its picture. The last SetUp is paired with the TearDown that the test framework runs at
    // the end.
    TearDown();
    SetUp();
    // A copy, so the raised ambient stays out of the catalogue. It is changed before the light map
    // is made, so light map and chunks work from the same record.
    BrLevel rec = *cat.find(v.level);
    if (v.amb > 0.0f) rec.amb = Vec3(v.amb);
    auto l = std::make_shared<const BrLevel>(rec);
    auto lmap = BrLightMap::make(*l, cat.index_of(v.level), 1);
    if (l->landmark) add_chunk(BrOut(l, lmap).landmark());
    for (const BrKey k : v.chunks) add_chunk(BrOut(l, lmap).gen(k));
    renderer->add_target(world);
    flat_env(world, Vec3(0.1f, 0.12f, 0.16f));
    // Yaw 0 looks along -z and positive pitch looks up; yaw -pi/2 with pitch 0 gives (1, 0, 0),
    // along +x.
    const Vec3 dir(-std::sin(v.yaw) * std::cos(v.pitch), std::sin(v.pitch), -std::cos(v.yaw) * std::cos(v.pitch));
    Camera3D* c = camera(world, v.eye + Vec3(0.0f, B, 0.0f), dir);
    c->edit().near = 0.05f;
    const Image img = frame();
    save_step(img, v.step);
    double sum = 0.0, sq = 0.0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Vec4 p = img.get_pixel(x, y);
        const double lum = (p.r + p.g + p.b) / 3.0;
        sum += lum;
        sq += lum * lum;
      }
    // Standard deviation from the running sums: half the pixels at 0 and half at 0.2 give mean
    // 0.1, mean square 0.02 and deviation 0.1. The clamp keeps rounding on an even picture from
    // putting a negative number under the root.
    const double n = double(W) * H, mean = sum / n, sd = std::sqrt(std::max(0.0, sq / n - mean * mean));
    // Both checks are needed, as an even grey passes the first and fails the second. A failure
    // doesn't stop the remaining views.
    EXPECT_GT(mean, 0.05) << "a black picture";
    EXPECT_GT(sd, 0.03) << "a flat picture";
  }
}

}  // namespace quorl::test
