// The arm rig check over a small arms file: one line per gun, pose and hand
// in order, each naming the gun's own grip directions beside unit hand
// directions read back from the skeleton; without a usable file the check
// says so and ends.
#include "diag/scenarios/asset_checks.h"

#include "arena/gfx.h"
#include "core/config/g.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "models/arm_rig.h"
#include "models/fp_arms.h"
#include "models/gun_models.h"
#include "models/skinned_glb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace quorl {
namespace {

class RigCheck : public ::testing::Test {
 protected:
  test::TempDir dir{"rig_check"};
  std::filesystem::path old_root = Gfx::asset_root();
  decltype(G::test_args) old_args = G::test_args;
  SceneTree tree;
  std::vector<std::string> lines;

  void SetUp() override {
    Gfx::set_asset_root(dir.path);
    FpArms::_reset_for_test();
    G::test_args.clear();
  }
  void TearDown() override {
    FpArms::_reset_for_test();
    Gfx::set_asset_root(old_root);
    G::test_args = old_args;
  }
  void write_arms() {
    std::filesystem::create_directories(dir.path / "ultra/soldier");
    ASSERT_TRUE(test::write_glb(dir.path / FpArms::MODEL_FILE, {test::arm_bones()}));
  }
  // Runs the check to its end over rendered frames; false when it never ends.
  bool run() {
    auto* world = tree.root()->make_child<World3D>("World");
    AssetCheck::Context ctx;
    ctx.home = world->make_child<Node>("Home");
    ctx.print = [this](const std::string& s) { lines.push_back(s); };
    ctx.shot = [](const std::string&) {};
    std::unique_ptr<AssetCheck> check = AssetCheck::rig(std::move(ctx));
    for (int f = 0; f < 2000 && !check->done(); ++f) {
      tree.step_lockstep();
      check->frame(tree);
    }
    return check->done();
  }
};

Vec3 vec(const std::string& x, const std::string& y, const std::string& z) {
  return {std::stof(x), std::stof(y), std::stof(z)};
}

float degrees_between(const Vec3& a, const Vec3& b) {
  return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

void expect_dir(const Vec3& got, const Vec3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 0.006f) << what;
  EXPECT_NEAR(got.y, want.y, 0.006f) << what;
  EXPECT_NEAR(got.z, want.z, 0.006f) << what;
}

TEST_F(RigCheck, OneLinePerGunPoseAndHandWithTheGunsGripDirections) {
  write_arms();
  ASSERT_TRUE(run());
  const std::string v = R"(\((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\))";
  const std::regex rx("^RIG (\\S+) (hip|ads|sprint) ([lr]): knuckles=" + v + " \\(want " + v + "\\) palm=" + v +
                      " \\(want " + v + "\\)$");
  std::vector<std::string> seen;
  for (const std::string& l : lines) {
    std::smatch m;
    if (!std::regex_match(l, m, rx)) continue;
    seen.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
    const ArmRig::GripTargets gt = ArmRig::grip_targets(*GunModels::build(m[1].str(), true));
    const ArmRig::HandDirs& want = m[3] == "l" ? gt.l_hand : gt.r_hand;
    expect_dir(vec(m[7], m[8], m[9]), glm::normalize(want[0]), l);
    expect_dir(vec(m[13], m[14], m[15]), glm::normalize(want[1]), l);
    const Vec3 knuckles = vec(m[4], m[5], m[6]), palm = vec(m[10], m[11], m[12]);
    EXPECT_NEAR(glm::length(knuckles), 1.0f, 0.02f) << l;
    EXPECT_NEAR(glm::length(palm), 1.0f, 0.02f) << l;
    // The hand reaches its grip. A wanted palm need not be square to the
    // knuckles (the pistol's support hand is 13 degrees off); the hand's
    // frame squares it, so that is the palm it can have.
    const Vec3 k = glm::normalize(want[0]);
    const Vec3 p = glm::normalize(want[1]) - k * glm::dot(glm::normalize(want[1]), k);
    EXPECT_LT(degrees_between(knuckles, k), 5.0f) << l;
    EXPECT_LT(degrees_between(palm, p), 5.0f) << l;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"karn7 hip l", "karn7 hip r", "karn7 ads l", "karn7 ads r",
                                            "karn7 sprint l", "karn7 sprint r", "p5 hip l", "p5 hip r", "p5 ads l",
                                            "p5 ads r", "p5 sprint l", "p5 sprint r"}));
}

TEST_F(RigCheck, UnknownIdsAreSkippedByName) {
  write_arms();
  G::test_args["guns"] = "nope,../../x,p5";
  ASSERT_TRUE(run());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "RIG skipped unknown weapon id: nope");
  EXPECT_EQ(lines[1], "RIG skipped unknown weapon id: ../../x");
  int rig = 0;
  for (const std::string& l : lines) rig += l.rfind("RIG p5 ", 0) == 0;
  EXPECT_EQ(rig, 6);
}

TEST_F(RigCheck, WithoutTheArmsFileItSaysSoAndEnds) {
  ASSERT_TRUE(run());
  EXPECT_EQ(lines, (std::vector<std::string>{"RIG skipped: first-person arms model not available"}));
}

}  // namespace
}  // namespace quorl
