/*
 * Tests how 3D nodes combine their transforms, hide with their ancestors and blend between physics
 * steps. The transform tests work on loose nodes without a tree, while visibility and blending
 * need a SceneTree. The blending tests step the tree, so that it records a previous transform for
 * nodes with interpolation on, then compare that record, the current transform and the mix of
 * both.
 */
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quorl {
namespace {

void expect_near(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Node3DTransform, GlobalPassesThroughPlainNodes) {
  Node3D top("top");
  top.set_position({10, 0, 0});
  top.rotate({0, 1, 0}, PI / 2);  // local -z now points along world -x
  Node* plain = top.make_child<Node>("plain");
  auto* leaf = plain->make_child<Node3D>("leaf");
  leaf->set_position({0, 0, -1});
  // The turn sends the leaf's local (0, 0, -1) to (-1, 0, 0), and top's 10 along x makes it 9. The
  // plain node has no transform and must not break the chain.
  expect_near(leaf->global_position(), {9, 0, 0});

  leaf->set_global_position({0, 5, 0});
  expect_near(leaf->global_position(), {0, 5, 0});
  // The setter has to go back through top: (0, 5, 0) less (10, 0, 0) is (-10, 5, 0), which undoing
  // the turn makes (0, 5, -10) locally.
  expect_near(leaf->position(), top.global_transform().inverse().xform({0, 5, 0}));
}

// Positions feed the physics and the bots, whose replays compare bits: the
// position must be the global transform's origin exactly, not nearly.
TEST(Node3DTransform, GlobalPositionIsTheGlobalOriginToTheBit) {
  Node3D top("top");
  top.set_position({10.3f, -0.7f, 2.9f});
  top.rotate({0, 1, 0}, 0.77f);
  top.set_scale({1.5f, 0.5f, 2.0f});
  Node* plain = top.make_child<Node>("plain");
  auto* mid = plain->make_child<Node3D>("mid");
  mid->set_position({-3.1f, 0.2f, 0.45f});
  mid->rotate({1, 0, 0}, -0.31f);
  auto* leaf = mid->make_child<Node3D>("leaf");
  // Negative zeros are among the cases because == takes them as equal to positive zero, while the
  // byte comparison below does not.
  const Vec3 cases[] = {{0, 0, 0}, {0.1f, 1.7f, -0.3f}, {-1e4f, 3e-5f, 7.77f}, {-0.0f, 0.0f, -0.0f}};
  for (const Vec3& at : cases) {
    leaf->set_position(at);
    const Vec3 want = leaf->global_transform().origin;
    const Vec3 got = leaf->global_position();
    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << at.x << " " << at.y << " " << at.z;
  }
}

TEST(Node3DTransform, ScaleAndRotationAreIndependent) {
  Node3D n;
  n.set_rotation({0, 0.5f, 0});
  n.set_scale({2, 3, 4});
  expect_near(n.scale(), {2, 3, 4});
  expect_near(n.rotation(), {0, 0.5f, 0});
  // Setting the rotation again must keep the unequal scale set before it.
  n.set_rotation({0.2f, 0, 0});
  expect_near(n.scale(), {2, 3, 4});
}

TEST(Node3DVisibility, HiddenAncestorHidesAcrossPlainNodes) {
  SceneTree tree;
  auto* top = tree.root()->make_child<Node3D>("top");
  auto* leaf = top->make_child<Node>("plain")->make_child<Node3D>("leaf");
  EXPECT_TRUE(leaf->is_visible_in_tree());
  top->set_visible(false);
  // Hiding the parent leaves the leaf's own flag alone; only the answer for the whole chain
  // changes.
  EXPECT_TRUE(leaf->is_visible());
  EXPECT_FALSE(leaf->is_visible_in_tree());
  Node3D loose;
  EXPECT_FALSE(loose.is_visible_in_tree()) << "outside a tree";
}

class Mover : public Node3D {
 public:
  Vec3 velocity{6, 0, 0};  // 0.1 per step

 protected:
  void _physics_process(double dt) override { translate(velocity * static_cast<float>(dt)); }
};

TEST(Node3DInterpolation, BlendsHalfwayBetweenPreviousAndCurrent) {
  SceneTree tree;
  auto* parent = tree.root()->make_child<Node3D>("parent");
  parent->set_position({0, 1, 0});
  auto* m = parent->make_child<Mover>();
  m->set_physics_interpolated(true);
  tree.run_frame(1.5 / 60.0);  // one step, half a step left over
  ASSERT_EQ(tree.tick(), 1u);
  expect_near(m->global_position(), {0.1f, 1, 0});
  expect_near(m->previous_global_transform().origin, {0, 1, 0});
  // Half a step is left over, so the fraction is about 0.5 and the blend of 0 and 0.1 gives 0.05.
  expect_near(m->interpolated_global_transform(tree.physics_fraction()).origin, {0.05f, 1, 0}, 1e-4f);
  expect_near(m->interpolated_global_transform(0.0f).origin, {0, 1, 0});
  expect_near(m->interpolated_global_transform(1.0f).origin, {0.1f, 1, 0});

  // Two more steps: the blend starts from the transform before the last one.
  tree.run_frame(2.0 / 60.0);
  // The half step left from the first frame makes this 2.5 steps, so two run and x reaches 0.3,
  // with 0.2 before the last.
  expect_near(m->previous_global_transform().origin, {0.2f, 1, 0});
}

TEST(Node3DInterpolation, ResetAfterTeleportAndOptOut) {
  SceneTree tree;
  auto* m = tree.root()->make_child<Mover>();
  m->set_physics_interpolated(true);
  tree.step_lockstep();
  m->set_global_position({50, 0, 0});
  // Without the reset, the blend at 0.5 would run from the place before the step, x = 0, and give
  // 25.
  m->reset_physics_interpolation();
  expect_near(m->interpolated_global_transform(0.5f).origin, {50, 0, 0});

  m->set_physics_interpolated(false);
  tree.step_lockstep();
  // Fraction 0 would normally give the previous transform; with interpolation off it gives the
  // current one.
  expect_near(m->interpolated_global_transform(0.0f).origin, m->global_position());
}

// Nodes leaving, opting out and joining between steps: each step records
// the transform before it for exactly the nodes that still blend.
TEST(Node3DInterpolation, EachStepRecordsTheNodesThatStillBlend) {
  SceneTree tree;
  std::vector<Mover*> m;
  for (int i = 0; i < 4; ++i) {
    m.push_back(tree.root()->make_child<Mover>());
    m.back()->set_position({0, static_cast<float>(i), 0});
    m.back()->set_physics_interpolated(true);
  }
  tree.step_lockstep();
  m[1]->queue_free();
  m[2]->set_physics_interpolated(false);
  tree.step_lockstep();  // frees m[1] at its end
  auto* late = tree.root()->make_child<Mover>();
  late->set_physics_interpolated(true);
  // Off and on again between two steps: the node must be recorded once more in the next step, at x
  // = 0.2.
  m[0]->set_physics_interpolated(false);
  m[0]->set_physics_interpolated(true);
  tree.step_lockstep();
  expect_near(m[0]->previous_global_transform().origin, {0.2f, 0, 0});
  // It still moves in the later steps, but its record stays as the first step left it.
  expect_near(m[2]->previous_global_transform().origin, {0, 2, 0});  // kept from before it opted out
  expect_near(m[3]->previous_global_transform().origin, {0.2f, 3, 0});
  expect_near(late->previous_global_transform().origin, {0, 0, 0});
  expect_near(late->global_position(), {0.1f, 0, 0});
}

TEST(Node3DInterpolation, JoiningTheTreeDoesNotBlendFromTheOrigin) {
  SceneTree tree;
  auto n = std::make_unique<Node3D>();
  n->set_position({5, 0, 0});
  n->set_physics_interpolated(true);
  Node3D* raw = static_cast<Node3D*>(tree.root()->add_child(std::move(n)));
  // Fraction 0 asks for the start of the blend, which must be the node's own place although no
  // step has run yet.
  expect_near(raw->interpolated_global_transform(0.0f).origin, {5, 0, 0});
}

}  // namespace
}  // namespace quorl
