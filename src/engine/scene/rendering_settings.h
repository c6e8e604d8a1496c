// Renderer-wide settings as data: the quality of each effect, shadow atlas
// sizes and filters. Whoever decides the level fills it; the renderer applies
// the fields that are set and leaves an unset (empty) field as it was.
#pragma once

#include <cstdint>
#include <optional>

namespace quorl {

// Which renderer draws the frames. FORWARD_PLUS is the full desktop renderer
// (clustered forward shading with every effect); the others are reduced.
enum class RendererKind : uint8_t { FORWARD_PLUS, MOBILE, COMPATIBILITY };

// Quality steps shared by filters and effects.
enum class RenderQuality : uint8_t { VERY_LOW, LOW, MEDIUM, HIGH, ULTRA };

enum class TextureFilter : uint8_t { NEAREST, LINEAR, LINEAR_MIPMAPS, LINEAR_MIPMAPS_ANISOTROPIC };

struct RenderingSettings {
  struct Ssao {
    RenderQuality quality = RenderQuality::MEDIUM;
    bool half_size = true;
    float adaptive_target = 0.5f;
    int blur_passes = 2;
    float fadeout_from = 50.0f;  // metres
    float fadeout_to = 300.0f;
    bool operator==(const Ssao&) const = default;
  };
  struct Ssil {
    RenderQuality quality = RenderQuality::HIGH;
    bool half_size = false;
    float adaptive_target = 0.5f;
    int blur_passes = 4;
    float fadeout_from = 50.0f;
    float fadeout_to = 300.0f;
    bool operator==(const Ssil&) const = default;
  };
  struct VolumetricFog {
    int size = 64;   // froxel grid width and height
    int depth = 64;  // froxel grid depth
    bool operator==(const VolumetricFog&) const = default;
  };
  struct Sdfgi {
    int rays = 64;
    int frames_to_converge = 20;
    int frames_to_update_lights = 4;
    bool operator==(const Sdfgi&) const = default;
  };
  struct DepthOfField {
    RenderQuality quality = RenderQuality::HIGH;
    bool use_jitter = true;
    bool operator==(const DepthOfField&) const = default;
  };
  struct RoughnessLimiter {
    bool enabled = false;
    float amount = 0.25f;
    float limit = 0.18f;
    bool operator==(const RoughnessLimiter&) const = default;
  };

  std::optional<int> directional_shadow_size;  // atlas edge, pixels
  bool directional_shadow_16_bits = true;
  std::optional<RenderQuality> directional_soft_shadow;
  std::optional<RenderQuality> positional_soft_shadow;
  std::optional<Ssao> ssao;
  std::optional<Ssil> ssil;
  std::optional<bool> ssr_half_size;
  std::optional<VolumetricFog> volumetric_fog;
  std::optional<bool> volumetric_fog_filter;  // temporal filter
  std::optional<Sdfgi> sdfgi;
  std::optional<RenderQuality> subsurface_scattering;
  std::optional<DepthOfField> depth_of_field;
  std::optional<bool> glow_bicubic_upscale;
  std::optional<TextureFilter> decal_filter;
  std::optional<RoughnessLimiter> roughness_limiter;

  bool operator==(const RenderingSettings&) const = default;
};

}  // namespace quorl
