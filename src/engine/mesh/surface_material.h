// The standard lit material: base colour, PBR values, optional maps and the
// few switches the game uses. Plain data; see Material.
#pragma once

#include "engine/mesh/image.h"
#include "engine/mesh/material.h"

namespace quorl {

class SurfaceMaterial : public Material {
 public:
  enum class Transparency : uint8_t { OPAQUE, ALPHA, ALPHA_SCISSOR };
  enum class CullMode : uint8_t { BACK, FRONT, DISABLED };
  enum class DepthDraw : uint8_t { OPAQUE_ONLY, ALWAYS, NEVER };
  enum class BlendMode : uint8_t { MIX, ADD };

  Kind kind() const override { return Kind::SURFACE; }

  // colour
  Vec4 albedo{1.0f};             // RGBA, multiplied with the vertex colour when used
  bool vertex_color_use = false;  // multiply by the mesh's per-vertex colour
  bool vertex_color_is_srgb = false;
  ImageRef albedo_texture;

  // PBR
  float roughness = 1.0f;
  float metallic = 0.0f;
  ImageRef roughness_texture;  // red channel
  ImageRef normal_texture;
  float normal_scale = 1.0f;

  // emission (added; energy multiplies the colour)
  bool emission_enabled = false;
  Vec3 emission{0.0f};
  float emission_energy = 1.0f;

  // texture coordinates: UV, or world/object triplanar projection
  Vec3 uv1_scale{1.0f};
  Vec3 uv1_offset{0.0f};
  bool triplanar = false;
  bool triplanar_world = false;  // project in world space rather than object space
  float triplanar_sharpness = 1.0f;

  // blending and passes
  Transparency transparency = Transparency::OPAQUE;
  float alpha_scissor = 0.5f;
  // ADD draws the surface in the transparent pass, added to what lies behind
  // it (flashes, fire), whatever its transparency.
  BlendMode blend_mode = BlendMode::MIX;
  bool unshaded = false;
  CullMode cull_mode = CullMode::BACK;
  DepthDraw depth_draw = DepthDraw::OPAQUE_ONLY;
  bool no_depth_test = false;
  bool billboard = false;  // face the camera (sprites, flashes)
  bool shadows_disabled = false;  // receives no shadow
  // Metres over which a transparent surface fades out where it meets what
  // lies behind it (soft particles); 0 is off.
  float proximity_fade = 0.0f;
};

}  // namespace quorl
