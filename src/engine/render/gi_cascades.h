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
constexpr int GI_MAX_CASCADES = 6;
constexpr int GI_PROBES = 8;
constexpr int GI_CELLS = 32;

struct GiState {
  struct Cascade {
    Vec3 origin{0.0f}, extent{0.0f};
    uint64_t geometry = 0;  // what the volume was built of (0: nothing yet)
    uint32_t sdf = 0, albedo = 0;
    // frames its probes are still being lit for the first time: a share of
    // the slices each frame, taken whole (0: settled)
    int young = 0;
  };
  Cascade cascades[GI_MAX_CASCADES];
  int count = 0;
  uint32_t probes = 0;
  // the slices being lit, each an 8 x 8 block in a 64 x 64 tile of its own
  // so that a software rasteriser spreads them over its threads
  uint32_t blocks = 0, fbo = 0;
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
  // this frame into `blocks`, then copies them into `probes`. A cascade just built
  // lights one slice in `frames_to_update_lights` (at most its probe count)
  // and starts the others as a copy of the nearest lit one, so that its
  // first frame costs what the frames after it do.
  void update(GlProgram& gp, uint32_t empty_vao, const Environment::Sdfgi& sg, const RenderingSettings::Sdfgi& sq,
              bool sky);
};

}  // namespace quorl
