/*
 * Keeps the captured surroundings of reflection probes in one half-float array texture, six layers
 * to a slot, and turns a probe into the row of numbers the lit shaders take. The texture, depth
 * buffer and framebuffer are made together by ensure and released together by drop. In a frame,
 * slot_for gives a probe its slot, next_capture compares keys to pick at most one probe, and
 * capture redraws that slot's layers.
 */
#include "engine/render/reflection_probes.h"

#include "engine/scene/reflection_probe_3d.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorl {

bool ProbeStore::ensure() {
  if (fbo) return true;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
  // A size of 128 gives 8 levels, 128 down to 1. The mipmapped filter needs the whole chain, or
  // the texture is incomplete.
  int levels = 1;
  while ((PROBE_SIZE >> levels) > 0) ++levels;
  for (int l = 0; l < levels; ++l)
    glTexImage3D(GL_TEXTURE_2D_ARRAY, l, GL_RGBA16F, std::max(1, PROBE_SIZE >> l), std::max(1, PROBE_SIZE >> l),
                 6 * MAX_PROBES, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, PROBE_SIZE, PROBE_SIZE);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // Layer 0 is attached so that completeness can be tested; capture attaches the layer it draws.
  glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, tex, 0, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // drop leaves fbo at 0, so the next call tries again.
  if (!ok) drop();
  return ok;
}

void ProbeStore::drop() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (depth) glDeleteRenderbuffers(1, &depth);
  if (tex) glDeleteTextures(1, &tex);
  fbo = depth = tex = 0;
  for (Slot& s : slots) s = Slot();
}

int ProbeStore::slot_for(NodeId id, uint64_t frame) {
  int slot = -1;
  for (int k = 0; k < MAX_PROBES && slot < 0; ++k)
    if (slots[k].id == id) slot = k;
  if (slot < 0) {
    for (int k = 0; k < MAX_PROBES; ++k)
      if (slots[k].last_used != frame && (slot < 0 || slots[k].last_used < slots[slot].last_used)) slot = k;
    // The blank record's key 0 equals no capture key, so the newcomer counts as due.
    slots[slot] = Slot();
    slots[slot].id = id;
  }
  slots[slot].last_used = frame;
  return slot;
}

// Returns an index into the list, or -1 when nothing is due. New and changed probes go first;
// among those that update continually the one captured longest ago is taken, so they take turns.
int ProbeStore::next_capture(const std::vector<Due>& list) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (slots[list[i].slot].key != list[i].key) return int(i);
  int best = -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].always && (best < 0 || slots[list[i].slot].taken < slots[list[best].slot].taken)) best = int(i);
  return best;
}

void ProbeStore::capture(int slot, const Vec3& origin, const std::function<void(const Mat4& view)>& draw_face) {
  static const Vec3 face_fwd[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const Vec3 face_up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, PROBE_SIZE, PROBE_SIZE);
  for (int f = 0; f < 6; ++f) {
    // Face 2 of slot 3 is layer 20.
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, tex, 0, slot * 6 + f);
    // glClear leaves depth alone while the mask is off, and draw_face may have left it off.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_face(glm::lookAt(origin, origin + face_fwd[f], face_up[f]));
  }
  glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

uint64_t probe_capture_key(const ProbeItem& pi) {
  uint64_t key = pi.node->revision() * 0x9E3779B97F4A7C15ull;
  const Mat4 xm = pi.xform.to_mat4();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) {
      uint32_t bits;
      // Bits are compared, not values, so the slightest move gives another key.
      std::memcpy(&bits, &xm[c][r], 4);
      key = (key ^ bits) * 0x100000001B3ull;
    }
  // Zero marks a slot without a capture, so the lowest bit is set.
  return key | 1;
}

Vec3 probe_origin(const ProbeItem& pi) {
  const ReflectionProbeData& pd = pi.node->probe();
  return pi.xform.xform(is_finite(pd.origin_offset) ? pd.origin_offset : Vec3(0.0f));
}

ProbeRow probe_row(const ProbeItem& pi, const Vec3& half, int slot) {
  const ReflectionProbeData& pd = pi.node->probe();
  ProbeRow r;
  Transform box = pi.xform;
  // Half the size goes into the matrix, so its inverse maps the box to -1..1: with size 4, a point
  // 2 units out along x lands at 1.
  box.basis = box.basis * Basis::from_scale(pd.size * 0.5f);
  r.inv = glm::inverse(box.to_mat4());
  r.origin = Vec4(probe_origin(pi), float(slot * 6));
  r.params = Vec4(pd.box_projection ? 1.0f : 0.0f, clamp_finite(pd.intensity, 0.0f, 16.0f, 1.0f),
                  clamp_finite(pd.blend_distance, 0.0f, 1e3f, 1.0f), pd.interior ? 1.0f : 0.0f);
  float mode = pd.ambient_mode == ReflectionProbeData::AmbientMode::CONSTANT_COLOR ? 2.0f
               : pd.ambient_mode == ReflectionProbeData::AmbientMode::DISABLED     ? 1.0f
                                                                                    : 0.0f;
  r.half = Vec4(half, mode);
  Vec3 amb = pd.ambient_color * clamp_finite(pd.ambient_color_energy, 0.0f, 1e3f, 1.0f);
  r.ambient = is_finite(amb) ? glm::max(amb, Vec3(0.0f)) : Vec3(0.0f);
  return r;
}

}  // namespace quorl
