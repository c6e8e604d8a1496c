/*
 * Shows first-person arms by instancing a skinned model, pinning its shoulders and solving both
 * arms against the gun's grips. The model is loaded at most once and shared by all instances
 * through static members. Setup has to succeed before `update` has any effect, because `update`
 * returns early until the rig exists. The skeleton and mesh pointers refer to nodes inside the
 * instance added as a child.
 */
#include "models/fp_arms.h"

#include "arena/gfx.h"
#include "engine/scene/skeleton_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"
#include "models/gun_model.h"
#include "models/human_model.h"

namespace quorl {
namespace {

// Depth-first search that tests a child before its descendants and never tests `n` itself; null if
// nothing matches.
template <class T>
T* first_below(Node* n) {
  for (size_t i = 0; i < n->child_count(); ++i) {
    Node* c = n->child(i);
    if (auto* t = dynamic_cast<T*>(c)) return t;
    if (T* t = first_below<T>(c)) return t;
  }
  return nullptr;
}

}  // namespace

const Vec3 FpArms::SHOULDER_R(0.2f, -0.3f, -0.08f);
const Vec3 FpArms::SHOULDER_L(-0.06f, -0.38f, -0.5f);

FpArms::FpArms() : Node3D("FpArms") {}
FpArms::~FpArms() = default;

bool FpArms::available() {
  if (!_tried) {
    // Set before loading, so a failed load is remembered too and the file is not tried again on
    // each call.
    _tried = true;
    _model = SkinnedModel::load(Gfx::asset_root() / MODEL_FILE, ArmRig::BONES);
  }
  return _model != nullptr;
}

void FpArms::_reset_for_test() {
  _model.reset();
  _tried = false;
}

void FpArms::setup(int team, bool teams_mode, const Vec3& col) {
  if (available()) setup_from(*_model, team, teams_mode, col);
}

void FpArms::setup_from(const SkinnedModel& model, int team, bool teams_mode, const Vec3& col) {
  if (rig) return;  // once
  Node* inst = add_child(model.instantiate());
  skel = first_below<Skeleton3D>(inst);
  mesh = skel ? first_below<SkinnedMeshInstance3D>(skel) : nullptr;
  if (!skel || !mesh) return;
  rig = std::make_unique<ArmRig>(*skel);
  set_scale(Vec3(SCALE));

  const char* pal = HumanModel::palette_name(team, teams_mode);
  const MeshRef& m = mesh->mesh();
  for (size_t i = 0; m && i < m->surface_count(); ++i) {
    // A surface without a recorded source name gets an empty one instead of reading past the list.
    std::string_view name =
        i < mesh->source_material_names.size() ? std::string_view(mesh->source_material_names[i]) : std::string_view();
    mesh->set_surface_override_material(i, HumanModel::_soldier_mat(name, pal, col));
  }
  mesh->set_extra_cull_margin(2.0f);
  mesh->set_cast_shadows(false);
  Gfx::dynamic(this);

  // The chest is never posed, so the shoulders land on the pinned points
  // whatever the model's own shoulder positions.
  auto chest = rig->b.find("chest");
  const Vec3 chest_g = chest != rig->b.end() ? rig->rest_g[size_t(chest->second)] : Vec3(0.0f);
  for (auto [bone, at] : {std::pair{"upperarm_r", SHOULDER_R}, std::pair{"upperarm_l", SHOULDER_L}}) {
    auto it = rig->b.find(bone);
    // Pose positions are relative to the chest, so its summed rest position is taken off. With the
    // chest at y 1.2, the right shoulder's -0.3 becomes -1.5, and adding the chest back gives
    // -0.3.
    if (it != rig->b.end()) skel->set_bone_pose_position(it->second, at / SCALE - chest_g);
  }
}

void FpArms::update(const GunModel* gun) {
  if (!gun || gun->is_queued_for_deletion() || !rig || !skel) return;
  const Transform to_skel = skel->global_transform().inverse() * gun->global_transform();
  // Directions go through a basis without scale so they keep their length; the wrist points below
  // use the full transform.
  const Basis gb = to_skel.basis.orthonormalized();
  const ArmRig::GripTargets gt = ArmRig::grip_targets(*gun);
  const bool pistol = gun->meta().flag(GunMeta::PISTOL, false);
  rig->ik(ArmRig::R, to_skel.xform(gt.r), Vec3(0.7f, -1.0f, 0.35f), {gb.xform(gt.r_hand[0]), gb.xform(gt.r_hand[1])});
  // Both poles point the left elbow down and outward; the pistol's leans further to the left.
  rig->ik(ArmRig::L, to_skel.xform(gt.l), pistol ? Vec3(-0.8f, -1.0f, 0.2f) : Vec3(-0.55f, -1.0f, 0.0f),
          {gb.xform(gt.l_hand[0]), gb.xform(gt.l_hand[1])});
}

}  // namespace quorl
