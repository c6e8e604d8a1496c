/*
 * Turns the stored quality setting into a level and uses it to pick rows from two tables, one
 * renderer-wide and one per view. Platform facts set at start-up live in one shared record, which
 * inputs() combines with settings and run arguments into a snapshot for the gates. The
 * renderer-wide row goes out through a sink and the last level sent is remembered, while view
 * settings are written straight into the caller's struct. Texture loading and the switch-off of
 * global illumination stand apart from the levels and share no state with them except the asset
 * root.
 */
#include "arena/gfx.h"

#include "core/config/g.h"
#include "engine/core/convert.h"
#include "engine/os/os.h"
#include "engine/scene/geometry_instance_3d.h"

#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorl {
namespace {

struct Platform {
  RendererKind renderer = RendererKind::FORWARD_PLUS;
  std::optional<bool> has_display;  // asked of the OS until the platform says
  std::function<void(const RenderingSettings&)> sink;
  std::filesystem::path asset_root = QUORL_SOURCE_DIR;
};

// A function-local static is constructed on first use, so callers running during static
// initialisation find it ready.
Platform& platform() {
  static Platform p;
  return p;
}

// Optional assets are small; anything larger is not one of ours.
constexpr size_t MAX_TEXTURE_FILE = size_t(64) << 20;

// One row per level, with the array index equal to the level. The settings inside the last block
// stay at the struct's defaults for the lower three rows.
std::array<RenderingSettings, 4> make_global_rows() {
  using Q = RenderQuality;
  std::array<RenderingSettings, 4> rows;
  const int dir_atlas[4] = {2048, 2048, 4096, 8192};
  const Q dir_soft[4] = {Q::VERY_LOW, Q::LOW, Q::MEDIUM, Q::ULTRA};
  const Q pos_soft[4] = {Q::VERY_LOW, Q::LOW, Q::MEDIUM, Q::HIGH};
  for (int q = 0; q < 4; ++q) {
    RenderingSettings& r = rows[size_t(q)];
    bool top = q == Gfx::ULTRA;
    r.directional_shadow_size = dir_atlas[q];
    r.directional_shadow_16_bits = true;
    r.directional_soft_shadow = dir_soft[q];
    r.positional_soft_shadow = pos_soft[q];
    RenderingSettings::Ssao ssao;
    ssao.quality = top ? Q::ULTRA : Q::MEDIUM;
    // Half resolution is used below the top level, here and for reflections.
    ssao.half_size = !top;
    ssao.adaptive_target = 0.5f;
    ssao.blur_passes = top ? 3 : 2;
    ssao.fadeout_from = 50.0f;
    ssao.fadeout_to = 300.0f;
    r.ssao = ssao;
    r.ssr_half_size = !top;
    r.volumetric_fog = top ? RenderingSettings::VolumetricFog{160, 128} : RenderingSettings::VolumetricFog{64, 64};
    r.glow_bicubic_upscale = q >= Gfx::HIGH;
    r.decal_filter = q >= Gfx::HIGH ? TextureFilter::LINEAR_MIPMAPS_ANISOTROPIC : TextureFilter::LINEAR_MIPMAPS;
    r.roughness_limiter = RenderingSettings::RoughnessLimiter{q >= Gfx::HIGH, 0.25f, 0.18f};
    if (top) {  // below ULTRA these stay as they were
      r.ssil = RenderingSettings::Ssil{Q::HIGH, false, 0.5f, 4, 50.0f, 300.0f};
      r.volumetric_fog_filter = true;
      r.sdfgi = RenderingSettings::Sdfgi{64, 20, 4};
      r.subsurface_scattering = Q::HIGH;
      r.depth_of_field = RenderingSettings::DepthOfField{Q::HIGH, true};
    }
  }
  return rows;
}

std::array<ViewportSettings, 4> make_view_rows() {
  using M = ViewportSettings::Msaa;
  using A = ViewportSettings::Anisotropy;
  // Multisampling drops back to 2x at ULTRA, where temporal anti-aliasing is on as well; HIGH
  // pairs 4x with SMAA.
  const M msaa[4] = {M::OFF, M::X2, M::X4, M::X2};
  const A aniso[4] = {A::X2, A::X4, A::X8, A::X16};
  const int atlas[4] = {1024, 2048, 4096, 8192};
  std::array<ViewportSettings, 4> rows;
  for (int q = 0; q < 4; ++q) {
    ViewportSettings& v = rows[size_t(q)];
    v.msaa_3d = msaa[q];
    v.taa = q == Gfx::ULTRA;
    v.smaa = q == Gfx::HIGH;
    v.debanding = q >= Gfx::HIGH;
    v.anisotropy = aniso[q];
    v.positional_shadow_atlas_size = atlas[q];
    v.positional_shadow_16_bits = true;
    v.mesh_lod_threshold = q == Gfx::ULTRA ? 0.0f : 1.0f;
    // A negative bias selects sharper mip levels.
    v.texture_mipmap_bias = q == Gfx::ULTRA ? -0.5f : 0.0f;
  }
  return rows;
}

// A real clamped into [lo, hi] before it becomes a whole number; NaN gives `nan_as`.
int clamped_whole(double v, int lo, int hi, int nan_as) {
  // NaN has to go first: its comparisons are all false, so clamp would hand it back unchanged.
  // Infinities are handled by the clamp.
  if (std::isnan(v)) v = nan_as;
  v = std::clamp(v, double(lo), double(hi));
  return real_to_int<int>(v);
}

void visit(Node* n) {
  if (!n) return;
  // Children are visited even when the node itself is not drawable, so geometry below plain
  // grouping nodes is reached.
  if (auto* g = dynamic_cast<GeometryInstance3D*>(n)) g->set_gi_mode(GeometryInstance3D::GiMode::DISABLED);
  for (size_t i = 0; i < n->child_count(); ++i) visit(n->child(i));
}

ImageRef decode_webp(const std::vector<uint8_t>& bytes) {
  int w = 0, h = 0;
  // Reads the size from the header without decoding pixels. The product below is computed in
  // size_t so that large sides do not overflow int.
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return nullptr;
  // refuse hostile sizes before the decoder allocates
  if (w < 1 || h < 1 || w > Image::MAX_SIDE || h > Image::MAX_SIDE ||
      size_t(w) * size_t(h) * 4 > Image::MAX_BYTES)
    return nullptr;
  uint8_t* px = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
  if (!px) return nullptr;
  Image img = Image::from_rgba8(w, h, px);
  // The buffer belongs to libwebp's allocator and is released before the emptiness check, so both
  // outcomes free it.
  WebPFree(px);
  if (img.is_empty()) return nullptr;
  img.mipmaps = true;
  return std::make_shared<const Image>(std::move(img));
}

}  // namespace

