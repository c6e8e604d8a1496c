/*
 * Creates, resizes and frees the textures and framebuffers behind a view's screen effects. Each
 * ensure method returns at once when its group already has the requested size; otherwise it drops
 * the group, builds it anew and records the size only when that worked. A zero id means "not
 * made", which lets the drop methods run on half-built or empty groups and serve as the failure
 * path too. Dropping a group that carries results between frames also clears its valid flag, so
 * fresh, undefined texels are not taken for old results.
 */
#include "engine/render/effect_buffers.h"

#include <epoxy/gl.h>

#include <initializer_list>

namespace quorl {
namespace {

// Allocates storage without filling it. The new texture stays bound to GL_TEXTURE_2D, and callers
// rely on that to change its parameters or build mipmaps right afterwards.
GLuint texture(int w, int h, GLenum internal, GLenum format, GLenum type, GLenum filter) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// Returns 0 when the driver finds the combination incomplete, and leaves the default framebuffer
// bound either way. The attached textures still belong to the caller, who must free them on
// failure.
GLuint framebuffer(GLuint color, GLuint depth = 0) {
  GLuint f = 0;
  glGenFramebuffers(1, &f);
  glBindFramebuffer(GL_FRAMEBUFFER, f);
  if (color) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    glDeleteFramebuffers(1, &f);
    return 0;
  }
  return f;
}

// Zeroing the id makes a second call do nothing, so the same group can be dropped repeatedly.
void free_tex(uint32_t& t) {
  if (t) glDeleteTextures(1, &t);
  t = 0;
}
void free_fbo(uint32_t& f) {
  if (f) glDeleteFramebuffers(1, &f);
  f = 0;
}
int live(uint32_t id) { return id ? 1 : 0; }

}  // namespace

uint32_t make_texture_3d(int w, int h, int d, uint32_t internal, uint32_t format, uint32_t type, const void* data,
                         uint32_t wrap) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_3D, t);
  // Rows in `data` follow each other without padding. A row of 5 RGB8 texels takes 15 bytes, which
  // the default alignment of 4 would read as 16, skewing every row after the first; the default is
  // put back below.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage3D(GL_TEXTURE_3D, 0, GLint(internal), w, h, d, 0, format, type, data);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (GLenum w3 : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) glTexParameteri(GL_TEXTURE_3D, w3, GLint(wrap));
  glBindTexture(GL_TEXTURE_3D, 0);
  return t;
}

EffectBuffers::~EffectBuffers() {
  drop_prepass();
  drop_ao();
  drop_history();
  drop_ldr();
  drop_exposure();
  drop_prev();
  drop_ssr();
  drop_ssil();
  drop_importance(ao_importance);
  drop_importance(il_importance);
  drop_fog();
}

bool EffectBuffers::ensure_prepass(int w, int h) {
  if (pre_fbo && w == pre_w && h == pre_h) return true;
  drop_prepass();
  pre_depth = texture(w, h, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_NEAREST);
  // The helper sets linear magnification, which would blend depths across an edge into a surface
  // that is not there. This call reaches pre_depth because it is still bound.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  pre_normal = texture(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  pre_fbo = framebuffer(pre_normal, pre_depth);
  if (!pre_fbo) {
    drop_prepass();
    return false;
  }
  pre_w = w;
  pre_h = h;
  return true;
}

void EffectBuffers::drop_prepass() {
  free_fbo(pre_fbo);
  free_tex(pre_depth);
  free_tex(pre_normal);
  pre_w = pre_h = 0;
}

bool EffectBuffers::ensure_ao(int w, int h) {
  // Testing the first framebuffer is enough, since a failure on either one drops both.
  if (ao_fbo[0] && w == ao_w && h == ao_h) return true;
  drop_ao();
  for (int i = 0; i < 2; ++i) {
    ao_tex[i] = texture(w, h, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_LINEAR);
    ao_fbo[i] = framebuffer(ao_tex[i]);
    if (!ao_fbo[i]) {
      drop_ao();
      return false;
    }
  }
  ao_w = w;
  ao_h = h;
  return true;
}

void EffectBuffers::drop_ao() {
  for (int i = 0; i < 2; ++i) {
    free_fbo(ao_fbo[i]);
    free_tex(ao_tex[i]);
  }
  ao_w = ao_h = 0;
}

bool EffectBuffers::ensure_history(int w, int h) {
  if (hist_fbo[0] && w == hist_w && h == hist_h) return true;
  drop_history();
  for (int i = 0; i < 2; ++i) {
    hist_tex[i] = texture(w, h, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR);
    hist_fbo[i] = framebuffer(hist_tex[i]);
    if (!hist_fbo[i]) {
      drop_history();
      return false;
    }
  }
  hist_w = w;
  hist_h = h;
  return true;
}

