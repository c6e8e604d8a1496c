// Decals on screen: a box projector marks the lit wall inside its box and
// nowhere else, fades toward its box's faces, keeps off layers it does not
// paint and goes beyond its fade distance; the shared texture array hands a
// layer no view uses any more to a new picture.
#include "engine/render/decal_set.h"
#include "engine/render/light_clusters.h"
#include "engine/scene/decal_3d.h"
#include "render_test_util.h"
#include "support/test_output.h"

#include <memory>

namespace quorl {
namespace {

using test::RenderFixture;

ImageRef solid(const Vec4& c) {
  auto img = std::make_shared<Image>(4, 4, Image::Format::RGBA8);
  img->fill(c);
  return img;
}

class DecalRender : public RenderFixture {
 protected:
  // A white wall 3 m ahead under white ambient light, seen straight on.
  void wall_scene() {
    WorldEnvironment* we = flat_env(world, Vec3(0.0f));
    Environment& e = we->edit_environment();
    e.ambient.source = Environment::AmbientSource::COLOR;
    e.ambient.color = Vec3(1.0f);
    e.ambient.energy = 1.0f;
    camera(world, Vec3(0.0f), Vec3(0, 0, -1));
    wall = box(world, Vec3(0.0f, 0.0f, -3.0f), Vec3(6.0f, 6.0f, 0.1f), mat(Vec3(0.8f)));
    renderer->add_target(world);
  }
  // A decal facing the camera (its +y toward +z), 1 m wide and high.
  Decal3D* decal(float z, float depth) {
    auto* d = world->make_child<Decal3D>();
    d->set_transform(Transform(Basis::from_axis_angle(Vec3(1, 0, 0), deg_to_rad(90.0f)), Vec3(0.0f, 0.0f, z)));
    d->size = Vec3(1.0f, depth, 1.0f);
    d->albedo_texture = solid(Vec4(0.6f, 0.05f, 0.05f, 1.0f));
    return d;
  }
  // Pixels from the centre of a point m metres along the wall: square pixels,
  // a vertical field of 75 degrees.
  static int metres_to_px(float m) { return int(float(H) * 0.5f * m / (3.0f * std::tan(deg_to_rad(37.5f)))); }

