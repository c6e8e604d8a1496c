// ReflectionProbe3D: a box in which surfaces reflect a cube capture of the
// scene taken from the probe's position (plus `origin_offset`) instead of
// the sky. Plain data, edited through `edit()` so the renderer knows when a
// probe that updates once must capture again.
#pragma once

#include "engine/mesh/revision.h"
#include "engine/scene/node3d.h"

#include <cstdint>

namespace quorl {

struct ReflectionProbeData {
  enum class UpdateMode : uint8_t { ONCE, ALWAYS };
  // What surfaces inside the box take as ambient light: the environment's
  // (unchanged), none, or a colour of the probe's own.
  enum class AmbientMode : uint8_t { ENVIRONMENT, DISABLED, CONSTANT_COLOR };

  Vec3 size{20.0f, 20.0f, 20.0f};  // full extents of the box, metres
  Vec3 origin_offset{0.0f};        // where the capture is taken, from the node
  bool box_projection = false;     // reflections meet the box's walls, not infinity
  bool interior = false;           // the capture shows no sky
  bool enable_shadows = false;     // the sun casts shadows in the capture
  UpdateMode update_mode = UpdateMode::ONCE;
  float intensity = 1.0f;
  float blend_distance = 1.0f;  // metres inside the box over which it fades in
  float max_distance = 0.0f;    // capture range, metres; 0: the box's own reach
  uint32_t cull_mask = (1u << 20) - 1u;  // render layers the capture shows
  AmbientMode ambient_mode = AmbientMode::ENVIRONMENT;
  Vec3 ambient_color{0.0f};
  float ambient_color_energy = 1.0f;
};

class ReflectionProbe3D : public Node3D {
 public:
  explicit ReflectionProbe3D(std::string name = "ReflectionProbe3D") : Node3D(std::move(name)) {}

  const ReflectionProbeData& probe() const { return _data; }
  ReflectionProbeData& edit() {
    _revision = next_revision();
    return _data;
  }
  uint64_t revision() const { return _revision; }

 private:
  ReflectionProbeData _data;
  uint64_t _revision = next_revision();
};

}  // namespace quorl
