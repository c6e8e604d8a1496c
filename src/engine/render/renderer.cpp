/*
 * Draws views of 3D worlds into off-screen pictures with OpenGL and composes them onto the window.
 * render_frame walks the targets, collects the scene and hands it to draw_view, which settles the
 * effects, culls, fills shadow atlases, light clusters and probes, runs the screen-space passes,
 * draws the scene and ends in tone mapping; compose then lays the pictures on the window. View
 * values gather in ViewUniforms, and a program takes them again when view_stamp has moved on.
 * Programs, meshes, textures and atlases are kept between frames, while the per-view members
 * belong to the view being drawn.
 */
#include "engine/render/renderer.h"

#include "engine/mesh/mesh_surface.h"

#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/shader_material.h"
#include "engine/mesh/surface_material.h"
#include "engine/render/effect_buffers.h"
#include "engine/render/gi_cascades.h"
#include "engine/render/gl_program.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/light_clusters.h"
#include "engine/render/reflection_probes.h"
#include "engine/render/scene_collector.h"
#include "engine/render/shader_library.h"
#include "engine/render/shadow_maps.h"
#include "engine/render/text_raster.h"
#include "engine/render/view_buffers.h"
#include "engine/render/window.h"
#include "engine/scene/fog_volume_3d.h"
#include "engine/scene/geometry_instance_3d.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/reflection_probe_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace quorl {
namespace {

// texture units
constexpr int UNIT_MATERIAL = 0;  // 0 .. 7
// Custom material textures fill units 0 to 7 from the bottom. UNIT_DIR_ATLAS comes right after, so
// raising this number alone would let a material overwrite a frame-wide binding.
constexpr int MAX_MATERIAL_TEXTURES = 8;
constexpr int UNIT_DIR_ATLAS = 8;
constexpr int UNIT_POS_ATLAS = 9;
constexpr int UNIT_LIGHTS = 10;
constexpr int UNIT_GRID = 11;
constexpr int UNIT_ITEMS = 12;
constexpr int UNIT_SHADOW_MATS = 13;
constexpr int UNIT_SSAO = 14;
constexpr int UNIT_SSR = 15;
constexpr int UNIT_SSIL = 16;
constexpr int UNIT_FOG = 17;
constexpr int UNIT_PROBES = 18;
constexpr int UNIT_GI = 19;
constexpr int UNIT_DECALS = 20;
constexpr int UNIT_DECAL_TEX = 21;
constexpr int UNIT_SCENE_DEPTH = 22;
constexpr int UNIT_PROJECTOR = 23;
// The highest unit in use. The count checked against the context in build_effects has to stay one
// above it.
constexpr int UNIT_MS_DEPTH = 24;
// what the lit shaders need bound at once
constexpr int UNITS_NEEDED = 25;
// fog volumes in one frame's grid, and those of them with a density texture
constexpr int MAX_FOG_VOLUMES = 16;
// The fog pass puts these on units 0 to 3 and last frame's grid on the unit after them, so this
// number also decides where that grid is bound.
constexpr int MAX_FOG_TEXTURES = 4;
// Lights are packed near to far, so the cap keeps the nearest ones. It also sizes the index list
// that is sent for a slice.
constexpr int MAX_FOG_LIGHTS = 32;
// slices of the volumetric fog lit per frame with the temporal filter: one in this many
constexpr int FOG_UPDATE_SPREAD = 4;

constexpr const char* STANDARD = "";

// The count goes into an eight-bit field of the shading key as well as into a uniform, so a larger
// quality step has to stay below 256.
int taps_for(RenderQuality q) {
  switch (q) {
    case RenderQuality::VERY_LOW: return 1;
    case RenderQuality::LOW: return 4;
    case RenderQuality::MEDIUM: return 8;
    case RenderQuality::HIGH: return 16;
    case RenderQuality::ULTRA: return 32;
  }
  return 4;
}

// At ULTRA the 12 returned here is passed to sample_counts but not used there, since that branch
// works from the floor and the ceiling.
int ao_samples_for(RenderQuality q) {
  switch (q) {
    case RenderQuality::VERY_LOW: return 4;
    case RenderQuality::LOW: return 6;
    case RenderQuality::MEDIUM: return 12;
    case RenderQuality::HIGH: return 16;
    case RenderQuality::ULTRA: break;  // adaptive
  }
  return 12;
}

int il_samples_for(RenderQuality q) {
  switch (q) {
    case RenderQuality::VERY_LOW: return 4;
    case RenderQuality::LOW: return 8;
    case RenderQuality::MEDIUM: return 12;
    case RenderQuality::HIGH: return 16;
    case RenderQuality::ULTRA: break;  // adaptive
  }
  return 12;
}

// ULTRA occlusion and indirect light take between these many samples a
// pixel (occlusion adds half as many again for its detail), and their
// quarter-size importance estimate this many.
constexpr int AO_FLOOR = 6, AO_CEILING = 32;
constexpr int IL_FLOOR = 8, IL_CEILING = 32;
constexpr int IMPORTANCE_SAMPLES = 8;

// How a screen-space pass spends its samples. Below ULTRA each quality has
// a fixed count and the adaptive target is not read. At ULTRA the target
// (0..1) spends from the floor to the ceiling: 0 the floor everywhere, 1 the
// ceiling everywhere, and in between by the importance estimate raised to
// `spend`, so that 0.5 follows the estimate as it stands.
struct SampleCounts {
  int samples = 0;  // the fixed count, or the floor when adaptive
  int ceiling = 0;
  float spend = 1.0f;
  bool adaptive = false;
};

// A target of 0.25 gives an exponent of 3, which turns an estimate of 0.5 into 0.125 and so spends
// less; 0.75 gives a third and spends more. The two ends come back as fixed counts, which avoids
// the division by zero at 0 and spares the estimate pass at both.
SampleCounts sample_counts(RenderQuality q, float adaptive_target, int fixed, int floor, int ceiling) {
  if (q != RenderQuality::ULTRA) return {fixed, fixed, 1.0f, false};
  float t = clamp_finite(adaptive_target, 0.0f, 1.0f, 0.5f);
  if (t <= 0.0f) return {floor, floor, 1.0f, false};
  if (t >= 1.0f) return {ceiling, ceiling, 1.0f, false};
  return {floor, ceiling, (1.0f - t) / t, true};
}

// The distances (metres from the camera) over which a screen-space pass fades out.
void set_fade(GlProgram& p, float from, float to) {
  // The end is held at or beyond the start, so distances given the wrong way round do not make a
  // reversed range.
  float f = clamp_finite(from, 0.0f, 1e5f, 50.0f);
  p.set("u_fade_from", f);
  p.set("u_fade_to", std::max(clamp_finite(to, 0.0f, 1e5f, 300.0f), f));
}

// Mirrors the digits of i about the point in the given base: in base 2 the indices 1, 2, 3 give
// 0.5, 0.25, 0.75. Neighbouring indices land far apart, which spreads a short run evenly. Index 0
// gives 0; the jitter starts at 1.
float halton(uint64_t i, uint64_t base) {
  float f = 1.0f, r = 0.0f;
  while (i > 0) {
    f /= float(base);
    r += f * float(i % base);
    i /= base;
  }
  return r;
}

// Clamps first, so a channel above 1 ends at 1, then applies the sRGB curve: a straight piece near
// black and a power above it. A linear 0.5 becomes about 0.735.
Vec3 to_srgb(Vec3 c) {
  for (int i = 0; i < 3; ++i) {
    float v = clampf(c[i], 0.0f, 1.0f);
    c[i] = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  }
  return c;
}

// A point p lies on the inner side when dot(n, p) + d is not negative.
struct Plane {
  Vec3 n;
  float d;
};

// Sums and differences of the matrix rows give the six planes of the clip volume, normals pointing
// inward, in the space the matrix takes its input from: world space for proj * view. Dividing by
// the normal's length makes d a true distance, which sphere_in needs to compare it with a radius.
void frustum_planes(const Mat4& vp, Plane out[6]) {
  Mat4 t = glm::transpose(vp);
  Vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(Vec3(rows[i]));
    // A row without direction would divide by zero and carry NaN into the culling tests.
    if (len < 1e-12f) len = 1.0f;
    out[i] = {Vec3(rows[i]) / len, rows[i].w / len};
  }
}

// Tests one corner per plane, the one farthest along the normal: if even that lies outside, the
// whole box does. A box beyond an edge of the volume can still pass, so true means it may be
// visible and false that it cannot be.
bool aabb_in(const Plane planes[6], const Aabb& b) {
  Vec3 lo = b.position, hi = b.end();
  for (int i = 0; i < 6; ++i) {
    const Plane& p = planes[i];
    Vec3 v(p.n.x >= 0 ? hi.x : lo.x, p.n.y >= 0 ? hi.y : lo.y, p.n.z >= 0 ? hi.z : lo.z);
    if (glm::dot(p.n, v) + p.d < 0.0f) return false;
  }
  return true;
}

// Needs the unit normals that frustum_planes makes. Like the box test it errs on the side of
// letting things through near the corners.
bool sphere_in(const Plane planes[6], const Vec3& c, float r) {
  for (int i = 0; i < 6; ++i)
    if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

// What a material asks of the pipeline state.
struct PassState {
  bool transparent = false;
  bool additive = false;
  GLenum cull = GL_BACK;  // 0: none
  bool depth_write = true;
  bool depth_test = true;
  bool casts = true;  // may cast shadows
};

// The scene stage compiled for what a view uses: what is off is compiled
// out rather than branched over per fragment (a software rasteriser runs
// both sides of a branch).
struct ShadingVariant {
  std::unique_ptr<GlProgram> program, prepass;
  bool prepass_tried = false;  // made when first asked for: captures never draw one
};

struct ProgramEntry {
  std::unique_ptr<GlProgram> program;  // every feature compiled in; the uniforms decide
  std::unique_ptr<GlProgram> depth;  // shadow pass of this material's vertex stage
  std::unique_ptr<GlProgram> prepass;  // depth and normal-roughness of the screen-space passes
  PassState state;
  bool unshaded = false;
  // Names are kept without their array suffix. bind_material looks here for the type that picks
  // the upload call, whichever variant of the program is in use.
  std::unordered_map<std::string, GLenum> uniform_types;
  // the shader's own values of its parameters (not "u_" ones), given back to
  // a material that leaves one out instead of the last material's
  struct ParamDefault {
    std::string name;
    GLenum type;
    // An int or bool default is held as a float in the first element and cast back when it is set.
    std::array<float, 4> value;
  };
  std::vector<ParamDefault> param_defaults;
  bool ok = false;
  std::string name, vs, fs;  // sources the variants are made from
  // the depth program places every fragment where the scene stage does:
  // no material vertex stage and no discard in the material
  bool depth_exact = false;
  std::unordered_map<uint32_t, ShadingVariant> variants;  // by shading key
};

// The shading key's bits: the features a view's scene stage needs.
enum ShadingBit : uint32_t {
  SB_SSAO = 1u << 0, SB_SSR = 1u << 1, SB_SSIL = 1u << 2, SB_GI = 1u << 3, SB_PROBES = 1u << 4,
  SB_VFOG = 1u << 5, SB_FOG = 1u << 6, SB_DECALS = 1u << 7, SB_DIR = 1u << 8, SB_DIR_SHADOW = 1u << 9,
  SB_CSM_BLEND = 1u << 10, SB_POSITIONAL = 1u << 11, SB_ROUGH_LIMIT = 1u << 12, SB_SKY_REFLECT = 1u << 13,
  SB_PROJECTOR = 1u << 14, SB_POS_SHADOW = 1u << 15, SB_SKY_PHYSICAL = 1u << 28,
  SB_UNSHADED = 1u << 29,  // per draw: a standard material drawn unlit
  SB_NO_TEX = 1u << 30,    // per draw: a standard material without textures
  SB_MS_CULL = 1u << 31,   // per draw: hidden fragments of a multisampled pass are thrown away first
};
constexpr int SB_TAPS_SHIFT = 16, SB_CSM_SHIFT = 24;  // the sun's filter taps and split count

// The defines that make a key's variant; the stage's defaults keep everything.
std::string shading_defines(uint32_t key) {
  // A bit without a row here would still make a variant of its own, but no define would tell its
  // source apart, so a new ShadingBit needs a row as well.
  static const std::pair<ShadingBit, const char*> names[] = {
      {SB_SSAO, "V_SSAO"},         {SB_SSR, "V_SSR"},
      {SB_SSIL, "V_SSIL"},         {SB_GI, "V_GI"},
      {SB_PROBES, "V_PROBES"},     {SB_VFOG, "V_VFOG"},
      {SB_FOG, "V_FOG"},           {SB_DECALS, "V_DECALS"},
      {SB_DIR, "V_DIR"},           {SB_DIR_SHADOW, "V_DIR_SHADOW"},
      {SB_CSM_BLEND, "V_CSM_BLEND"}, {SB_POSITIONAL, "V_POSITIONAL"},
      {SB_ROUGH_LIMIT, "V_ROUGH_LIMIT"}, {SB_SKY_REFLECT, "V_SKY_REFLECT"},
      {SB_PROJECTOR, "V_PROJECTOR"},     {SB_POS_SHADOW, "V_POS_SHADOW"},
      {SB_SKY_PHYSICAL, "V_SKY_PHYSICAL"}, {SB_UNSHADED, "V_UNSHADED"},
      {SB_NO_TEX, "V_NO_TEX"},           {SB_MS_CULL, "V_MS_CULL"}};
  std::string d = "#define V_SET\n";
  for (const auto& [bit, name] : names) d += std::string("#define ") + name + ((key & bit) ? " 1\n" : " 0\n");
  d += "#define V_DIR_TAPS " + std::to_string((key >> SB_TAPS_SHIFT) & 0xFF) + "\n";
  d += "#define V_CSM_COUNT " + std::to_string((key >> SB_CSM_SHIFT) & 0xFF) + "\n";
  return d;
}

// GLSL wants #version ahead of other code, so the defines go in right after that line. A source
// without such a line, or without a line end after it, comes back unchanged, and a variant made
// from it is the full program again.
std::string with_defines(const std::string& src, const std::string& defines) {
  auto v = src.find("#version");
  auto eol = v == std::string::npos ? std::string::npos : src.find('\n', v);
  if (eol == std::string::npos) return src;
  std::string out = src;
  out.insert(eol + 1, defines);
  return out;
}

// The variant bits a standard material adds of its own: drawn unlit, its
// variant leaves the lighting out; without textures, the sampling (a
// software rasteriser samples whatever the unit holds, branch or not).
uint32_t draw_bits(const Material* m) {
  // A null material adds no bits even though it draws with default_material: its variant keeps the
  // sampling code, and the texture flags switch it off.
  if (!m || m->kind() != Material::Kind::SURFACE) return 0;
  auto* sm = static_cast<const SurfaceMaterial*>(m);
  uint32_t b = sm->unshaded ? SB_UNSHADED : 0u;
  if (!sm->albedo_texture && !sm->roughness_texture && !sm->normal_texture) b |= SB_NO_TEX;
  return b;
}

bool reflects_sky(const Environment& env) {
  return env.background == Environment::Background::SKY &&
         (env.reflection_source == Environment::ReflectionSource::SKY ||
          env.reflection_source == Environment::ReflectionSource::BACKGROUND);
}

// One rendered label: the picture of its text as a material on a quad. It is rebuilt when the
// node's revision moves on, and render_frame throws it away after more than 120 frames without
// use.
struct LabelCache {
  uint64_t revision = 0;
  MeshRef mesh;
  std::shared_ptr<SurfaceMaterial> material;
  Vec2 size{0.0f};
  uint64_t last_used = 0;
};

struct ShadowAssignment {
  int base = -1;  // first matrix index
};

}  // namespace

// Frame-wide values of one view, set on each program once per view.
struct ViewUniforms {
  // Held by value, so that a probe capture can copy the whole struct and switch features off
  // without touching the view's own.
  Environment env;
  bool dir_on = false;
  LightItem dir;
  int csm_count = 0;
  // The four entries are uploaded whatever csm_count says; the count tells the shader how many of
  // them hold a split.
  ShadowView csm[4];
  float csm_max = 0.0f;
  // where the sun's shadow starts to fade out toward csm_max
  float csm_fade_from() const { return csm_max * 0.9f; }
  int cluster_count = 0;
  bool pos_shadows = false;  // some listed light has a shadow tile
  int projector_light = -1;  // packed index of the spot light that projects a picture
  Mat4 projector{1.0f};      // world -> that light's projection
  Vec3 amb_up{0.0f}, amb_hor{0.0f}, amb_down{0.0f};
  Vec2 size{1.0f};
  float time = 0.0f;
  Vec3 bg_color{0.0f};
  int pos_atlas = 0;
  bool decals_on = false;
  bool scene_depth = false;  // the opaque depth is readable in the transparent pass
  bool ssao = false;
  float ssao_light_affect = 0.0f, ssao_channel_affect = 0.0f;
  bool ssr = false, ssil = false;
  bool vfog = false;
  float vfog_length = 64.0f, vfog_spread = 2.0f;
  Vec4 vfog_grid{1.0f};  // width, height, slices and columns of the integrated grid's flat layout
  bool gi = false;
  int gi_cascades = 0;
  Vec3 gi_origin[GI_MAX_CASCADES], gi_extent[GI_MAX_CASCADES];
  float gi_energy = 1.0f;
  bool gi_sky = false;  // the probes gather the sky
  bool gi_occlusion = false;  // probes behind a surface from the point are left out
  bool capture = false;  // a probe's capture: no positional lights, no probes
  int ms_cull_samples = 0;  // > 0: the opaque depth's samples are readable in the scene pass
  int probe_count = 0;
  // On for the view though not ready yet (no previous frame, probes not
  // captured): the variant has the code and its uniform leaves it unused, so
  // that it is not built again when they come in, in the middle of a match.
  bool ssr_keyed = false, ssil_keyed = false, probes_keyed = false;
  // Filled without gaps from 0, nearest captured probe first. The index here is not the probe's
  // slot, which travels as a layer number in probe_origin.w.
  Mat4 probe_inv[MAX_PROBES];
  Vec4 probe_origin[MAX_PROBES], probe_params[MAX_PROBES], probe_half[MAX_PROBES];
  Vec3 probe_ambient[MAX_PROBES];
};

// A fog volume's density texture on the GPU, kept while its image lives.
struct VolumeTexture {
  // Weak, so the cache does not keep a picture alive. Expiry also shows that the address used as
  // the map key may since have passed to another image.
  std::weak_ptr<const Image> image;
  uint64_t revision = 0;
  GLuint id = 0;
};

// The positional atlas's tiles of one world's lights, kept from frame to
// frame: a tile is drawn again only when its signature changed.
struct PositionalTiles {
  // Serves as an identity to compare with the next view's world and is not followed.
  const World3D* world = nullptr;
  int size = 0, used = 0;
  bool bits16 = false;
  bool ready = false;  // the atlas is made
  int tiles = 0;       // taken
  int cleared_rows = 0;  // rows of tiles cleared from the bottom
  // Lights without a node id have no entry here and take fresh tiles each time they are met.
  std::unordered_map<NodeId, int> first;  // a light's first tile
  std::array<uint64_t, ShadowMaps::POSITIONAL_TILES> drawn{};  // each tile's signature; 0 not drawn
  // Forgets tiles and signatures but leaves the texture alone. ready goes back to false, so the
  // next light that needs a tile asks for the atlas again with the new size and format.
  void reset(const World3D* w, int s, int u, bool b) {
    *this = PositionalTiles();
    world = w;
    size = s;
    used = u;
    bits16 = b;
  }
};

// The screen-space and exposure passes; each is off when its program failed.
enum Effect { FX_PREPASS, FX_SSAO, FX_TAA, FX_SMAA, FX_EXPOSURE, FX_SSR, FX_SSIL, FX_FOG, FX_FOG_REPROJECT, FX_PROBES, FX_GI, FX_COUNT };

