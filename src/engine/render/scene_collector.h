// SceneCollector: walks one World3D and gathers what a frame draws: mesh
// surfaces (plain and instanced), lights, labels, fog volumes, reflection
// probes, the cameras and the world's
// environment, each with its drawn transform. A node moved in the fixed step
// is drawn at the blend of its last two step transforms, and its children
// follow it. A World3D nested inside is another world (the in-process
// server's, say) and is never entered.
//
// A skinned mesh gets its joint transforms here, from its skeleton as drawn
// this frame, as three affine rows per bone in the mesh node's space. A
// skeleton of more than MAX_JOINTS bones, or a skinned mesh without one,
// draws in its bind pose (counted in `skins_in_bind_pose`).
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/label_3d.h"
#include "engine/scene/light_3d.h"

#include <memory>
#include <vector>

namespace quorl {

class FogVolume3D;
class MultiMeshInstance3D;
class ReflectionProbe3D;
class World3D;

struct DrawItem {
  MeshRef mesh;  // held for the frame
  size_t surface = 0;
  MaterialRef material;
  Mat4 model{1.0f};
  Aabb world_aabb;
  uint32_t layers = 1;
  bool cast_shadows = true;
  bool gi_static = false;  // adds to global illumination (a plain mesh of GI mode STATIC)
  const MultiMeshInstance3D* multimesh = nullptr;
  int instances = 1;
  float vis_begin = 0.0f, vis_end = 0.0f;
  int billboard = 0;  // 1 facing the camera, 2 about y only
  // 3 rows per joint (mesh node space); null for a mesh drawn unskinned
  std::shared_ptr<const std::vector<Vec4>> joints;
};

struct LightItem {
  Light3D::Kind kind = Light3D::Kind::OMNI;
  LightData data;
  Vec3 position{0.0f};
  Vec3 direction{0.0f, 0.0f, -1.0f};  // where it shines
  NodeId id = NO_NODE;
};

struct LabelItem {
  const Label3D* node = nullptr;
  Transform xform;
};

struct FogVolumeItem {
  const FogVolume3D* node = nullptr;
  Transform xform;
};

struct ProbeItem {
  const ReflectionProbe3D* node = nullptr;
  Transform xform;
};

struct CameraItem {
  const Camera3D* node = nullptr;
  Transform xform;
};

struct FrameScene {
  std::vector<DrawItem> items;
  std::vector<LightItem> lights;
  std::vector<LabelItem> labels;
  std::vector<FogVolumeItem> fog_volumes;
  std::vector<ProbeItem> probes;
  std::vector<CameraItem> cameras;  // tree order
  bool has_environment = false;
  Environment environment;
  CameraAttributes camera_attributes;
  int skins_in_bind_pose = 0;  // skinned meshes not skinned (see above)
};

class SceneCollector {
 public:
  // Size of the joint array of forward.vert.
  static constexpr int MAX_JOINTS = 64;

  // `blend`: fraction of a step for interpolated nodes (0 .. 1).
  static void collect(const World3D& world, float blend, FrameScene& out);
  // The camera a view draws: the explicit one when it is in the scene, else
  // the first current camera; nullptr when there is none.
  static const CameraItem* pick_camera(const FrameScene& scene, const Camera3D* explicit_camera);
};

}  // namespace quorl
