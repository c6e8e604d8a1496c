// Renderer: draws the 3D worlds of its render targets with OpenGL 3.3 core
// and composes them onto the window, with a 2D overlay on top.
//
// Each frame, per visible target: gather the world's visual nodes (drawn at
// their interpolated transforms), cull them by the camera's render layers,
// frustum and visibility range, render the sun's cascaded shadow map and the
// positional shadow atlas (a light's tiles drawn once a frame for all the
// views of its world), bin omni and spot lights into the view's clusters
// (clustered forward shading), draw sky, opaque and then transparent objects
// into an HDR buffer (multisampled when the view asks), resolve it, run glow
// and tone mapping into the target's picture. Then every target's picture is
// scaled into its rectangle of the window and the overlay callback draws.
//
// CPU data is uploaded lazily and cached by revision (meshes, instance
// buffers, images, label text). Only worlds named by a target are drawn: a
// world nobody renders (the in-process server's) costs nothing here.
// Skinned meshes are posed in the vertex stage, shadow passes included, from
// joint transforms gathered with the frame's scene (at most
// SceneCollector::MAX_JOINTS bones; a bigger skeleton draws its bind pose).
//
// Screen-space passes, each only while it is on: a depth and normal-roughness
// prepass feeds ambient occlusion, reflections and indirect light (the last
// two from the previous frame's lit picture, reprojected; all read by the lit
// shaders) and temporal anti-aliasing (jittered frames into a reprojected
// history, camera motion only); edge anti-aliasing runs on the tone-mapped
// picture; automatic exposure adapts on the GPU from the lit image's mean
// luminance; the roughness limiter widens highlights on curvature seen on
// screen. Volumetric fog fills a froxel grid (the environment's fog, fog
// volumes, the light of the sun and of positional lights by their fog
// energy), integrates it front to back, and the lit shaders and the sky read
// it. An omni or spot light's size widens its shadow's penumbra. Reflection
// probes capture the scene into cubes (once, or every frame) that surfaces
// inside their boxes reflect in place of the sky, blended at the edges.
// Global illumination keeps cascades of irradiance probes around the camera,
// lit by rays marched through a distance field of the static geometry (GI
// mode STATIC), a share of them each frame (with several views, one view's
// probes a frame in turn); every lit surface reads them.
//
// Not drawn yet, though the settings are accepted and stored: subsurface
// scattering, depth of field, decals,
// particles, and mesh LOD levels (meshes carry a single level; the
// visibility range is the distance cut that exists today).
#pragma once

#include "engine/mesh/image.h"
#include "engine/render/render_stats.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer_settings.h"
#include "engine/scene/rendering_settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl {

class Window;
class World3D;

class Renderer {
 public:
  // The window's context must be current; check `is_ready()`.
  explicit Renderer(Window& window);
  // The shaders read from `shader_folder` instead of the game's own.
  Renderer(Window& window, const std::filesystem::path& shader_folder);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool is_ready() const;
  const std::string& error() const;
  // FORWARD_PLUS (what Gfx's `forward_plus` reports) when the context made
  // every effect pass; COMPATIBILITY when one could not be made.
  RendererKind kind() const;

  // --- targets
  std::shared_ptr<RenderTarget> add_target(const World3D* world = nullptr);
  void remove_target(const std::shared_ptr<RenderTarget>& target);
  const std::vector<std::shared_ptr<RenderTarget>>& targets() const;

  // --- settings
  // Takes a renderer-wide row (the sink of Gfx::apply_global).
  void apply_rendering_settings(const RenderingSettings& row);
  const RendererSettings& settings() const;
  // The window's background and the background of CLEAR_COLOR environments.
  void set_clear_color(const Vec4& c);

  // --- frames
  // Draws every visible target and composes them on the window's back
  // buffer, then runs the overlay. `blend` < 0: each world's own tree
  // fraction (SceneTree::physics_fraction); else that blend for all.
  void render_frame(float blend = -1.0f);
  // Called after composing, with the window's framebuffer bound and the
  // viewport covering it (pixels): 2D canvas drawing goes here.
  void set_overlay_callback(std::function<void(int width, int height)> fn);

  // --- capture
  // The window's back buffer as composed by the last render_frame (call
  // before Window::present). RGBA8, top row first.
  Image capture_window() const;
  // A target's finished picture (its internal size).
  Image capture_target(const RenderTarget& target) const;

  // Blocks until the GPU has finished the frame (timing in benchmarks).
  void wait_idle() const;

  // --- statistics and diagnostics
  const RenderStats& frame_stats() const;
  // Problems with game shader files (missing, not compiling), once each.
  const std::vector<std::string>& shader_errors() const;
  size_t cached_meshes() const;
  size_t cached_textures() const;
  // GL textures and framebuffers held by the views' screen-space effects
  // (none while every effect is off).
  size_t effect_objects() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace quorl
