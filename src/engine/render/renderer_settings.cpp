/*
 * Merges a row of optional settings into the values in effect; grouped settings such as `ssao` are
 * replaced whole, not member by member.
 */
#include "engine/render/renderer_settings.h"

#include <algorithm>

namespace quorl {

void RendererSettings::apply(const RenderingSettings& r) {
  // Clamping keeps the stored atlas edge in range whatever the row asks for: 100 becomes 256 and
  // 20000 becomes 16384. The other values are copied as they come, so their ranges are not checked
  // here.
  if (r.directional_shadow_size)
    directional_shadow_size = std::clamp(*r.directional_shadow_size, MIN_SHADOW_SIZE, MAX_SHADOW_SIZE);
  // The precision comes with the size: a row that sets no size leaves both.
  if (r.directional_shadow_size) directional_shadow_16_bits = r.directional_shadow_16_bits;
  if (r.directional_soft_shadow) directional_soft_shadow = *r.directional_soft_shadow;
  if (r.positional_soft_shadow) positional_soft_shadow = *r.positional_soft_shadow;
  if (r.glow_bicubic_upscale) glow_bicubic_upscale = *r.glow_bicubic_upscale;
  if (r.ssao) ssao = *r.ssao;
  if (r.ssil) ssil = *r.ssil;
  if (r.ssr_half_size) ssr_half_size = *r.ssr_half_size;
  if (r.volumetric_fog) volumetric_fog = *r.volumetric_fog;
  if (r.volumetric_fog_filter) volumetric_fog_filter = *r.volumetric_fog_filter;
  if (r.sdfgi) sdfgi = *r.sdfgi;
  if (r.subsurface_scattering) subsurface_scattering = *r.subsurface_scattering;
  if (r.depth_of_field) depth_of_field = *r.depth_of_field;
  if (r.decal_filter) decal_filter = *r.decal_filter;
  if (r.roughness_limiter) roughness_limiter = *r.roughness_limiter;
}

}  // namespace quorl