// Lies outside LOW to ULTRA, so the first push cannot be mistaken for a repeat.
int Gfx::_applied = -2;

void Gfx::set_platform(RendererKind renderer, bool has_display) {
  platform().renderer = renderer;
  platform().has_display = has_display;
}

RendererKind Gfx::renderer() { return platform().renderer; }

void Gfx::set_global_sink(std::function<void(const RenderingSettings&)> sink) { platform().sink = std::move(sink); }

void Gfx::set_asset_root(std::filesystem::path root) { platform().asset_root = std::move(root); }

const std::filesystem::path& Gfx::asset_root() { return platform().asset_root; }

GfxInputs Gfx::inputs() {
  GfxInputs in;
  in.renderer = platform().renderer;
  in.has_display = platform().has_display.value_or(OS::has_display());
  in.server_process = G::server_mode;
  // A missing setting counts as 3, which level() still caps for the renderer.
  in.quality = G::settings.has("quality") ? G::settings.get("quality") : Value(3);
  if (G::has_arg("aniso")) in.aniso = G::arg("aniso");
  in.fast = G::has_arg("fast");
  return in;
}

Gfx::QualityLevel Gfx::level(const GfxInputs& in) {
  const Value& q = in.quality;
  // This default survives for kinds that are neither number nor text. A stored 3 becomes 2 on a
  // reduced renderer, and the text "high" reads as 0 and gives LOW.
  double v = 3.0;
  if (q.is_number())
    v = q.as_float();
  else if (q.is_string())
    v = text_to_real(q.as_string());
  return clamped_whole(v, LOW, max_level(in), 3);
}

