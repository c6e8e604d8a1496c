/*
 * Turns one frame's decals into a float table, a list of bounding spheres and layers of a shared
 * texture array, then hands them to OpenGL. prepare comes first and makes no GL calls itself: it
 * filters, sorts and packs the decals, and queues the layers that need a new picture in
 * _pending_upload. upload_and_bind then creates the GL objects on first use, sends the table and
 * drains that queue. The frame counter raised in prepare stamps each layer it hands out, which
 * decides what may be replaced.
 */
#include "engine/render/decal_set.h"

#include "engine/scene/decal_3d.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace quorl {

DecalSet::~DecalSet() {
  if (_tex) glDeleteTextures(1, &_tex);
  if (_buf) glDeleteBuffers(1, &_buf);
  if (_array) glDeleteTextures(1, &_array);
  if (_sampler) glDeleteSamplers(1, &_sampler);
}

// Row r of the inverse transform gives the local coordinate on axis r, and dividing by the size
// makes the box one unit wide. With size 4, a point 2 units from the centre maps to 2 / 4 = 0.5,
// the box's face. The 1e-4 floor avoids a division by zero.
void DecalSet::box_rows(const Transform& xf, const Vec3& size, Vec4 out[3]) {
  const Mat4 inv = glm::inverse(xf.to_mat4());
  for (int r = 0; r < 3; ++r) {
    const float s = 1.0f / std::max(size[r], 1e-4f);
    out[r] = Vec4(inv[0][r], inv[1][r], inv[2][r], inv[3][r]) * s;
  }
}

int DecalSet::layers_used() const {
  int n = 0;
  for (const Layer& l : _layers) n += l.image ? 1 : 0;
  return n;
}

// Finds the layer holding this revision or claims one for it; -1 means the decal has no picture to
// sample.
int DecalSet::_layer_of(const ImageRef& img) {
  if (!img || img->is_empty()) return -1;
  int free_slot = -1, oldest = -1;
  for (int i = 0; i < LAYERS; ++i) {
    Layer& l = _layers[i];
    if (l.image && l.revision == img->revision()) {
      l.last_used = _frame;
      return i;
    }
    // Only layers last used before this frame may be evicted: one stamped with _frame is already
    // named in the table by a decal packed earlier.
    if (!l.image) {
      if (free_slot < 0) free_slot = i;
    } else if (l.last_used < _frame && (oldest < 0 || l.last_used < _layers[oldest].last_used)) {
      oldest = i;
    }
  }
  const int slot = free_slot >= 0 ? free_slot : oldest;
  if (slot < 0) return -1;  // every layer is taken by this frame's pictures
  _layers[slot] = {img->revision(), _frame, img};
  _pending_upload.push_back(slot);
  return slot;
}

void DecalSet::prepare(const std::vector<DecalItem>& decals, const Mat4& view, const Vec3& cam_pos,
                       const std::function<bool(const Vec3&, float)>& in_view) {
  ++_frame;
  struct Seen {
    const DecalItem* item;
    float dist;
    float radius;
  };
  std::vector<Seen> seen;
  seen.reserve(decals.size());
  for (const DecalItem& d : decals) {
    const Decal3D& n = *d.node;
    if (!is_finite(n.size) || n.size.x <= 0.0f || n.size.y <= 0.0f || n.size.z <= 0.0f) continue;
    if (n.modulate.a <= 0.0f || !is_finite(d.xform.origin)) continue;
    // The sphere encloses the scaled box: extents 2, 2, 1 have a diagonal of 3, so the radius is
    // 1.5.
    const Vec3 ext = d.xform.basis.scale() * n.size;
    const float radius = 0.5f * glm::length(ext);
    if (!std::isfinite(radius) || radius <= 0.0f) continue;
    const float dist = glm::length(d.xform.origin - cam_pos);
    if (n.distance_fade && dist > n.fade_begin + std::max(n.fade_length, 0.0f)) continue;
    if (!in_view(d.xform.origin, radius)) continue;
    seen.push_back({&d, dist, radius});
  }
  // Sorting before the cut drops the farthest decals, and it also lets the nearest ones claim
  // texture layers first when these run out.
  std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.dist < b.dist; });
  if (seen.size() > size_t(MAX_DECALS)) seen.resize(MAX_DECALS);

  // Room for one zeroed decal is kept even when none is visible, so the buffer is never empty.
  _table.assign(std::max<size_t>(seen.size(), 1) * TEXELS * 4, 0.0f);
  _spheres.clear();
  for (size_t i = 0; i < seen.size(); ++i) {
    const DecalItem& d = *seen[i].item;
    const Decal3D& n = *d.node;
    Vec4 t[TEXELS];
    box_rows(d.xform, n.size, t);
    t[3] = n.modulate;
    t[4] = Vec4(float(_layer_of(n.albedo_texture)), float(_layer_of(n.normal_texture)),
                std::clamp(n.upper_fade, 0.0f, 1.0f), std::clamp(n.lower_fade, 0.0f, 1.0f));
    // A fade start of -1 marks a decal without distance fade. The mask is cut to 20 bits because a
    // float holds integers exactly only up to 24 bits.
    t[5] = Vec4(std::clamp(n.normal_fade, 0.0f, 1.0f), n.distance_fade ? n.fade_begin : -1.0f,
                std::max(n.fade_length, 1e-3f), float(n.cull_mask & ((1u << 20) - 1u)));
    for (int k = 0; k < TEXELS; ++k)
      for (int c = 0; c < 4; ++c) _table[(i * TEXELS + size_t(k)) * 4 + size_t(c)] = t[k][c];
    _spheres.push_back(Vec4(Vec3(view * Vec4(d.xform.origin, 1.0f)), seen[i].radius));
  }
}

