// Light3D: the base of the three light nodes. All their values sit in one
// plain record; `light()` reads it, `edit()` returns it for changing and bumps
// the revision the renderer caches by. Fields that a kind does not use are
// ignored by the renderer (range on a directional light, for instance).
// A light shines along its node's -z axis (spot and directional).
#pragma once

#include "engine/mesh/image.h"
#include "engine/mesh/revision.h"
#include "engine/scene/node3d.h"

#include <cstdint>

namespace quorl {

struct LightData {
  enum class DirectionalShadowMode : uint8_t { ORTHOGONAL, PARALLEL_2_SPLITS, PARALLEL_4_SPLITS };

  Vec3 color{1.0f};
  float energy = 1.0f;
  float indirect_energy = 1.0f;        // contribution to global illumination
  float volumetric_fog_energy = 1.0f;  // contribution to volumetric fog
  // Render layers lit (20 bits).
  uint32_t cull_mask = (1u << 20) - 1u;

  // shadows
  bool shadow_enabled = false;
  float shadow_bias = 0.1f;
  float shadow_normal_bias = 1.0f;
  float shadow_blur = 1.0f;

  // Soft-shadow size: metres for omni and spot, angular diameter in degrees
  // for a directional light (0: hard).
  float size = 0.0f;

  // omni and spot
  float range = 5.0f;        // metres
  float attenuation = 1.0f;  // distance falloff exponent

  // spot
  float spot_angle = 45.0f;  // degrees, half angle of the cone
  float spot_attenuation = 1.0f;
  // A picture the spot light projects along its cone (its colour scales the
  // light; the cone's edge touches the picture's sides); none: a plain beam.
  // A view projects one: the nearest spot light that has one.
  ImageRef projector;

  // directional
  DirectionalShadowMode shadow_mode = DirectionalShadowMode::PARALLEL_4_SPLITS;
  float shadow_max_distance = 100.0f;  // metres
  bool shadow_blend_splits = false;
};

class Light3D : public Node3D {
 public:
  enum class Kind : uint8_t { OMNI, SPOT, DIRECTIONAL };

  virtual Kind kind() const = 0;

  const LightData& light() const { return _data; }
  LightData& edit() {
    _revision = next_revision();
    return _data;
  }
  uint64_t revision() const { return _revision; }

 protected:
  explicit Light3D(std::string name) : Node3D(std::move(name)) {}

 private:
  LightData _data;
  uint64_t _revision = next_revision();
};

}  // namespace quorl