  MeshInstance3D* wall = nullptr;
};

TEST_F(DecalRender, MarksTheWallInsideItsBoxOnly) {
  wall_scene();
  const Image plain = frame();
  decal(-3.0f, 0.5f);
  const Image marked = frame();
  test::save_step(marked, "marked");
  const Vec3 c = px(marked, W / 2, H / 2);
  EXPECT_GT(c.r, c.g + 60.0f) << "the picture's red";
  EXPECT_LT(c.g, px(plain, W / 2, H / 2).g - 80.0f);
  const int out = W / 2 + metres_to_px(0.8f);
  EXPECT_PIXEL_NEAR(px(marked, out, H / 2), px(plain, out, H / 2), 2.0f);
  EXPECT_EQ(renderer->targets()[0]->stats.decals, 1);
}

TEST_F(DecalRender, FadesKeepsOffLayersAndGoesWithDistance) {
  struct Case {
    const char* name;
    float z;       // decal centre
    float depth;   // box size along its projection
    uint32_t cull_mask;
    bool distance_fade;
    float min_red, max_red;  // red over green at the centre, 0 untouched
  };
  const Case cases[] = {
      {"full", -3.0f, 0.5f, ~0u, false, 80.0f, 255.0f},
      // The wall lies 0.8 of the way to the bottom face: two thirds left.
      {"lower fade", -2.75f, 0.5f, ~0u, false, 20.0f, 75.0f},
      {"other layer", -3.0f, 0.5f, 1u << 3, false, -2.0f, 2.0f},
      {"faded out", -3.0f, 0.5f, ~0u, true, -2.0f, 2.0f},
  };
  wall_scene();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Decal3D* d = decal(k.z, k.depth);
    d->lower_fade = 0.3f;
    d->cull_mask = k.cull_mask;
    d->distance_fade = k.distance_fade;
    d->fade_begin = 1.0f;
    d->fade_length = 1.0f;
    const Image img = frame();
    test::save_step(img, k.name);
    const Vec3 c = px(img, W / 2, H / 2);
    EXPECT_GE(c.r - c.g, k.min_red);
    EXPECT_LE(c.r - c.g, k.max_red);
    world->remove_child(d);
  }
}

TEST(DecalLayers, ANewPictureTakesALayerNoViewUsesAnyMore) {
  std::vector<std::unique_ptr<Decal3D>> nodes;
  std::vector<DecalItem> items;
  auto add = [&](float x) {
    nodes.push_back(std::make_unique<Decal3D>());
    nodes.back()->albedo_texture = solid(Vec4(x / 40.0f, 0.0f, 0.0f, 1.0f));
    items.push_back({nodes.back().get(), Transform(Basis(), Vec3(x, 0.0f, -5.0f))});
  };
  const auto all = [](const Vec3&, float) { return true; };
  for (int i = 0; i < DecalSet::LAYERS + 4; ++i) add(float(i));
  DecalSet set;
  set.prepare(items, Mat4(1.0f), Vec3(0.0f), all);
  EXPECT_EQ(set.count(), DecalSet::LAYERS + 4);
  EXPECT_EQ(set.layers_used(), DecalSet::LAYERS);  // the farthest four draw without a picture
  // Next frame: only four new pictures; the old layers are free to take.
  items.clear();
  nodes.clear();
  for (int i = 0; i < 4; ++i) add(100.0f + float(i));
  set.prepare(items, Mat4(1.0f), Vec3(0.0f), all);
  EXPECT_EQ(set.layers_used(), DecalSet::LAYERS);
  EXPECT_EQ(set.count(), 4);
}

TEST(DecalLayers, BadBoxesAreSkippedAndTheViewTestHolds) {
  Decal3D flat, nan_size, ok;
  flat.size = Vec3(1.0f, 0.0f, 1.0f);
  nan_size.size = Vec3(std::nanf(""), 1.0f, 1.0f);
  const std::vector<DecalItem> items{{&flat, Transform()}, {&nan_size, Transform()}, {&ok, Transform()}};
  DecalSet set;
  set.prepare(items, Mat4(1.0f), Vec3(0.0f), [](const Vec3&, float) { return true; });
  EXPECT_EQ(set.count(), 1);
  set.prepare(items, Mat4(1.0f), Vec3(0.0f), [](const Vec3&, float) { return false; });
  EXPECT_EQ(set.count(), 0);
}

TEST(DecalClusters, DecalsAreListedApartFromLights) {
  Mat4 proj = glm::perspective(deg_to_rad(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
  LightClusters c;
  LightClusters::Packed p{};
  // a light on the left, a decal on the right, both 10 m ahead
  c.build({p}, {Vec4(-3.0f, 0.0f, -10.0f, 0.5f)}, proj, false, 0.1f, 100.0f, {Vec4(3.0f, 0.0f, -10.0f, 0.5f)});
  const int z = LightClusters::slice_of(10.0f, false, 0.1f, 100.0f);
  int lights_left = 0, decals_left = 0, lights_right = 0, decals_right = 0;
  for (int y = 0; y < LightClusters::Y; ++y)
    for (int x = 0; x < LightClusters::X; ++x) {
      (x < LightClusters::X / 2 ? lights_left : lights_right) += c.cluster_count(x, y, z);
      (x < LightClusters::X / 2 ? decals_left : decals_right) += c.cluster_decals(x, y, z);
    }
  EXPECT_GT(lights_left, 0);
  EXPECT_GT(decals_right, 0);
  EXPECT_EQ(lights_right, 0);
  EXPECT_EQ(decals_left, 0);
}

}  // namespace
}  // namespace quorl