// The state behind Renderer, in three lifetimes: programs, samplers and caches shared by the
// views, buffers keyed by a target's address and dropped with it, and the members under "per
// view", which are set anew for the view being drawn and swapped out for a while by a probe
// capture.
struct Renderer::Impl {
  Window& window;
  std::string error;
  bool ready = false;
  ShaderLibrary lib;
  GpuCache cache;
  LightClusters clusters;
  DecalSet decals;
  ShadowMaps shadows;
  PositionalTiles pos_tiles;
  // signature and rectangle of each split's tile in the sun's atlas; 0 not drawn
  struct SplitDrawn {
    uint64_t sig = 0;
    int px = 0, py = 0, size = 0;
  };
  std::array<SplitDrawn, 4> dir_drawn{};
  uint64_t dir_generation = 0, pos_generation = 0;  // of the atlases the signatures were taken in
  TextRaster text;
  std::vector<std::shared_ptr<RenderTarget>> targets;
  // Keyed by address, so an entry has to go when its target does; otherwise a new target at the
  // same address would inherit an old picture.
  std::map<const RenderTarget*, std::unique_ptr<ViewBuffers>> buffers;
  RendererSettings settings;
  Vec4 clear_color{0.0f, 0.0f, 0.0f, 1.0f};
  std::function<void(int, int)> overlay;
  std::map<std::string, ProgramEntry> programs;
  std::set<std::string> reported;
  std::vector<std::string> shader_errors;
  GlProgram sky, glow_down, glow_up, tonemap, blit;
  // the background drawn in screen tiles, and the depth-only tile that finds
  // where it shows; off when either could not be made
  GlProgram sky_rect, rect_probe;
  static constexpr int SKY_TILE = 64;
  bool sky_tiles_ok = false;
  // tone mapping compiled per view's choices (glow, its blend, the mapper...)
  std::string fullscreen_vs, tonemap_fs;
  std::unordered_map<uint32_t, std::unique_ptr<GlProgram>> tonemap_variants;
  GlProgram& tonemap_variant(uint32_t key);
  GlProgram ssao, ssao_blur, taa, smaa, exposure_lum, exposure_adapt, ssr, ssr_mark, ssil, fog_inject, fog_integrate,
      fog_reproject;
  std::map<const Image*, VolumeTexture> volume_textures;
  // Game post passes by program name; a failed one stays null and is reported once.
  std::map<std::string, std::unique_ptr<GlProgram>, std::less<>> post_programs;
  GlProgram* post_program(const std::string& name);
  ProbeStore probes;
  GlProgram gi_update;
  std::map<const RenderTarget*, std::unique_ptr<GiState>> gi;
  int gi_views = 0, gi_views_before = 0;  // views with GI this frame, and the frame before
  bool probes_drawn = false;  // some view drew a probe this frame
  std::set<const RenderTarget*> drawn_views;  // views past their first frame
  bool fog_drawn = false;  // some view drew volumetric fog this frame
  bool effect_ok[FX_COUNT] = {};
  bool full_kind = false;
  std::map<const RenderTarget*, std::unique_ptr<EffectBuffers>> effects;
  GLuint empty_vao = 0;
  // The positional shadow matrices as a buffer texture, refilled for the view being drawn.
  GLuint shadow_buf = 0, shadow_tex = 0;
  // Sampler objects by their packed settings, see sampler; they are deleted with the renderer.
  std::map<int, GLuint> samplers;
  float max_aniso = 1.0f;  // 1 on a software rasteriser
  bool software = false;
  int max_samples = 0;
  // any-samples queries of a multisampled prepass, one per draw, reused
  std::vector<GLuint> ms_queries;
  int max_texture = 4096;
  // Raised before drawing starts, so draws happen at 1 and up, and 0 in a last_used field means
  // not used yet.
  uint64_t frame = 0;
  // Compared with a program's frame_stamp to tell whether its frame uniforms are current. It has
  // to be raised when view, proj, cam_pos or the ViewUniforms change between draws, or a program
  // goes on with the old values.
  uint64_t view_stamp = 0;
  RenderStats frame_stats;
  std::unordered_map<NodeId, LabelCache> labels;
  std::shared_ptr<SurfaceMaterial> default_material;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  // per view
  RenderTarget* target = nullptr;
  ViewBuffers* vb = nullptr;
  RenderStats* stats = nullptr;
  // set_frame_uniforms and draw_sky read these members, so a capture that looks from elsewhere
  // sets them and puts them back.
  Mat4 view{1.0f}, proj{1.0f};
  Vec3 cam_pos{0.0f};
  float cam_near = 0.05f, cam_far = 100.0f;
  bool ortho = false;

  explicit Impl(Window& w) : window(w) {}

  bool init();
  ProgramEntry& program(const std::string& shader);
  // The scene stage (or its prepass) of `e` for the view values `u`; the
  // entry's own program when the variant cannot be made.
  // `bits`: the draw's own variant bits (draw_bits).
  GlProgram* variant(ProgramEntry& e, const ViewUniforms& u, bool prepass, uint32_t bits = 0);
  uint32_t shading_key(const ViewUniforms& u) const;
  bool build_program(const std::string& shader, ProgramEntry& e);
  GLuint sampler(bool mipmaps, const ViewportSettings& vs);
  void draw_view(RenderTarget& t, const FrameScene& scene, const CameraItem& cam, float blend);
  void add_labels(const FrameScene& scene, std::vector<DrawItem>& items, const Vec3& cam_pos);
  void set_frame_uniforms(GlProgram& p, const ViewUniforms& u);
  const PassState& state_of(const Material* m, ProgramEntry& e, PassState& scratch) const;
  void bind_material(GlProgram& p, ProgramEntry& e, const Material* m, const ViewportSettings& vs);
  // `counted` false: a prepass draw, left out of the frame's statistics
  void draw_item(const DrawItem& d, GlProgram& p, bool shadow_pass, bool counted = true);
  bool build_effects();
  // Forgets the target's history too: its next picture counts as a first frame, without temporal
  // data and without a probe capture.
  void drop_effects(const RenderTarget* t) {
    effects.erase(t);
    gi.erase(t);
    drawn_views.erase(t);
  }
  void set_frame_units(GlProgram& p);
  // the frame's units and the standard material's textures
  void set_scene_units(GlProgram& p) {
    set_frame_units(p);
    p.set("u_albedo_tex", UNIT_MATERIAL + 0);
    p.set("u_rough_tex", UNIT_MATERIAL + 1);
    p.set("u_normal_tex", UNIT_MATERIAL + 2);
  }
  GLuint volume_texture(const ImageRef& img, int depth);
  void drop_volume_textures(bool all);
  void compose();
  // The key limits a fault to one entry, however many frames or variants meet it. The messages
  // stay listed for the renderer's lifetime.
  void report(const std::string& key, const std::string& msg) {
    if (reported.insert(key).second) shader_errors.push_back(msg);
  }
};

// The order matters: GL calls need the context current, and shaders need a folder. The first
// failure fills error and returns false, which leaves ready false and render_frame without effect.
// Of the programs, the sky, glow, tone mapping, blit and standard material ones are required; the
// others cost a feature when they are missing.
bool Renderer::Impl::init() {
  if (!window.is_open()) {
    error = "no window: " + window.error();
    return false;
  }
  window.make_current();
  if (lib.folder().empty()) {
    error = "shader folder not found";
    return false;
  }
  auto load2 = [&](GlProgram& p, const char* vs, const char* fs) {
    auto v = lib.load(vs);
    auto f = lib.load(fs);
    if (!v || !f) {
      error = std::string("missing shader ") + (!v ? vs : fs);
      return false;
    }
    if (!p.build(*v, *f, fs)) {
      error = p.log();
      return false;
    }
    return true;
  };
  if (!load2(sky, "fullscreen.vert", "sky.frag") || !load2(glow_down, "fullscreen.vert", "post_glow_down.frag") ||
      !load2(glow_up, "fullscreen.vert", "post_glow_up.frag") ||
      !load2(tonemap, "fullscreen.vert", "post_tonemap.frag") || !load2(blit, "fullscreen.vert", "post_blit.frag"))
    return false;
  // The sources are kept for tonemap_variant, which compiles them again with defines. load2 has
  // just loaded the same two files, so the results are not checked a second time.
  fullscreen_vs = *lib.load("fullscreen.vert");
  tonemap_fs = *lib.load("post_tonemap.frag");
  {
    // optional: without them the background is drawn whole
    auto rv = lib.load("screen_rect.vert"), sf = lib.load("sky.frag"), pf = lib.load("depth_probe.frag");
    sky_tiles_ok = rv && sf && pf && sky_rect.build(*rv, *sf, "sky.frag#tiles") &&
                   rect_probe.build(*rv, *pf, "depth_probe.frag");
  }
  // Built now because other materials fall back to it: without the standard program there is
  // nothing to draw a failed shader with.
  if (!program(STANDARD).ok) {
    error = shader_errors.empty() ? "standard material failed" : shader_errors.back();
    return false;
  }
  // Full also asks for GL 3.3. One missing effect is enough for kind to report the lesser
  // renderer, though the effects that did build still run.
  full_kind = build_effects() && epoxy_gl_version() >= 33;
  // A core profile wants a vertex array bound for a draw even when it has no attributes to read,
  // as with the full-screen triangles.
  glGenVertexArrays(1, &empty_vao);
  glGenBuffers(1, &shadow_buf);
  glGenTextures(1, &shadow_tex);
  // A software rasteriser's anisotropic filter can take seconds a fragment
  // where texture coordinates change steeply across a pixel (long thin
  // triangles seen edge-on): there textures filter trilinearly.
  const auto* gl_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view name = gl_name ? gl_name : "";
  // The flag also turns on the occlusion queries and the depth copy of multisampled scene passes,
  // both there to spare a software rasteriser from shading hidden fragments.
  software = name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos;
  if (!software && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  // Stands in for a null material in bind_material. With vertex colours on, a mesh without a
  // material still shows the colours it carries.
  default_material = std::make_shared<SurfaceMaterial>();
  default_material->vertex_color_use = true;
  return true;
}

// A pass that cannot be made is listed once and stays off; the frame draws without it.
bool Renderer::Impl::build_effects() {
  auto make = [&](GlProgram& p, const char* fs, const char* defines = "") {
    auto v = lib.load("fullscreen.vert");
    auto f = lib.load(fs);
    if (!v || !f) {
      report(fs, std::string("missing shader ") + (!v ? "fullscreen.vert" : fs) + ": its effect is off");
      return false;
    }
    if (!p.build(*v, with_defines(*f, defines), fs)) {
      report(fs, p.log());
      return false;
    }
    return true;
  };
  // The passes that read the depth and normals of the prepass depend on this one, so it is settled
  // first.
  effect_ok[FX_PREPASS] = program(STANDARD).prepass && program(STANDARD).prepass->ok();
  effect_ok[FX_SSAO] = effect_ok[FX_PREPASS] && make(ssao, "ssao.frag") && make(ssao_blur, "ssao_blur.frag");
  effect_ok[FX_TAA] = effect_ok[FX_PREPASS] && make(taa, "taa.frag");
  effect_ok[FX_SMAA] = make(smaa, "smaa.frag");
  effect_ok[FX_EXPOSURE] = make(exposure_lum, "exposure_luminance.frag") && make(exposure_adapt, "exposure_adapt.frag");
  effect_ok[FX_SSR] =
      effect_ok[FX_PREPASS] && make(ssr, "ssr.frag") && make(ssr_mark, "ssr.frag", "#define MARK\n");
  // Indirect light is smoothed with the occlusion pass's blur program, hence the last condition.
  effect_ok[FX_SSIL] = effect_ok[FX_PREPASS] && make(ssil, "ssil.frag") && effect_ok[FX_SSAO];
  effect_ok[FX_FOG] = make(fog_inject, "fog_inject.frag") && make(fog_integrate, "fog_integrate.frag");
  // without it the filter lights every cell each frame
  effect_ok[FX_FOG_REPROJECT] = effect_ok[FX_FOG] && make(fog_reproject, "fog_reproject.frag");
  effect_ok[FX_PROBES] = true;  // drawn by the lit shaders themselves
  effect_ok[FX_GI] = make(gi_update, "gi_update.frag");
  // These two read the frame's light, shadow and probe textures from the same units as the
  // material programs. A sampler uniform stays with its program, so setting it once is enough.
  if (effect_ok[FX_GI]) set_frame_units(gi_update);
  if (effect_ok[FX_FOG]) set_frame_units(fog_inject);
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  // GL promises 16 units to a fragment stage, fewer than are wanted here, so a valid context can
  // end up in this branch. The frame then still draws, without the passes listed.
  if (units < UNITS_NEEDED) {
    report("texture units", "the context has " + std::to_string(units) +
                                " texture units: screen-space reflections, indirect light, volumetric fog and"
                                " reflection probes and global illumination are off");
    effect_ok[FX_PROBES] = effect_ok[FX_GI] = false;
    effect_ok[FX_SSR] = effect_ok[FX_SSIL] = effect_ok[FX_FOG] = false;
  }
  // what the context must render into for every pass
  GLuint t = 0, f = 0;
  // Support is found by trying: a one-texel R32F texture is attached and the framebuffer's status
  // read. The objects are deleted right away and the window's framebuffer is bound again.
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, 1, 1, 0, GL_RED, GL_FLOAT, nullptr);
  glGenFramebuffers(1, &f);
  glBindFramebuffer(GL_FRAMEBUFFER, f);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
  bool float_targets = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &f);
  glDeleteTextures(1, &t);
  if (!float_targets) {
    report("float targets", "the context cannot render into float images: automatic exposure and reflection probes are off");
    effect_ok[FX_EXPOSURE] = effect_ok[FX_PROBES] = false;
  }
  bool all = true;
  for (bool ok : effect_ok) all = all && ok;
  return all;
}

// Pastes the material's code into the shared forward stage and builds the full program, a depth
// program and a prepass from the result. It returns at the first required failure with ok still
// false; parts built by then stay in the entry, but entry_of and variant go by ok.
bool Renderer::Impl::build_program(const std::string& shader, ProgramEntry& e) {
  auto vert = lib.load("forward.vert");
  auto frag = lib.load("forward.frag");
  auto depth = lib.load("depth.frag");
  if (!vert || !frag || !depth) {
    report("forward", "missing forward.vert, forward.frag or depth.frag");
    return false;
  }
  std::string body, vbody;
  if (shader == STANDARD) {
    auto s = lib.load("standard_material.glsl");
    if (!s) {
      report("standard", "missing standard_material.glsl");
      return false;
    }
    body = *s;
  } else {
    auto s = lib.load(shader + ".frag");
    if (!s) {
      report(shader, "shader \"" + shader + "\": file " + shader + ".frag not found");
      return false;
    }
    body = *s;
    // The vertex half is optional. Where it exists, the define switches the material's vertex
    // stage on, and the entry stops counting as depth_exact.
    if (lib.exists(shader + ".vert"))
      if (auto v = lib.load(shader + ".vert")) vbody = "#define HAS_MATERIAL_VERTEX\n" + *v;
    // "// render_mode: a, b" lines set the pass state
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
      auto p = line.find("render_mode:");
      if (p == std::string::npos) continue;
      // Modes are found by substring in the rest of the line, so their order and separators do not
      // matter, and several such lines add up.
      std::string modes = line.substr(p + 12);
      auto has = [&](const char* m) { return modes.find(m) != std::string::npos; };
      if (has("blend_add")) e.state.transparent = e.state.additive = true;
      if (has("blend_mix")) e.state.transparent = true;
      if (has("cull_disabled")) e.state.cull = 0;
      if (has("cull_front")) e.state.cull = GL_FRONT;
      if (has("depth_draw_never")) e.state.depth_write = false;
      if (has("depth_test_disabled")) e.state.depth_test = false;
      if (has("unshaded")) e.unshaded = true;
      if (has("shadows_off")) e.state.casts = false;
    }
    // A blended surface does not write depth whatever the line says, or it could hide another one
    // that is drawn after it.
    if (e.state.transparent) e.state.depth_write = false;
  }
  // The text replaces the first marker; a source without the marker comes back untouched.
  auto splice = [](std::string src, const char* marker, const std::string& with) {
    auto p = src.find(marker);
    if (p != std::string::npos) src.replace(p, std::strlen(marker), with);
    return src;
  };
  std::string vs = splice(*vert, "//@VERTEX", vbody);
  std::string fs = splice(*frag, "//@MATERIAL", body);
  e.name = shader.empty() ? "standard" : shader;
  // The search runs over the raw text, so the word in a comment counts as well. That costs the
  // early depth draw and the reuse of shadow tiles, not the picture.
  e.depth_exact = vbody.empty() && (shader == STANDARD || body.find("discard") == std::string::npos);
  e.vs = vs;
  e.fs = fs;
  e.program = std::make_unique<GlProgram>();
  if (!e.program->build(vs, fs, e.name)) {
    report(shader + "#compile", e.program->log());
    return false;
  }
  // The same vertex stage under the plain depth fragment stage, so shadows follow a material that
  // moves its vertices.
  e.depth = std::make_unique<GlProgram>();
  if (!e.depth->build(vs, *depth, "depth")) {
    report(shader + "#depth", e.depth->log());
    return false;
  }
  // The prepass is the same stage with another ending; a material that
  // cannot make it is simply left out of the screen-space passes.
  {
    std::string pre = fs;
    auto v = pre.find("#version");
    auto eol = v == std::string::npos ? std::string::npos : pre.find('\n', v);
    if (eol != std::string::npos) {
      pre.insert(eol + 1, "#define PREPASS\n");
      auto pp = std::make_unique<GlProgram>();
      if (pp->build(vs, pre, "prepass"))
        e.prepass = std::move(pp);
      else
        report(shader + "#prepass", pp->log());
    }
  }
  GLint n = 0;
  // Asks which uniforms survived linking. bind_material needs the types of a shader's own
  // parameters and the values its source gives them.
  glGetProgramiv(e.program->id(), GL_ACTIVE_UNIFORMS, &n);
  for (GLint i = 0; i < n; ++i) {
    char name[256];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(e.program->id(), GLuint(i), sizeof(name), &len, &size, &type, name);
    std::string nm(name, size_t(len));
    if (auto b = nm.find('['); b != std::string::npos) nm.resize(b);
    e.uniform_types[nm] = type;
    // The u_ prefix marks the engine's uniforms, which are set elsewhere. An array gets its type
    // recorded but no default.
    if (size != 1 || nm.rfind("u_", 0) == 0) continue;
    const GLint loc = glGetUniformLocation(e.program->id(), nm.c_str());
    std::array<float, 4> d{};
    if (loc < 0) continue;
    // Nothing has set these uniforms since the program was linked, so the values read back are the
    // initialisers in the source, or zero where there is none.
    if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4) {
      glGetUniformfv(e.program->id(), loc, d.data());
    } else if (type == GL_INT || type == GL_BOOL) {
      GLint iv[4] = {};
      glGetUniformiv(e.program->id(), loc, iv);
      d[0] = float(iv[0]);
    } else {
      continue;
    }
    e.param_defaults.push_back({nm, type, d});
  }
  for (GlProgram* p : {e.program.get(), e.prepass.get()})
    if (p) set_scene_units(*p);
  e.ok = true;
  return true;
}

// fixed units of the frame-wide samplers
void Renderer::Impl::set_frame_units(GlProgram& p) {
  // Leaves p in use. As the units stay fixed, a pass need only bind its texture to its unit for
  // the programs after it to find it.
  p.use();
  p.set("u_ssao_tex", UNIT_SSAO);
  p.set("u_ssr_tex", UNIT_SSR);
  p.set("u_ssil_tex", UNIT_SSIL);
  p.set("u_vfog_tex", UNIT_FOG);
  p.set("u_probe_tex", UNIT_PROBES);
  p.set("u_gi_tex", UNIT_GI);
  p.set("u_dir_atlas", UNIT_DIR_ATLAS);
  p.set("u_pos_atlas", UNIT_POS_ATLAS);
  p.set("u_lights", UNIT_LIGHTS);
  p.set("u_cluster_grid", UNIT_GRID);
  p.set("u_cluster_items", UNIT_ITEMS);
  p.set("u_shadow_mats", UNIT_SHADOW_MATS);
  p.set("u_decals", UNIT_DECALS);
  p.set("u_decal_tex", UNIT_DECAL_TEX);
  p.set("u_scene_depth", UNIT_SCENE_DEPTH);
  p.set("u_projector_tex", UNIT_PROJECTOR);
  p.set("u_ms_depth", UNIT_MS_DEPTH);
}

// The density texture of a fog volume: its image's rows hold `depth` slices
// stacked; an image that does not split evenly has none (0).
GLuint Renderer::Impl::volume_texture(const ImageRef& img, int depth) {
  // An image 64 wide and 512 high with depth 64 makes 64 slices of 64 by 8. With depth 60 it has
  // no texture, since 512 does not divide evenly.
  if (!img || img->is_empty() || depth < 1 || depth > 512 || img->height() % depth != 0) return 0;
  VolumeTexture& vt = volume_textures[img.get()];
  // The weak pointer is checked along with the revision, because a new image can be given a freed
  // one's address and carry the same number.
  if (vt.id && vt.revision == img->revision() && !vt.image.expired()) return vt.id;
  int w = img->width(), h = img->height() / depth;
  // The red channel alone is kept, as one byte a cell: 0.5 becomes 128. Image rows are read in
  // order, so the slices follow each other as the 3D upload expects.
  std::vector<uint8_t> texels(size_t(w) * size_t(h) * size_t(depth));
  for (int y = 0; y < img->height(); ++y)
    for (int x = 0; x < w; ++x)
      texels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::lround(clampf(img->get_pixel(x, y).r, 0.0f, 1.0f) * 255.0f));
  if (vt.id) glDeleteTextures(1, &vt.id);
  vt.id = make_texture_3d(w, h, depth, GL_R8, GL_RED, GL_UNSIGNED_BYTE, texels.data(), GL_REPEAT);
  vt.image = img;
  vt.revision = img->revision();
  return vt.id;
}

// `all`: every one (no view draws fog); else those whose image is gone.
void Renderer::Impl::drop_volume_textures(bool all) {
  for (auto it = volume_textures.begin(); it != volume_textures.end();) {
    if (all || it->second.image.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = volume_textures.erase(it);
    } else {
      ++it;
    }
  }
}

