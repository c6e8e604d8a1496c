// Pixel tests of GPU skinning: a two-bone bar drawn straight and bent, its
// shadow following the pose, the bind-pose fallback and the culling margin.
#include "render_test_util.h"

#include "engine/mesh/shader_material.h"
#include "engine/render/scene_collector.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/skeleton_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"

namespace quorl::test {
namespace {

constexpr float HALF_PI = 1.5707963f;

// A bar along x from -1 to 1 (0.2 thick), its left half on bone 0 and its
// right half on bone 1, which sits at x = 0 in model space.
MeshRef two_bone_bar() {
  MeshSurface bar;
  for (int half = 0; half < 2; ++half) {
    MeshSurface seg = PrimitiveMesh::box({1.0f, 0.2f, 0.2f});
    auto base = uint32_t(bar.positions.size());
    for (size_t i = 0; i < seg.positions.size(); ++i) {
      bar.positions.push_back(seg.positions[i] + Vec3(half == 0 ? -0.5f : 0.5f, 0.0f, 0.0f));
      bar.normals.push_back(seg.normals[i]);
      bar.custom0.push_back(Vec4(float(half), 0.0f, 0.0f, 0.0f));
      bar.custom1.push_back(Vec4(1.0f, 0.0f, 0.0f, 0.0f));
    }
    for (uint32_t ix : seg.indices) bar.indices.push_back(base + ix);
  }
  return PrimitiveMesh::mesh(std::move(bar));
}

class SkinnedRender : public RenderFixture {
 protected:
  // Laid out as the model loader does: the skeleton placed inside the model
  // (here 1 m to the left), the mesh undoing that so mesh space is model
  // space, and inverse binds from model space to each bone's rest.
  SkinnedMeshInstance3D* add_bar(Node* parent, MaterialRef m, int extra_bones = 0) {
    auto* model = parent->make_child<Node3D>("model");
    Transform skel_xf(Vec3(-1.0f, 0.0f, 0.0f));
    skel = model->make_child<Skeleton3D>();
    skel->set_transform(skel_xf);
    skel->add_bone("root", -1, Transform());
    skel->add_bone("tip", 0, Transform(Vec3(1.0f, 0.0f, 0.0f)));
    for (int i = 0; i < extra_bones; ++i) skel->add_bone("extra" + std::to_string(i), 0, Transform());
    auto* mi = skel->make_child<SkinnedMeshInstance3D>();
    mi->set_transform(skel_xf.inverse());
    mi->set_mesh(two_bone_bar());
    mi->set_material_override(std::move(m));
    for (int b = 0; b < skel->bone_count(); ++b)
      mi->inverse_binds.push_back(skel->bone_global_rest(b).inverse() * skel_xf.inverse());
    return mi;
  }
  void bend_tip(const Vec3& axis) { skel->set_bone_pose_rotation(1, glm::angleAxis(HALF_PI, axis)); }

  // Camera on +z looking at the xy plane, 24 pixels per metre.
  struct FrontView {
    static int x(float wx) { return int(W / 2 + wx * 24.0f); }
    static int y(float wy) { return int(H / 2 - wy * 24.0f); }
  };

