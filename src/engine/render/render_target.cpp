/*
 * Resolves a view's world and camera from node ids at each call, and works out its place on the
 * window and its pixel size.
 */
#include "engine/render/render_target.h"

#include "engine/scene/camera_3d.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cmath>

namespace quorl {

void RenderTarget::set_world(const World3D* world) { _world = world ? world->id() : NO_NODE; }

World3D* RenderTarget::world() const {
  return _world == NO_NODE ? nullptr : dynamic_cast<World3D*>(Node::from_id(_world));
}

void RenderTarget::set_camera(const Camera3D* camera) { _camera = camera ? camera->id() : NO_NODE; }

Camera3D* RenderTarget::camera_override() const {
  return _camera == NO_NODE ? nullptr : dynamic_cast<Camera3D*>(Node::from_id(_camera));
}

TargetRect RenderTarget::split_rect(int index, int count) {
  count = std::clamp(count, 1, 4);
  index = std::clamp(index, 0, count - 1);
  if (count == 1) return {};
  if (count == 2) return {index * 0.5f, 0.0f, 0.5f, 1.0f};
  // Index 2 is the bottom left quarter, (0, 0.5); with three views the bottom right one stays
  // free.
  return {(index % 2) * 0.5f, (index / 2) * 0.5f, 0.5f, 0.5f};
}

void RenderTarget::internal_size(int window_w, int window_h, int& w, int& h) const {
  float scale = _settings.scale_3d;
  if (!std::isfinite(scale)) scale = 1.0f;
  scale = std::clamp(scale, 0.1f, 2.0f);
  // Half of a 1920 pixel window at scale 0.75 gives 720. The result is held to 1..16384, so a
  // rectangle of zero width still has a pixel to allocate.
  auto side = [scale](float frac, int win) {
    if (!std::isfinite(frac)) frac = 1.0f;
    double v = std::clamp(double(frac), 0.0, 1.0) * double(win) * scale;
    return int(std::clamp(std::lround(v), 1L, 16384L));
  };
  w = side(rect.w, window_w);
  h = side(rect.h, window_h);
}

}  // namespace quorl
