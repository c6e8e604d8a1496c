/*
 * Creates, rebuilds and frees the framebuffers for drawing a scene, resolving it, building glow
 * and holding the final picture. ensure sets everything up for one size and sample count, and the
 * depth copies are added later on demand, using the scene framebuffer it made. A zero handle means
 * "not made", which lets _free handle a partly built set. All of this, destruction included, needs
 * the owning GL context to be current.
 */
#include "engine/render/view_buffers.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <functional>

namespace quorl {
namespace {

GLuint color_texture(int w, int h, GLenum internal, GLenum type) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, GL_RGBA, type, nullptr);
  // The default minifying filter expects mipmaps; with this single level the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

GLuint fbo_for(GLuint tex) {
  GLuint f = 0;
  glGenFramebuffers(1, &f);
  // The framebuffer is left bound on purpose: ensure checks the status of whatever this call bound
  // last.
  glBindFramebuffer(GL_FRAMEBUFFER, f);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  return f;
}

}  // namespace

ViewBuffers::~ViewBuffers() { _free(); }

void ViewBuffers::_free() {
  GLuint fbos[] = {scene_fbo, resolve_fbo, out_fbo};
  for (GLuint f : fbos)
    if (f) glDeleteFramebuffers(1, &f);
  for (int i = 0; i < GLOW_LEVELS; ++i) {
    if (glow_fbo[i]) glDeleteFramebuffers(1, &glow_fbo[i]);
    if (glow_tex[i]) glDeleteTextures(1, &glow_tex[i]);
    glow_fbo[i] = glow_tex[i] = 0;
  }
  // samples still has to describe the old buffers here, since it tells whether scene_color is a
  // renderbuffer or a texture. That is why ensure calls _free before storing the new count.
  if (samples > 0 && scene_color) glDeleteRenderbuffers(1, &scene_color);
  if (samples == 0 && scene_color) glDeleteTextures(1, &scene_color);
  if (scene_depth) glDeleteRenderbuffers(1, &scene_depth);
  // Without multisampling hdr_texture is the same handle as scene_color, already deleted above.
  if (samples > 0 && hdr_texture) glDeleteTextures(1, &hdr_texture);
  if (out_texture) glDeleteTextures(1, &out_texture);
  if (depth_copy_fbo) glDeleteFramebuffers(1, &depth_copy_fbo);
  if (depth_copy) glDeleteTextures(1, &depth_copy);
  if (ms_depth_fbo) glDeleteFramebuffers(1, &ms_depth_fbo);
  if (ms_depth) glDeleteTextures(1, &ms_depth);
  ms_depth_fbo = ms_depth = 0;
  scene_fbo = resolve_fbo = out_fbo = scene_color = scene_depth = hdr_texture = out_texture = 0;
  depth_copy_fbo = depth_copy = 0;
  width = height = stored_samples = 0;
}

bool ViewBuffers::ensure(int w, int h, int s) {
  // A zero scene_fbo forces a rebuild, also after a failed attempt, because _free clears it.
  if (w == width && h == height && s == samples && scene_fbo) return true;
  _free();
  width = w;
  height = h;
  samples = s;
  glGenFramebuffers(1, &scene_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
  glGenRenderbuffers(1, &scene_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, scene_depth);
  if (s > 0) {
    glGenRenderbuffers(1, &scene_color);
    glBindRenderbuffer(GL_RENDERBUFFER, scene_color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA16F, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scene_color);
    // Storage calls act on the bound renderbuffer, and the colour buffer has just taken that
    // binding. Colour and depth must have matching sample counts for the framebuffer to be
    // complete.
    glBindRenderbuffer(GL_RENDERBUFFER, scene_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
    // Reads the count actually allocated for the depth buffer, which copy_ms_depth needs for a
    // matching texture.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &stored_samples);
  } else {
    scene_color = color_texture(w, h, GL_RGBA16F, GL_FLOAT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_color, 0);
    // scene_depth is still bound from above, as color_texture only changes the texture binding.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_depth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (s > 0) {
    hdr_texture = color_texture(w, h, GL_RGBA16F, GL_FLOAT);
    resolve_fbo = fbo_for(hdr_texture);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  } else {
    // A single-sample scene needs no resolve, so later passes read the scene texture directly.
    hdr_texture = scene_color;
  }
  int gw = w, gh = h;
  for (int i = 0; i < GLOW_LEVELS; ++i) {
    // Each level halves the one before, rounding down but never reaching 0. From 1920x1080 the
    // levels are 960x540, 480x270, 240x135, 120x67 and 60x33.
    gw = std::max(1, gw / 2);
    gh = std::max(1, gh / 2);
    glow_w[i] = gw;
    glow_h[i] = gh;
    glow_tex[i] = color_texture(gw, gh, GL_RGBA16F, GL_FLOAT);
    glow_fbo[i] = fbo_for(glow_tex[i]);
  }
  out_texture = color_texture(w, h, GL_RGBA8, GL_UNSIGNED_BYTE);
  out_fbo = fbo_for(out_texture);
  ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Drops the partial set and zeroes the size, so the caller never sees handles of an incomplete
  // target and the next call tries again.
  if (!ok) _free();
  return ok;
}

// Blits the scene depth into `fbo`'s depth texture `tex`, made first if
// need be (texture `target`, made by `make`); false when the driver refuses
// that framebuffer.
bool ViewBuffers::_copy_depth_into(uint32_t& fbo, uint32_t& tex, uint32_t target, const std::function<void()>& make) {
  if (!fbo) {
    glGenTextures(1, &tex);
    glBindTexture(target, tex);
    // The callback allocates storage for the texture bound just above, so it must not change that
    // binding.
    make();
    glBindTexture(target, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Failure also leaves the scene framebuffer bound, so the caller can carry on drawing
      // without the copy. The cleared handles mean the next call tries to make it again.
      glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
      glDeleteFramebuffers(1, &fbo);
      glDeleteTextures(1, &tex);
      fbo = tex = 0;
      return false;
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  // Depth blits require the nearest filter and equal depth formats, which is why both copies use
  // the 24-bit format of scene_depth. Source and target rectangles are the same size, as a
  // multisampled source demands.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  // Binding GL_FRAMEBUFFER resets both the read and the draw target, so drawing into the scene can
  // go on.
  glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
  return true;
}

bool ViewBuffers::copy_depth() {
  if (!scene_fbo) return false;
  // The target has one sample per pixel, so the blit resolves a multisampled scene. The lambda
  // runs only when the copy is first made, or made again after _free.
  return _copy_depth_into(depth_copy_fbo, depth_copy, GL_TEXTURE_2D, [&] {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  });
}

bool ViewBuffers::copy_ms_depth() {
  // stored_samples stays 0 for a single-sample scene, so such a scene is turned away here.
  if (!scene_fbo || stored_samples == 0) return false;
  return _copy_depth_into(ms_depth_fbo, ms_depth, GL_TEXTURE_2D_MULTISAMPLE, [&] {
    // A blit between multisampled buffers needs equal counts, so this uses the stored count: if 3
    // were asked for and the driver kept 4, a texture made for 3 might not match.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, stored_samples, GL_DEPTH_COMPONENT24, width, height, GL_TRUE);
  });
}

}  // namespace quorl
