/*
 * Covers bone hierarchies and their poses, how a skinned mesh finds its skeleton, and which
 * material a mesh surface ends up with. Bones are added parent first and addressed by index; local
 * poses chain through the parents into global ones, while the rest stays as the state to return
 * to.
 */
#include "engine/scene/skeleton_3d.h"

#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

TEST(Skeleton3D, BonesParentsFirstAndGlobalPoses) {
  Skeleton3D s;
  const int root = s.add_bone("root", -1, Transform(Vec3(0.0f, 1.0f, 0.0f)));
  const int arm = s.add_bone("arm", root, Transform(Vec3(0.5f, 0.0f, 0.0f)));
  EXPECT_EQ(s.add_bone("ahead", 5, Transform()), -1);   // parent not yet there
  EXPECT_EQ(s.add_bone("arm", root, Transform()), -1);  // name taken
  EXPECT_EQ(s.bone_count(), 2);
  EXPECT_EQ(s.find_bone("arm"), arm);
  EXPECT_EQ(s.find_bone("leg"), -1);
  EXPECT_EQ(s.bone_parent(arm), root);

  // the pose starts at the rest
  EXPECT_EQ(s.bone_global_pose(arm).origin, Vec3(0.5f, 1.0f, 0.0f));
  // a quarter turn of the root about y carries the arm from +x to -z
  const uint64_t rev = s.pose_revision();
  // The arm's offset (0.5, 0, 0) turns into (0, 0, -0.5); adding the root's (0, 1, 0) gives (0, 1,
  // -0.5).
  s.set_bone_pose_rotation(root, glm::angleAxis(PI / 2.0f, Vec3(0.0f, 1.0f, 0.0f)));
  // Writing a pose must raise the revision, so a reader can tell by comparing numbers that the
  // pose has changed.
  EXPECT_GT(s.pose_revision(), rev);
  const Vec3 p = s.bone_global_pose(arm).origin;
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  EXPECT_NEAR(p.z, -0.5f, 1e-6f);
  // Posing must leave the rest untouched, or reset_pose would have nothing to go back to.
  EXPECT_EQ(s.bone_global_rest(arm).origin, Vec3(0.5f, 1.0f, 0.0f));

  s.reset_pose();
  EXPECT_EQ(s.bone_global_pose(arm).origin, Vec3(0.5f, 1.0f, 0.0f));
  // out of range: ignored writes, neutral answers
  s.set_bone_pose_position(7, Vec3(1.0f));
  EXPECT_EQ(s.bone_global_pose(7).origin, Vec3(0.0f));
  EXPECT_EQ(s.bone_name(-1), "");
}

TEST(Skeleton3D, SkinnedMeshFindsItsSkeleton) {
  Skeleton3D s;
  auto* holder = s.make_child<Node3D>("holder");
  // The mesh sits two levels below the skeleton, so looking at the direct parent alone would not
  // find it.
  auto* mi = holder->make_child<SkinnedMeshInstance3D>("mesh");
  EXPECT_EQ(mi->skeleton(), &s);
  SkinnedMeshInstance3D alone;
  EXPECT_EQ(alone.skeleton(), nullptr);
}

TEST(MeshInstance3D, SurfaceOverridesRankBelowTheInstanceOverride) {
  auto mesh = PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(1.0f)));
  auto own = std::make_shared<SurfaceMaterial>();
  mesh->set_surface_material(0, own);
  MeshInstance3D mi("m", mesh);
  EXPECT_EQ(mi.active_material(0), own);
  auto per_surface = std::make_shared<SurfaceMaterial>();
  mi.set_surface_override_material(0, per_surface);
  mi.set_surface_override_material(9, per_surface);  // no such surface
  EXPECT_EQ(mi.active_material(0), per_surface);
  EXPECT_EQ(mi.surface_override_material(9), nullptr);
  auto whole = std::make_shared<SurfaceMaterial>();
  // Set while the per-surface override is still in place, to show the order: instance override
  // first, then surface override, then the mesh's own material.
  mi.set_material_override(whole);
  EXPECT_EQ(mi.active_material(0), whole);
}

}  // namespace
}  // namespace quorl
