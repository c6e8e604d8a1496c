/*
 * Builds the projection matrix and view rays from the camera's settings, with defaults for
 * unusable values; both clamp the field of view alike, so perspective rays match the drawn
 * picture.
 */
#include "engine/scene/camera_3d.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace quorl {
namespace {

float sane(float v, float def) { return std::isfinite(v) && v > 0.0f ? v : def; }

}  // namespace

Mat4 Camera3D::projection_matrix(float aspect) const {
  aspect = sane(aspect, 1.0f);
  float near = sane(_data.near, 0.05f);
  // Near 10 with far 5 gives far 10.01, which keeps the depth range from being empty or reversed.
  float far = std::max(sane(_data.far, 4000.0f), near * 1.001f);
  if (_data.projection == CameraData::Projection::ORTHOGONAL) {
    float h = sane(_data.size, 10.0f) * 0.5f;
    return glm::ortho(-h * aspect, h * aspect, -h, h, near, far);
  }
  float fov = std::clamp(sane(_data.fov, 75.0f), 1.0f, 179.0f);
  return glm::perspective(deg_to_rad(fov), aspect, near, far);
}

Vec3 Camera3D::project_ray_normal(const Vec2& ndc, float aspect) const {
  Vec3 local(0.0f, 0.0f, -1.0f);
  if (_data.projection == CameraData::Projection::PERSPECTIVE) {
    float t = std::tan(deg_to_rad(std::clamp(sane(_data.fov, 75.0f), 1.0f, 179.0f)) * 0.5f);
    // With fov 90, t is 1: ndc (1, 0) at aspect 2 gives (2, 0, -1).
    local = Vec3(ndc.x * t * sane(aspect, 1.0f), ndc.y * t, -1.0f);
  }
  return safe_normalized(global_transform().xform_dir(local));
}

}  // namespace quorl