// Views with the same features get the same key and share the compiled variant. Features wanted
// but not ready count already, through the keyed flags. Numbers that vary freely, such as colours
// or distances, stay uniforms, since a new key costs a compile in the middle of a frame.
uint32_t Renderer::Impl::shading_key(const ViewUniforms& u) const {
  const Environment& env = u.env;
  uint32_t k = 0;
  if (u.ssao) k |= SB_SSAO;
  if (u.ssr || u.ssr_keyed) k |= SB_SSR;
  if (u.ssil || u.ssil_keyed) k |= SB_SSIL;
  if (u.gi && !u.capture) k |= SB_GI;
  if (u.probe_count > 0 || u.probes_keyed) k |= SB_PROBES;
  if (u.vfog) k |= SB_VFOG;
  if (env.fog.enabled) k |= SB_FOG;
  if (u.decals_on && !u.capture) k |= SB_DECALS;
  if (u.dir_on) k |= SB_DIR;
  if (u.dir_on && u.csm_count > 0) k |= SB_DIR_SHADOW;
  if (u.dir_on && u.csm_count > 0 && u.dir.data.shadow_blend_splits) k |= SB_CSM_BLEND;
  if (!u.capture && u.cluster_count > 0) k |= SB_POSITIONAL;
  if (!u.capture && u.cluster_count > 0 && u.pos_shadows) k |= SB_POS_SHADOW;
  if (env.sky.kind == Environment::SkyKind::PHYSICAL) k |= SB_SKY_PHYSICAL;
  if (!u.capture && u.projector_light >= 0) k |= SB_PROJECTOR;
  if (settings.roughness_limiter.enabled) k |= SB_ROUGH_LIMIT;
  if (reflects_sky(env)) k |= SB_SKY_REFLECT;
  k |= uint32_t(taps_for(settings.directional_soft_shadow)) << SB_TAPS_SHIFT;
  k |= uint32_t(std::clamp(u.csm_count, 0, 4)) << SB_CSM_SHIFT;
  return k;
}

// A key is tried once: a failed build is stored as an empty entry, and later draws go to the
// fallback without compiling again. The fallback has every feature compiled in and is steered by
// the same uniforms, so it can take any view. For a prepass the result is null if the material has
// none; draw_list leaves such materials out beforehand.
GlProgram* Renderer::Impl::variant(ProgramEntry& e, const ViewUniforms& u, bool prepass, uint32_t bits) {
  GlProgram* fallback = prepass ? e.prepass.get() : e.program.get();
  if (!e.ok || e.fs.empty()) return fallback;
  // an unlit draw keeps only what its colour still goes through, so one
  // variant serves every view and capture
  uint32_t key = shading_key(u);
  if (bits & SB_UNSHADED) key = SB_UNSHADED | (key & (SB_FOG | SB_VFOG | SB_SKY_PHYSICAL));
  // These two describe the draw and not the lighting, so they are kept on unlit draws as well.
  key |= bits & (SB_NO_TEX | SB_MS_CULL);
  auto it = e.variants.find(key);
  if (it == e.variants.end()) {
    ShadingVariant v;
    const std::string defs = shading_defines(key);
    auto p = std::make_unique<GlProgram>();
    if (!p->build(e.vs, with_defines(e.fs, defs), e.name)) {
      report(e.name + "#variant", p->log());
    } else {
      set_scene_units(*p);
      v.program = std::move(p);
    }
    it = e.variants.emplace(key, std::move(v)).first;
  }
  ShadingVariant& v = it->second;
  // e.prepass doubles as the proof that this material can make a prepass at all; without it no
  // variant is tried. The flag goes up before the build, so a failure is not repeated.
  if (prepass && e.prepass && !v.prepass_tried) {
    v.prepass_tried = true;
    auto pp = std::make_unique<GlProgram>();
    if (pp->build(e.vs, with_defines(e.fs, shading_defines(key) + "#define PREPASS\n"), "prepass")) {
      set_scene_units(*pp);
      v.prepass = std::move(pp);
    }
  }
  GlProgram* p = prepass ? v.prepass.get() : v.program.get();
  return p ? p : fallback;
}

ProgramEntry& Renderer::Impl::program(const std::string& shader) {
  auto it = programs.find(shader);
  if (it != programs.end()) return it->second;
  // Map nodes do not move, so callers may hold the reference while other shaders are added. A
  // failed build leaves its entry with ok false and is not tried again.
  ProgramEntry& e = programs[shader];
  build_program(shader, e);
  return e;
}

GLuint Renderer::Impl::sampler(bool mipmaps, const ViewportSettings& vs) {
  int aniso = std::clamp(int(vs.anisotropy), 0, 4);
  float bias = std::isfinite(vs.texture_mipmap_bias) ? std::clamp(vs.texture_mipmap_bias, -4.0f, 4.0f) : 0.0f;
  // Packs the settings into one number: bit 0 for mipmaps, bits 1 to 3 for the anisotropy step,
  // then the bias in hundredths, offset by 1000 to stay positive. Mipmaps with step 2 and a bias
  // of -0.5 give 1 + 4 + 950 * 16 = 15205.
  int key = (mipmaps ? 1 : 0) | (aniso << 1) | (int(std::lround(bias * 100.0f)) + 1000) << 4;
  auto it = samplers.find(key);
  if (it != samplers.end()) return it->second;
  GLuint s = 0;
  glGenSamplers(1, &s);
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, bias);
  if (max_aniso > 1.0f && mipmaps) {
    // Steps 0 to 4 become 1, 2, 4, 8 and 16, cut to what the context offers.
    float a = aniso == 0 ? 1.0f : float(1 << aniso);
    glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(a, max_aniso));
  }
  samplers[key] = s;
  return s;
}

// Expects p in use, since some values go in through plain glUniform calls. The matrices, camera
// position and ortho come from the members and the rest from u and settings, so the members and u
// have to belong to the same view. A list is uploaded up to its count, and what lies beyond is
// left over from earlier views.
void Renderer::Impl::set_frame_uniforms(GlProgram& p, const ViewUniforms& u) {
  const Environment& env = u.env;
  p.set("u_view", view);
  p.set("u_proj", proj);
  p.set("u_cam_pos", cam_pos);
  p.set("u_time", u.time);
  p.set("u_target_size", u.size);
  p.set("u_decals_on", u.decals_on && !u.capture ? 1 : 0);
  p.set("u_ms_samples", u.ms_cull_samples);
  // sky
  const auto& ps = env.sky.procedural;
  const auto& ph = env.sky.physical;
  p.set("u_sky_kind", env.sky.kind == Environment::SkyKind::PHYSICAL ? 1 : 0);
  p.set("u_sky_top", ps.top_color);
  p.set("u_sky_hor", ps.horizon_color);
  p.set("u_ground_bottom", ps.ground_bottom_color);
  p.set("u_ground_hor", ps.ground_horizon_color);
  p.set("u_sky_curve", ps.curve);
  p.set("u_ground_curve", ps.ground_curve);
  p.set("u_sun_angle_max", ps.sun_angle_max);
  p.set("u_sun_curve", ps.sun_curve);
  p.set("u_sky_energy", env.sky.kind == Environment::SkyKind::PHYSICAL ? ph.energy_multiplier : ps.energy_multiplier);
  // Without a sun the sky still gets a valid direction, straight up, together with a black sun
  // colour.
  p.set("u_sun_dir", u.dir_on ? -u.dir.direction : Vec3(0.0f, 1.0f, 0.0f));
  p.set("u_sun_color", u.dir_on ? u.dir.data.color * u.dir.data.energy : Vec3(0.0f));
  p.set("u_sun_size", u.dir_on ? u.dir.data.size : 0.0f);
  p.set("u_rayleigh", ph.rayleigh_coefficient);
  p.set("u_rayleigh_color", ph.rayleigh_color);
  p.set("u_mie", ph.mie_coefficient);
  p.set("u_mie_ecc", ph.mie_eccentricity);
  p.set("u_mie_color", ph.mie_color);
  p.set("u_turbidity", ph.turbidity);
  p.set("u_sun_disk_scale", ph.sun_disk_scale);
  p.set("u_phys_ground", ph.ground_color);
  // directional light
  p.set("u_dir_on", u.dir_on ? 1 : 0);
  if (u.dir_on) {
    p.set("u_dir_to_light", -u.dir.direction);
    p.set("u_dir_color", u.dir.data.color * u.dir.data.energy);
    p.set("u_dir_mask", u.dir.data.cull_mask);
  }
  p.set("u_dir_shadow", u.csm_count > 0 ? 1 : 0);
  p.set("u_csm_count", u.csm_count);
  // Split distances and texel sizes travel as one vec4 each, a component to a split.
  Vec4 far(0.0f), texel(0.0f);
  Mat4 mats[4];
  Vec4 tiles[4];
  for (int i = 0; i < 4; ++i) {
    far[i] = u.csm[i].split_far;
    texel[i] = u.csm[i].texel_world;
    mats[i] = u.csm[i].atlas;
    tiles[i] = u.csm[i].tile;
  }
  p.set("u_csm_far", far);
  p.set("u_csm_texel", texel);
  p.set_array("u_csm", mats, 4);
  p.set_array("u_csm_tile", tiles, 4);
  p.set("u_csm_max", u.csm_max);
  p.set("u_csm_fade_from", u.csm_fade_from());
  p.set("u_csm_blend", u.dir_on && u.dir.data.shadow_blend_splits ? 1 : 0);
  // A blur that is not finite counts as 1 and such a size as 0, so a NaN from the scene does not
  // reach the filter radius.
  float blur = u.dir_on && std::isfinite(u.dir.data.shadow_blur) ? std::clamp(u.dir.data.shadow_blur, 0.0f, 8.0f) : 1.0f;
  float size = u.dir_on && std::isfinite(u.dir.data.size) ? std::clamp(u.dir.data.size, 0.0f, 10.0f) : 0.0f;
  p.set("u_dir_bias", u.dir_on ? u.dir.data.shadow_bias : 0.0f);
  p.set("u_dir_normal_bias", u.dir_on ? u.dir.data.shadow_normal_bias : 0.0f);
  p.set("u_dir_taps", taps_for(settings.directional_soft_shadow));
  // VERY_LOW takes one tap, so its radius is zero and the tap falls on the point itself. At other
  // qualities a light size of 0.5 with a blur of 1 gives (1 + 2) * 1.5 = 4.5.
  p.set("u_dir_radius", (1.0f + size * 4.0f) * blur * (settings.directional_soft_shadow == RenderQuality::VERY_LOW ? 0.0f : 1.5f));
  // clusters
  if (int l = p.location("u_cluster_dims"); l >= 0) glUniform3i(l, LightClusters::X, LightClusters::Y, LightClusters::Z);
  // Taken from the cluster grid as it was built, so that the shader slices depth in the same way.
  // clusters.build therefore has to come before the first call of this method in a view.
  p.set("u_cluster_near", clusters.near());
  p.set("u_cluster_far", clusters.far());
  p.set("u_cluster_ortho", ortho ? 1 : 0);
  p.set("u_pos_taps", taps_for(settings.positional_soft_shadow));
  p.set("u_pos_texel", u.pos_atlas > 0 ? 1.0f / float(u.pos_atlas) : 0.0f);
  p.set("u_pos_radius", settings.positional_soft_shadow == RenderQuality::VERY_LOW ? 0.0f : 1.5f);
  // ambient
  int amb_mode = 1;
  float sky_mix = env.ambient.sky_contribution;
  Vec3 amb_color = env.ambient.color;
  bool sky_bg = env.background == Environment::Background::SKY;
  // The modes are 0 for none, 1 for a flat colour and 2 for the sky. BACKGROUND turns into 2 with
  // a sky behind the scene and otherwise into 1 with the background's colour.
  switch (env.ambient.source) {
    case Environment::AmbientSource::DISABLED: amb_mode = 0; break;
    case Environment::AmbientSource::COLOR: amb_mode = 1; break;
    case Environment::AmbientSource::SKY: amb_mode = 2; break;
    case Environment::AmbientSource::BACKGROUND:
      if (sky_bg) {
        amb_mode = 2;
      } else {
        amb_mode = 1;
        amb_color = u.bg_color;
      }
      break;
  }
  if (amb_mode == 2 && !sky_bg) sky_mix = 0.0f;  // no sky to read from
  p.set("u_ambient_mode", amb_mode);
  p.set("u_ambient_color", amb_color);
  p.set("u_ambient_sky_mix", clampf(sky_mix, 0.0f, 1.0f));
  p.set("u_ambient_energy", env.ambient.energy);
  p.set("u_amb_up", u.amb_up);
  p.set("u_amb_hor", u.amb_hor);
  p.set("u_amb_down", u.amb_down);
  p.set("u_reflect_sky", reflects_sky(env) ? 1 : 0);
  p.set("u_ssao_on", u.ssao ? 1 : 0);
  p.set("u_ssao_light_affect", u.ssao_light_affect);
  p.set("u_ssao_channel_affect", u.ssao_channel_affect);
  p.set("u_ssr_on", u.ssr ? 1 : 0);
  p.set("u_ssil_on", u.ssil ? 1 : 0);
  p.set("u_vfog_on", u.vfog ? 1 : 0);
  p.set("u_vfog_length", u.vfog_length);
  p.set("u_vfog_grid", u.vfog_grid);
  p.set("u_vfog_spread", u.vfog_spread);
  p.set("u_positional_on", u.capture ? 0 : 1);
  // A capture draws without positional lights, so an index into them is withheld as well.
  p.set("u_projector_light", u.capture ? -1 : u.projector_light);
  if (u.projector_light >= 0) p.set("u_projector", u.projector);
  p.set("u_gi_on", u.gi && !u.capture ? 1 : 0);
  if (u.gi) {
    p.set("u_gi_cascades", u.gi_cascades);
    p.set("u_gi_probes", GI_PROBES);
    p.set("u_gi_energy", u.gi_energy);
    p.set("u_gi_occlusion", u.gi_occlusion ? 1 : 0);
    p.set("u_gi_sky_in", u.gi_sky ? 1 : 0);
    // A Vec3 is three packed floats, so the array goes up as one run from its first x.
    if (int l = p.location("u_gi_origin"); l >= 0) glUniform3fv(l, u.gi_cascades, &u.gi_origin[0].x);
    if (int l = p.location("u_gi_extent"); l >= 0) glUniform3fv(l, u.gi_cascades, &u.gi_extent[0].x);
  }
  p.set("u_probe_count", u.probe_count);
  if (u.probe_count > 0) {
    p.set_array("u_probe_inv", u.probe_inv, u.probe_count);
    p.set_array("u_probe_origin", u.probe_origin, u.probe_count);
    p.set_array("u_probe_params", u.probe_params, u.probe_count);
    p.set_array("u_probe_half", u.probe_half, u.probe_count);
    if (int l = p.location("u_probe_ambient"); l >= 0) glUniform3fv(l, u.probe_count, &u.probe_ambient[0].x);
    // 128 gives 7 here: the index of the one-texel level, not the number of levels, which
    // ProbeStore::ensure counts as 8.
    int levels = 0;
    while ((PROBE_SIZE >> levels) > 1) ++levels;
    p.set("u_probe_lods", float(levels));
  }
  const auto& rl = settings.roughness_limiter;
  p.set("u_rough_limit_on", rl.enabled ? 1 : 0);
  p.set("u_rough_limit_amount", clamp_finite(rl.amount, 0.0f, 1.0f, 0.25f));
  p.set("u_rough_limit_max", clamp_finite(rl.limit, 0.0f, 1.0f, 0.18f));
  // fog
  p.set("u_fog_on", env.fog.enabled ? 1 : 0);
  p.set("u_fog_color", env.fog.light_color * env.fog.light_energy);
  p.set("u_fog_density", env.fog.density);
  p.set("u_fog_height", env.fog.height);
  p.set("u_fog_height_density", env.fog.height_density);
  p.set("u_fog_aerial", sky_bg ? clampf(env.fog.aerial_perspective, 0.0f, 1.0f) : 0.0f);
}

// A shader material's state was read from its source once and sits in the entry, which serves a
// null material too. A surface material can change between frames, so its state is worked out into
// the caller's s, and the returned reference lives no longer than s.
const PassState& Renderer::Impl::state_of(const Material* m, ProgramEntry& e, PassState& s) const {
  if (!m || m->kind() != Material::Kind::SURFACE) return e.state;
  auto* sm = static_cast<const SurfaceMaterial*>(m);
  s = PassState();
  s.additive = sm->blend_mode == SurfaceMaterial::BlendMode::ADD;
  s.transparent = s.additive || sm->transparency == SurfaceMaterial::Transparency::ALPHA;
  s.cull = sm->cull_mode == SurfaceMaterial::CullMode::BACK    ? GL_BACK
           : sm->cull_mode == SurfaceMaterial::CullMode::FRONT ? GL_FRONT
                                                                : 0;
  // OPAQUE_ONLY writes depth unless the surface is blended; a choice other than these two writes
  // none.
  s.depth_write = sm->depth_draw == SurfaceMaterial::DepthDraw::ALWAYS ||
                  (sm->depth_draw == SurfaceMaterial::DepthDraw::OPAQUE_ONLY && !s.transparent);
  s.depth_test = !sm->no_depth_test;
  // Alpha scissor does not count as transparent here, so such a surface still casts.
  s.casts = !s.transparent;
  return s;
}

// Materials share programs, so a value that one of them may leave out has to be set back here, or
// the draw would show the previous material's. Textures go to the lowest units, with sampler
// objects made from the view's settings; callers unbind those samplers when their list is done.
void Renderer::Impl::bind_material(GlProgram& p, ProgramEntry& e, const Material* m, const ViewportSettings& vs) {
  // Set ahead of the branch because a shader material has no such value, and the last surface
  // material's would linger.
  p.set("u_proximity_fade", 0.0f);
  if (!m || m->kind() == Material::Kind::SURFACE) {
    auto* sm = static_cast<const SurfaceMaterial*>(m ? m : default_material.get());
    const float fade = std::isfinite(sm->proximity_fade) ? std::max(sm->proximity_fade, 0.0f) : 0.0f;
    p.set("u_proximity_fade", fade);
    p.set("u_albedo", sm->albedo);
    p.set("u_use_vcolor", sm->vertex_color_use ? 1 : 0);
    p.set("u_vcolor_srgb", sm->vertex_color_is_srgb ? 1 : 0);
    p.set("u_roughness", sm->roughness);
    p.set("u_metallic", sm->metallic);
    p.set("u_normal_scale", sm->normal_scale);
    p.set("u_emission", sm->emission_enabled ? sm->emission * sm->emission_energy : Vec3(0.0f));
    p.set("u_uv_scale", sm->uv1_scale);
    p.set("u_uv_offset", sm->uv1_offset);
    p.set("u_triplanar", sm->triplanar ? 1 : 0);
    p.set("u_triplanar_world", sm->triplanar_world ? 1 : 0);
    p.set("u_tri_sharp", sm->triplanar_sharpness);
    p.set("u_unshaded", sm->unshaded ? 1 : 0);
    // -1 turns the test off, as no alpha lies below it.
    p.set("u_alpha_scissor",
          sm->transparency == SurfaceMaterial::Transparency::ALPHA_SCISSOR ? sm->alpha_scissor : -1.0f);
    p.set("u_receive_shadows", sm->shadows_disabled ? 0 : 1);
    const ImageRef* texs[3] = {&sm->albedo_texture, &sm->roughness_texture, &sm->normal_texture};
    const char* flags[3] = {"u_has_albedo_tex", "u_has_rough_tex", "u_has_normal_tex"};
    for (int i = 0; i < 3; ++i) {
      // A texture that cannot be had turns its flag off, so the shader does not sample whatever an
      // earlier material left on the unit.
      const GpuTexture* t = *texs[i] ? cache.texture(**texs[i], i == 0, frame) : nullptr;
      p.set(flags[i], t ? 1 : 0);
      if (!t) continue;
      glActiveTexture(GLenum(GL_TEXTURE0 + UNIT_MATERIAL + i));
      glBindTexture(GL_TEXTURE_2D, t->id);
      glBindSampler(GLuint(UNIT_MATERIAL + i), sampler(t->mipmaps, vs));
    }
    glActiveTexture(GL_TEXTURE0);
    return;
  }
  auto* shm = static_cast<const ShaderMaterial*>(m);
  p.set("u_receive_shadows", 1);
  // Parameters this material leaves out go back to the source's own values first; those it gives
  // follow below. The location is asked of p, since a variant may have compiled the parameter out.
  for (const auto& [name, type, d] : e.param_defaults) {
    if (shm->params.count(name)) continue;
    const int loc = p.location(name);
    if (loc < 0) continue;
    switch (type) {
      case GL_FLOAT: glUniform1f(loc, d[0]); break;
      case GL_FLOAT_VEC2: glUniform2f(loc, d[0], d[1]); break;
      case GL_FLOAT_VEC3: glUniform3f(loc, d[0], d[1], d[2]); break;
      case GL_FLOAT_VEC4: glUniform4f(loc, d[0], d[1], d[2], d[3]); break;
      default: glUniform1i(loc, int(d[0])); break;
    }
  }
  // A value of whatever type becomes four floats, and the uniform's type decides how many of them
  // are used. A single number spreads over the components: 0.5 on a vec3 gives (0.5, 0.5, 0.5).
  for (const auto& [name, v] : shm->params) {
    auto it = e.uniform_types.find(name);
    if (it == e.uniform_types.end()) continue;
    int loc = p.location(name);
    if (loc < 0) continue;
    std::vector<float> f;
    if (v.is_number() || v.is_bool()) {
      f.push_back(v.is_bool() ? (v.as_bool() ? 1.0f : 0.0f) : float(v.as_float()));
    } else if (v.is_vec3()) {
      Vec3 q = v.as_vec3();
      f = {q.x, q.y, q.z};
    } else if (v.is_array()) {
      for (const Value& x : v.as_array())
        if (f.size() < 4) f.push_back(float(x.as_float()));
    }
    // NaN or infinity would spread from one surface into the blurs and the history of later
    // passes, so such a component becomes 0.
    for (float& x : f)
      if (!std::isfinite(x)) x = 0.0f;
    while (f.size() < 4) f.push_back(f.empty() ? 0.0f : f.back());
    switch (it->second) {
      case GL_FLOAT: glUniform1f(loc, f[0]); break;
      case GL_FLOAT_VEC2: glUniform2f(loc, f[0], f[1]); break;
      case GL_FLOAT_VEC3: glUniform3f(loc, f[0], f[1], f[2]); break;
      // An array of three numbers reads as an opaque colour: the fourth component is 1 and not a
      // copy of the third.
      case GL_FLOAT_VEC4: glUniform4f(loc, f[0], f[1], f[2], v.is_array() && v.as_array().size() < 4 ? 1.0f : f[3]); break;
      case GL_INT:
      // Converting a float beyond the range of int is undefined, hence the bound.
      case GL_BOOL: glUniform1i(loc, int(std::clamp(f[0], -1e9f, 1e9f))); break;
      default: break;
    }
  }
  int unit = 0;
  for (const auto& [name, img] : shm->textures) {
    if (unit >= MAX_MATERIAL_TEXTURES || !img) continue;
    // A texture the shader does not declare takes no unit, so it cannot crowd out one that is
    // used.
    if (e.uniform_types.find(name) == e.uniform_types.end()) continue;
    const GpuTexture* t = cache.texture(*img, false, frame);
    if (!t) continue;
    glActiveTexture(GLenum(GL_TEXTURE0 + UNIT_MATERIAL + unit));
    glBindTexture(GL_TEXTURE_2D, t->id);
    glBindSampler(GLuint(UNIT_MATERIAL + unit), sampler(t->mipmaps, vs));
    // Set at each binding, because the unit depends on which textures came before it in this
    // material.
    p.set(name, UNIT_MATERIAL + unit);
    ++unit;
  }
  glActiveTexture(GL_TEXTURE0);
}

