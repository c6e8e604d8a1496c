/*
 * Follows a skinned soldier from a .glb file to a posed skeleton. Small models are written into
 * temporary directories and read back through load, first whole and then with single faults, where
 * the reason for the refusal is compared too. The cached lookup under the asset root works on
 * process-wide state, which its test has to put back. The posing tests use HdSoldier, which gives
 * a loaded model to a HumanModel; they call animate and then compare bone poses with the pivots or
 * with the gun's grip.
 */
#include "arena/gfx.h"
#include "core/config/g.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/skeleton_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"
#include "models/gun_models.h"
#include "models/human_model.h"
#include "models/skinned_glb.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorl {
namespace {

using test::GlbBone;
using test::GlbSpec;
using test::TempDir;

constexpr float DT = 1.0f / 60.0f;

void expect_near3(const Vec3& a, const Vec3& b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped.
// The dot is the cosine of half the angle between them, so tol is not an angle: 1e-6 lets through
// about 0.0028 rad.
void expect_quat(const Quat& a, const Quat& b, float tol, const char* what) {
  EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, tol) << what;
}

std::shared_ptr<const SkinnedModel> load(const std::filesystem::path& p, std::string* why = nullptr) {
  return SkinnedModel::load(p, HumanModel::HD_BONES, why);
}

GlbSpec soldier() { return {test::soldier_bones()}; }

// Builds the soldier with one bone taken out. Parents are indices into the bone list, so those
// behind the gap move down by one: with bone 5 gone, a parent index of 7 becomes 6. If no bone has
// the name, the list comes back unchanged.
GlbSpec without(const char* bone) {
  GlbSpec s = soldier();
  std::vector<GlbBone> kept;
  std::vector<int> remap;
  int removed = -1;
  for (size_t i = 0; i < s.bones.size(); ++i)
    if (s.bones[i].name == bone) removed = int(i);
  for (size_t i = 0; i < s.bones.size(); ++i) {
    remap.push_back(int(kept.size()));
    if (int(i) == removed) continue;
    GlbBone b = s.bones[i];
    if (b.parent == removed) b.parent = -1;  // orphans become roots
    kept.push_back(b);
  }
  // This waits until remap is complete, so a parent need not stand before its child in the list.
  for (GlbBone& b : kept)
    if (b.parent >= 0) b.parent = remap[size_t(b.parent)];
  s.bones = kept;
  return s;
}

GlbSpec edited(void (*edit)(GlbSpec&)) {
  GlbSpec s = soldier();
  edit(s);
  return s;
}

TEST(HumanHdFile, WrittenModelLoads) {
  TempDir dir("hd_ok");
  ASSERT_TRUE(test::write_glb(dir.path / "s.glb", soldier()));
  std::string why;
  auto m = load(dir.path / "s.glb", &why);
  ASSERT_TRUE(m) << why;
  ASSERT_EQ(m->bones.size(), 17u);
  for (size_t i = 0; i < m->bones.size(); ++i) EXPECT_LT(m->bones[i].parent, int(i));
  EXPECT_EQ(m->bones[size_t(m->find_bone("hand_r"))].parent, m->find_bone("forearm_r"));
  expect_near3(m->bones[size_t(m->find_bone("hips"))].rest, Vec3(0.0f, 0.92f, 0.0f), 1e-6f, "hips rest");
  ASSERT_EQ(m->mesh->surface_count(), 4u);
  EXPECT_EQ(m->material_names, (std::vector<std::string>{"uniform", "team", "", "mystery"}));
  const MeshSurface& s = m->mesh->surface(0);
  EXPECT_EQ(s.triangle_count(), 1u);
  EXPECT_EQ(s.custom0.size(), 3u);  // joints
  EXPECT_EQ(s.custom1.size(), 3u);  // weights
  // inverse binds undo the summed rest offsets
  const int hand = m->find_bone("hand_r");
  // Without rest rotations the inverse bind is the negated sum of the offsets down to the hand:
  // 0.92 + 0.1 + 0.25 + 0.13 - 0.28 - 0.26 = 0.86, hence an origin of (-0.18, -0.86, 0).
  expect_near3(m->inverse_binds[size_t(hand)].origin, -Vec3(0.18f, 0.92f + 0.1f + 0.25f + 0.13f - 0.28f - 0.26f, 0.0f),
               1e-5f, "inverse bind");
}

// The table's cases change one thing in a soldier that otherwise loads. The reason is matched as
// well, so a file refused on other grounds does not count.
TEST(HumanHdFile, BrokenFilesCountAsAbsent) {
  TempDir dir("hd_bad");
  struct Case {
    const char* what;
    GlbSpec spec;
    const char* reason;  // part of the loader's reason
  } cases[] = {
      {"missing bone", without("hand_r"), "missing bone \"hand_r\""},
      {"missing leg bone", without("foot_l"), "missing bone \"foot_l\""},
      {"no mesh", edited([](GlbSpec& s) { s.mesh = false; }), "no mesh"},
      {"no skeleton", edited([](GlbSpec& s) { s.bones.clear(); }), "no skeleton"},
      {"rest rotation", edited([](GlbSpec& s) { s.bones[15].rot = glm::angleAxis(0.3f, Vec3(1, 0, 0)); }), "rotation"},
      {"zero-length forearm", edited([](GlbSpec& s) { s.bones[16].pos = Vec3(0.0f); }), "too short"},
      {"hand under the wrong bone", edited([](GlbSpec& s) { s.bones[16].parent = 14; }), "not a child"},
      {"upper arm off the chest", edited([](GlbSpec& s) { s.bones[11].parent = 1; }), "not a child"},
      {"mesh without triangles", edited([](GlbSpec& s) { s.materials.clear(); }), "no triangles"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const auto p = dir.path / ("bad" + std::to_string(i++) + ".glb");
    ASSERT_TRUE(test::write_glb(p, c.spec)) << c.what;
    std::string why;
    EXPECT_FALSE(load(p, &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  // not a model at all, a cut-off one, and none
  {
    // The text opens with the four magic bytes of a binary glTF file, so checking those alone
    // would let it through. The temporary stream closes at the end of the statement, before the
    // file is read.
    std::ofstream(dir.path / "junk.glb") << "glTF but not really";
  }
  EXPECT_FALSE(load(dir.path / "junk.glb"));
  ASSERT_TRUE(test::write_glb(dir.path / "whole.glb", soldier()));
  std::filesystem::resize_file(dir.path / "whole.glb", std::filesystem::file_size(dir.path / "whole.glb") / 2);
  EXPECT_FALSE(load(dir.path / "whole.glb"));
  EXPECT_FALSE(load(dir.path / "none.glb"));
}

// A model is its own bytes: a buffer that names a file beside it is not read.
TEST(HumanHdFile, BufferInAnotherFileIsRefused) {
  TempDir dir("hd_external");
  GlbSpec beside = soldier();
  beside.embed = false;
  ASSERT_TRUE(test::write_glb(dir.path / "s.glb", beside));
  // Counting the files proves that the buffer was written beside the model, so the refusal below
  // cannot be put down to a buffer that does not exist.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file() ? 1 : 0;
  ASSERT_EQ(files, 2u) << "the model and its buffer file";
  std::string why;
  EXPECT_FALSE(load(dir.path / "s.glb", &why));
  EXPECT_NE(why.find("not a readable model"), std::string::npos) << why;
}

// The process looks for the file once: adding it later changes nothing.
TEST(HumanHdFile, LookedForOncePerProcess) {
  TempDir dir("hd_once");
  const std::filesystem::path old_root = Gfx::asset_root();
  // The asset root, the caches and the quality setting outlive this test, so they are put back at
  // the end. The caches are cleared before the first lookup, or a result from an earlier test
  // could answer it.
  Gfx::set_asset_root(dir.path);
  HumanModel::_reset_caches_for_test();
  EXPECT_FALSE(HumanModel::_load_hd());
  std::filesystem::create_directories(dir.path / "ultra/soldier");
  ASSERT_TRUE(test::write_glb(dir.path / HumanModel::HD_SCENE, soldier()));
  EXPECT_FALSE(HumanModel::_load_hd());
  HumanModel::_reset_caches_for_test();  // a new process, in effect
  EXPECT_TRUE(HumanModel::_load_hd());
  // setup takes the skinned soldier only at HIGH and above
  const Value old_quality = G::settings.get("quality");
  // The two levels lie on either side of the threshold. The model file is there for both, so the
  // quality setting decides.
  for (int q : {Gfx::MEDIUM, Gfx::HIGH}) {
    G::settings.set("quality", q);
    HumanModel m;
    m.setup(0, true, Vec3(1.0f));
    EXPECT_EQ(m.has_hd(), q >= Gfx::HIGH) << q;
  }
  if (old_quality.is_null())
    G::settings.erase("quality");
  else
    G::settings.set("quality", old_quality);
  HumanModel::_reset_caches_for_test();
  Gfx::set_asset_root(old_root);
}

// A HumanModel dressed with a freshly written model. It uses setup_as, because setup would bring
// in the quality setting. Members are destroyed in reverse order, so model outlives world and the
// HumanModel in it, which was given a bare pointer.
struct HdSoldier {
  TempDir dir{"hd_soldier"};
  std::shared_ptr<const SkinnedModel> model;
  Node3D world;
  HumanModel* m = nullptr;
  HdSoldier(int team = 1, bool teams = true, Vec3 col = Vec3(0.9f, 0.3f, 0.1f)) {
    // ASSERT macros cannot be used in a constructor. A failure here leaves model null and m
    // without its setup, so tests check has_hd before they touch skel.
    EXPECT_TRUE(test::write_glb(dir.path / "s.glb", soldier()));
    model = load(dir.path / "s.glb");
    m = world.make_child<HumanModel>();
    if (model) m->setup_as(team, teams, col, model.get());
  }
  int bone(const char* n) const { return m->skel->find_bone(n); }
};

TEST(HumanHd, ReplacesTheBoxesAndDressesTheSurfaces) {
  const Vec3 col(0.9f, 0.3f, 0.1f);
  HdSoldier s(1, true, col);
  ASSERT_TRUE(s.model);
  ASSERT_TRUE(s.m->has_hd());
  EXPECT_EQ(s.m->hd_root->parent(), s.m);
  // no box is left; the pivots stay
  std::vector<const MeshInstance3D*> left;
  std::function<void(const Node*)> walk = [&](const Node* n) {
    for (size_t i = 0; i < n->child_count(); ++i) {
      if (auto* mi = dynamic_cast<const MeshInstance3D*>(n->child(i))) left.push_back(mi);
      walk(n->child(i));
    }
  };
  walk(s.m);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], s.m->hd_mesh);
  EXPECT_EQ(s.m->gun_mount->parent(), s.m->torso);

  const char* names[] = {"uniform", "team", "", "mystery"};
  // Team 1 in team mode has the ember palette. Comparing pointers shows that the surfaces use the
  // shared cached materials, in the order of the model's material names.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(s.m->hd_mesh->active_material(i), HumanModel::_soldier_mat(names[i], "ember", col)) << i;
  EXPECT_FLOAT_EQ(s.m->hd_mesh->extra_cull_margin(), 1.5f);
  EXPECT_EQ(s.m->hd_mesh->gi_mode(), GeometryInstance3D::GiMode::DISABLED);
}

TEST(HumanHd, BonesFollowThePivots) {
  HdSoldier s;
  ASSERT_TRUE(s.m->has_hd());
  s.m->animate(DT, G::Stance::CROUCH, 3.0f, 0.3f, false, false, true);
  Skeleton3D& sk = *s.m->skel;
  // hips follow the rig's height
  expect_near3(sk.bone_pose_position(s.bone("hips")),
               Vec3(0.0f, 0.92f, 0.0f) + s.m->body->position() - Vec3(0.0f, HumanModel::RIG_HIP, 0.0f), 1e-6f,
               "hips");
  auto q = [&](const Node3D* p) { return Basis::from_euler(s.m->pivot_rotation(p)).to_quat(); };
  // spine and chest share the torso's turn
  const Quat both = sk.bone_pose_rotation(s.bone("spine")) * sk.bone_pose_rotation(s.bone("chest"));
  // Only the product of the two bones is held to the torso pivot; how the turn is split between
  // them stays open.
  expect_quat(both, q(s.m->torso), 1e-6f, "torso");
  expect_quat(sk.bone_pose_rotation(s.bone("thigh_r")), q(s.m->leg_r), 1e-6f, "thigh");
  expect_quat(sk.bone_pose_rotation(s.bone("shin_l")), q(s.m->shin_l), 1e-6f, "shin");
  const float pitch = s.m->pivot_rotation(s.m->leg_l).x + s.m->pivot_rotation(s.m->shin_l).x +
                      s.m->pivot_rotation(s.m->body).x;
  // The foot takes back three quarters of the pitch summed over body, thigh and shin: a sum of 0.4
  // rad turns it by -0.3.
  expect_quat(sk.bone_pose_rotation(s.bone("foot_l")), glm::angleAxis(-0.75f * pitch, Vec3(1, 0, 0)), 1e-6f, "foot");
  // no gun: the arms copy their pivots, hands unturned
  expect_quat(sk.bone_pose_rotation(s.bone("upperarm_l")), q(s.m->arm_l), 1e-6f, "upper arm");
  expect_quat(sk.bone_pose_rotation(s.bone("forearm_r")), q(s.m->fore_r), 1e-6f, "forearm");
  expect_quat(sk.bone_pose_rotation(s.bone("hand_r")), Quat(1, 0, 0, 0), 1e-6f, "hand");
}

TEST(HumanHd, RightHandGripsTheGun) {
  HdSoldier s;
  ASSERT_TRUE(s.m->has_hd());
  s.m->set_gun("karn7");
  s.m->animate(DT, G::Stance::STAND, 0.0f, 0.0f, false, false, true);
  Skeleton3D& sk = *s.m->skel;
  for (int i = 0; i < sk.bone_count(); ++i) ASSERT_TRUE(is_finite(sk.bone_global_pose(i).origin)) << i;
  const GunModel& gun = *s.m->gun.get();
  const Transform to_skel = sk.global_transform().inverse() * gun.global_transform();
  const Vec3 grip = to_skel.xform(ArmRig::grip_targets(gun).r);
  const Vec3 shoulder = sk.bone_global_pose(s.bone("upperarm_r")).origin;
  // Upper arm and forearm measure 0.28 and 0.26, so the wrist gets at most 0.54 from the shoulder.
  // With a grip farther off, the check below would fail because of the arm's length and not its
  // pose.
  ASSERT_LT(glm::length(grip - shoulder), 0.28f + 0.26f - 0.01f) << "the test soldier reaches its grip";
  expect_near3(sk.bone_global_pose(s.bone("hand_r")).origin, grip, 1e-3f, "right wrist on the grip");
  // dead: the arms go back to their pivots
  s.m->start_death();
  s.m->animate(DT, G::Stance::STAND, 0.0f, 0.0f, false, false, true);
  expect_quat(sk.bone_pose_rotation(s.bone("hand_r")), Quat(1, 0, 0, 0), 1e-6f, "dead hand");
}

}  // namespace
}  // namespace quorl