const std::array<RenderingSettings, 4>& Gfx::global_rows() {
  static const std::array<RenderingSettings, 4> rows = make_global_rows();
  return rows;
}

const std::array<ViewportSettings, 4>& Gfx::view_rows() {
  static const std::array<ViewportSettings, 4> rows = make_view_rows();
  return rows;
}

RenderingSettings Gfx::global_row(QualityLevel q, RendererKind renderer) {
  if (renderer != RendererKind::FORWARD_PLUS) {
    // The requested level is ignored here; fields not set below keep the struct's defaults.
    RenderingSettings r;
    r.directional_shadow_size = REDUCED_DIRECTIONAL_SHADOW;
    r.directional_shadow_16_bits = true;
    return r;
  }
  return global_rows()[size_t(std::clamp(q, LOW, ULTRA))];
}

bool Gfx::apply_global(const GfxInputs& in) {
  QualityLevel q = level(in);
  if (q == _applied || in.server_process || !in.has_display) return false;
  // Recorded even when no sink is installed, so the sink must be set before the first call or it
  // misses this level. Refused calls leave the record untouched, and a later permitted call can
  // still push.
  _applied = q;
  if (platform().sink) platform().sink(global_row(q, in.renderer));
  return true;
}

void Gfx::setup_viewport(const GfxInputs& in, ViewportSettings& view) {
  using M = ViewportSettings::Msaa;
  QualityLevel q = level(in);
  if (!forward_plus(in)) {
    // Only multisampling is written; the caller's other view settings stay as they were.
    view.msaa_3d = q <= LOW ? M::OFF : (q == MEDIUM ? M::X2 : M::X4);
    return;  // the run arguments do not apply here
  }
  // The row replaces the whole struct, so the scale is saved and put back. Other fields the caller
  // had set are overwritten.
  float keep_scale = view.scale_3d;  // not part of the quality row
  view = view_rows()[size_t(q)];
  view.scale_3d = keep_scale;
  if (in.aniso) {
    // level index 0 .. 4; text that is not a number is 0
    int a = clamped_whole(text_to_real(*in.aniso), 0, 4, 0);
    view.anisotropy = static_cast<ViewportSettings::Anisotropy>(a);
  }
  // Applied after the row so that it wins. Temporal anti-aliasing is left on at ULTRA.
  if (in.fast) {
    view.msaa_3d = M::OFF;
    view.smaa = false;
  }
}

void Gfx::dynamic(Node* object) { visit(object); }

ImageRef Gfx::load_tex(const std::filesystem::path& path) {
  std::filesystem::path full = path.is_absolute() ? path : asset_root() / path;
  std::vector<uint8_t> bytes;
  // An unreadable or empty file ends here with null, the same answer a failed decode gives.
  if (!read_file_bytes(full, MAX_TEXTURE_FILE, bytes) || bytes.empty()) return nullptr;
  std::string ext = full.extension().string();
  // The unsigned char parameter matters because tolower is undefined for negative values, which
  // plain char can hold. Lowering the case lets ".WEBP" match too.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".webp") return decode_webp(bytes);
  Image img = Image::decode(bytes.data(), bytes.size());
  if (img.is_empty()) return nullptr;
  img.mipmaps = true;
  return std::make_shared<const Image>(std::move(img));
}

}  // namespace quorl
