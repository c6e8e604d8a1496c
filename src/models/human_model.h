// HumanModel: the third-person body of one actor. A rig of pivots carrying
// plain boxes (the box soldier), posed once per fixed step by `animate`, with
// the actor's gun held at a mount in front of the chest. Where high detail
// is allowed and the optional skinned soldier file is usable, the boxes give
// way to the skinned soldier, whose bones copy the pivots and whose hands
// grip the gun through an ArmRig.
//
// Frame: metres, y up, the soldier faces -z, +x is its right. Pivot
// rotations are Euler angles (pitch, yaw, roll), yaw outermost; a positive
// pitch swings a hanging limb forward.
//
// The pose is cosmetic: nothing collides with the model.
#pragma once

#include "core/api/soldier_api.h"
#include "engine/mesh/shader_material.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"
#include "models/arm_rig.h"
#include "models/gun_model.h"
#include "models/skinned_model.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quorl {

class Skeleton3D;
class SkinnedMeshInstance3D;

class HumanModel : public Node3D, public SoldierApi {
 public:
  static constexpr const char* HD_SCENE = "ultra/soldier/soldier.glb";
  static constexpr float RIG_HIP = 0.92f;
  static constexpr const char* SHADER = "shaders/soldier";
  static constexpr const char* CAMO_TEX = "ultra/soldier/camo.webp";
  static constexpr const char* FABRIC_TEX = "ultra/soldier/fabric_n.webp";
  static constexpr const char* LEATHER_TEX = "ultra/soldier/leather_n.webp";

  struct Palette {
    const char* name;
    std::array<Vec3, 4> camo;
    Vec3 vest;
    Vec3 helmet;
  };
  static const std::array<Palette, 3> PALETTES;  // "cobalt", "ember", "ffa"
  // Material names of the skinned meshes; the position is the shader's part index.
  static const std::array<const char*, 10> PARTS;
  // The bones the skinned soldier file must have, with their parents.
  static const std::array<SkinnedModel::BoneRule, 17> HD_BONES;

  // "ffa" without teams, else "cobalt" for team 0 and "ember" for the rest.
  static const char* palette_name(int team, bool teams_mode);
  // The palette of that name ("ffa" for an unknown one).
  static const Palette& palette(std::string_view name);
  // Index into PARTS; 0 for a name not in it (and the empty name).
  static int part_index(std::string_view part_name);
  static Vec3 part_base_colour(std::string_view part_name, std::string_view palette);

  // The cached soldier shader material of a part, palette and colour.
  static std::shared_ptr<ShaderMaterial> _soldier_mat(std::string_view part_name, std::string_view palette,
                                                      const Vec3& col);
  static size_t soldier_mat_count() { return _hd_mats.size(); }

  HumanModel();
  ~HumanModel() override;

  // --- SoldierApi
  // Builds the box soldier and, with `hd` of Gfx and a usable file, the
  // skinned soldier. Once, before anything else.
  void setup(int team, bool teams_mode, const Vec3& col) override;
  void set_layers(uint32_t layers) override { set_vis_layers(layers); }
  void set_gun(std::string_view wid) override;
  void animate(float delta, G::Stance stance, float speed, float aim_pitch, bool sprinting, bool sliding,
               bool on_floor) override;
  void set_yaw(float yaw) override { set_rotation(Vec3(0.0f, yaw, 0.0f)); }
  void set_shown(bool shown) override { set_visible(shown); }
  bool is_shown() const override { return is_visible(); }
  void start_death() override { death_t = 0.0; }
  void reset_pose() override;
  Vec3 muzzle_world() const override;

  // The same set-up with the detail chosen by the caller: the skinned
  // soldier from `hd`, or the box soldier alone when it is null.
  void setup_as(int team, bool teams_mode, const Vec3& col, const SkinnedModel* hd);
  void set_vis_layers(uint32_t l);

  // --- pivots (children of this model, never removed)
  Node3D* body = nullptr;
  Node3D* torso = nullptr;
  Node3D* head = nullptr;
  Node3D* arm_l = nullptr;
  Node3D* arm_r = nullptr;
  Node3D* fore_l = nullptr;
  Node3D* fore_r = nullptr;
  Node3D* leg_l = nullptr;
  Node3D* leg_r = nullptr;
  Node3D* shin_l = nullptr;
  Node3D* shin_r = nullptr;
  Node3D* gun_mount = nullptr;
  // The Euler angles last written to a pivot (read back rather than
  // decomposed, since a knee bends past a right angle).
  Vec3 pivot_rotation(const Node3D* pivot) const;

  NodeRef<GunModel> gun;
  double phase = 0.0;     // gait phase, kept in [0, 2π)
  double death_t = -1.0;  // seconds since death; negative while alive
  std::pair<float, float> stance_blend{0.0f, 0.0f};  // crouch, prone

  // --- skinned soldier, when set up
  bool has_hd() const { return rig != nullptr; }
  Node3D* hd_root = nullptr;
  Skeleton3D* skel = nullptr;
  SkinnedMeshInstance3D* hd_mesh = nullptr;
  std::unique_ptr<ArmRig> rig;

  // --- process-wide caches
  // Whether the skinned soldier file is loaded; tried once per process.
  static bool _load_hd();
  static const std::shared_ptr<const SkinnedModel>& hd_scene() { return _hd_scene; }
  // Forgets the load attempt and the materials (tests only).
  static void _reset_caches_for_test();

 private:
  Node3D* _limb(Node3D* parent, const Vec3& pos, float length, float thick, const MaterialRef& m);
  Node3D* _pivot(Node3D* parent, const char* name, const Vec3& pos);
  void _rot(Node3D* pivot, const Vec3& euler);
  void _setup_hd(int team, bool teams_mode, const Vec3& col, const SkinnedModel& scene);
  void _sync_hd();
  void _arms_from_rig();

  uint32_t _layers = 1;
  std::map<const Node3D*, Vec3> _euler;
  std::map<std::string, int, std::less<>> _b;
  std::vector<Vec3> _rest_pos;

  inline static std::shared_ptr<const SkinnedModel> _hd_scene;
  inline static bool _hd_tried = false;
  inline static std::map<std::string, std::shared_ptr<ShaderMaterial>, std::less<>> _hd_mats;
};

}  // namespace quorl
