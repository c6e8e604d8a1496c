// Camera3D: a view into its 3D world. It looks along its node's -z axis with
// +y up. The renderer draws, per view, the current camera of that view's
// world (the first in tree order whose `current` flag is set). A camera may
// bring its own environment and camera attributes, which then stand in for
// its world's.
#pragma once

#include "engine/mesh/revision.h"
#include "engine/scene/environment.h"
#include "engine/scene/node3d.h"

#include <cstdint>
#include <memory>

namespace quorl {

struct CameraData {
  enum class Projection : uint8_t { PERSPECTIVE, ORTHOGONAL };

  Projection projection = Projection::PERSPECTIVE;
  float fov = 75.0f;   // vertical field of view in degrees (perspective)
  float size = 10.0f;  // vertical extent in metres (orthogonal)
  float near = 0.05f;
  float far = 4000.0f;
  uint32_t cull_mask = (1u << 20) - 1u;  // render layers drawn
  bool current = false;
};

class Camera3D : public Node3D {
 public:
  explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) {}

  const CameraData& camera() const { return _data; }
  CameraData& edit() {
    _revision = next_revision();
    return _data;
  }
  uint64_t revision() const { return _revision; }

  // Own environment and attributes over the world's; none: the world's.
  void set_environment(std::shared_ptr<const Environment> e) { _env = std::move(e); }
  const std::shared_ptr<const Environment>& environment() const { return _env; }
  void set_attributes(std::shared_ptr<const CameraAttributes> a) { _attr = std::move(a); }
  const std::shared_ptr<const CameraAttributes>& attributes() const { return _attr; }

  // conveniences
  void make_current() { edit().current = true; }
  bool is_current() const { return _data.current; }
  // GL clip-space projection (depth -1 .. 1) for a view of this width/height
  // ratio; sane values stand in for non-positive or non-finite settings.
  Mat4 projection_matrix(float aspect) const;
  // World-space direction through a point of the view given in normalised
  // device coordinates (-1 .. 1, y up).
  Vec3 project_ray_normal(const Vec2& ndc, float aspect) const;

 private:
  CameraData _data;
  std::shared_ptr<const Environment> _env;
  std::shared_ptr<const CameraAttributes> _attr;
  uint64_t _revision = next_revision();
};

}  // namespace quorl
