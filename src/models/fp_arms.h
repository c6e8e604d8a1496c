// FpArms: the first-person arms, an instance of the optional skinned arms
// file dressed in the soldier's materials. The shoulders are pinned at fixed
// points of the parent (the view-model root); `update` puts the hands on the
// first-person gun. The player view makes one per local player and drives it
// once per rendered frame, after placing the gun.
#pragma once

#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"
#include "models/arm_rig.h"
#include "models/skinned_model.h"

#include <memory>

namespace quorl {

class GunModel;
class Skeleton3D;
class SkinnedMeshInstance3D;

class FpArms : public Node3D {
 public:
  static constexpr const char* MODEL_FILE = "ultra/soldier/fp_arms.glb";
  static const Vec3 SHOULDER_R;
  static const Vec3 SHOULDER_L;
  static constexpr float SCALE = 1.0f;

  FpArms();
  ~FpArms() override;

  // Whether the arms file is usable; loaded on the first call only.
  static bool available();
  static const std::shared_ptr<const SkinnedModel>& model() { return _model; }

  // Once per instance; nothing happens without a usable model.
  void setup(int team, bool teams_mode, const Vec3& col);
  // The same from a given model.
  void setup_from(const SkinnedModel& model, int team, bool teams_mode, const Vec3& col);
  // `gun`: the first-person gun, or null. A gun being discarded is ignored.
  void update(const GunModel* gun);

  Skeleton3D* skel = nullptr;
  SkinnedMeshInstance3D* mesh = nullptr;
  std::unique_ptr<ArmRig> rig;

  // Forgets the load attempt (tests only).
  static void _reset_for_test();

 private:
  inline static std::shared_ptr<const SkinnedModel> _model;
  inline static bool _tried = false;
};

}  // namespace quorl