void EffectBuffers::drop_history() {
  for (int i = 0; i < 2; ++i) {
    free_fbo(hist_fbo[i]);
    free_tex(hist_tex[i]);
  }
  hist_w = hist_h = 0;
  // New textures hold no earlier frame, so the history must count as empty until one has been
  // drawn. The jitter sequence starts over with it.
  hist_valid = false;
  jitter_index = 0;
}

bool EffectBuffers::ensure_ldr(int w, int h) {
  if (ldr_fbo && w == ldr_w && h == ldr_h) return true;
  drop_ldr();
  ldr_tex = texture(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
  ldr_fbo = framebuffer(ldr_tex);
  if (!ldr_fbo) {
    drop_ldr();
    return false;
  }
  ldr_w = w;
  ldr_h = h;
  return true;
}

void EffectBuffers::drop_ldr() {
  free_fbo(ldr_fbo);
  free_tex(ldr_tex);
  ldr_w = ldr_h = 0;
}

bool EffectBuffers::ensure_exposure() {
  // These images have fixed sizes, so existing is the only condition.
  if (lum_fbo) return true;
  lum_tex = texture(LUMINANCE_SIZE, LUMINANCE_SIZE, GL_R16F, GL_RED, GL_FLOAT, GL_LINEAR_MIPMAP_LINEAR);
  // Allocates the levels below the 64 x 64 base, down to 1 x 1. The mipmapped minification filter
  // needs the full chain for the texture to be complete.
  glGenerateMipmap(GL_TEXTURE_2D);
  lum_fbo = framebuffer(lum_tex);
  bool ok = lum_fbo != 0;
  // Stops at the first refusal; the drop below then frees whatever was made, skipping ids that are
  // still 0.
  for (int i = 0; i < 2 && ok; ++i) {
    exp_tex[i] = texture(1, 1, GL_R32F, GL_RED, GL_FLOAT, GL_NEAREST);
    exp_fbo[i] = framebuffer(exp_tex[i]);
    ok = exp_fbo[i] != 0;
  }
  if (!ok) drop_exposure();
  return ok;
}

void EffectBuffers::drop_exposure() {
  free_fbo(lum_fbo);
  free_tex(lum_tex);
  for (int i = 0; i < 2; ++i) {
    free_fbo(exp_fbo[i]);
    free_tex(exp_tex[i]);
  }
  exp_valid = false;
  exp_last_time = -1.0;
}

namespace {
// One colour image and its framebuffer at this size; false (both freed) when refused.
bool color_pair(int w, int h, GLenum internal, uint32_t& tex, uint32_t& fbo) {
  tex = texture(w, h, internal, GL_RGBA, GL_FLOAT, GL_LINEAR);
  fbo = framebuffer(tex);
  if (fbo) return true;
  free_tex(tex);
  return false;
}
}  // namespace

bool EffectBuffers::ensure_prev(int w, int h) {
  if (prev_fbo && w == prev_w && h == prev_h) return true;
  drop_prev();
  if (!color_pair(w, h, GL_RGBA16F, prev_tex, prev_fbo)) return false;
  prev_w = w;
  prev_h = h;
  return true;
}

void EffectBuffers::drop_prev() {
  free_fbo(prev_fbo);
  free_tex(prev_tex);
  prev_w = prev_h = 0;
  prev_valid = false;
}

bool EffectBuffers::ensure_ssr(int w, int h) {
  if (ssr_fbo && w == ssr_w && h == ssr_h) return true;
  drop_ssr();
  if (!color_pair(w, h, GL_RGBA16F, ssr_tex, ssr_fbo)) return false;
  // The stencil is optional. If the framebuffer is incomplete with it, it is detached and deleted,
  // the colour image that was already complete stays, and the method still answers true with
  // ssr_stencil at 0.
  glGenRenderbuffers(1, &ssr_stencil);
  glBindRenderbuffer(GL_RENDERBUFFER, ssr_stencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, ssr_fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, ssr_stencil);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &ssr_stencil);
    ssr_stencil = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ssr_w = w;
  ssr_h = h;
  return true;
}

void EffectBuffers::drop_ssr() {
  free_fbo(ssr_fbo);
  free_tex(ssr_tex);
  if (ssr_stencil) glDeleteRenderbuffers(1, &ssr_stencil);
  ssr_stencil = 0;
  ssr_w = ssr_h = 0;
}

