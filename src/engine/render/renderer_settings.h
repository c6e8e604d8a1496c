// RendererSettings: the renderer-wide state in effect. `apply` takes a
// RenderingSettings row (what Gfx pushes for a quality level): every field
// that the row sets replaces the current value, an unset field keeps it.
// The per-view rows (ViewportSettings) live on each RenderTarget.
//
// What is drawn from these values today: the directional shadow atlas size
// and depth precision, both soft-shadow filter levels, the glow upscale,
// SSAO's and SSIL's quality, size, blur passes and fade-out, SSR's size, the
// volumetric fog grid and its temporal filter, global illumination's rays,
// convergence and update spread, and the roughness limiter. The rest (the
// adaptive targets, subsurface scattering, depth of field, decal filtering)
// is stored so the effects that read it can be added later; nothing draws it
// yet.
#pragma once

#include "engine/scene/rendering_settings.h"

namespace quorl {

struct RendererSettings {
  // drawn
  int directional_shadow_size = 4096;
  bool directional_shadow_16_bits = true;
  RenderQuality directional_soft_shadow = RenderQuality::LOW;
  RenderQuality positional_soft_shadow = RenderQuality::LOW;
  bool glow_bicubic_upscale = false;
  RenderingSettings::Ssao ssao;
  RenderingSettings::RoughnessLimiter roughness_limiter;
  RenderingSettings::Ssil ssil;
  bool ssr_half_size = true;
  RenderingSettings::VolumetricFog volumetric_fog;
  bool volumetric_fog_filter = false;
  RenderingSettings::Sdfgi sdfgi;

  // recorded only
  RenderQuality subsurface_scattering = RenderQuality::MEDIUM;
  RenderingSettings::DepthOfField depth_of_field;
  TextureFilter decal_filter = TextureFilter::LINEAR_MIPMAPS;

  // Shadow atlases are clamped to this edge (and to the GL limit).
  static constexpr int MIN_SHADOW_SIZE = 256;
  static constexpr int MAX_SHADOW_SIZE = 16384;

  void apply(const RenderingSettings& row);
  bool operator==(const RendererSettings&) const = default;
};

}  // namespace quorl