  Skeleton3D* skel = nullptr;
};


TEST_F(SkinnedRender, BentBoneMovesItsHalfOfTheBar) {
  flat_env(world, Vec3(0.0f));
  add_bar(world, mat({1.0f, 1.0f, 1.0f}, true));
  Camera3D* cam = camera(world, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 4.0f;
  renderer->add_target(world);
  using V = FrontView;

  struct Case {
    const char* what;
    float x, y;
    bool lit_straight, lit_bent;
  } cases[] = {
      {"left half, bone 0", -0.5f, 0.0f, true, true},
      {"right half at rest", 0.6f, 0.0f, true, false},
      {"right half bent up", 0.0f, 0.6f, false, true},
      {"beyond the bar", 0.0f, -0.6f, false, false},
  };

  Image straight = frame();
  EXPECT_EQ(renderer->frame_stats().skinned, 1);
  EXPECT_EQ(renderer->frame_stats().skins_in_bind_pose, 0);
  bend_tip({0.0f, 0.0f, 1.0f});
  Image bent = frame();
  for (const Case& c : cases) {
    EXPECT_EQ(px(straight, V::x(c.x), V::y(c.y)).r > 200.0f, c.lit_straight) << c.what << " straight";
    EXPECT_EQ(px(bent, V::x(c.x), V::y(c.y)).r > 200.0f, c.lit_bent) << c.what << " bent";
  }

  // back at rest, the first picture again
  skel->reset_pose();
  Image again = frame();
  for (const Case& c : cases) EXPECT_PIXEL_NEAR(px(again, V::x(c.x), V::y(c.y)), px(straight, V::x(c.x), V::y(c.y)), 1.0f);
}

TEST_F(SkinnedRender, SoldierShaderIsSkinnedToo) {
  // the glowing team part of the soldier program, in the dark
  flat_env(world, Vec3(0.0f));
  auto soldier = std::make_shared<ShaderMaterial>("shaders/soldier");
  soldier->set_param("part", 9);
  soldier->set_param("team_col", Vec3(1.0f));
  soldier->set_param("team_glow", 1.0);
  add_bar(world, soldier);
  Camera3D* cam = camera(world, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 4.0f;
  renderer->add_target(world);
  using V = FrontView;
  bend_tip({0.0f, 0.0f, 1.0f});
  Image img = frame();
  EXPECT_TRUE(renderer->shader_errors().empty()) << renderer->shader_errors()[0];
  EXPECT_EQ(renderer->frame_stats().skinned, 1);
  EXPECT_GT(px(img, V::x(0.0f), V::y(0.6f)).r, 150.0f);
  EXPECT_LT(px(img, V::x(0.6f), V::y(0.0f)).r, 30.0f);
}

TEST_F(SkinnedRender, SkinFollowsItsSkeletonNotTheMeshNode) {
  flat_env(world, Vec3(0.0f));
  SkinnedMeshInstance3D* bar = add_bar(world, mat({1.0f, 1.0f, 1.0f}, true));
  Camera3D* cam = camera(world, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 4.0f;
  renderer->add_target(world);
  using V = FrontView;
  auto lit_at = [&](const Image& img, float y) {
    return px(img, V::x(-0.5f), V::y(y)).r > 200.0f && px(img, V::x(0.6f), V::y(y)).r > 200.0f;
  };

  // moving the mesh node alone leaves the skin where the bones are
  bar->set_position(bar->transform().origin + Vec3(0.0f, 1.0f, 0.0f));
  Image mesh_moved = frame();
  EXPECT_TRUE(lit_at(mesh_moved, 0.0f));
  EXPECT_FALSE(lit_at(mesh_moved, 1.0f));

  // moving the skeleton carries it
  skel->set_position(skel->transform().origin + Vec3(0.0f, 1.0f, 0.0f));
  Image skel_moved = frame();
  EXPECT_FALSE(lit_at(skel_moved, 0.0f));
  EXPECT_TRUE(lit_at(skel_moved, 1.0f));
}

TEST_F(SkinnedRender, ShadowFollowsThePose) {
  flat_env(world, Vec3(0.0f));
  box(world, {0.0f, -0.05f, 0.0f}, {30.0f, 0.1f, 30.0f}, mat({0.8f, 0.8f, 0.8f}));
  // the bar floats 1 m above the ground, on a layer the camera does not
  // see, so only its shadow shows
  auto* holder = world->make_child<Node3D>("holder");
  holder->set_position({0.0f, 1.0f, 0.0f});
  SkinnedMeshInstance3D* bar = add_bar(holder, mat({0.8f, 0.8f, 0.8f}));
  bar->set_layers(1u << 1);
  // straight down, 16 pixels per metre, +x right and +z down the picture
  Camera3D* cam = camera(world, {0.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
  cam->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {0.0f, 20.0f, 0.0f}));
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 6.0f;
  cam->edit().cull_mask = 1u;
  auto* sun = world->make_child<DirectionalLight3D>();
  // 45 degrees toward +x: shadows land 1 m to the right of the bar
  sun->set_transform(Transform(Basis::looking_at(safe_normalized({1.0f, -1.0f, 0.0f})), Vec3(0.0f)));
  sun->edit().shadow_enabled = true;
  sun->edit().shadow_max_distance = 40.0f;
  renderer->add_target(world);
  auto sx = [](float x) { return int(W / 2 + x * 16.0f); };
  auto sy = [](float z) { return int(H / 2 + z * 16.0f); };

  Image straight = frame();
  float lit = px(straight, sx(-2.5f), sy(0.0f)).r;
  ASSERT_GT(lit, 150.0f);
  EXPECT_LT(px(straight, sx(1.6f), sy(0.0f)).r, lit * 0.5f);  // shadow of the right half
  EXPECT_GT(px(straight, sx(1.0f), sy(0.6f)).r, lit * 0.8f);

  bend_tip({0.0f, 1.0f, 0.0f});  // about y, +90 degrees turns the right half toward -z
  Image bent = frame();
  EXPECT_GT(px(bent, sx(1.6f), sy(0.0f)).r, lit * 0.8f);
  EXPECT_LT(px(bent, sx(1.0f), sy(-0.6f)).r, lit * 0.5f);
  EXPECT_GT(px(bent, sx(1.0f), sy(0.6f)).r, lit * 0.8f);
  EXPECT_LT(px(bent, sx(0.5f), sy(0.0f)).r, lit * 0.5f);  // left half's shadow stays
}

TEST_F(SkinnedRender, SkeletonOverTheJointLimitDrawsTheBindPose) {
  flat_env(world, Vec3(0.0f));
  Camera3D* cam = camera(world, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 4.0f;
  renderer->add_target(world);
  using V = FrontView;
  struct Case {
    int bones;
    bool posed;
  } cases[] = {{SceneCollector::MAX_JOINTS, true}, {SceneCollector::MAX_JOINTS + 1, false}};
  for (const Case& c : cases) {
    auto* holder = world->make_child<Node3D>("holder");
    add_bar(holder, mat({1.0f, 1.0f, 1.0f}, true), c.bones - 2);
    ASSERT_EQ(skel->bone_count(), c.bones);
    bend_tip({0.0f, 0.0f, 1.0f});
    Image img = frame();
    EXPECT_EQ(renderer->frame_stats().skins_in_bind_pose, c.posed ? 0 : 1) << c.bones;
    EXPECT_EQ(renderer->frame_stats().skinned, c.posed ? 1 : 0) << c.bones;
    EXPECT_EQ(px(img, V::x(0.0f), V::y(0.6f)).r > 200.0f, c.posed) << c.bones;   // bent up
    EXPECT_EQ(px(img, V::x(0.6f), V::y(0.0f)).r > 200.0f, !c.posed) << c.bones;  // straight, as bound
    holder->set_visible(false);
  }
}

TEST_F(SkinnedRender, CullingTakesTheExtraMargin) {
  // The rest bar lies just left of the view; bent, its right half reaches in.
  flat_env(world, Vec3(0.0f));
  auto* holder = world->make_child<Node3D>("holder");
  holder->set_position({-3.4f, 0.0f, 0.0f});
  holder->set_basis(Basis::from_axis_angle({0.0f, 0.0f, 1.0f}, HALF_PI));  // bar along y, joint at the top half
  SkinnedMeshInstance3D* bar = add_bar(holder, mat({1.0f, 1.0f, 1.0f}, true));
  Camera3D* cam = camera(world, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 4.0f;  // 5.33 m wide: x from -2.67 to 2.67
  renderer->add_target(world);
  // tip bent by -90 degrees about z in the holder: it points to +x in the world
  skel->set_bone_pose_rotation(1, glm::angleAxis(-HALF_PI, Vec3(0.0f, 0.0f, 1.0f)));
  using V = FrontView;

  Image without = frame();
  EXPECT_EQ(renderer->frame_stats().objects_drawn, 0);
  EXPECT_LT(px(without, V::x(-2.5f), V::y(0.0f)).r, 50.0f);

  bar->set_extra_cull_margin(1.5f);
  Image with = frame();
  EXPECT_EQ(renderer->frame_stats().objects_drawn, 1);
  EXPECT_GT(px(with, V::x(-2.5f), V::y(0.0f)).r, 200.0f);
}

}  // namespace
}  // namespace quorl::test