bool EffectBuffers::ensure_ssil(int w, int h) {
  if (il_fbo[0] && w == il_w && h == il_h) return true;
  drop_ssil();
  for (int i = 0; i < 2; ++i)
    if (!color_pair(w, h, GL_RGBA32F, il_tex[i], il_fbo[i])) {
      drop_ssil();
      return false;
    }
  il_w = w;
  il_h = h;
  return true;
}

void EffectBuffers::drop_ssil() {
  for (int i = 0; i < 2; ++i) {
    free_fbo(il_fbo[i]);
    free_tex(il_tex[i]);
  }
  il_w = il_h = 0;
}

bool EffectBuffers::ensure_importance(Importance& im, int w, int h) {
  // Rounds up so a partial block at the edge gets a pixel: a width of 1921 gives (1921 + 3) / 4 =
  // 481. From here on w and h count blocks, and im.w and im.h are stored and compared in that
  // unit.
  w = (w + IMPORTANCE_BLOCK - 1) / IMPORTANCE_BLOCK;
  h = (h + IMPORTANCE_BLOCK - 1) / IMPORTANCE_BLOCK;
  if (im.fbo && w == im.w && h == im.h) return true;
  drop_importance(im);
  if (!color_pair(w, h, GL_RGBA16F, im.tex, im.fbo)) return false;
  im.w = w;
  im.h = h;
  return true;
}

void EffectBuffers::drop_importance(Importance& im) {
  free_fbo(im.fbo);
  free_tex(im.tex);
  im.w = im.h = 0;
}

bool EffectBuffers::ensure_fog(int w, int h, int d) {
  if (fog_fbo && w == fog_w && h == fog_h && d == fog_d) return true;
  drop_fog();
  // near square: n slices in rows of `cols`
  auto columns = [](int n) {
    int c = 1;
    while (c * c < n) ++c;
    return c;
  };
  // The sizes and column counts must be set before the layout helpers are called, as those compute
  // from these fields. For 50 slices there are 8 columns and (50 + 7) / 8 = 7 rows; their 7 groups
  // get 3 columns and 3 rows.
  fog_w = w;
  fog_h = h;
  fog_d = d;
  fog_cols = columns(d);
  fog_groups_cols = columns(fog_group_count());
  const int aw = fog_atlas_w(), ah = fog_atlas_h();
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // The flat layout multiplies the grid's width and height by its tiles, so it can pass the
  // driver's limit even when a single slice is small. The sizes recorded above are cleared again
  // by the drop.
  if (aw > max_size || ah > max_size) {
    drop_fog();
    return false;
  }
  fog_cells[0] = texture(aw, ah, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR);
  fog_cells[1] = texture(aw, ah, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR);
  fog_sums = texture(aw, ah, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_NEAREST);
  fog_total = texture(aw, ah, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR);
  fog_groups = texture(fog_groups_w(), fog_groups_h(), GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_NEAREST);
  // One check covers the group, because all the fog images share the same format and are attached
  // to this framebuffer one at a time.
  fog_fbo = framebuffer(fog_total);
  if (!fog_fbo) {
    drop_fog();
    return false;
  }
  return true;
}

void EffectBuffers::drop_fog() {
  free_fbo(fog_fbo);
  free_tex(fog_cells[0]);
  free_tex(fog_cells[1]);
  free_tex(fog_total);
  free_tex(fog_sums);
  free_tex(fog_groups);
  fog_w = fog_h = fog_d = 0;
  // Columns go back to 1, not 0, because the layout helpers divide by them.
  fog_cols = fog_groups_cols = 1;
  fog_valid = false;
  fog_stand_in.clear();
}

// Adds one for every nonzero id held here. Textures from make_texture_3d are not included, as
// their ids go to the caller.
int EffectBuffers::objects() const {
  int n = live(pre_fbo) + live(pre_depth) + live(pre_normal) + live(ldr_fbo) + live(ldr_tex) + live(lum_fbo) +
          live(lum_tex) + live(prev_fbo) + live(prev_tex) + live(ssr_fbo) + live(ssr_tex) + live(ssr_stencil) +
          live(fog_fbo) + live(fog_total) + live(fog_sums) + live(fog_groups) + live(ao_importance.fbo) +
          live(ao_importance.tex) + live(il_importance.fbo) + live(il_importance.tex);
  for (int i = 0; i < 2; ++i)
    n += live(ao_fbo[i]) + live(ao_tex[i]) + live(hist_fbo[i]) + live(hist_tex[i]) + live(exp_fbo[i]) +
         live(exp_tex[i]) + live(il_fbo[i]) + live(il_tex[i]) + live(fog_cells[i]);
  return n;
}

}  // namespace quorl
