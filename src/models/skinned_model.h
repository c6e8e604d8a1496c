// SkinnedModel: an optional skinned model file (binary glTF) read once into
// CPU data and checked against the bones its user needs, then instanced as
// often as wanted. An instance is a plain 3D object holding a Skeleton3D
// ("Skeleton"), which holds the SkinnedMeshInstance3D ("Mesh") sharing the
// model's mesh.
//
// Loading never throws and never trusts the file: sizes and indices are
// checked before use, and a file that fails any check gives no model.
// The rig poses these skeletons by summing rest offsets, so a usable file
// has rest transforms without rotation or scale.
#pragma once

#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/scene/node3d.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class SkinnedModel {
 public:
  // A bone the user needs: its name, the name of the bone that must be its
  // parent (empty: any), and the least rest offset from that parent.
  struct BoneRule {
    std::string_view name;
    std::string_view parent;
    float min_length = 0.0f;
  };

  struct Bone {
    std::string name;
    int parent = -1;  // index into bones, always below this bone's own
    Vec3 rest{0.0f};  // offset from the parent (no rotation, no scale)
  };

  // Files larger than this are not ours.
  static constexpr uintmax_t MAX_FILE_BYTES = 64ull << 20;

  // The model in the file, or null when it is missing, unreadable or fails
  // a check; `why` (optional) gets the reason.
  static std::shared_ptr<const SkinnedModel> load(const std::filesystem::path& path, std::span<const BoneRule> rules,
                                                  std::string* why = nullptr);
  // The same from the bytes of a .glb; only those bytes are read (a buffer
  // naming another file fails the load).
  static std::shared_ptr<const SkinnedModel> from_bytes(std::span<const uint8_t> bytes,
                                                        std::span<const BoneRule> rules, std::string* why = nullptr);
  // The same checks on a model built in memory (the loader's last step).
  static bool check(const SkinnedModel& m, std::span<const BoneRule> rules, std::string* why = nullptr);

  // A new instance tree (see above).
  std::unique_ptr<Node3D> instantiate() const;

  int find_bone(std::string_view name) const;

  std::vector<Bone> bones;
  Transform skeleton_xf;                     // where the skeleton sits in the model
  MeshRef mesh;                              // skin channels: see SkinnedMeshInstance3D
  std::vector<Transform> inverse_binds;      // per bone
  std::vector<std::string> material_names;   // per surface, empty when none
};

}  // namespace quorl