void DecalSet::_ensure_gl() {
  // The three objects are made together, so _buf answers for all of them.
  if (_buf) return;
  glGenBuffers(1, &_buf);
  glGenTextures(1, &_tex);
  glGenSamplers(1, &_sampler);
  glSamplerParameteri(_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void DecalSet::upload_and_bind(int unit_table, int unit_array, TextureFilter filter, float max_aniso) {
  _ensure_gl();
  glBindBuffer(GL_TEXTURE_BUFFER, _buf);
  glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(_table.size() * sizeof(float)), _table.data(), GL_STREAM_DRAW);
  glActiveTexture(GLenum(GL_TEXTURE0 + unit_table));
  glBindTexture(GL_TEXTURE_BUFFER, _tex);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, _buf);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);

  glActiveTexture(GLenum(GL_TEXTURE0 + unit_array));
  if (!_pending_upload.empty() && !_array) {
    // Made with the first picture: a view without decal pictures needs none.
    // A layer is only read once its picture is in.
    glGenTextures(1, &_array);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _array);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, LAYER_SIZE, LAYER_SIZE, LAYERS, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  glBindTexture(GL_TEXTURE_2D_ARRAY, _array);
  if (!_pending_upload.empty()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int slot : _pending_upload) {
      const Layer& l = _layers[slot];
      if (!l.image) continue;
      Image px = l.image->format() == Image::Format::RGBA8 ? *l.image : l.image->converted(Image::Format::RGBA8);
      if (px.width() != LAYER_SIZE || px.height() != LAYER_SIZE)
        px = px.resized(LAYER_SIZE, LAYER_SIZE, Image::Interpolation::BILINEAR);
      if (px.is_empty()) continue;
      glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, slot, LAYER_SIZE, LAYER_SIZE, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      px.data());
    }
    // Rebuilds the smaller levels for the whole array, so it runs once after the last picture
    // instead of once per layer.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    _pending_upload.clear();
  }
  if (_filter != int(filter)) {
    _filter = int(filter);
    const bool mips = filter == TextureFilter::LINEAR_MIPMAPS || filter == TextureFilter::LINEAR_MIPMAPS_ANISOTROPIC;
    glSamplerParameteri(_sampler, GL_TEXTURE_MIN_FILTER,
                        filter == TextureFilter::NEAREST ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glSamplerParameteri(_sampler, GL_TEXTURE_MAG_FILTER, filter == TextureFilter::NEAREST ? GL_NEAREST : GL_LINEAR);
    if (max_aniso > 1.0f)
      glSamplerParameterf(_sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                          filter == TextureFilter::LINEAR_MIPMAPS_ANISOTROPIC ? std::min(8.0f, max_aniso) : 1.0f);
  }
  // A sampler object overrides the texture's own filter and wrap settings on this unit, which is
  // why none are set on _array.
  glBindSampler(GLuint(unit_array), _sampler);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace quorl