// Draws one surface with p in use and the pipeline state set by the caller, and leaves its vertex
// array bound. A surface that the uploaded mesh lacks, or that is not valid, draws nothing and is
// not counted. Depth-only callers pass shadow_pass to skip the uniforms that shading alone needs.
void Renderer::Impl::draw_item(const DrawItem& d, GlProgram& p, bool shadow_pass, bool counted) {
  GpuMesh& gm = cache.mesh(*d.mesh, frame);
  if (d.surface >= gm.surfaces.size()) return;
  const GpuSurface& s = gm.surfaces[d.surface];
  if (!s.valid) return;
  p.set("u_model", d.model);
  p.set("u_billboard", d.billboard);
  // joints come as three rows each; the count also switches skinning on
  int joints = d.joints ? int(d.joints->size() / 3) : 0;
  // Twelve vectors make 4 joints. The count is sent for rigid meshes too, as 0, or the skeleton of
  // the previous draw would bend them.
  p.set("u_joint_count", joints);
  if (joints > 0) {
    p.set_array("u_joints", d.joints->data(), joints * 3);
    if (!shadow_pass && counted) ++stats->skinned;
  }
  if (!shadow_pass) {
    p.set("u_layers", d.layers);
    p.set("u_has_normals", s.has_normals ? 1 : 0);
  }
  if (d.multimesh) {
    GpuInstances& gi = cache.instances(*d.multimesh, gm, frame);
    if (d.surface >= gi.vaos.size() || !gi.vaos[d.surface]) return;
    glBindVertexArray(gi.vaos[d.surface]);
    // The scene's count and the buffer's may differ, and drawing past the end of the buffer would
    // read undefined instances.
    int n = std::min(d.instances, gi.count);
    glDrawElementsInstanced(GL_TRIANGLES, s.index_count, GL_UNSIGNED_INT, nullptr, n);
    if (!counted) {
    } else if (shadow_pass) {
      ++stats->shadow_draw_calls;
    } else {
      ++stats->draw_calls;
      stats->triangles += int64_t(s.index_count / 3) * n;
    }
  } else {
    glBindVertexArray(s.vao);
    glDrawElements(GL_TRIANGLES, s.index_count, GL_UNSIGNED_INT, nullptr);
    if (!counted) {
    } else if (shadow_pass) {
      ++stats->shadow_draw_calls;
    } else {
      ++stats->draw_calls;
      stats->triangles += s.index_count / 3;
    }
  }
}

// Turns labels into ordinary draw items, so that culling, sorting and blending treat them like
// other surfaces. Text, colours and quad are redone when the node's revision moves on; position,
// layers and billboard mode are read anew each frame.
void Renderer::Impl::add_labels(const FrameScene& scene, std::vector<DrawItem>& items, const Vec3& eye) {
  for (const LabelItem& li : scene.labels) {
    const LabelData& ld = li.node->label();
    LabelCache& lc = labels[li.node->id()];
    lc.last_used = frame;
    if (lc.revision != li.node->revision() || !lc.mesh) {
      lc.revision = li.node->revision();
      Image img = text.render(ld.text, std::clamp(ld.font_size, 4, 256), ld.color, std::clamp(ld.outline_size, 0, 64),
                              ld.outline_color);
      // Cleared ahead of the check, so that text which renders to nothing does not go on showing
      // its old picture. Such a label has no mesh and is tried again the next frame.
      lc.mesh = nullptr;
      if (img.is_empty()) continue;
      float ps = std::isfinite(ld.pixel_size) ? std::clamp(ld.pixel_size, 1e-5f, 1.0f) : 0.005f;
      // The quad is measured in world units: 200 pixels at 0.005 make it 1 unit wide.
      lc.size = Vec2(float(img.width()), float(img.height())) * ps;
      lc.mesh = PrimitiveMesh::mesh(PrimitiveMesh::quad(lc.size));
      lc.material = std::make_shared<SurfaceMaterial>();
      lc.material->unshaded = true;
      lc.material->transparency = SurfaceMaterial::Transparency::ALPHA;
      lc.material->cull_mode = SurfaceMaterial::CullMode::DISABLED;
      lc.material->no_depth_test = ld.no_depth_test;
      auto image = std::make_shared<Image>(std::move(img));
      image->mipmaps = true;
      lc.material->albedo_texture = image;
      lc.mesh->set_surface_material(0, lc.material);
    }
    if (!lc.mesh) continue;
    Transform xf = li.xform;
    if (ld.fixed_size) {
      // Growing with the distance to the eye cancels the perspective shrink, so the label keeps
      // its size on screen. The floor keeps the scale above zero when the eye sits in the label.
      float dist = glm::length(xf.origin - eye);
      xf.basis = xf.basis.scaled(Vec3(std::max(dist, 0.01f)));
    }
    DrawItem d;
    d.mesh = lc.mesh;
    d.material = lc.material;
    d.model = xf.to_mat4();
    // The whole diagonal serves as radius, so the bounds still hold when a billboard turns the
    // quad toward the camera.
    float r = glm::length(lc.size) * std::max(1.0f, xf.basis.scale().x);
    d.world_aabb = Aabb(xf.origin - Vec3(r), Vec3(2.0f * r));
    d.layers = ld.layers;
    d.cast_shadows = false;
    d.billboard = ld.billboard == LabelData::Billboard::ENABLED ? 1 : ld.billboard == LabelData::Billboard::Y_ONLY ? 2 : 0;
    items.push_back(std::move(d));
  }
}

