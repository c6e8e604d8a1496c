// Environment: the look of a 3D world as plain data: background and sky,
// ambient light and reflections, tone mapping, fog, glow, colour adjustment
// and the screen-space and global-illumination effects. Each effect's
// quality is renderer-wide (RenderingSettings); this record says whether it
// is on and how strong. A WorldEnvironment node hands it to its world.
#pragma once

#include "engine/math/math.h"

#include <cstdint>

namespace quorl {

struct Environment {
  enum class Background : uint8_t { CLEAR_COLOR, COLOR, SKY };
  enum class SkyKind : uint8_t { PROCEDURAL, PHYSICAL };
  // How the radiance map is refreshed: AUTOMATIC, or QUALITY (slower, sharper).
  enum class SkyProcess : uint8_t { AUTOMATIC, QUALITY, INCREMENTAL, REALTIME };
  enum class AmbientSource : uint8_t { BACKGROUND, DISABLED, COLOR, SKY };
  enum class ReflectionSource : uint8_t { BACKGROUND, DISABLED, SKY };
  enum class ToneMapper : uint8_t { LINEAR, REINHARD, FILMIC, ACES, AGX };
  enum class GlowBlend : uint8_t { ADDITIVE, SCREEN, SOFT_LIGHT, REPLACE, MIX };

  // a gradient sky with a sun disc
  struct ProceduralSky {
    Vec3 top_color{0.385f, 0.454f, 0.55f};
    Vec3 horizon_color{0.646f, 0.656f, 0.67f};
    float curve = 0.15f;
    Vec3 ground_bottom_color{0.2f, 0.169f, 0.133f};
    Vec3 ground_horizon_color{0.646f, 0.656f, 0.67f};
    float ground_curve = 0.02f;
    float sun_angle_max = 30.0f;  // degrees
    float sun_curve = 0.15f;
    float energy_multiplier = 1.0f;
  };
  // a scattering sky model
  struct PhysicalSky {
    float rayleigh_coefficient = 2.0f;
    Vec3 rayleigh_color{0.3f, 0.405f, 0.6f};
    float mie_coefficient = 0.005f;
    float mie_eccentricity = 0.8f;
    Vec3 mie_color{0.69f, 0.729f, 0.812f};
    float turbidity = 10.0f;
    float sun_disk_scale = 1.0f;
    Vec3 ground_color{0.1f, 0.07f, 0.034f};
    float energy_multiplier = 1.0f;
    bool use_debanding = true;
  };
  struct Sky {
    SkyKind kind = SkyKind::PROCEDURAL;
    ProceduralSky procedural;
    PhysicalSky physical;
    int radiance_size = 256;  // edge of the radiance map, pixels
    SkyProcess process = SkyProcess::AUTOMATIC;
  };
  struct Ambient {
    AmbientSource source = AmbientSource::BACKGROUND;
    Vec3 color{0.0f};
    float sky_contribution = 1.0f;  // 0: only `color`, 1: only the sky
    float energy = 1.0f;
  };
  struct Tonemap {
    ToneMapper mapper = ToneMapper::LINEAR;
    float exposure = 1.0f;
    float white = 1.0f;
    float contrast = 1.0f;  // of the AgX curve
  };
  // depth fog, with optional height falloff
  struct Fog {
    bool enabled = false;
    Vec3 light_color{0.518f, 0.553f, 0.608f};
    float light_energy = 1.0f;
    float density = 0.01f;
    float sky_affect = 1.0f;
    float aerial_perspective = 0.0f;
    float height = 0.0f;
    float height_density = 0.0f;  // 0: no height falloff
  };
  struct Glow {
    bool enabled = false;
    float intensity = 0.8f;
    float strength = 1.0f;
    float bloom = 0.0f;
    float hdr_threshold = 1.0f;
    GlowBlend blend = GlowBlend::SOFT_LIGHT;
  };
  struct Adjustment {
    bool enabled = false;
    float brightness = 1.0f;
    float contrast = 1.0f;
    float saturation = 1.0f;
  };
  struct Sdfgi {
    bool enabled = false;
    bool use_occlusion = false;
    bool read_sky_light = true;
    float bounce_feedback = 0.5f;
    int cascades = 4;
    float min_cell_size = 0.2f;  // metres
    float y_scale = 0.75f;       // vertical cell scale: 0.5, 0.75 or 1.0
    float energy = 1.0f;
  };
  struct Ssao {
    bool enabled = false;
    float radius = 1.0f;
    float intensity = 2.0f;
    float power = 1.5f;
    float detail = 0.5f;
    float horizon = 0.06f;
    float sharpness = 0.98f;
    float light_affect = 0.0f;
    float ao_channel_affect = 0.0f;
  };
  struct Ssil {
    bool enabled = false;
    float radius = 5.0f;
    float intensity = 1.0f;
    float sharpness = 0.98f;
    float normal_rejection = 1.0f;
  };
  struct Ssr {
    bool enabled = false;
    int max_steps = 64;
    float fade_in = 0.15f;
    float fade_out = 2.0f;
    float depth_tolerance = 0.2f;
  };
  struct VolumetricFog {
    bool enabled = false;
    float density = 0.05f;
    Vec3 albedo{1.0f};
    Vec3 emission{0.0f};
    float emission_energy = 1.0f;
    float anisotropy = 0.2f;
    float length = 64.0f;  // metres
    float detail_spread = 2.0f;
    float gi_inject = 1.0f;
    float ambient_inject = 0.0f;
    float sky_affect = 1.0f;
    bool temporal_reprojection = true;
    float temporal_reprojection_amount = 0.9f;
  };

  Background background = Background::CLEAR_COLOR;
  Vec3 background_color{0.0f};
  Sky sky;
  Ambient ambient;
  ReflectionSource reflection_source = ReflectionSource::BACKGROUND;
  Tonemap tonemap;
  Fog fog;
  Glow glow;
  Adjustment adjustment;
  Sdfgi sdfgi;
  Ssao ssao;
  Ssil ssil;
  Ssr ssr;
  VolumetricFog volumetric_fog;
};

// Exposure of the cameras of a world: a fixed multiplier, or automatic
// adaptation between two sensitivities.
struct CameraAttributes {
  float exposure_multiplier = 1.0f;
  bool auto_exposure = false;
  float auto_exposure_scale = 0.4f;
  float auto_exposure_speed = 0.5f;
  float auto_exposure_min_sensitivity = 0.0f;    // ISO
  float auto_exposure_max_sensitivity = 800.0f;  // ISO
};

}  // namespace quorl
