/*
 * Tests the first-person arms with a small arm model written to a temporary directory. A View
 * loads that model and puts the arms and a gun under one root, so that bone positions can be
 * compared with points on the gun. The last test covers the remembered answer of
 * FpArms::available(); that answer and the asset root outlast a test, so it resets both at its
 * end.
 */
#include "models/fp_arms.h"

#include "arena/gfx.h"
#include "engine/scene/skeleton_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"
#include "models/gun_models.h"
#include "models/human_model.h"
#include "models/skinned_glb.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

using test::TempDir;

void expect_near3(const Vec3& a, const Vec3& b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct View {
  TempDir dir{"fp_arms"};
  std::shared_ptr<const SkinnedModel> model;
  Node3D root;  // the view-model root
  FpArms* arms = nullptr;
  GunModel* gun = nullptr;
  explicit View(const Vec3& col = Vec3(0.2f, 0.4f, 1.0f)) {
    EXPECT_TRUE(test::write_glb(dir.path / "a.glb", {test::arm_bones()}));
    model = SkinnedModel::load(dir.path / "a.glb", ArmRig::BONES);
    arms = root.make_child<FpArms>();
    // Without a model the arms are left without a setup, so each test asserts the model or the rig
    // before it reads a bone.
    if (model) arms->setup_from(*model, 0, true, col);
    gun = static_cast<GunModel*>(root.add_child(GunModels::build("karn7", true)));
    gun->set_position(Vec3(0.16f, -0.2f, -0.42f));
  }
  Vec3 at(const char* bone) const { return arms->skel->bone_global_pose(arms->skel->find_bone(bone)).origin; }
};

TEST(FpArms, ShouldersPinnedAndDressed) {
  const Vec3 col(0.2f, 0.4f, 1.0f);
  View v(col);
  ASSERT_TRUE(v.model);
  ASSERT_TRUE(v.arms->rig);
  expect_near3(v.at("upperarm_r"), FpArms::SHOULDER_R, 1e-6f, "right shoulder");
  expect_near3(v.at("upperarm_l"), FpArms::SHOULDER_L, 1e-6f, "left shoulder");
  EXPECT_EQ(v.arms->mesh->active_material(1), HumanModel::_soldier_mat("team", "cobalt", col));
  EXPECT_EQ(v.arms->mesh->active_material(2), HumanModel::_soldier_mat("", "cobalt", col));
  EXPECT_FALSE(v.arms->mesh->cast_shadows());
  EXPECT_FLOAT_EQ(v.arms->mesh->extra_cull_margin(), 2.0f);
  EXPECT_EQ(v.arms->mesh->gi_mode(), GeometryInstance3D::GiMode::DISABLED);
}

TEST(FpArms, HandsGoToTheGunAndStayWhenItIsGone) {
  View v;
  ASSERT_TRUE(v.arms->rig);
  v.arms->update(v.gun);
  const ArmRig::GripTargets gt = ArmRig::grip_targets(*v.gun);
  // The grip target is in the gun's frame; the gun's own transform brings it into the root's,
  // where the wrist is compared.
  const Vec3 r = v.gun->transform().xform(gt.r);
  ASSERT_LT(glm::length(r - FpArms::SHOULDER_R), 0.53f);
  expect_near3(v.at("hand_r"), r, 1e-3f, "right wrist on the grip");
  for (int i = 0; i < v.arms->skel->bone_count(); ++i) ASSERT_TRUE(is_finite(v.arms->skel->bone_global_pose(i).origin));

  const Vec3 before = v.at("hand_r");
  v.arms->update(nullptr);
  expect_near3(v.at("hand_r"), before, 0.0f, "no gun");
  // Moving the gun first makes a wrongly followed gun visible in the wrist. After queue_free() the
  // pointer is still not null, so update() has to notice the pending deletion itself.
  v.gun->set_position(Vec3(0.0f, -0.1f, -0.3f));
  v.gun->queue_free();  // discarded in this frame
  v.arms->update(v.gun);
  expect_near3(v.at("hand_r"), before, 0.0f, "discarded gun");
}

TEST(FpArms, AvailableLooksOnce) {
  TempDir dir("fp_once");
  const std::filesystem::path old_root = Gfx::asset_root();
  Gfx::set_asset_root(dir.path);
  FpArms::_reset_for_test();
  EXPECT_FALSE(FpArms::available());
  std::filesystem::create_directories(dir.path / "ultra/soldier");
  ASSERT_TRUE(test::write_glb(dir.path / FpArms::MODEL_FILE, {test::arm_bones()}));
  // The file exists now, but the earlier answer is kept until the reset below makes the next call
  // look again.
  EXPECT_FALSE(FpArms::available());
  FpArms::_reset_for_test();
  EXPECT_TRUE(FpArms::available());
  FpArms with;
  with.setup(1, false, Vec3(1.0f));
  EXPECT_TRUE(with.rig);

  // a broken file is absent: no arms, no crash
  FpArms::_reset_for_test();
  test::GlbSpec broken{test::arm_bones()};
  broken.bones.pop_back();  // no right hand
  ASSERT_TRUE(test::write_glb(dir.path / FpArms::MODEL_FILE, broken));
  EXPECT_FALSE(FpArms::available());
  FpArms none;
  none.setup(1, false, Vec3(1.0f));
  // A failed load must leave the node as it was: no rig and no half-built children.
  EXPECT_FALSE(none.rig);
  EXPECT_EQ(none.child_count(), 0u);

  FpArms::_reset_for_test();
  Gfx::set_asset_root(old_root);
}

}  // namespace
}  // namespace quorl