// The sections depend on each other in order: effects are settled before the projection is
// jittered, shadow tiles and light tables before a lit program runs, captures before the view's
// own passes, and the prepass before what reads it. A flag in u such as ssao goes up once its
// texture is ready, so an earlier lit draw leaves that feature unused.
void Renderer::Impl::draw_view(RenderTarget& t, const FrameScene& scene, const CameraItem& cam, float /*blend*/) {
  const ViewportSettings& vs = t.settings();
  RenderStats& st = t.stats;
  stats = &st;
  ++view_stamp;
  int w = vb->width, h = vb->height;
  float aspect = float(w) / float(std::max(h, 1));
  const CameraData& cd = cam.node->camera();
  Transform cx = cam.xform;
  // Scale is taken out of the camera's basis, or a scaled parent would stretch the view.
  cx.basis = cx.basis.orthonormalized();
  view = glm::inverse(cx.to_mat4());
  proj = cam.node->projection_matrix(aspect);
  cam_pos = cx.origin;
  ortho = cd.projection == CameraData::Projection::ORTHOGONAL;
  // These two feed the shadow, cluster and soft particle ranges; the projection itself comes from
  // the camera node.
  cam_near = std::isfinite(cd.near) && cd.near > 0 ? cd.near : 0.05f;
  cam_far = std::isfinite(cd.far) && cd.far > cam_near ? cd.far : 4000.0f;
  Mat4 vp = proj * view;
  Plane planes[6];
  // Taken from the matrix without jitter, so an object at the edge of the view is not culled in
  // one frame and kept in the next.
  frustum_planes(vp, planes);
  uint32_t mask = cd.cull_mask;

  ViewUniforms u;
  u.env = scene.has_environment ? scene.environment : Environment();

  // The side of the view against the window's: shadow maps and the fog's
  // grid follow it, so that split views cost about what one whole view does.
  float share = std::sqrt(std::clamp(t.rect.w, 0.0f, 1.0f) * std::clamp(t.rect.h, 0.0f, 1.0f));
  if (!std::isfinite(share)) share = 1.0f;
  // A quarter of the window gives 0.5 and a side by side half about 0.71. The floor of 0.25 keeps
  // the maps of very small views from becoming too coarse.
  share = std::clamp(share, 0.25f, 1.0f);

  // Effects in use this frame; the buffers of the others are freed at once.
  const CameraAttributes& ca = scene.camera_attributes;
  // An effect runs if it is asked for, its programs were built and, in the lines below, its
  // buffers can be made. Losing a buffer turns its flag off here, so later code has just the flag
  // to test.
  bool ssao_on = u.env.ssao.enabled && effect_ok[FX_SSAO];
  bool taa_on = vs.taa && effect_ok[FX_TAA];
  bool smaa_on = vs.smaa && effect_ok[FX_SMAA];
  bool exposure_on = ca.auto_exposure && effect_ok[FX_EXPOSURE];
  bool ssr_on = u.env.ssr.enabled && effect_ok[FX_SSR];
  bool ssil_on = u.env.ssil.enabled && effect_ok[FX_SSIL];
  bool fog_on = u.env.volumetric_fog.enabled && effect_ok[FX_FOG];
  auto& fxp = effects[&t];
  if (!fxp) fxp = std::make_unique<EffectBuffers>();
  EffectBuffers& fx = *fxp;
  if (ssao_on || taa_on || ssr_on || ssil_on) {
    // These four read the prepass, so they go down together when its buffers cannot be made.
    if (!fx.ensure_prepass(w, h)) ssao_on = taa_on = ssr_on = ssil_on = false;
  }
  if (!(ssao_on || taa_on || ssr_on || ssil_on)) fx.drop_prepass();
  // reflections and indirect light read last frame's lit picture
  if ((ssr_on || ssil_on) && !fx.ensure_prev(w, h)) ssr_on = ssil_on = false;
  if (!(ssr_on || ssil_on)) fx.drop_prev();
  // Half size rounds down and stays at least 1: a side of 1081 gives 540.
  auto part = [&](bool half, int n) { return half ? std::max(1, n / 2) : n; };
  if (ssr_on && !fx.ensure_ssr(part(settings.ssr_half_size, w), part(settings.ssr_half_size, h))) ssr_on = false;
  if (!ssr_on) fx.drop_ssr();
  if (ssil_on && !fx.ensure_ssil(part(settings.ssil.half_size, w), part(settings.ssil.half_size, h))) ssil_on = false;
  if (!ssil_on) fx.drop_ssil();
  // The keyed flags record what the view wants. u.ssr and u.ssil follow later, once last frame's
  // picture exists and the pass has run.
  u.ssr_keyed = ssr_on;
  u.ssil_keyed = ssil_on;
  // A setting of 64 gives a quarter view a grid 32 cells wide and high. The number of slices is
  // left alone, as a view's depth does not shrink with its rectangle.
  int fog_size = std::clamp(int(std::lround(float(std::clamp(settings.volumetric_fog.size, 8, 256)) * share)), 8, 256);
  int fog_depth = std::clamp(settings.volumetric_fog.depth, 8, 256);
  if (fog_on && !fx.ensure_fog(fog_size, fog_size, fog_depth)) fog_on = false;
  if (!fog_on) fx.drop_fog();
  if (ssao_on && !fx.ensure_ao(part(settings.ssao.half_size, w), part(settings.ssao.half_size, h))) ssao_on = false;
  if (!ssao_on) fx.drop_ao();
  const SampleCounts ao_counts = sample_counts(settings.ssao.quality, settings.ssao.adaptive_target,
                                               ao_samples_for(settings.ssao.quality), AO_FLOOR, AO_CEILING);
  const SampleCounts il_counts = sample_counts(settings.ssil.quality, settings.ssil.adaptive_target,
                                               il_samples_for(settings.ssil.quality), IL_FLOOR, IL_CEILING);
  // without its estimate a pass takes the ceiling everywhere
  bool ao_adaptive = ssao_on && ao_counts.adaptive && fx.ensure_importance(fx.ao_importance, fx.ao_w, fx.ao_h);
  if (!ao_adaptive) fx.drop_importance(fx.ao_importance);
  bool il_adaptive = ssil_on && il_counts.adaptive && fx.ensure_importance(fx.il_importance, fx.il_w, fx.il_h);
  if (!il_adaptive) fx.drop_importance(fx.il_importance);
  if (taa_on && !fx.ensure_history(w, h)) taa_on = false;
  if (!taa_on) fx.drop_history();
  if (smaa_on && !fx.ensure_ldr(w, h)) smaa_on = false;
  if (!smaa_on) fx.drop_ldr();
  if (exposure_on && !fx.ensure_exposure()) exposure_on = false;
  if (!exposure_on) fx.drop_exposure();
  // Kept for the reprojections, which would otherwise shift the history by a fraction of a pixel
  // from frame to frame.
  Mat4 unjittered_vp = vp;
  const Mat4 unjittered_proj = proj;  // the sun's splits: a jitter would redraw them every frame
  if (taa_on) {
    // a new sub-pixel offset each frame; the history gathers them
    uint64_t i = fx.jitter_index++ % 16 + 1;
    // The 16 offsets lie within half a pixel of the centre; the first is (0, -1/6).
    Vec2 j(halton(i, 2) - 0.5f, halton(i, 3) - 0.5f);
    // Multiplied on after the projection, the shift is scaled by w and so survives the perspective
    // divide as a constant offset. One pixel is 2 / width in device coordinates, which explains
    // the factor.
    Mat4 shift = glm::translate(Mat4(1.0f), Vec3(2.0f * j.x / float(w), 2.0f * j.y / float(h), 0.0f));
    proj = shift * proj;
    vp = proj * view;
  }
  u.size = Vec2(float(w), float(h));
  u.time = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
  u.bg_color = u.env.background == Environment::Background::COLOR ? u.env.background_color : Vec3(clear_color);
  const Environment& env = u.env;

  // --- culling
  std::vector<DrawItem> items = scene.items;
  // The list is complete after this call. visible, the casters and the draw lists keep pointers
  // into it, so nothing may be added later.
  add_labels(scene, items, cam_pos);
  std::vector<const DrawItem*> visible;
  visible.reserve(items.size());
  for (const DrawItem& d : items) {
    bool ok = (d.layers & mask) != 0;
    if (ok && (d.vis_begin > 0.0f || d.vis_end > 0.0f)) {
      float dist = glm::length(d.world_aabb.center() - cam_pos);
      // The range is half open: from 10 to 50 an object shows at 10 and not at 50, so two detail
      // levels that meet at 50 do not both appear. An end of 0 means no limit.
      ok = dist >= d.vis_begin && (d.vis_end <= 0.0f || dist < d.vis_end);
    }
    if (ok) ok = aabb_in(planes, d.world_aabb);
    if (ok)
      visible.push_back(&d);
    else
      ++st.objects_culled;
  }
  st.objects_drawn = int(visible.size());
  st.skins_in_bind_pose = scene.skins_in_bind_pose;

  // --- lights
  const LightItem* sun = nullptr;
  std::vector<const LightItem*> positional;
  for (const LightItem& l : scene.lights) {
    if (l.kind == Light3D::Kind::DIRECTIONAL) {
      // The first directional light with energy becomes the sun; further ones are passed over.
      if (!sun && l.data.energy != 0.0f) sun = &l;
      continue;
    }
    float r = std::isfinite(l.data.range) ? std::clamp(l.data.range, 0.0f, 1e5f) : 0.0f;
    // A light whose sphere misses the view cannot light anything seen in it, so it takes no place
    // in the table and no shadow tiles.
    if (r <= 0.0f || l.data.energy == 0.0f || !sphere_in(planes, l.position, r)) continue;
    positional.push_back(&l);
  }
  // The near to far order carries meaning further down: the limits on lights, shadow tiles and fog
  // lights drop the far ones, and the projected picture goes to the nearest light that has one.
  std::sort(positional.begin(), positional.end(), [&](const LightItem* a, const LightItem* b) {
    return glm::length(a->position - cam_pos) < glm::length(b->position - cam_pos);
  });
  if (positional.size() > size_t(LightClusters::MAX_LIGHTS)) positional.resize(LightClusters::MAX_LIGHTS);
  if (sun) {
    u.dir_on = true;
    u.dir = *sun;
  }

  // ambient from the sky: three directions of the sky function, evaluated on the CPU side once per view
  // would duplicate the shader; instead read them back from a tiny draw is overkill, so use the sky's
  // own colours: the gradient sky's zenith, horizon and ground, the physical sky's tints.
  if (env.sky.kind == Environment::SkyKind::PROCEDURAL) {
    float e = env.sky.procedural.energy_multiplier;
    u.amb_up = env.sky.procedural.top_color * e;
    u.amb_hor = env.sky.procedural.horizon_color * e;
    u.amb_down = (env.sky.procedural.ground_bottom_color * 0.5f + env.sky.procedural.ground_horizon_color * 0.5f) * e;
  } else {
    float e = env.sky.physical.energy_multiplier;
    // Without a sun the physical sky's ambient keeps its tints at full strength instead of turning
    // black.
    Vec3 sun_c = sun ? sun->data.color * sun->data.energy : Vec3(1.0f);
    u.amb_up = env.sky.physical.rayleigh_color * e * 0.8f * sun_c;
    u.amb_hor = glm::mix(env.sky.physical.rayleigh_color, env.sky.physical.mie_color, 0.5f) * e * 0.8f * sun_c;
    u.amb_down = env.sky.physical.ground_color * e * sun_c;
  }

  // From here the passes start from known state, whatever the last view or the overlay left
  // behind.
  glBindVertexArray(empty_vao);
  GpuCache::set_attribute_defaults();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);

  ProgramEntry& std_entry = program(STANDARD);
  // Surface materials, null and shaders that did not build end up with the standard entry.
  // material_of then turns a failed shader material into null, so that the standard program is
  // given default_material's values and not the parameters of a shader it is not running.
  auto entry_of = [&](const Material* m) -> ProgramEntry& {
    if (m && m->kind() == Material::Kind::SHADER) {
      auto* sm = static_cast<const ShaderMaterial*>(m);
      ProgramEntry& e = program(ShaderLibrary::base_name(sm->shader));
      if (e.ok) return e;
    }
    return std_entry;
  };
  auto material_of = [&](const DrawItem& d) -> const Material* {
    const Material* m = d.material.get();
    if (m && m->kind() == Material::Kind::SHADER && !entry_of(m).ok) return nullptr;
    if (m && m->kind() == Material::Kind::SHADER &&
        &entry_of(m) == &std_entry)  // its shader is missing: standard look
      return nullptr;
    return m;
  };

  // --- depth passes
  // Shadow maps sized to the view's share of the window: a quarter-window
  // view takes half the side of each tile (the texel on screen stays alike).
  auto shadow_share = [&](int size) {
    // Rounded down to a multiple of 64: a side by side half of a 4096 map comes to 2896 and is cut
    // to 2880. The floor is 256, or the whole map where that is smaller.
    int used = int(std::lround(float(size) * share));
    return std::clamp(used / 64 * 64, std::min(size, 256), size);
  };
  // The casters of a shadow view and the signature of what they draw.
  struct Caster {
    const DrawItem* item;
    GlProgram* depth;
    GLenum cull;
  };
  // Refilled by casters_of and read by draw_casters, so the two have to run as a pair with no
  // other shadow view in between.
  std::vector<Caster> casters;
  // Walks the full item list and not the visible one, since an object outside the view can throw
  // its shadow into it. What shapes the depth picture goes into the signature: the view and its
  // tile, then the mesh, model, cull side, material, instances and joints of a caster. When a
  // caster moves, appears or leaves, the value changes and the tile is drawn again.
  auto casters_of = [&](const ShadowView& sv, uint32_t light_mask) {
    Plane sp[6];
    frustum_planes(sv.view_proj, sp);
    casters.clear();
    ShadowSignature sig;
    sig.add(sv.view_proj);
    sig.add(Vec4(float(sv.px), float(sv.py), float(sv.size), float(light_mask)));
    for (const DrawItem& d : items) {
      if (!d.cast_shadows || (d.layers & light_mask) == 0 || !aabb_in(sp, d.world_aabb)) continue;
      const Material* m = material_of(d);
      ProgramEntry& e = entry_of(m);
      PassState scratch;
      const PassState& ps = state_of(m, e, scratch);
      if (!ps.casts) continue;
      if (auto* sm = dynamic_cast<const SurfaceMaterial*>(m); sm && sm->unshaded && sm->billboard) continue;
      casters.push_back({&d, e.depth.get(), ps.cull});
      sig.add(e.depth.get());
      sig.add(d.mesh.get());
      sig.add(d.mesh->revision());
      sig.add(d.surface);
      sig.add(d.model);
      sig.add(d.billboard);
      sig.add(ps.cull);
      if (d.material) sig.add(d.material->revision());
      if (d.multimesh) {
        sig.add(d.multimesh);
        sig.add(d.multimesh->revision());
        sig.add(d.instances);
      }
      if (d.joints) sig.add_bytes(d.joints->data(), d.joints->size() * sizeof(Vec4));
      // a material's own vertex stage or discard may follow the clock
      if (!e.depth_exact) sig.add(u.time);
    }
    // 0 stands for a tile that has not been drawn, so a signature that comes out as 0 is moved to
    // 1.
    return std::max<uint64_t>(sig.value(), 1);
  };
  auto draw_casters = [&](const ShadowView& sv) {
    glViewport(sv.px, sv.py, sv.size, sv.size);
    for (const Caster& c : casters) {
      GlProgram& dp = *c.depth;
      dp.use();
      // The clock is the same for the whole view, so a program is told once. The matrices below
      // differ between tiles and are set per caster.
      if (dp.frame_stamp != view_stamp) {
        dp.frame_stamp = view_stamp;
        dp.set("u_time", u.time);
      }
      // view_proj already holds the light's view, so the identity takes the place of the view
      // matrix.
      dp.set("u_view", Mat4(1.0f));
      dp.set("u_proj", sv.view_proj);
      if (c.cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(c.cull);
      } else {
        glDisable(GL_CULL_FACE);
      }
      draw_item(*c.item, dp, true);
    }
  };
  // Clears one tile and draws its casters, unless it already holds them.
  auto redraw_tile = [&](const ShadowView& sv, uint64_t sig, uint64_t& drawn) {
    if (sig == drawn) return;
    // glClear heeds the scissor but not the viewport, so without it the clear would wipe the
    // neighbouring tiles too.
    glEnable(GL_SCISSOR_TEST);
    glScissor(sv.px, sv.py, sv.size, sv.size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    draw_casters(sv);
    drawn = sig;
  };
  // an atlas made anew holds none of what was drawn
  auto atlases_kept = [&] {
    if (shadows.directional_generation() != dir_generation) dir_drawn.fill({});
    if (shadows.positional_generation() != pos_generation) pos_tiles.drawn.fill(0);
    dir_generation = shadows.directional_generation();
    pos_generation = shadows.positional_generation();
  };

  if (sun && sun->data.shadow_enabled) {
    int count = sun->data.shadow_mode == LightData::DirectionalShadowMode::ORTHOGONAL          ? 1
                : sun->data.shadow_mode == LightData::DirectionalShadowMode::PARALLEL_2_SPLITS ? 2
                                                                                               : 4;
    int size = std::min(settings.directional_shadow_size, max_texture);
    float max_dist = std::isfinite(sun->data.shadow_max_distance) ? sun->data.shadow_max_distance : 100.0f;
    max_dist = std::clamp(max_dist, cam_near * 2.0f, cam_far);
    if (shadows.ensure_directional(size, settings.directional_shadow_16_bits)) {
      int used = shadow_share(size);
      atlases_kept();
      // Uses the projection without jitter and the used part of the atlas, and fills u.csm.
      // csm_count is set after the tiles are drawn; if the atlas could not be made it stays 0,
      // which gives a sun without shadows.
      ShadowMaps::cascades(view, unjittered_proj, sun->direction, count, max_dist, cam_near, size, u.csm, used);
      glBindFramebuffer(GL_FRAMEBUFFER, shadows.directional_fbo());
      glDepthMask(GL_TRUE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pushes the stored depth back a little, and more on slopes, so that a lit surface does not
      // shadow itself.
      glPolygonOffset(1.5f, 2.0f);
      // only the tiles the splits take, and only those whose casters or view changed
      for (int i = 0; i < count; ++i) {
        const ShadowView& sv = u.csm[i];
        const uint64_t sig = casters_of(sv, sun->data.cull_mask);
        SplitDrawn& mine = dir_drawn[size_t(i)];
        // The same signature means the tile still holds this picture, drawn for this view or an
        // earlier one.
        if (sig == mine.sig) continue;
        // another split count lays the tiles out otherwise: what this one
        // covers of their old tiles is lost
        for (SplitDrawn& o : dir_drawn)
          if (o.px < sv.px + sv.size && sv.px < o.px + o.size && o.py < sv.py + sv.size && sv.py < o.py + o.size)
            o.sig = 0;
        // The loop above may have zeroed this split's own record as well, which does no harm:
        // redraw_tile draws and stores the new signature. The rectangle is noted afterwards, so
        // that the overlap test sees the old one.
        redraw_tile(sv, sig, mine.sig);
        mine.px = sv.px;
        mine.py = sv.py;
        mine.size = sv.size;
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
      u.csm_count = count;
      u.csm_max = max_dist;
      st.cascades = count;
    }
  }

  // positional shadows and the packed light table
  std::vector<LightClusters::Packed> packed;
  std::vector<Vec4> spheres;
  std::vector<float> fog_energy;  // each packed light's share in the volumetric fog
  std::vector<Vec4> shadow_mats;  // 6 texels per matrix: columns, uv rectangle, penumbra
  int pos_size = std::clamp(vs.positional_shadow_atlas_size, RendererSettings::MIN_SHADOW_SIZE,
                            std::min(RendererSettings::MAX_SHADOW_SIZE, max_texture));
  int pos_used = shadow_share(pos_size);
  bool pos_atlas_ready = false;  // some light of this view has its tiles
  // A light's tiles do not depend on the camera: the views of one world in a
  // frame share them, each light drawn once. A view whose new lights do not
  // fit beside the others' starts the atlas over for itself.
  PositionalTiles& pt = pos_tiles;
  const bool bits16 = vs.positional_shadow_16_bits;
  // Another world, size, share or depth format makes the stored signatures meaningless, so the
  // tiles are dealt out afresh.
  if (pt.world != t.world() || pt.size != pos_size || pt.used != pos_used || pt.bits16 != bits16)
    pt.reset(t.world(), pos_size, pos_used, bits16);
  auto tiles_of = [&](const LightItem& l) {
    auto it = l.id == NO_NODE ? pt.first.end() : pt.first.find(l.id);
    return it == pt.first.end() ? -1 : it->second;
  };
  {
    // A trial run that adds up the tiles of shadow lights not placed yet, six for an omni light
    // and one for a spot. If one would not fit while older tiles take up room, the atlas starts
    // over now, ahead of the first placement, so that tiles handed out to this view are not lost
    // halfway through it.
    bool drops = false;
    int tiles = pt.tiles;
    for (const LightItem* l : positional) {
      int need = l->kind == Light3D::Kind::OMNI ? 6 : 1;
      if (!l->data.shadow_enabled || tiles_of(*l) >= 0) continue;
      if (tiles + need <= ShadowMaps::POSITIONAL_TILES)
        tiles += need;
      else
        drops = true;
    }
    if (drops && pt.tiles > 0) pt.reset(t.world(), pos_size, pos_used, bits16);
  }
  for (const LightItem* l : positional) {
    LightClusters::Packed pk;
    const LightData& ld = l->data;
    float range = std::clamp(ld.range, 0.01f, 1e5f);
    bool omni = l->kind == Light3D::Kind::OMNI;
    // -2 marks an omni light: no cosine is that low, so a direction tested against it passes all
    // round.
    float cos_angle = omni ? -2.0f : std::cos(deg_to_rad(std::clamp(ld.spot_angle, 0.1f, 89.9f)));
    int base = -1;
    int need = omni ? 6 : 1;
    int tile = ld.shadow_enabled ? tiles_of(*l) : -1;
    // A light that does not fit keeps tile -1 and is drawn without a shadow.
    const bool fresh = ld.shadow_enabled && tile < 0 && pt.tiles + need <= ShadowMaps::POSITIONAL_TILES;
    // The atlas is made when the first light needs a tile in it. Should that fail, the light goes
    // unshadowed and the next one tries again. A remade atlas has lost its tiles, which
    // atlases_kept notices before one is used.
    if (fresh && !pt.ready) {
      pt.ready = shadows.ensure_positional(pos_size, bits16);
      atlases_kept();
    }
    if (fresh && pt.ready) {
      tile = pt.tiles;
      pt.tiles += need;
      if (l->id != NO_NODE) pt.first[l->id] = tile;
      // Only the rows of tiles taken so far are cleared, and one texel
      // beyond: a filter tap at a tile's edge reads its neighbour's border.
      const int rows = (pt.tiles + ShadowMaps::POSITIONAL_GRID - 1) / ShadowMaps::POSITIONAL_GRID;
      if (rows > pt.cleared_rows) {
        const int tp = pos_used / ShadowMaps::POSITIONAL_GRID;
        const int y0 = pt.cleared_rows * tp;
        glBindFramebuffer(GL_FRAMEBUFFER, shadows.positional_fbo());
        glDepthMask(GL_TRUE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, y0, pos_used, std::min(rows * tp + 1, pos_used) - y0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        pt.cleared_rows = rows;
      }
    }
    if (tile >= 0) {
      pos_atlas_ready = true;
      // Index of the light's first matrix in the table. A matrix takes 6 texels, so matrix 2
      // begins at texel 12; the faces of an omni light follow one another.
      base = int(shadow_mats.size() / 6);
      // the penumbra: filter blur, light size (metres) and the tile's half-angle tangent
      float fov = omni ? 95.0f : std::clamp(ld.spot_angle * 2.0f + 2.0f, 2.0f, 170.0f);
      Vec4 penumbra(clamp_finite(ld.shadow_blur, 0.0f, 8.0f, 1.0f), clamp_finite(ld.size, 0.0f, 10.0f, 0.0f),
                    std::tan(deg_to_rad(fov * 0.5f)), 0.0f);
      // Framebuffer and depth offset are set up at the first face that needs drawing, so a light
      // whose tiles still hold causes no state changes.
      bool bound = false;
      for (int f = 0; f < need; ++f) {
        ShadowView sv = omni ? ShadowMaps::omni_view(l->position, f, range, tile + f, pos_size, pos_used)
                             : ShadowMaps::spot_view(l->position, l->direction, ld.spot_angle, range, tile, pos_size, pos_used);
        const uint64_t sig = casters_of(sv, ld.cull_mask);
        uint64_t& drawn = pt.drawn[size_t(tile + f)];
        if (sig != drawn && !bound) {
          bound = true;
          glBindFramebuffer(GL_FRAMEBUFFER, shadows.positional_fbo());
          glDepthMask(GL_TRUE);
          glEnable(GL_POLYGON_OFFSET_FILL);
          glPolygonOffset(1.5f, 2.0f);
        }
        redraw_tile(sv, sig, drawn);
        for (int c = 0; c < 4; ++c) shadow_mats.push_back(sv.atlas[c]);
        shadow_mats.push_back(sv.tile);
        shadow_mats.push_back(penumbra);
      }
      if (bound) glDisable(GL_POLYGON_OFFSET_FILL);
      ++st.shadowed_lights;
    }
    if (!omni && ld.projector && !ld.projector->is_empty() && u.projector_light < 0) {
      // the nearest such light (the list runs near to far)
      if (const GpuTexture* pt = cache.texture(*ld.projector, false, frame)) {
        const Vec3 dir = safe_normalized(l->direction);
        // lookAt needs an up vector that is not parallel to the view direction, so a nearly
        // vertical light uses z.
        const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
        const float fov = 2.0f * deg_to_rad(std::clamp(ld.spot_angle, 0.1f, 89.9f));
        u.projector = glm::perspective(fov, 1.0f, 0.05f, std::max(range, 0.1f)) *
                      glm::lookAt(l->position, l->position + dir, up);
        // The light itself is packed further down in this pass of the loop, so the present size is
        // the index it will get.
        u.projector_light = int(packed.size());
        glActiveTexture(GL_TEXTURE0 + UNIT_PROJECTOR);
        glBindTexture(GL_TEXTURE_2D, pt->id);
        glActiveTexture(GL_TEXTURE0);
      }
    }
    // Four texels to a light: position and range, colour and attenuation, direction and cone
    // cosine, then spot falloff, matrix index (-1 without shadow), layer mask and size. The
    // shaders read the same layout, so a change here has to be made there too.
    pk.t[0] = Vec4(l->position, range);
    pk.t[1] = Vec4(ld.color * ld.energy, std::isfinite(ld.attenuation) ? std::clamp(ld.attenuation, 0.0f, 8.0f) : 1.0f);
    pk.t[2] = Vec4(l->direction, cos_angle);
    pk.t[3] = Vec4(std::isfinite(ld.spot_attenuation) ? ld.spot_attenuation : 1.0f, float(base),
                   float(ld.cull_mask & GeometryInstance3D::LAYER_MASK_ALL), ld.size);
    // packed, fog_energy and spheres grow together, and the fog pass uses one index for the three;
    // skipping one of the pushes would shift the lights after it.
    packed.push_back(pk);
    fog_energy.push_back(clamp_finite(ld.volumetric_fog_energy, 0.0f, 100.0f, 1.0f));
    Vec3 c = Vec3(view * Vec4(l->position, 1.0f));
    spheres.push_back(Vec4(c, range));
  }
  u.pos_atlas = pos_atlas_ready ? pos_size : 0;
  u.cluster_count = int(packed.size());
  // Read before the filler row goes in below, which is there just to keep the buffer from being
  // empty.
  u.pos_shadows = !shadow_mats.empty();
  st.lights = int(packed.size());
  decals.prepare(scene.decals, view, cam_pos, [&](const Vec3& c, float r) { return sphere_in(planes, c, r); });
  u.decals_on = decals.count() > 0;
  st.decals = decals.count();
  // The spheres are given in view space, since the grid is laid out along the view. Its far end
  // stops at 1000 however far the camera sees.
  clusters.build(packed, spheres, proj, ortho, cam_near, std::min(cam_far, 1000.0f), decals.spheres());
  clusters.upload_and_bind(UNIT_LIGHTS, UNIT_GRID, UNIT_ITEMS);
  decals.upload_and_bind(UNIT_DECALS, UNIT_DECAL_TEX, settings.decal_filter, max_aniso);
  if (shadow_mats.empty()) shadow_mats.push_back(Vec4(0.0f));
  glBindBuffer(GL_TEXTURE_BUFFER, shadow_buf);
  // New storage for each view lets the driver keep the old contents for draws still waiting,
  // instead of stalling until they are done.
  glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(shadow_mats.size() * sizeof(Vec4)), shadow_mats.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW_MATS);
  glBindTexture(GL_TEXTURE_BUFFER, shadow_tex);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, shadow_buf);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0 + UNIT_DIR_ATLAS);
  glBindTexture(GL_TEXTURE_2D, shadows.directional_texture());
  glActiveTexture(GL_TEXTURE0 + UNIT_POS_ATLAS);
  glBindTexture(GL_TEXTURE_2D, shadows.positional_texture());
  glActiveTexture(GL_TEXTURE0);

  // One draw with its choices made. A null material means the standard look, with entry then
  // pointing at the standard program. The pointers reach into the item list and the program map,
  // which both outlive the draw lists.
  struct Pending {
    const DrawItem* item;
    const Material* material;
    ProgramEntry* entry;
    PassState state;
    float dist;
    bool hidden = false;  // no sample met the depth test in the prepass
    int query = -1;       // its any-samples query there
  };
  auto pending_of = [&](const DrawItem* d) {
    const Material* m = material_of(*d);
    ProgramEntry& e = entry_of(m);
    PassState scratch;
    PassState ps = state_of(m, e, scratch);
    return Pending{d, m, &e, ps, glm::length(d->world_aabb.center() - cam_pos)};
  };
  std::vector<Pending> opaque, transparent;
  for (const DrawItem* d : visible) {
    Pending p = pending_of(d);
    (p.state.transparent ? transparent : opaque).push_back(p);
  }
  // near to far: the rasteriser skips what the depth test already hides
  std::stable_sort(opaque.begin(), opaque.end(), [](const Pending& a, const Pending& b) { return a.dist < b.dist; });
  // Blending needs far surfaces first. render_priority goes ahead of distance, so a higher one is
  // laid over the rest. Equal entries keep their scene order, which stops them from swapping
  // between frames.
  std::stable_sort(transparent.begin(), transparent.end(), [](const Pending& a, const Pending& b) {
    int pa = a.material ? a.material->render_priority : 0, pb = b.material ? b.material->render_priority : 0;
    if (pa != pb) return pa < pb;
    return a.dist > b.dist;
  });
  // `pre`: the prepass, opaque surfaces that write depth only; `counted`
  // false leaves the draws out of the frame's statistics
  // `with`: other frame values than the view's (a probe's capture)
  // A draw that meets the depth test may throw its hidden fragments away
  // before shading them.
  auto lit_bits = [](const Pending& p, const ViewUniforms& vu) {
    return draw_bits(p.material) | (vu.ms_cull_samples > 0 && p.state.depth_test ? SB_MS_CULL : 0u);
  };
  // Walks the list in the order given and changes program, uniforms and material just where they
  // differ from the previous draw. Frame uniforms go in once per program and view_stamp, so a
  // caller with new view values has to raise the stamp first. The pipeline state is left as the
  // last draw needed it.
  auto draw_list = [&](std::vector<Pending>& list, bool pre, bool counted = true, const ViewUniforms* with = nullptr) {
    const ViewUniforms& vu = with ? *with : u;
    // A pointer equal to no material. Null cannot serve, as it is a valid choice here and means
    // the default material. The value is compared and not followed.
    const Material* bound = reinterpret_cast<const Material*>(1);
    GlProgram* cur = nullptr;
    for (Pending& p : list) {
      // A surface skipped here is missing from the prepass depth too, so the screen-space passes
      // see what lies behind it.
      if (pre && (!p.entry->prepass || !p.state.depth_write)) continue;
      if (p.hidden) continue;
      GlProgram& prog = *variant(*p.entry, vu, pre, lit_bits(p, vu));
      if (&prog != cur) {
        prog.use();
        cur = &prog;
        // Material values live in the program, so after a switch they have to be set again even if
        // the material is the same.
        bound = reinterpret_cast<const Material*>(1);
        if (prog.frame_stamp != view_stamp) {
          prog.frame_stamp = view_stamp;
          set_frame_uniforms(prog, vu);
        }
      }
      if (p.material != bound) {
        bind_material(prog, *p.entry, p.material, vs);
        bound = p.material;
      }
      const PassState& ps = p.state;
      if (ps.cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(ps.cull);
      } else {
        glDisable(GL_CULL_FACE);
      }
      glDepthMask(ps.depth_write ? GL_TRUE : GL_FALSE);
      if (ps.depth_test) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
      if (ps.transparent) {
        glEnable(GL_BLEND);
        if (ps.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glDisable(GL_BLEND);
      }
      int billboard = p.item->billboard;
      if (!billboard && p.material && p.material->kind() == Material::Kind::SURFACE &&
          static_cast<const SurfaceMaterial*>(p.material)->billboard)
        billboard = 1;
      if (billboard != p.item->billboard) {
        // The material may ask for a billboard where the item does not. A copy carries the change,
        // since the item itself is shared with shadow passes and captures.
        DrawItem copy = *p.item;
        copy.billboard = billboard;
        draw_item(copy, prog, false, !pre && counted);
      } else {
        draw_item(*p.item, prog, false, !pre && counted);
      }
    }
  };

  // the background at the far plane: drawn after the opaque objects, it
  // shades only the pixels they left uncovered
  // pixel corners to normalised device coordinates, clipped to the view
  auto screen_rect = [&](int x0, int y0, int x1, int y1) {
    // The last tile may reach past the edge: at width 1000 the corner at 1024 is taken back to
    // 1000, which maps to 1.
    auto nx = [&](int x) { return 2.0f * float(std::min(x, w)) / float(w) - 1.0f; };
    auto ny = [&](int y) { return 2.0f * float(std::min(y, h)) / float(h) - 1.0f; };
    return Vec4(nx(x0), ny(y0), nx(x1), ny(y1));
  };
  // `tiles`: per screen tile of SKY_TILE pixels, row by row, whether the
  // background shows in it; empty: draw it whole
  auto draw_sky = [&](const ViewUniforms& vu, const std::vector<char>& tiles = {}) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Pins the background to depth 1, the cleared value. LEQUAL lets it pass where nothing was
    // drawn, and a nearer surface still hides it.
    glDepthRange(1.0, 1.0);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    GlProgram& sp = tiles.empty() ? sky : sky_rect;
    sp.use();
    set_frame_uniforms(sp, vu);
    // Takes a pixel back into the world. It reads the members, so during a capture it is the
    // matrix of the face being drawn.
    sp.set("u_inv_view_proj", glm::inverse(proj * view));
    sp.set("u_bg_sky", env.background == Environment::Background::SKY ? 1 : 0);
    sp.set("u_bg_color", vu.bg_color);
    sp.set("u_fog_sky_affect", env.fog.sky_affect);
    sp.set("u_vfog_tex", UNIT_FOG);
    sp.set("u_vfog_sky_affect", clamp_finite(env.volumetric_fog.sky_affect, 0.0f, 1.0f, 1.0f));
    sp.set("u_ms_depth", UNIT_MS_DEPTH);
    glBindVertexArray(empty_vao);
    if (tiles.empty()) {
      glDrawArrays(GL_TRIANGLES, 0, 3);
    } else {
      // a run of shown tiles in a row is one rectangle
      const int nx = (w + SKY_TILE - 1) / SKY_TILE, ny = (h + SKY_TILE - 1) / SKY_TILE;
      for (int ty = 0; ty < ny; ++ty)
        for (int tx = 0; tx < nx;) {
          if (!tiles[size_t(ty * nx + tx)]) {
            ++tx;
            continue;
          }
          int end = tx;
          while (end < nx && tiles[size_t(ty * nx + end)]) ++end;
          sp.set("u_rect", screen_rect(tx * SKY_TILE, ty * SKY_TILE, end * SKY_TILE, (ty + 1) * SKY_TILE));
          glDrawArrays(GL_TRIANGLES, 0, 6);
          tx = end;
        }
    }
    glDepthRange(0.0, 1.0);
    glDepthFunc(GL_LESS);
  };

  // --- reflection probes: the captures that are due, then the table the lit shaders read
  if (effect_ok[FX_PROBES] && !scene.probes.empty() && probes.ensure()) {
    // Tells render_frame to keep the store; a frame in which no view gets this far frees it.
    probes_drawn = true;
    struct Near {
      const ProbeItem* item;
      Vec3 half;
      float dist;
    };
    std::vector<Near> near;
    for (const ProbeItem& pi : scene.probes) {
      Vec3 half = pi.xform.basis.scale() * pi.node->probe().size * 0.5f;
      // A box without thickness has no inverse, which probe_row would need.
      if (!is_finite(half) || std::min({half.x, half.y, half.z}) <= 1e-3f) continue;
      if (!sphere_in(planes, pi.xform.origin, glm::length(half))) continue;
      near.push_back({&pi, half, glm::length(pi.xform.origin - cam_pos)});
    }
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.dist < b.dist; });
    if (near.size() > size_t(MAX_PROBES)) near.resize(MAX_PROBES);
    u.probes_keyed = !near.empty();
    std::vector<ProbeStore::Due> due;
    for (const Near& n : near)
      due.push_back({probes.slot_for(n.item->node->id(), frame), probe_capture_key(*n.item),
                     n.item->node->probe().update_mode == ReflectionProbeData::UpdateMode::ALWAYS});
    // one capture a frame and none in a view's first, so that a view shows
    // at once and the cost spreads over the frames after it
    int take = drawn_views.count(&t) && probes.captured_in != frame ? probes.next_capture(due) : -1;
    // due and near share their index. listed falls behind when a probe has no capture yet, which
    // keeps the uniform arrays free of gaps.
    int listed = 0;
    for (size_t i = 0; i < near.size(); ++i) {
      const ProbeItem& pi = *near[i].item;
      const ReflectionProbeData& pd = pi.node->probe();
      const int slot = due[i].slot;
      ProbeStore::Slot& sl = probes.slots[slot];
      if (int(i) == take) {
        // Marks the slot as holding this key, so the probe is not due again until its settings or
        // transform change, or its turn comes if it updates continually.
        sl.key = due[i].key;
        sl.taken = frame;
        probes.captured_in = frame;
        Vec3 origin = probe_origin(pi);
        // The drawing lambdas read the members, so the view's own values are set aside here and
        // put back after the capture.
        Mat4 keep_view = view, keep_proj = proj;
        Vec3 keep_pos = cam_pos;
        bool keep_ortho = ortho;
        // A copy with the screen-bound features off: occlusion, reflections and fog belong to the
        // pixels of the view. The probe count goes to 0 because a capture that sampled the probe
        // texture would read the array it is drawing into.
        ViewUniforms cu = u;
        cu.capture = true;
        cu.ssao = cu.ssr = cu.ssil = cu.vfog = false;
        cu.ssr_keyed = cu.ssil_keyed = cu.probes_keyed = false;
        cu.probe_count = 0;
        cu.size = Vec2(float(PROBE_SIZE));
        if (!pd.enable_shadows) cu.csm_count = 0;
        // Without a distance of its own the capture reaches as far as the full diagonal of the
        // box, and at least 1 unit.
        float reach = pd.max_distance > 0.0f ? clamp_finite(pd.max_distance, 0.1f, 1e4f, 100.0f)
                                             : std::max(2.0f * glm::length(near[i].half), 1.0f);
        // Ninety degrees and a square picture make the six faces meet without gap or overlap.
        proj = glm::perspective(glm::radians(90.0f), 1.0f, 0.05f, reach);
        ortho = false;
        cam_pos = origin;
        probes.capture(slot, origin, [&](const Mat4& face_view) {
          view = face_view;
          // The faces differ in their view matrix, so programs have to take the frame uniforms
          // again.
          ++view_stamp;
          // The background goes first here and writes no depth, so the objects drawn after it
          // cover it.
          if (!pd.interior) draw_sky(cu);
          Plane fp[6];
          frustum_planes(proj * view, fp);
          std::vector<Pending> list;
          for (const DrawItem& d : items) {
            if ((d.layers & pd.cull_mask) == 0 || !aabb_in(fp, d.world_aabb)) continue;
            Pending p = pending_of(&d);
            if (!p.state.transparent) list.push_back(p);
          }
          // Grouped by program rather than by distance, which saves program switches; the depth
          // test still sorts out what is in front.
          std::stable_sort(list.begin(), list.end(), [](const Pending& a, const Pending& b) { return a.entry < b.entry; });
          draw_list(list, false, false, &cu);
        });
        view = keep_view;
        proj = keep_proj;
        cam_pos = keep_pos;
        ortho = keep_ortho;
        // Programs used for the faces hold the capture's uniforms, and a new stamp makes them take
        // the view's again.
        ++view_stamp;
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // A bound sampler object overrides the filtering of the texture itself, and later passes
        // put their own inputs on these units.
        for (int k = 0; k < MAX_MATERIAL_TEXTURES; ++k) glBindSampler(GLuint(k), 0);
      }
      if (sl.key == 0) continue;  // not captured yet
      ProbeRow row = probe_row(pi, near[i].half, slot);
      u.probe_inv[listed] = row.inv;
      u.probe_origin[listed] = row.origin;
      u.probe_params[listed] = row.params;
      u.probe_half[listed] = row.half;
      u.probe_ambient[listed] = row.ambient;
      ++listed;
    }
    u.probe_count = listed;
    glActiveTexture(GL_TEXTURE0 + UNIT_PROBES);
    glBindTexture(GL_TEXTURE_2D_ARRAY, probes.tex);
    glActiveTexture(GL_TEXTURE0);
  }
  drawn_views.insert(&t);

  // --- prepass and ambient occlusion, read by the scene pass
  if (ssao_on || taa_on || ssr_on || ssil_on) {
    glBindFramebuffer(GL_FRAMEBUFFER, fx.pre_fbo);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Drawn with the jittered projection like the scene pass, so that depth and normals fall on
    // the same pixels as the picture they serve.
    draw_list(opaque, true);
    // The list leaves depth writes and culling as its last draw needed them; the code below
    // expects the defaults.
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (int i = 0; i < MAX_MATERIAL_TEXTURES; ++i) glBindSampler(GLuint(i), 0);
  }
  // Blurs tex[0] along x into tex[1] and back along y, `passes` times,
  // weighing neighbours by the view distance each texel carries in alpha.
  auto depth_blur = [&](const uint32_t fbo[2], const uint32_t tex[2], float sharpness, int passes) {
    ssao_blur.use();
    ssao_blur.set("u_src", 0);
    ssao_blur.set("u_sharpness", clamp_finite(sharpness, 0.0f, 1.0f, 0.98f));
    glActiveTexture(GL_TEXTURE0);
    // Each round reads tex[0], writes tex[1] and comes back, so the result is in tex[0] even with
    // zero passes. The viewport is the one counted_pass left, which has the size of these
    // textures.
    for (int i = 0; i < std::clamp(passes, 0, 6); ++i) {
      for (int dir = 0; dir < 2; ++dir) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo[1 - dir]);
        glBindTexture(GL_TEXTURE_2D, tex[dir]);
        ssao_blur.set("u_dir", dir == 0 ? Vec2(1.0f, 0.0f) : Vec2(0.0f, 1.0f));
        glDrawArrays(GL_TRIANGLES, 0, 3);
      }
    }
  };
  // Draws a screen-space pass `p` (its inputs bound) into `fbo` with the
  // counts `c`: when adaptive, first its importance estimate at a quarter
  // of the size, with few samples, then the pass reading it.
  auto counted_pass = [&](GlProgram& p, GLuint fbo, int pw, int ph, const SampleCounts& c,
                          const EffectBuffers::Importance* im) {
    // u_adaptive is 1 while the estimate is made, 2 for the pass that reads it and 0 for fixed
    // counts. Unit 3 is used because the callers' inputs sit on units 0 to 2.
    if (im) {
      glBindFramebuffer(GL_FRAMEBUFFER, im->fbo);
      glViewport(0, 0, im->w, im->h);
      p.set("u_adaptive", 1);
      p.set("u_samples", IMPORTANCE_SAMPLES);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glActiveTexture(GL_TEXTURE3);
      glBindTexture(GL_TEXTURE_2D, im->tex);
      glActiveTexture(GL_TEXTURE0);
      p.set("u_importance", 3);
      p.set("u_ceiling", c.ceiling);
      p.set("u_spend", c.spend);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, pw, ph);
    p.set("u_adaptive", im ? 2 : 0);
    p.set("u_samples", im ? c.samples : c.adaptive ? c.ceiling : c.samples);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (im) {
      // Taken off the unit again, as the next estimate renders into this very texture.
      glActiveTexture(GL_TEXTURE3);
      glBindTexture(GL_TEXTURE_2D, 0);
      glActiveTexture(GL_TEXTURE0);
    }
  };
  if (ssao_on) {
    const Environment::Ssao& so = env.ssao;
    const RenderingSettings::Ssao& sq = settings.ssao;
    // A full-screen triangle must not be rejected for its depth or its facing.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(empty_vao);
    ssao.use();
    ssao.set("u_depth", 0);
    ssao.set("u_normal", 1);
    ssao.set("u_proj", proj);
    ssao.set("u_view_rot", Mat3(view));
    ssao.set("u_radius", clamp_finite(so.radius, 0.01f, 100.0f, 1.0f));
    ssao.set("u_intensity", clamp_finite(so.intensity, 0.0f, 100.0f, 2.0f));
    ssao.set("u_power", clamp_finite(so.power, 0.01f, 100.0f, 1.5f));
    ssao.set("u_detail", clamp_finite(so.detail, 0.0f, 5.0f, 0.5f));
    ssao.set("u_horizon", clamp_finite(so.horizon, 0.0f, 1.0f, 0.06f));
    set_fade(ssao, sq.fadeout_from, sq.fadeout_to);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fx.pre_depth);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fx.pre_normal);
    glActiveTexture(GL_TEXTURE0);
    counted_pass(ssao, fx.ao_fbo[0], fx.ao_w, fx.ao_h, ao_counts, ao_adaptive ? &fx.ao_importance : nullptr);
    depth_blur(fx.ao_fbo, fx.ao_tex, so.sharpness, sq.blur_passes);
    glActiveTexture(GL_TEXTURE0 + UNIT_SSAO);
    glBindTexture(GL_TEXTURE_2D, fx.ao_tex[0]);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    u.ssao = true;
    u.ssao_light_affect = clamp_finite(so.light_affect, 0.0f, 1.0f, 0.0f);
    u.ssao_channel_affect = clamp_finite(so.ao_channel_affect, 0.0f, 1.0f, 0.0f);
  }

  // --- reflections and indirect light from last frame's picture
  Mat4 reproject = fx.prev_lit_view_proj * glm::inverse(view);
  // Prepares a pass over the prepass and last frame's picture but does not draw; the caller adds
  // its own values first. reproject takes a point from this frame's view space to the clip space
  // the previous picture was drawn in, so a surface at rest is found again after the camera has
  // moved.
  auto screen_pass = [&](GlProgram& p, GLuint fbo, int pw, int ph) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(empty_vao);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, pw, ph);
    p.use();
    p.set("u_depth", 0);
    p.set("u_normal", 1);
    p.set("u_prev", 2);
    p.set("u_proj", proj);
    p.set("u_view_rot", Mat3(view));
    p.set("u_reproject", reproject);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fx.pre_depth);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fx.pre_normal);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, fx.prev_tex);
    glActiveTexture(GL_TEXTURE0);
  };
  // Without a previous picture the pass is left out, and u.ssr stays false for that frame.
  if (ssr_on && fx.prev_valid) {
    const Environment::Ssr& sr = env.ssr;
    if (fx.ssr_stencil) {
      // rough pixels, the sky and rays back at the camera send no ray: the
      // march skips them by the stencil, and they keep the clear
      screen_pass(ssr_mark, fx.ssr_fbo, fx.ssr_w, fx.ssr_h);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClearStencil(0);
      glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      glEnable(GL_STENCIL_TEST);
      // The fragments the marking program keeps write 1 into the stencil with colour writes off.
      // After that the test lets the march run where the stencil is 1.
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glStencilFunc(GL_EQUAL, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    screen_pass(ssr, fx.ssr_fbo, fx.ssr_w, fx.ssr_h);
    ssr.set("u_steps", std::clamp(sr.max_steps, 1, 512));
    ssr.set("u_max_distance", std::min(cam_far, 60.0f));
    ssr.set("u_fade_in", clamp_finite(sr.fade_in, 0.0f, 100.0f, 0.15f));
    ssr.set("u_fade_out", clamp_finite(sr.fade_out, 0.01f, 100.0f, 2.0f));
    ssr.set("u_tolerance", clamp_finite(sr.depth_tolerance, 0.01f, 100.0f, 0.2f));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_STENCIL_TEST);
    glActiveTexture(GL_TEXTURE0 + UNIT_SSR);
    glBindTexture(GL_TEXTURE_2D, fx.ssr_tex);
    u.ssr = true;
  }
  if (ssil_on && fx.prev_valid) {
    const Environment::Ssil& si = env.ssil;
    const RenderingSettings::Ssil& sq = settings.ssil;
    // Sets the inputs; counted_pass binds the target again, because an estimate may be drawn into
    // another one before it.
    screen_pass(ssil, fx.il_fbo[0], fx.il_w, fx.il_h);
    ssil.set("u_radius", clamp_finite(si.radius, 0.01f, 100.0f, 5.0f));
    ssil.set("u_intensity", clamp_finite(si.intensity, 0.0f, 100.0f, 1.0f));
    ssil.set("u_normal_rejection", clamp_finite(si.normal_rejection, 0.0f, 1.0f, 1.0f));
    set_fade(ssil, sq.fadeout_from, sq.fadeout_to);
    counted_pass(ssil, fx.il_fbo[0], fx.il_w, fx.il_h, il_counts, il_adaptive ? &fx.il_importance : nullptr);
    depth_blur(fx.il_fbo, fx.il_tex, si.sharpness, sq.blur_passes);
    glActiveTexture(GL_TEXTURE0 + UNIT_SSIL);
    glBindTexture(GL_TEXTURE_2D, fx.il_tex[0]);
    u.ssil = true;
  }
  glActiveTexture(GL_TEXTURE0);

  // --- global illumination: probe cascades around the camera
  bool gi_on = env.sdfgi.enabled && effect_ok[FX_GI];
  int gi_count = std::clamp(env.sdfgi.cascades, 1, GI_MAX_CASCADES);
  auto& gip = gi[&t];
  if (gi_on && !gip) gip = std::make_unique<GiState>();
  if (gi_on && !gip->ensure(gi_count)) gi_on = false;
  // gip refers into the map and is dead after this; the code below touches it only while gi_on
  // holds.
  if (!gi_on) gi.erase(&t);
  if (gi_on) {
    GiState& g = *gip;
    const Environment::Sdfgi& sg = env.sdfgi;
    const RenderingSettings::Sdfgi& sq = settings.sdfgi;
    float cell = clamp_finite(sg.min_cell_size, 0.02f, 10.0f, 0.2f);
    float y_scale = clamp_finite(sg.y_scale, 0.25f, 1.0f, 0.75f);
    // Done in each frame, relit or not, because the origins and extents copied to u below have to
    // match the camera's present place.
    g.place(items, cam_pos, cell, y_scale);
    bool sky = sg.read_sky_light && env.background == Environment::Background::SKY;
    // With several views, each one's probes are relit in turn, so that a
    // frame lights about one view's worth; a cascade not lit at all yet is
    // lit at once.
    const int turns = std::max(gi_views_before, 1);
    const bool fresh = std::any_of(g.cascades, g.cascades + g.count, [](const GiState::Cascade& c) { return c.young < 0; });
    // With two views the even frames relight the first and the odd frames the second: gi_views
    // counts the views met so far in this frame.
    if (fresh || frame % uint64_t(turns) == uint64_t(gi_views % turns)) {
      GlProgram& gp = gi_update;
      gp.use();
      set_frame_uniforms(gp, u);
      gp.set("u_receive_shadows", 1);
      // Has to come after set_frame_uniforms, which wrote the sun's tap count from the quality
      // setting.
      gp.set("u_dir_taps", 1);
      gp.set("u_view_far", u.csm_max);
      g.update(gp, empty_vao, sg, sq, sky);
      ++st.gi_updates;
    }
    ++gi_views;
    for (int c = 0; c < gi_count; ++c) {
      u.gi_origin[c] = g.cascades[c].origin;
      u.gi_extent[c] = g.cascades[c].extent;
    }
    glActiveTexture(GL_TEXTURE0 + UNIT_GI);
    glBindTexture(GL_TEXTURE_3D, g.probes);
    glActiveTexture(GL_TEXTURE0);
    // Raised after the update, so the relighting itself ran with u_gi_on at 0.
    u.gi = true;
    u.gi_cascades = gi_count;
    u.gi_energy = clamp_finite(sg.energy, 0.0f, 16.0f, 1.0f);
    u.gi_sky = sky;
    u.gi_occlusion = sg.use_occlusion;
  }

  // --- volumetric fog: the cell grid slice by slice, then its integral
  if (fog_on) {
    const Environment::VolumetricFog& vf = env.volumetric_fog;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(empty_vao);
    glBindFramebuffer(GL_FRAMEBUFFER, fx.fog_fbo);
    const Vec4 grid(float(fx.fog_w), float(fx.fog_h), float(fx.fog_d), float(fx.fog_cols));
    u.vfog_grid = grid;
    u.vfog_length = clamp_finite(vf.length, 0.1f, 1e4f, 64.0f);
    u.vfog_spread = clamp_finite(vf.detail_spread, 0.1f, 8.0f, 2.0f);
    GlProgram& fi = fog_inject;
    fi.use();
    set_frame_uniforms(fi, u);
    fi.set("u_receive_shadows", 1);
    // the probes' plain blend: a cell stands on no surface for the occlusion
    // test to be taken from, and the grid is coarser than the probes' spacing
    fi.set("u_gi_occlusion", 0);
    fi.set("u_inv_proj", glm::inverse(proj));
    fi.set("u_inv_view", glm::inverse(view));
    fi.set("u_vol_length", u.vfog_length);
    fi.set("u_vol_spread", u.vfog_spread);
    fi.set("u_density", clamp_finite(vf.density, 0.0f, 100.0f, 0.0f));
    fi.set("u_albedo", glm::clamp(vf.albedo, Vec3(0.0f), Vec3(1.0f)));
    Vec3 emission = vf.emission * clamp_finite(vf.emission_energy, 0.0f, 1e4f, 0.0f);
    fi.set("u_emission", is_finite(emission) ? glm::max(emission, Vec3(0.0f)) : Vec3(0.0f));
    fi.set("u_anisotropy", clamp_finite(vf.anisotropy, -0.95f, 0.95f, 0.2f));
    fi.set("u_ambient_inject", clamp_finite(vf.ambient_inject, 0.0f, 16.0f, 0.0f));
    fi.set("u_gi_inject", clamp_finite(vf.gi_inject, 0.0f, 16.0f, 1.0f));
    fi.set("u_sun_fog_energy", sun ? clamp_finite(sun->data.volumetric_fog_energy, 0.0f, 100.0f, 1.0f) : 0.0f);
    int fog_lights = std::min(int(fog_energy.size()), MAX_FOG_LIGHTS);
    if (fog_lights > 0)
      if (int l = fi.location("u_light_fog_energy"); l >= 0) glUniform1fv(l, fog_lights, fog_energy.data());
    // A slice's cells lie on one plane of view depth: only the lights whose
    // sphere crosses that plane can reach them.
    struct FogLight {
      int index;
      float near, far;  // view depths the sphere spans
    };
    std::vector<FogLight> fog_reach;
    for (int k = 0; k < fog_lights; ++k) {
      const Vec4& sp = spheres[size_t(k)];
      // View space looks down -z, so -sp.z is the depth of the light's centre. A light at depth 20
      // with range 5 spans 15 to 25. Those that end behind the eye or begin past the grid are
      // dropped.
      if (fog_energy[size_t(k)] <= 0.0f || -sp.z - sp.w > u.vfog_length || -sp.z + sp.w <= 0.0f) continue;
      fog_reach.push_back({k, -sp.z - sp.w, -sp.z + sp.w});
    }
    const int slice_lights_at = fi.location("u_slice_lights");
    auto slice_lights = [&](int z) {
      // Slices crowd toward the camera when the spread is above 1. With a length of 64, 64 slices
      // and a spread of 2, the middle of slice 31 lies at 64 * (31.5 / 64)^2, about 15.5.
      const float depth = u.vfog_length * std::pow((float(z) + 0.5f) / float(fx.fog_d), u.vfog_spread);
      int list[MAX_FOG_LIGHTS];
      int n = 0;
      for (const FogLight& fl : fog_reach)
        if (depth > fl.near && depth < fl.far) list[n++] = fl.index;
      fi.set("u_slice_light_count", n);
      if (n > 0 && slice_lights_at >= 0) glUniform1iv(slice_lights_at, n, list);
      // a slice lies at one view depth, so one split holds all its cells
      float fade = 1.0f;
      // Past the reach of the splits no matrix is set and the fade stays 1, so the sun counts as
      // unshadowed there.
      if (u.dir_on && u.csm_count > 0 && depth <= u.csm_max) {
        int i = 0;
        while (i < u.csm_count - 1 && depth > u.csm[i].split_far) ++i;
        fi.set("u_fog_sun", u.csm[i].atlas);
        fi.set("u_fog_sun_tile", u.csm[i].tile);
        const float from = u.csm_fade_from();
        // With csm_max at 100 the fade runs from 90 to 100, and a slice at 95 gets 0.5. The small
        // divisor guards against a reach of almost nothing.
        fade = std::clamp((depth - from) / std::max(u.csm_max - from, 1e-3f), 0.0f, 1.0f);
      }
      fi.set("u_fog_sun_fade", fade);
    };
    // the volumes whose box meets the grid's reach, nearest first
    struct Vol {
      const FogVolumeItem* item;
      float dist;
    };
    std::vector<Vol> vols;
    for (const FogVolumeItem& fv : scene.fog_volumes) {
      const FogVolume3D& n = *fv.node;
      Vec3 half = fv.xform.basis.scale() * n.size * 0.5f;
      // As with the probes, a box without thickness cannot be inverted for the shader.
      if (!is_finite(half) || std::min({half.x, half.y, half.z}) <= 1e-4f) continue;
      float r = glm::length(half);
      if (!sphere_in(planes, fv.xform.origin, r)) continue;
      float d = glm::length(fv.xform.origin - cam_pos);
      // Even the nearest point of the bounding sphere lies past the end of the grid.
      if (d - r > u.vfog_length) continue;
      vols.push_back({&fv, d});
    }
    std::sort(vols.begin(), vols.end(), [](const Vol& a, const Vol& b) { return a.dist < b.dist; });
    if (vols.size() > size_t(MAX_FOG_VOLUMES)) vols.resize(MAX_FOG_VOLUMES);
    Mat4 inv[MAX_FOG_VOLUMES];
    Vec4 params[MAX_FOG_VOLUMES], albedo[MAX_FOG_VOLUMES];
    Vec3 emit[MAX_FOG_VOLUMES];
    int slots = 0;
    for (size_t i = 0; i < vols.size(); ++i) {
      const FogVolume3D& n = *vols[i].item->node;
      Transform shape = vols[i].item->xform;
      shape.basis = shape.basis * Basis::from_scale(n.size * 0.5f);
      inv[i] = glm::inverse(shape.to_mat4());
      params[i] = Vec4(n.shape == FogVolume3D::Shape::BOX ? 1.0f : 0.0f, clamp_finite(n.edge_fade, 0.0f, 1.0f, 0.1f),
                       clamp_finite(n.height_falloff, 0.0f, 100.0f, 0.0f),
                       clamp_finite(n.density, -100.0f, 100.0f, 0.0f));
      float slot = -1.0f;
      // The volumes come nearest first and take the texture slots in that order. Once the slots
      // are gone, or the image has no texture, a volume keeps slot -1 and its plain density.
      if (n.density_texture && slots < MAX_FOG_TEXTURES) {
        if (GLuint tex = volume_texture(n.density_texture, n.density_texture_depth)) {
          glActiveTexture(GLenum(GL_TEXTURE0 + slots));
          glBindTexture(GL_TEXTURE_3D, tex);
          slot = float(slots++);
        }
      }
      albedo[i] = Vec4(glm::clamp(n.albedo, Vec3(0.0f), Vec3(1.0f)), slot);
      Vec3 e = is_finite(n.emission) ? glm::clamp(n.emission, Vec3(0.0f), Vec3(1e4f)) : Vec3(0.0f);
      emit[i] = e;
    }
    // The samplers get units of their own even when nothing is bound: GL refuses a draw whose 2D
    // and 3D samplers share a unit, and samplers left unset would share unit 0.
    for (int i = 0; i < MAX_FOG_TEXTURES; ++i) fi.set("u_volume_tex" + std::to_string(i), i);
    fi.set("u_volume_count", int(vols.size()));
    if (!vols.empty()) {
      fi.set_array("u_volume_inv", inv, int(vols.size()));
      fi.set_array("u_volume_params", params, int(vols.size()));
      fi.set_array("u_volume_albedo", albedo, int(vols.size()));
      if (int l = fi.location("u_volume_emission"); l >= 0) glUniform3fv(l, int(vols.size()), &emit[0].x);
    }
    bool temporal = vf.temporal_reprojection && settings.volumetric_fog_filter;
    // 0 turns the blend with last frame off. The cap of 0.99 makes sure that some new light comes
    // in each time a slice is lit.
    fi.set("u_temporal", temporal ? clamp_finite(vf.temporal_reprojection_amount, 0.0f, 0.99f, 0.9f) : 0.0f);
    fi.set("u_prev_grid", MAX_FOG_TEXTURES);
    fi.set("u_grid", grid);
    // With the filter, one slice in FOG_UPDATE_SPREAD is lit anew each frame
    // (in turn) and the others are only reprojected. Whole slices, not cells
    // within one: a software rasteriser runs both sides of a branch. A grid
    // without history spreads its lighting too: its other slices start as
    // copies of the nearest lit one, and each is lit without its copy in its
    // turn, so the first frame does not light the whole grid at once.
    const bool spreads = temporal && effect_ok[FX_FOG_REPROJECT] && fx.fog_d >= FOG_UPDATE_SPREAD;
    const bool reproject = fx.fog_valid && spreads;
    const bool first = !fx.fog_valid;
    int spread = spreads ? FOG_UPDATE_SPREAD : 1;
    if (first) fx.fog_stand_in.assign(size_t(fx.fog_d), 0);
    fi.set("u_prev_view", fx.fog_prev_view);
    fi.set("u_prev_view_proj", fx.fog_prev_view_proj);
    glActiveTexture(GLenum(GL_TEXTURE0 + MAX_FOG_TEXTURES));
    glBindTexture(GL_TEXTURE_2D, fx.fog_cells[fx.fog_current]);
    // Two grids take turns: last frame's is read while the other is written, since a texture must
    // not be sampled while it is the render target.
    int write = 1 - fx.fog_current;
    // Every slice is drawn into its tile of one target: the draws queue as
    // one scene, with no flush between slices.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fx.fog_cells[write], 0);
    // Slices lie in rows of fog_cols tiles: with 8 columns slice 19 is column 3 of row 2.
    auto tile_x = [&](int z) { return z % fx.fog_cols * fx.fog_w; };
    auto tile_y = [&](int z) { return z / fx.fog_cols * fx.fog_h; };
    // the scissor too: a rasteriser may let a triangle past its viewport's edge
    auto slice = [&](GlProgram& p, int z) {
      glEnable(GL_SCISSOR_TEST);
      glViewport(tile_x(z), tile_y(z), fx.fog_w, fx.fog_h);
      glScissor(tile_x(z), tile_y(z), fx.fog_w, fx.fog_h);
      p.set("u_slice", (float(z) + 0.5f) / float(fx.fog_d));
      glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    // With a spread of 4, frame 0 lights slices 0, 4, 8 and so on, frame 1 lights 3, 7, 11. A
    // spread of 1 lights the whole grid.
    auto due = [&](int z) { return (fx.fog_frame + uint64_t(z)) % uint64_t(spread) == 0; };
    for (int z = 0; z < fx.fog_d; ++z) {
      if (!due(z)) continue;
      uint8_t& stand_in = fx.fog_stand_in[size_t(z)];
      // A copied slice holds a neighbour's light, so its first real lighting takes no history from
      // it. The mark is cleared once it has been lit.
      fi.set("u_has_prev", fx.fog_valid && temporal && !stand_in ? 1 : 0);
      stand_in = 0;
      slice_lights(z);
      slice(fi, z);
    }
    glDisable(GL_SCISSOR_TEST);
    // Fills the slices that were not lit on a new grid, so that the integral below has no holes.
    // With a spread of 1 there are none.
    if (first && spread > 1) {
      // tile to tile within the one image: the rectangles never overlap
      glReadBuffer(GL_COLOR_ATTACHMENT0);
      for (int z = 0; z < fx.fog_d; ++z) {
        if (due(z)) continue;
        // How far z lies past the lit slice before it: on frame 0 slice 6 gives 2, and slice 4 is
        // lit.
        const int r = int((fx.fog_frame + uint64_t(z)) % uint64_t(spread));
        const int from = nearest_lit_slice(z, r, spread, fx.fog_d);
        glBlitFramebuffer(tile_x(from), tile_y(from), tile_x(from) + fx.fog_w, tile_y(from) + fx.fog_h, tile_x(z),
                          tile_y(z), tile_x(z) + fx.fog_w, tile_y(z) + fx.fog_h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        fx.fog_stand_in[size_t(z)] = 1;
      }
    }
    // The slices not due are carried over from last frame's grid to where the camera is now. A new
    // grid has no last frame and got copies instead.
    if (reproject) {
      GlProgram& fr = fog_reproject;
      fr.use();
      fr.set("u_inv_proj", glm::inverse(proj));
      fr.set("u_inv_view", glm::inverse(view));
      fr.set("u_vol_length", u.vfog_length);
      fr.set("u_vol_spread", u.vfog_spread);
      fr.set("u_has_prev", 1);
      fr.set("u_prev_grid", MAX_FOG_TEXTURES);
      fr.set("u_grid", grid);
      fr.set("u_prev_view", fx.fog_prev_view);
      fr.set("u_prev_view_proj", fx.fog_prev_view_proj);
      for (int z = 0; z < fx.fog_d; ++z)
        if (!due(z)) slice(fr, z);
    }
    glDisable(GL_SCISSOR_TEST);
    fx.fog_current = write;
    fx.fog_valid = true;
    ++fx.fog_frame;
    fx.fog_prev_view = view;
    // Without jitter, so that the cells are not looked up a fraction of a pixel off in the next
    // frame.
    fx.fog_prev_view_proj = unjittered_vp;
    GlProgram& fg = fog_integrate;
    fg.use();
    fg.set("u_grid", 0);
    fg.set("u_grid_size", grid);
    fg.set("u_inv_proj", glm::inverse(proj));
    fg.set("u_vol_length", u.vfog_length);
    fg.set("u_vol_spread", u.vfog_spread);
    // the sums within each group of slices, then for each group those of the
    // groups before it, then the whole integral
    fg.set("u_group_size",
           Vec4(float(fx.fog_w), float(fx.fog_h), float(fx.fog_group_count()), float(fx.fog_groups_cols)));
    fg.set("u_groups", 1);
    glActiveTexture(GL_TEXTURE0);
    // Stage 0 reads the cells and stages 1 and 2 the sums; stage 2 also takes the groups from unit
    // 1 and writes the total, which the lit shaders read.
    const GLuint stage_from[3] = {fx.fog_cells[write], fx.fog_sums, fx.fog_sums};
    const GLuint stage_to[3] = {fx.fog_sums, fx.fog_groups, fx.fog_total};
    for (int stage = 0; stage < 3; ++stage) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, stage_to[stage], 0);
      if (stage == 1)
        glViewport(0, 0, fx.fog_groups_w(), fx.fog_groups_h());
      else
        glViewport(0, 0, fx.fog_atlas_w(), fx.fog_atlas_h());
      if (stage == 2) {
        // only now: the stage before drew it
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, fx.fog_groups);
        glActiveTexture(GL_TEXTURE0);
      }
      glBindTexture(GL_TEXTURE_2D, stage_from[stage]);
      fg.set("u_stage", stage);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Released because some of these textures are render targets again in the next frame, and
    // because the low units go back to material textures of other kinds.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int i = 0; i < MAX_FOG_TEXTURES; ++i) {
      glActiveTexture(GLenum(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_3D, 0);
    }
    glActiveTexture(GLenum(GL_TEXTURE0 + MAX_FOG_TEXTURES));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0 + UNIT_FOG);
    glBindTexture(GL_TEXTURE_2D, fx.fog_total);
    glActiveTexture(GL_TEXTURE0);
    // Raised last: set_frame_uniforms ran earlier with fog off for the injecting program, which
    // must not read the grid it is making.
    u.vfog = true;
    fog_drawn = true;
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);

  // --- scene pass
  ++view_stamp;  // the frame uniforms changed after the prepass
  glBindFramebuffer(GL_FRAMEBUFFER, vb->scene_fbo);
  glViewport(0, 0, w, h);
  // Depth writes have to be on for the clear to reach the depth buffer.
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (vb->samples > 0) glEnable(GL_MULTISAMPLE);

  // Opaque depth first, so that the lit stage runs once per pixel instead of
  // once per surface drawn over it; the lit pass then meets that depth.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Remembers the program in use, so that consecutive surfaces with the same depth program set its
  // matrices once.
  GlProgram* depth_cur = nullptr;
  // A software rasteriser shades every fragment of a multisampled draw, even
  // one thrown away at once: a draw that no sample of the prepass lets
  // through is left out of the lit pass. The prepass meets ties as the lit
  // pass does, and draws nearest first, so that this catches most of them.
  const bool ms_queries_on = software && vb->samples > 0;
  int queries_used = 0;
  // Hands out an index and not the GL name. The pool grows as needed and is used from the start
  // again by the next view, after this one has read its results.
  auto next_query = [&] {
    if (queries_used == int(ms_queries.size())) {
      GLuint q = 0;
      glGenQueries(1, &q);
      ms_queries.push_back(q);
    }
    return queries_used++;
  };
  auto query_passed = [&](int q) {
    // Starts at 1, so that without an answer the draw counts as visible.
    GLuint any = 1;
    glGetQueryObjectuiv(ms_queries[size_t(q)], GL_QUERY_RESULT, &any);
    return any != 0;
  };
  auto depth_draw = [&](Pending& p) {
    GlProgram& dp = *p.entry->depth;
    if (&dp != depth_cur) {
      dp.use();
      dp.set("u_time", u.time);
      dp.set("u_view", view);
      dp.set("u_proj", proj);
      depth_cur = &dp;
    }
    if (p.state.cull) {
      glEnable(GL_CULL_FACE);
      glCullFace(p.state.cull);
    } else {
      glDisable(GL_CULL_FACE);
    }
    if (ms_queries_on) {
      p.query = next_query();
      glBeginQuery(GL_ANY_SAMPLES_PASSED, ms_queries[size_t(p.query)]);
    }
    // shadow_pass is true to skip the shading uniforms, and counted is false to keep the draw out
    // of both totals.
    draw_item(*p.item, dp, true, false);
    if (ms_queries_on) glEndQuery(GL_ANY_SAMPLES_PASSED);
  };
  if (ms_queries_on) glDepthFunc(GL_LEQUAL);
  for (Pending& p : opaque) {
    // Surfaces whose lit fragments could lie elsewhere than the depth program puts them are left
    // out: those with a vertex stage of their own, a discard, alpha scissor or a billboard. They
    // write their depth in the lit pass if their state asks for it.
    if (!p.entry->depth_exact || !p.entry->depth || !p.state.depth_write || !p.state.depth_test || p.item->billboard)
      continue;
    if (p.material && p.material->kind() == Material::Kind::SURFACE) {
      auto* sm = static_cast<const SurfaceMaterial*>(p.material);
      if (sm->transparency == SurfaceMaterial::Transparency::ALPHA_SCISSOR || sm->billboard) continue;
    }
    depth_draw(p);
  }
  // The same for the background, tile by tile, where it would meet the depth.
  std::vector<char> sky_tiles;
  std::vector<int> sky_tile_query;
  if (ms_queries_on && sky_tiles_ok) {
    const int nx = (w + SKY_TILE - 1) / SKY_TILE, ny = (h + SKY_TILE - 1) / SKY_TILE;
    // The rectangles lie at the far plane and write nothing, so a query tells whether a sample of
    // that tile was left uncovered by the early depth.
    glDepthRange(1.0, 1.0);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(empty_vao);
    rect_probe.use();
    for (int ty = 0; ty < ny; ++ty)
      for (int tx = 0; tx < nx; ++tx) {
        const int q = next_query();
        sky_tile_query.push_back(q);
        glBeginQuery(GL_ANY_SAMPLES_PASSED, ms_queries[size_t(q)]);
        rect_probe.set("u_rect", screen_rect(tx * SKY_TILE, ty * SKY_TILE, (tx + 1) * SKY_TILE, (ty + 1) * SKY_TILE));
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glEndQuery(GL_ANY_SAMPLES_PASSED);
      }
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
  }
  glDepthFunc(GL_LESS);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // A software rasteriser shades every fragment of a multisampled pass
  // before its depth test, hidden or not: the lit shaders compare with a copy
  // of this depth and throw away what lies behind it at every sample.
  if (software && vb->samples > 0 && vb->copy_ms_depth()) {
    // From here on lit_bits adds SB_MS_CULL, so the scene pass asks for other variants than the
    // prepass did. Set before the first lit draw, the count reaches the programs with their frame
    // uniforms.
    u.ms_cull_samples = vb->stored_samples;
    glActiveTexture(GL_TEXTURE0 + UNIT_MS_DEPTH);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, vb->ms_depth);
    glActiveTexture(GL_TEXTURE0);
  }
  // read after the copy, which has waited for the prepass already
  for (int q : sky_tile_query) sky_tiles.push_back(query_passed(q) ? 1 : 0);
  if (ms_queries_on)
    for (Pending& p : opaque) p.hidden = p.query >= 0 && !query_passed(p.query);
  // Equal depth has to pass, or the surfaces of the early depth draw would reject their own lit
  // fragments.
  glDepthFunc(GL_LEQUAL);
  draw_list(opaque, false);
  glDepthFunc(GL_LESS);

  // Goes ahead of the transparent surfaces, which have to blend over it and write no depth to hold
  // it off.
  draw_sky(u, sky_tiles);
  // Soft particles read the opaque depth: copied only when one is drawn.
  const bool soft = std::any_of(transparent.begin(), transparent.end(), [](const Pending& q) {
    return q.material && q.material->kind() == Material::Kind::SURFACE &&
           static_cast<const SurfaceMaterial*>(q.material)->proximity_fade > 0.0f;
  });
  // If the copy fails the flag stays off and the particles are drawn without the soft edge.
  u.scene_depth = soft && vb->copy_depth();
  glActiveTexture(GL_TEXTURE0 + UNIT_SCENE_DEPTH);
  glBindTexture(GL_TEXTURE_2D, u.scene_depth ? vb->depth_copy : 0);
  glActiveTexture(GL_TEXTURE0);
  // set_frame_uniforms does not carry these values, and a program may still hold those of another
  // view, so each variant in the list is told once before it draws.
  std::set<GlProgram*> soft_programs;
  for (Pending& q : transparent) {
    GlProgram& prog = *variant(*q.entry, u, false, lit_bits(q, u));
    if (!soft_programs.insert(&prog).second) continue;
    prog.use();
    prog.set("u_has_scene_depth", u.scene_depth ? 1 : 0);
    prog.set("u_cam_near", cam_near);
    prog.set("u_cam_far", cam_far);
    prog.set("u_cam_ortho", ortho ? 1 : 0);
  }
  draw_list(transparent, false);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (int i = 0; i < MAX_MATERIAL_TEXTURES; ++i) glBindSampler(GLuint(i), 0);

  // --- resolve
  if (vb->samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, vb->scene_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, vb->resolve_fbo);
    // Averages the samples into the single-sample picture that the passes below read. A
    // multisampled blit needs both rectangles to be of one size.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  // --- post: glow chain, then tone mapping into the target's picture
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(empty_vao);
  glActiveTexture(GL_TEXTURE0);
  uint32_t lit = vb->hdr_texture;  // what glow and tone mapping read

  if (taa_on) {
    // The history images take turns, one read and the other written, as with the fog grids.
    int write = 1 - fx.hist_current;
    glBindFramebuffer(GL_FRAMEBUFFER, fx.hist_fbo[write]);
    glViewport(0, 0, w, h);
    taa.use();
    taa.set("u_current", 0);
    taa.set("u_history", 1);
    taa.set("u_depth", 2);
    // unjittered both ways: a still camera maps each pixel onto itself, so
    // the history is not resampled (and blurred) every frame
    taa.set("u_reproject", fx.prev_view_proj * glm::inverse(unjittered_vp));
    taa.set("u_has_history", fx.hist_valid ? 1 : 0);
    taa.set("u_texel", Vec2(1.0f / float(w), 1.0f / float(h)));
    taa.set("u_feedback", 0.9f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, vb->hdr_texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fx.hist_tex[fx.hist_current]);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, fx.pre_depth);
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    fx.hist_current = write;
    fx.hist_valid = true;
    // Stored after u_reproject was made, which needed last frame's matrix.
    fx.prev_view_proj = unjittered_vp;
    lit = fx.hist_tex[write];
  }

  if (ssr_on || ssil_on) {
    // Keeps the lit picture from before tone mapping for the next frame's reflections and indirect
    // light, along with the matrix that finds a point in it again.
    glBindFramebuffer(GL_FRAMEBUFFER, fx.prev_fbo);
    glViewport(0, 0, w, h);
    blit.use();
    blit.set("u_src", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, lit);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    fx.prev_valid = true;
    fx.prev_lit_view_proj = unjittered_vp;
  }

  if (exposure_on) {
    glBindFramebuffer(GL_FRAMEBUFFER, fx.lum_fbo);
    glViewport(0, 0, EffectBuffers::LUMINANCE_SIZE, EffectBuffers::LUMINANCE_SIZE);
    exposure_lum.use();
    exposure_lum.set("u_hdr", 0);
    glBindTexture(GL_TEXTURE_2D, lit);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The mipmap chain does the averaging: its last level is a single texel with the mean of what
    // the pass wrote.
    glBindTexture(GL_TEXTURE_2D, fx.lum_tex);
    glGenerateMipmap(GL_TEXTURE_2D);
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first frame takes no time step, and a pause counts as a tenth of a second at most, so
    // the exposure does not jump after a stall.
    float dt = fx.exp_last_time < 0.0 ? 0.0f : float(std::clamp(now - fx.exp_last_time, 0.0, 0.1));
    fx.exp_last_time = now;
    int write = 1 - fx.exp_current;
    glBindFramebuffer(GL_FRAMEBUFFER, fx.exp_fbo[write]);
    glViewport(0, 0, 1, 1);
    exposure_adapt.use();
    exposure_adapt.set("u_luminance", 0);
    exposure_adapt.set("u_previous", 1);
    exposure_adapt.set("u_has_previous", fx.exp_valid ? 1 : 0);
    int top = 0;
    // Counts the halvings down to the one-texel level; a size of 64 would give 6.
    for (int n = EffectBuffers::LUMINANCE_SIZE; n > 1; n /= 2) ++top;
    exposure_adapt.set("u_top_level", top);
    exposure_adapt.set("u_scale", clamp_finite(ca.auto_exposure_scale, 1e-3f, 100.0f, 0.4f));
    // ISO 100 is an exposure of 1
    float lo = clamp_finite(ca.auto_exposure_min_sensitivity, 0.0f, 1e6f, 0.0f) / 100.0f;
    // A sensitivity of 800 allows an exposure of up to 8. The upper limit is not let fall below
    // the lower one.
    float hi = std::max(clamp_finite(ca.auto_exposure_max_sensitivity, 0.0f, 1e6f, 800.0f) / 100.0f, lo);
    exposure_adapt.set("u_min_exposure", lo);
    exposure_adapt.set("u_max_exposure", hi);
    float speed = clamp_finite(ca.auto_exposure_speed, 0.0f, 1000.0f, 0.5f);
    // The step follows the time passed and not the number of frames, so adaptation takes about as
    // long at different frame rates. A tenth of a second at speed 0.5 covers about 5 percent of
    // the way.
    exposure_adapt.set("u_blend", 1.0f - std::exp(-dt * speed));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fx.exp_tex[fx.exp_current]);
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    fx.exp_current = write;
    fx.exp_valid = true;
  }

  bool glow = env.glow.enabled;
  if (glow) {
    glow_down.use();
    glow_down.set("u_src", 0);
    glow_down.set("u_threshold", env.glow.hdr_threshold);
    glow_down.set("u_bloom", clampf(env.glow.bloom, 0.0f, 1.0f));
    // On the way down a level is drawn from the one before it. The first takes the lit picture,
    // and u_first tells the shader so.
    uint32_t src = lit;
    int sw = w, sh = h;
    for (int i = 0; i < ViewBuffers::GLOW_LEVELS; ++i) {
      glBindFramebuffer(GL_FRAMEBUFFER, vb->glow_fbo[i]);
      glViewport(0, 0, vb->glow_w[i], vb->glow_h[i]);
      glBindTexture(GL_TEXTURE_2D, src);
      glow_down.set("u_first", i == 0 ? 1 : 0);
      glow_down.set("u_src_texel", Vec2(0.5f / float(sw), 0.5f / float(sh)));
      glDrawArrays(GL_TRIANGLES, 0, 3);
      src = vb->glow_tex[i];
      sw = vb->glow_w[i];
      sh = vb->glow_h[i];
    }
    glow_up.use();
    glow_up.set("u_src", 0);
    glow_up.set("u_bicubic", settings.glow_bicubic_upscale ? 1 : 0);
    glow_up.set("u_weight", 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // On the way up a level is added onto the next larger one, so glow_tex[0] ends as the sum of
    // the chain. That is why the intensity is divided by the number of levels at tone mapping.
    for (int i = ViewBuffers::GLOW_LEVELS - 1; i > 0; --i) {
      glBindFramebuffer(GL_FRAMEBUFFER, vb->glow_fbo[i - 1]);
      glViewport(0, 0, vb->glow_w[i - 1], vb->glow_h[i - 1]);
      glBindTexture(GL_TEXTURE_2D, vb->glow_tex[i]);
      glow_up.set("u_src_size", Vec2(float(vb->glow_w[i]), float(vb->glow_h[i])));
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glDisable(GL_BLEND);
  }
  // The edge filter works on the tone-mapped picture, so that goes to a buffer in between and the
  // filter writes the final one.
  glBindFramebuffer(GL_FRAMEBUFFER, smaa_on ? fx.ldr_fbo : vb->out_fbo);
  glViewport(0, 0, w, h);
  // Bits 0 and 1 hold glow and its filter, 2 to 4 the blend, 5 to 7 the mapper, then one bit each
  // for exposure, adjustment and debanding. tonemap_variant takes them apart in the same way, so
  // both change together. Plain glow with blend 2 and mapper 3 gives 1 + 8 + 96 = 105.
  uint32_t tm_key = (glow ? 1u : 0u) | (settings.glow_bicubic_upscale ? 2u : 0u);
  tm_key |= uint32_t(std::clamp(int(env.glow.blend), 0, 7)) << 2;
  tm_key |= uint32_t(std::clamp(int(env.tonemap.mapper), 0, 7)) << 5;
  if (exposure_on) tm_key |= 1u << 8;
  if (env.adjustment.enabled) tm_key |= 1u << 9;
  if (vs.debanding) tm_key |= 1u << 10;
  GlProgram& tm = tonemap_variant(tm_key);
  tm.use();
  tm.set("u_hdr", 0);
  tm.set("u_glow", 1);
  tm.set("u_exposure_tex", 2);
  tm.set("u_auto_exposure", exposure_on ? 1 : 0);
  if (exposure_on) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, fx.exp_tex[fx.exp_current]);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, lit);
  glActiveTexture(GL_TEXTURE1);
  // Bound whether or not glow ran; u_glow_on and the variant keep the program from using an old
  // picture.
  glBindTexture(GL_TEXTURE_2D, vb->glow_tex[0]);
  glActiveTexture(GL_TEXTURE0);
  // These choices are compiled into the variant and set as uniforms too, because the general
  // program stands in when a variant does not build.
  tm.set("u_glow_on", glow ? 1 : 0);
  tm.set("u_glow_bicubic", settings.glow_bicubic_upscale ? 1 : 0);
  tm.set("u_glow_size", Vec2(float(vb->glow_w[0]), float(vb->glow_h[0])));
  tm.set("u_glow_intensity", env.glow.intensity * env.glow.strength / float(ViewBuffers::GLOW_LEVELS));
  tm.set("u_glow_blend", int(env.glow.blend));
  tm.set("u_mapper", int(env.tonemap.mapper));
  float exposure = env.tonemap.exposure * scene.camera_attributes.exposure_multiplier;
  tm.set("u_exposure", std::isfinite(exposure) ? exposure : 1.0f);
  tm.set("u_white", env.tonemap.white);
  tm.set("u_contrast", env.tonemap.contrast);
  tm.set("u_adjust", env.adjustment.enabled ? 1 : 0);
  tm.set("u_bcs", Vec3(env.adjustment.brightness, env.adjustment.contrast, env.adjustment.saturation));
  tm.set("u_deband", vs.debanding ? 1 : 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  if (smaa_on) {
    glBindFramebuffer(GL_FRAMEBUFFER, vb->out_fbo);
    smaa.use();
    smaa.set("u_src", 0);
    smaa.set("u_texel", Vec2(1.0f / float(w), 1.0f / float(h)));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fx.ldr_tex);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  if (t.post.on && !t.post.program.empty()) {
    GlProgram* pp = post_program(t.post.program);
    if (pp && fx.ensure_ldr(w, h)) {
      // The pass cannot read the picture it is drawing into, so the picture is copied aside first
      // and drawn back over itself.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, vb->out_fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fx.ldr_fbo);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, vb->out_fbo);
      glViewport(0, 0, w, h);
      pp->use();
      pp->set("u_src", 0);
      // Wrapped so that the number stays exact in a float however long the game runs.
      pp->set("u_frame", float(frame % 100000));
      for (const auto& [name, prm] : t.post.params) {
        const std::string u = "u_" + name;
        switch (prm.n) {
          case 1: pp->set(u, prm.v.x); break;
          case 2: pp->set(u, Vec2(prm.v)); break;
          case 3: pp->set(u, Vec3(prm.v)); break;
          default: pp->set(u, prm.v); break;
        }
      }
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, fx.ldr_tex);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // render_frame set the counter to zero for this target, so this is what the view itself caused.
  st.uploads = cache.uploads;
}

// Builds a variant at its first use and keeps it. A failed build is stored as null, so it is not
// tried again each frame, and the general program answers in its place.
GlProgram& Renderer::Impl::tonemap_variant(uint32_t key) {
  auto it = tonemap_variants.find(key);
  if (it == tonemap_variants.end()) {
    std::string d = "#define T_SET\n";
    auto flag = [&](const char* name, uint32_t bit) { d += std::string("#define ") + name + ((key & bit) ? " true\n" : " false\n"); };
    flag("T_GLOW", 1u);
    flag("T_GLOW_BICUBIC", 2u);
    d += "#define T_GLOW_BLEND " + std::to_string((key >> 2) & 7u) + "\n";
    d += "#define T_MAPPER " + std::to_string((key >> 5) & 7u) + "\n";
    flag("T_AUTO_EXPOSURE", 1u << 8);
    flag("T_ADJUST", 1u << 9);
    flag("T_DEBAND", 1u << 10);
    auto p = std::make_unique<GlProgram>();
    if (!p->build(fullscreen_vs, with_defines(tonemap_fs, d), "post_tonemap.frag#variant")) {
      report("post_tonemap.frag#variant", p->log());
      p.reset();
    }
    it = tonemap_variants.emplace(key, std::move(p)).first;
  }
  return it->second ? *it->second : tonemap;
}

GlProgram* Renderer::Impl::post_program(const std::string& name) {
  auto it = post_programs.find(name);
  if (it != post_programs.end()) return it->second.get();
  std::unique_ptr<GlProgram> p;
  const std::string file = ShaderLibrary::base_name(name) + ".frag";
  auto v = lib.load("fullscreen.vert");
  auto f = lib.load(file);
  if (!v || !f) {
    // The prefix keeps this key apart from that of a material shader with the same name, so both
    // can report.
    report("post:" + name, "missing shader " + file);
  } else {
    p = std::make_unique<GlProgram>();
    if (!p->build(*v, *f, file)) {
      report("post:" + name, p->log());
      p.reset();
    }
  }
  GlProgram* out = p.get();
  post_programs.emplace(name, std::move(p));
  return out;
}

// Runs after the views are drawn and leaves the window's framebuffer bound for the overlay. Hidden
// targets and those without buffers are passed over. The others are laid down from low to high
// z_order, and equal ones keep the order in which they were added.
void Renderer::Impl::compose() {
  int W = window.width(), H = window.height();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, W, H);
  glDisable(GL_SCISSOR_TEST);
  // The clear colour is linear like every scene colour; the window holds display values.
  Vec3 c = to_srgb(Vec3(clear_color));
  glClearColor(c.r, c.g, c.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  std::vector<RenderTarget*> order;
  for (auto& t : targets)
    if (t->visible && buffers.count(t.get())) order.push_back(t.get());
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->z_order < b->z_order; });
  blit.use();
  blit.set("u_src", 0);
  glBindVertexArray(empty_vao);
  glActiveTexture(GL_TEXTURE0);
  for (RenderTarget* t : order) {
    ViewBuffers* b = buffers[t].get();
    if (!b->out_texture) continue;
    // Both edges are rounded and not the width, so neighbours share an edge: in a window 1001
    // pixels wide two halves meet at 501, with no gap between them.
    auto px = [](float f, int n) { return int(std::lround(double(clampf(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f)) * n)); };
    int x0 = px(t->rect.x, W), x1 = px(t->rect.x + t->rect.w, W);
    int y0 = px(t->rect.y, H), y1 = px(t->rect.y + t->rect.h, H);
    if (x1 <= x0 || y1 <= y0) continue;
    // Rectangles count from the top and GL viewports from the bottom, hence H - y1.
    glViewport(x0, H - y1, x1 - x0, y1 - y0);
    glBindTexture(GL_TEXTURE_2D, b->out_texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glViewport(0, 0, W, H);
  if (overlay) overlay(W, H);
  glBindVertexArray(0);
}

// ---------------------------------------------------------------------------

Renderer::Renderer(Window& window) : _impl(std::make_unique<Impl>(window)) { _impl->ready = _impl->init(); }
Renderer::Renderer(Window& window, const std::filesystem::path& shader_folder) : _impl(std::make_unique<Impl>(window)) {
  // The folder has to be set first, as init loads the shaders from it.
  _impl->lib.set_folder(shader_folder);
  _impl->ready = _impl->init();
}

// GL deletes names of the context that is current, so the window's is made current before anything
// is released.
Renderer::~Renderer() {
  if (_impl->window.is_open()) _impl->window.make_current();
  _impl->effects.clear();
  _impl->gi.clear();
  _impl->drop_volume_textures(true);
  _impl->probes.drop();
  for (auto& [k, s] : _impl->samplers) glDeleteSamplers(1, &s);
  if (_impl->empty_vao) glDeleteVertexArrays(1, &_impl->empty_vao);
  if (_impl->shadow_buf) glDeleteBuffers(1, &_impl->shadow_buf);
  if (_impl->shadow_tex) glDeleteTextures(1, &_impl->shadow_tex);
  if (!_impl->ms_queries.empty()) glDeleteQueries(GLsizei(_impl->ms_queries.size()), _impl->ms_queries.data());
}

bool Renderer::is_ready() const { return _impl->ready; }
const std::string& Renderer::error() const { return _impl->error; }

// The renderer keeps a shared reference, so the target goes on being drawn until remove_target,
// even if the caller lets go of it.
std::shared_ptr<RenderTarget> Renderer::add_target(const World3D* world) {
  auto t = std::make_shared<RenderTarget>();
  t->set_world(world);
  _impl->targets.push_back(t);
  return t;
}

// Buffers and effects are keyed by the target's address, so they are dropped in the same call that
// takes the target off the list.
void Renderer::remove_target(const std::shared_ptr<RenderTarget>& target) {
  auto& v = _impl->targets;
  v.erase(std::remove(v.begin(), v.end(), target), v.end());
  _impl->buffers.erase(target.get());
  _impl->drop_effects(target.get());
}

const std::vector<std::shared_ptr<RenderTarget>>& Renderer::targets() const { return _impl->targets; }

void Renderer::apply_rendering_settings(const RenderingSettings& row) { _impl->settings.apply(row); }
const RendererSettings& Renderer::settings() const { return _impl->settings; }
void Renderer::set_clear_color(const Vec4& c) { _impl->clear_color = c; }
void Renderer::set_overlay_callback(std::function<void(int, int)> fn) { _impl->overlay = std::move(fn); }
const RenderStats& Renderer::frame_stats() const { return _impl->frame_stats; }
const std::vector<std::string>& Renderer::shader_errors() const { return _impl->shader_errors; }
size_t Renderer::cached_meshes() const { return _impl->cache.mesh_count(); }
size_t Renderer::cached_textures() const { return _impl->cache.texture_count(); }
RendererKind Renderer::kind() const {
  return _impl->full_kind ? RendererKind::FORWARD_PLUS : RendererKind::COMPATIBILITY;
}
// Counts what the optional passes hold at the moment. draw_view and render_frame free what a frame
// does not use, so the number falls after an effect is switched off.
size_t Renderer::effect_objects() const {
  size_t n = 0;
  for (const auto& [t, fx] : _impl->effects) n += size_t(fx->objects());
  n += _impl->volume_textures.size();
  n += size_t(_impl->probes.objects());
  for (const auto& [t, g] : _impl->gi) n += size_t(g->objects());
  return n;
}

// Draws the targets in the order they were added and composes the window; presenting it is left to
// the caller. A target that is hidden or has lost its world gives up its buffers at once and is
// made anew when it returns.
void Renderer::render_frame(float blend) {
  Impl& m = *_impl;
  if (!m.ready) return;
  m.window.make_current();
  ++m.frame;
  m.frame_stats = RenderStats();
  int W = m.window.width(), H = m.window.height();
  // One scene serves the targets in turn. The camera's environment is written over it further
  // down, so collect has to refill it for the next target before it is read.
  FrameScene scene;
  for (auto& tp : m.targets) {
    RenderTarget& t = *tp;
    t.stats = RenderStats();
    m.cache.uploads = 0;
    World3D* world = t.world();
    if (!t.visible || !world || W <= 0 || H <= 0) {
      m.buffers.erase(&t);
      m.drop_effects(&t);
      continue;
    }
    float f = blend;
    // The negated test catches NaN along with negative values; both ask for the tree's own
    // fraction between physics steps.
    if (!(f >= 0.0f)) f = world->tree() ? world->tree()->physics_fraction() : 0.0f;
    SceneCollector::collect(*world, f, scene);
    const CameraItem* cam = SceneCollector::pick_camera(scene, t.camera_override());
    int w = 0, h = 0;
    t.internal_size(W, H, w, h);
    int samples = 0;
    switch (t.settings().msaa_3d) {
      case ViewportSettings::Msaa::OFF: samples = 0; break;
      case ViewportSettings::Msaa::X2: samples = 2; break;
      case ViewportSettings::Msaa::X4: samples = 4; break;
      case ViewportSettings::Msaa::X8: samples = 8; break;
    }
    samples = std::min(samples, m.max_samples);
    // One sample would need a resolve and gain nothing, so it takes the plain path.
    if (samples == 1) samples = 0;
    auto& vb = m.buffers[&t];
    // The test below asks take_render first, so a request is used up even when a new size alone
    // would force the draw.
    const bool fresh = !vb || vb->width != w || vb->height != h;
    // A target drawn on request keeps its last picture; a new size needs a new one.
    if (!t.take_render() && !fresh) continue;
    if (!vb) vb = std::make_unique<ViewBuffers>();
    // Without an entry in buffers the target is left out by compose, so a failed allocation hides
    // this view and not the others.
    if (!vb->ensure(w, h, samples)) {
      m.buffers.erase(&t);
      m.drop_effects(&t);
      continue;
    }
    m.target = &t;
    m.vb = vb.get();
    // A camera's own environment and attributes take the place of the world's, for this view
    // alone.
    if (cam && cam->node->environment()) {
      scene.environment = *cam->node->environment();
      scene.has_environment = true;
    }
    if (cam && cam->node->attributes()) scene.camera_attributes = *cam->node->attributes();
    if (cam) {
      m.draw_view(t, scene, *cam, f);
    } else {
      m.drop_effects(&t);
      // no camera: the target shows its background colour
      glBindFramebuffer(GL_FRAMEBUFFER, vb->out_fbo);
      glViewport(0, 0, w, h);
      Vec3 c = to_srgb(Vec3(m.clear_color));
      glClearColor(c.r, c.g, c.b, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    m.frame_stats.add(t.stats);
  }
  m.compose();
  // Done after the last view, when it is known what the frame used: with no fog drawn the density
  // textures go, and with no probe drawn the captures do.
  m.drop_volume_textures(!m.fog_drawn);
  m.fog_drawn = false;
  if (!m.probes_drawn) m.probes.drop();
  m.probes_drawn = false;
  // Handed on for the next frame's turns, because the count of a running frame is not complete
  // until its last view.
  m.gi_views_before = m.gi_views;
  m.gi_views = 0;
  // free GL state of labels and caches that nothing drew lately
  for (auto it = m.labels.begin(); it != m.labels.end();)
    it = m.frame - it->second.last_used > 120 ? m.labels.erase(it) : std::next(it);
  m.cache.collect(m.frame);
}

// glFinish returns once the calls made so far have been carried out. Without a ready renderer
// there may be no context to ask.
void Renderer::wait_idle() const {
  if (_impl->ready) glFinish();
}

// Reads the back buffer, whose contents are undefined after a swap, so it belongs between
// render_frame and the swap. GL rows run from the bottom up and the image's from the top down, so
// they are copied in reverse order.
Image Renderer::capture_window() const {
  Impl& m = *_impl;
  int W = m.window.width(), H = m.window.height();
  Image img(W, H, Image::Format::RGBA8);
  if (img.is_empty() || !m.ready) return img;
  m.window.make_current();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> rows(size_t(W) * size_t(H) * 4);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  uint8_t* dst = img.data_mut();
  size_t stride = size_t(W) * 4;
  for (int y = 0; y < H; ++y) std::memcpy(dst + size_t(y) * stride, rows.data() + size_t(H - 1 - y) * stride, stride);
  return img;
}

// Gives an empty image for a target that has no buffers, because it was not drawn yet or they were
// freed. The picture has the view's internal size, which differs from its size on the window when
// the render scale is not 1.
Image Renderer::capture_target(const RenderTarget& target) const {
  Impl& m = *_impl;
  auto it = m.buffers.find(&target);
  if (it == m.buffers.end() || !it->second->out_fbo) return Image();
  const ViewBuffers& b = *it->second;
  Image img(b.width, b.height, Image::Format::RGBA8);
  if (img.is_empty()) return img;
  m.window.make_current();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, b.out_fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> rows(size_t(b.width) * size_t(b.height) * 4);
  glReadPixels(0, 0, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // Back to the window's framebuffer, so that a later read does not take this target by mistake.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  uint8_t* dst = img.data_mut();
  size_t stride = size_t(b.width) * 4;
  for (int y = 0; y < b.height; ++y)
    std::memcpy(dst + size_t(y) * stride, rows.data() + size_t(b.height - 1 - y) * stride, stride);
  return img;
}

}  // namespace quorl
