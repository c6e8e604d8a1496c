// Canvas back end that draws with OpenGL 3.3 core: primitives are built into
// a Dear ImGui draw list (shapes, anti-aliasing, glyphs from the shared font
// atlas) and drawn by our own small renderer. Canvas images are uploaded on
// first use and re-uploaded when their revision changes.
//
// Construction needs no GL context; end_frame draws into the framebuffer that
// is bound, with the context current. Destroy it (or call release_gl) while
// that context is still current.
#pragma once

#include "engine/ui/canvas_backend.h"

#include <memory>

namespace quorl {

class GlCanvasBackend final : public CanvasBackend {
 public:
  explicit GlCanvasBackend(const FontSet& fonts);
  ~GlCanvasBackend() override;
  GlCanvasBackend(const GlCanvasBackend&) = delete;
  GlCanvasBackend& operator=(const GlCanvasBackend&) = delete;

  const FontSet& fonts() const override { return _fonts; }
  void begin_frame(Vec2 size) override;
  void submit(DrawCommand&& cmd) override;
  void end_frame() override;

  // Framebuffer pixels per canvas pixel (high-density displays).
  void set_framebuffer_scale(Vec2 s);
  // Frees every GL object; the next frame creates them again.
  void release_gl();
  // False once shader compilation failed: frames are then dropped.
  bool gl_ok() const;
  // Draw calls issued by the last end_frame.
  int last_draw_calls() const;
  // Textures held for canvas images.
  int cached_textures() const;

  struct Impl;

 private:
  const FontSet& _fonts;
  std::unique_ptr<Impl> _impl;
};

}  // namespace quorl
