// ViewBuffers: the GL framebuffers of one render target: the HDR scene
// buffer (multisampled when asked), its resolved copy, the glow chain and
// the finished 8-bit picture that is composed onto the window.
#pragma once

#include <cstdint>
#include <functional>

namespace quorl {

class ViewBuffers {
 public:
  static constexpr int GLOW_LEVELS = 5;

  ViewBuffers() = default;
  ~ViewBuffers();
  ViewBuffers(const ViewBuffers&) = delete;
  ViewBuffers& operator=(const ViewBuffers&) = delete;

  // (Re)makes the buffers for this size and sample count; false when the
  // driver refuses the framebuffer.
  bool ensure(int width, int height, int samples);

  int width = 0, height = 0, samples = 0;
  int stored_samples = 0;  // what the driver made of `samples` (it may round up)
  uint32_t scene_fbo = 0;     // drawn into (MSAA or not)
  uint32_t scene_color = 0;   // renderbuffer (MSAA) or texture
  uint32_t scene_depth = 0;   // renderbuffer
  uint32_t resolve_fbo = 0;   // MSAA only
  uint32_t hdr_texture = 0;   // resolved HDR colour
  uint32_t glow_fbo[GLOW_LEVELS] = {};
  uint32_t glow_tex[GLOW_LEVELS] = {};
  int glow_w[GLOW_LEVELS] = {}, glow_h[GLOW_LEVELS] = {};
  uint32_t out_fbo = 0;
  uint32_t out_texture = 0;  // RGBA8, sRGB-encoded values
  // The opaque pass's depth as a texture, made on first use.
  uint32_t depth_copy_fbo = 0;
  uint32_t depth_copy = 0;

  // Copies the scene depth into `depth_copy` (resolving samples); false
  // when the driver refuses the copy's framebuffer.
  bool copy_depth();

  // Multisampled only: the scene depth copied sample for sample into a
  // texture the lit shaders can read while the scene buffer is drawn.
  uint32_t ms_depth_fbo = 0;
  uint32_t ms_depth = 0;
  bool copy_ms_depth();

 private:
  void _free();
  bool _copy_depth_into(uint32_t& fbo, uint32_t& tex, uint32_t target, const std::function<void()>& make);
};

}  // namespace quorl
