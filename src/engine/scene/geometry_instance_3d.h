// GeometryInstance3D: the base of every drawable object in a 3D world (mesh
// instances, instanced meshes). It holds plain CPU data only; the renderer
// reads it and caches GPU state by `revision()`, which every setter bumps.
#pragma once

#include "engine/mesh/material.h"
#include "engine/mesh/revision.h"
#include "engine/scene/node3d.h"

#include <cstdint>

namespace quorl {

class GeometryInstance3D : public Node3D {
 public:
  // 20 render layers; a camera draws an object when their masks share a bit.
  static constexpr uint32_t LAYER_MASK_ALL = (1u << 20) - 1u;
  // How the object takes part in global illumination: STATIC bakes into and
  // lights the static indirect light, DYNAMIC only receives it, DISABLED neither.
  enum class GiMode : uint8_t { STATIC, DYNAMIC, DISABLED };

  explicit GeometryInstance3D(std::string name = "GeometryInstance3D") : Node3D(std::move(name)) {}

  // drawing
  // Replaces the material of every surface when set.
  void set_material_override(MaterialRef m) { _material_override = std::move(m); touch(); }
  const MaterialRef& material_override() const { return _material_override; }
  void set_layers(uint32_t mask) { _layers = mask & LAYER_MASK_ALL; touch(); }
  uint32_t layers() const { return _layers; }
  void set_cast_shadows(bool on) { _cast_shadows = on; touch(); }
  bool cast_shadows() const { return _cast_shadows; }
  void set_gi_mode(GiMode m) { _gi_mode = m; touch(); }
  GiMode gi_mode() const { return _gi_mode; }
  // Drawn only while the camera's distance lies in [begin, end); end 0 means no far limit.
  void set_visibility_range(float begin, float end) { _vis_begin = begin; _vis_end = end; touch(); }
  float visibility_range_begin() const { return _vis_begin; }
  float visibility_range_end() const { return _vis_end; }
  // Multiplies the renderer's mesh level-of-detail distance for this object.
  void set_lod_bias(float bias) { _lod_bias = bias; touch(); }
  float lod_bias() const { return _lod_bias; }

  uint64_t revision() const { return _revision; }
  void touch() { _revision = next_revision(); }

 private:
  MaterialRef _material_override;
  uint32_t _layers = 1;
  bool _cast_shadows = true;
  GiMode _gi_mode = GiMode::STATIC;
  float _vis_begin = 0.0f, _vis_end = 0.0f;
  float _lod_bias = 1.0f;
  uint64_t _revision = next_revision();
};

}  // namespace quorl
