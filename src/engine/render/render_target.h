// RenderTarget: one view of a 3D world drawn off-screen and then composed
// onto the window: a player's split-screen view, or the window's own view.
// It names its world and optionally a camera (both by node id, so a freed
// node simply stops the drawing), a rectangle of the window and the per-view
// settings that Gfx fills (anti-aliasing, anisotropy, positional shadow atlas,
// level of detail, mipmap bias, render scale).
//
// Plain data: the renderer keeps the GL objects of each target itself.
#pragma once

#include "engine/math/math.h"
#include "engine/render/render_stats.h"
#include "engine/scene/node_id.h"
#include "engine/scene/viewport_settings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace quorl {

class Camera3D;
class World3D;

struct TargetRect {
  // Fractions of the window (0 .. 1 from the top-left corner).
  float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
  bool operator==(const TargetRect&) const = default;
};

class RenderTarget {
 public:
  RenderTarget() = default;

  // world and camera
  void set_world(const World3D* world);
  World3D* world() const;
  // An explicit camera (inside the world); none: the world's current camera.
  void set_camera(const Camera3D* camera);
  Camera3D* camera_override() const;

  // place on the window; `visible` false skips drawing and composing
  TargetRect rect;
  bool visible = true;
  // Split-screen layout for player `index` of `count` (1 to 4): one full
  // view, two side by side halves, or quarters (three use three quarters).
  static TargetRect split_rect(int index, int count);

  ViewportSettings& settings() { return _settings; }
  const ViewportSettings& settings() const { return _settings; }

  // ALWAYS draws the 3D picture every frame; ONCE keeps the last picture
  // until `render_once` asks for one new frame (composing goes on).
  enum class Update : uint8_t { ALWAYS, ONCE };
  Update update = Update::ALWAYS;
  void render_once() { _pending = true; }
  // Whether the renderer draws this frame's picture; consumes a request.
  bool take_render() {
    const bool r = update == Update::ALWAYS || _pending;
    _pending = false;
    return r;
  }

  // A game pass over the finished picture, after tone mapping and before
  // composing: fragment program `program` (with the full-screen vertex
  // program) reading the picture as "u_src", with named parameters of 1 to
  // 4 components, each the program's uniform of the name with "u_" before it
  // (parameter names may be words GLSL reserves). A program that fails leaves
  // the picture as it is.
  struct PostParam {
    int n = 1;
    Vec4 v{0.0f};
  };
  struct PostPass {
    bool on = false;
    std::string program;
    std::map<std::string, PostParam, std::less<>> params;
    void set(const std::string& name, float x) { params[name] = {1, Vec4(x, 0.0f, 0.0f, 0.0f)}; }
    void set(const std::string& name, const Vec2& x) { params[name] = {2, Vec4(x, 0.0f, 0.0f)}; }
    void set(const std::string& name, const Vec3& x) { params[name] = {3, Vec4(x, 0.0f)}; }
    void set(const std::string& name, const Vec4& x) { params[name] = {4, x}; }
  };
  PostPass post;

  // Order of composing; higher draws over lower.
  int z_order = 0;

  // Pixel size of the 3D picture for a window of this size (rect and scale_3d).
  void internal_size(int window_w, int window_h, int& w, int& h) const;

  // Filled by the renderer each frame this target is drawn.
  RenderStats stats;

 private:
  NodeId _world{};
  NodeId _camera{};
  ViewportSettings _settings;
  bool _pending = true;  // a new target has no picture yet
};

}  // namespace quorl
