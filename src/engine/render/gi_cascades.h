// GiState: one view's global illumination. Per cascade, the distance field
// and colours of the static geometry in its box around the camera, and every
// cascade's probes in two textures drawn in turn by the update pass.
#pragma once

#include "engine/math/math.h"
#include "engine/render/gi_volume.h"
#include "engine/render/scene_collector.h"
#include "engine/scene/environment.h"
#include "engine/scene/rendering_settings.h"

#include <cstdint>
#include <vector>

namespace quorl {

class GlProgram;

// cascades at most, probes and distance-field cells per side of each
constexpr int GI_MAX_CASCADES = 4;
constexpr int GI_PROBES = 8;
constexpr int GI_CELLS = 32;

struct GiState {
  struct Cascade {
    Vec3 origin{0.0f}, extent{0.0f};
    uint64_t geometry = 0;  // what the volume was built of (0: nothing yet)
    uint32_t sdf = 0, albedo = 0;
    bool fresh = true;  // its probes start over
  };
  Cascade cascades[GI_MAX_CASCADES];
  int count = 0;
  uint32_t probes[2] = {}, fbo = 0;
  int current = 0;
  uint64_t frame = 0;
  GiVolume scratch;
  ~GiState() { drop(); }
  int objects() const;
  void drop();
  bool ensure(int n);
  // Rebuilds the volume of each cascade whose box moved with the camera or
  // whose static geometry changed.
  void place(const std::vector<DrawItem>& items, const Vec3& cam_pos, float cell, float y_scale);
  // Runs `gp` (in use, its frame uniforms set) over the probe layers due
  // this frame; the probes written are then current.
  void update(GlProgram& gp, uint32_t empty_vao, const Environment::Sdfgi& sg, const RenderingSettings::Sdfgi& sq,
              bool sky);
};

}  // namespace quorl
