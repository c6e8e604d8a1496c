// EffectBuffers: the GL objects of one view's screen-space effects, made
// only while an effect asks for them and freed as soon as none does, so an
// effect that is off holds no memory and costs no pass:
// - the prepass: depth and normal-roughness (world normal in rgb, 0..1,
//   roughness in a) at the view's size, never multisampled;
// - ambient occlusion at full or half size, with a second texture for blurring;
// - the temporal history: two HDR images drawn in turn, and what is needed
//   to reproject the older one;
// - an 8-bit picture between tone mapping and edge anti-aliasing;
// - the exposure chain: a small luminance image with mipmaps and two 1x1
//   exposure values drawn in turn;
// - last frame's lit picture (what reflections and indirect light read) and
//   the camera it was seen from;
// - reflections (colour and trust) and indirect light at full or half size,
//   the latter with a second texture for blurring;
// - at ULTRA, quarter-size importance estimates that set the sample counts
//   of ambient occlusion and indirect light;
// - the volumetric fog grids, each laid out flat (slice after slice in rows
//   of `fog_cols` tiles): two cell grids drawn in turn (the older one feeds
//   the temporal filter), the sums within groups of slices and of the groups
//   before each, and the integrated grid the lit shaders read.
#pragma once

#include <vector>

#include "engine/math/math.h"

#include <cstdint>

namespace quorl {

// A 3D texture with linear filtering, filled from `data` (tightly packed) or
// left undefined when it is null.
uint32_t make_texture_3d(int width, int height, int depth, uint32_t internal_format, uint32_t format, uint32_t type,
                         const void* data, uint32_t wrap);

class EffectBuffers {
 public:
  static constexpr int LUMINANCE_SIZE = 64;
  // a pixel of an importance estimate stands for this many on a side
  static constexpr int IMPORTANCE_BLOCK = 4;

  // An importance estimate for a pass of `w` x `h` pixels.
  struct Importance {
    int w = 0, h = 0;
    uint32_t fbo = 0, tex = 0;
  };

  EffectBuffers() = default;
  ~EffectBuffers();
  EffectBuffers(const EffectBuffers&) = delete;
  EffectBuffers& operator=(const EffectBuffers&) = delete;

  // Each `ensure_*` (re)makes its group for this size and answers false when
  // the driver refuses it (the group is then left empty); `drop_*` frees it.
  bool ensure_prepass(int width, int height);
  void drop_prepass();
  bool ensure_ao(int width, int height);
  void drop_ao();
  bool ensure_history(int width, int height);
  void drop_history();
  bool ensure_ldr(int width, int height);
  void drop_ldr();
  bool ensure_exposure();
  void drop_exposure();
  bool ensure_prev(int width, int height);
  void drop_prev();
  bool ensure_ssr(int width, int height);
  void drop_ssr();
  bool ensure_ssil(int width, int height);
  void drop_ssil();
  // sized for a pass of `width` x `height`
  bool ensure_importance(Importance& im, int width, int height);
  void drop_importance(Importance& im);
  bool ensure_fog(int width, int height, int depth);
  void drop_fog();

  // GL objects alive (textures and framebuffers), for leak checks.
  int objects() const;

  // prepass
  int pre_w = 0, pre_h = 0;
  uint32_t pre_fbo = 0, pre_depth = 0, pre_normal = 0;
  // ambient occlusion: ao_tex[0] holds the result after the blur passes
  int ao_w = 0, ao_h = 0;
  uint32_t ao_fbo[2] = {}, ao_tex[2] = {};
  // temporal history
  int hist_w = 0, hist_h = 0;
  uint32_t hist_fbo[2] = {}, hist_tex[2] = {};
  int hist_current = 0;  // the one written this frame
  bool hist_valid = false;
  Mat4 prev_view_proj{1.0f};
  uint64_t jitter_index = 0;
  // tone mapped picture awaiting edge anti-aliasing
  int ldr_w = 0, ldr_h = 0;
  uint32_t ldr_fbo = 0, ldr_tex = 0;
  // exposure
  uint32_t lum_fbo = 0, lum_tex = 0;
  uint32_t exp_fbo[2] = {}, exp_tex[2] = {};
  int exp_current = 0;
  bool exp_valid = false;
  double exp_last_time = -1.0;
  // last frame's lit picture
  int prev_w = 0, prev_h = 0;
  uint32_t prev_fbo = 0, prev_tex = 0;
  bool prev_valid = false;
  Mat4 prev_lit_view_proj{1.0f};
  // reflections; the stencil marks the pixels that send a ray (0 when the
  // context could not attach one: every pixel then runs the march)
  int ssr_w = 0, ssr_h = 0;
  uint32_t ssr_fbo = 0, ssr_tex = 0, ssr_stencil = 0;
  // indirect light: il_tex[0] holds the result after the blur passes
  int il_w = 0, il_h = 0;
  uint32_t il_fbo[2] = {}, il_tex[2] = {};
  Importance ao_importance, il_importance;
  // volumetric fog: one framebuffer, a whole grid attached at a time
  int fog_w = 0, fog_h = 0, fog_d = 0, fog_cols = 1;
  uint32_t fog_fbo = 0, fog_cells[2] = {}, fog_total = 0;
  uint32_t fog_sums = 0;  // each cell's sum from the first slice of its group
  // for each group of slices, the fold of the groups before it, laid out alike
  static constexpr int FOG_GROUP = 8;  // GROUP in shaders/fog_integrate.frag
  int fog_groups_cols = 1;
  uint32_t fog_groups = 0;
  // the flat layouts' sizes in texels: the grids, and the groups' image
  int fog_atlas_w() const { return fog_cols * fog_w; }
  int fog_atlas_h() const { return (fog_d + fog_cols - 1) / fog_cols * fog_h; }
  int fog_group_count() const { return (fog_d + FOG_GROUP - 1) / FOG_GROUP; }
  int fog_groups_w() const { return fog_groups_cols * fog_w; }
  int fog_groups_h() const { return (fog_group_count() + fog_groups_cols - 1) / fog_groups_cols * fog_h; }
  int fog_current = 0;  // the cell grid written this frame
  bool fog_valid = false;
  // slices that hold a copy of a lit neighbour until they are lit themselves
  std::vector<uint8_t> fog_stand_in;
  uint64_t fog_frame = 0;
  Mat4 fog_prev_view{1.0f}, fog_prev_view_proj{1.0f};
};

// Of `count` slices lit in turn, one in `period`, slice z lying `since`
// slices past the last lit one below it (which may lie below 0): the lit
// slice nearest to z, whose copy stands in for z until z is lit itself.
inline int nearest_lit_slice(int z, int since, int period, int count) {
  const int below = z - since, above = below + period;
  return below >= 0 && (since <= period - since || above >= count) ? below : above;
}

}  // namespace quorl
