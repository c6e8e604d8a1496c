// The most open direction on a small box world: walled on every side but
// one gap, the yaw turns to the gap; with nothing near it stays at 0.
#include "diag/scenarios/open_yaw.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <span>

namespace quorl {
namespace {

class OpenYawBox : public ::testing::Test {
 protected:
  World3D world;
  PhysicsWorld& pw = PhysicsWorld::of(world);
  void box(const Vec3& centre, const Vec3& size) {
    BoxPart b;
    b.placement = Transform(Basis(), centre);
    b.size = size;
    pw.add_boxes(std::span<const BoxPart>(&b, 1));
  }
};

TEST_F(OpenYawBox, TurnsToTheOnlyGap) {
  // a 6 m room with a 0.6 m doorway in the middle of its west wall (-x)
  box(Vec3(0.0f, 1.5f, -3.0f), Vec3(6.0f, 3.0f, 0.2f));
  box(Vec3(0.0f, 1.5f, 3.0f), Vec3(6.0f, 3.0f, 0.2f));
  box(Vec3(3.0f, 1.5f, 0.0f), Vec3(0.2f, 3.0f, 6.0f));
  box(Vec3(-3.0f, 1.5f, -1.65f), Vec3(0.2f, 3.0f, 2.7f));
  box(Vec3(-3.0f, 1.5f, 1.65f), Vec3(0.2f, 3.0f, 2.7f));
  // yaw pi/2 faces -x
  EXPECT_NEAR(open_yaw(pw, Vec3(0.0f, 1.6f, 0.0f), 1u), PI / 2.0f, 1e-5f);
  // on another layer the walls are not there
  EXPECT_FLOAT_EQ(open_yaw(pw, Vec3(0.0f, 1.6f, 0.0f), 2u), 0.0f);
}

TEST_F(OpenYawBox, NothingNearKeepsTheFirstDirection) {
  box(Vec3(0.0f, -0.5f, 0.0f), Vec3(100.0f, 1.0f, 100.0f));  // floor only
  EXPECT_FLOAT_EQ(open_yaw(pw, Vec3(0.0f, 1.6f, 0.0f), 1u), 0.0f);
}

}  // namespace
}  // namespace quorl
