/*
 * Looks up each mesh, instance set or texture by the address of its CPU object, stamps the entry
 * with the frame and uploads again only when a revision differs. Instance sets build vertex arrays
 * over the buffers of a mesh entry, so mesh() has to run first and its result be passed to
 * instances(); the mesh's generation tells them when those buffers were replaced. collect() then
 * uses the frame stamps to free old entries.
 */
#include "engine/render/gpu_cache.h"

#include "engine/scene/multi_mesh_instance_3d.h"

#include <epoxy/gl.h>

#include <cstring>

namespace quorl {
namespace {

// Packs channels one after another, not interleaved. An empty channel leaves its offset at -1,
// which _bind_surface reads as absent. With 4 vertices, 48 bytes of positions put the normals at
// offset 48.
template <class T>
void append(std::vector<uint8_t>& buf, const std::vector<T>& v, int64_t& offset) {
  if (v.empty()) return;
  offset = int64_t(buf.size());
  size_t bytes = v.size() * sizeof(T);
  buf.resize(buf.size() + bytes);
  std::memcpy(buf.data() + offset, v.data(), bytes);
}

}  // namespace

GpuCache::~GpuCache() { clear(); }

// These values are context state, not part of a vertex array. White leaves colours unchanged, and
// the three instance rows form an identity transform, so a draw without instances can use the same
// shader.
void GpuCache::set_attribute_defaults() {
  glVertexAttrib3f(NORMAL, 0.0f, 1.0f, 0.0f);
  glVertexAttrib4f(COLOR, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib2f(UV, 0.0f, 0.0f);
  glVertexAttrib2f(UV2, 0.0f, 0.0f);
  glVertexAttrib4f(CUSTOM0, 0.0f, 0.0f, 0.0f, 0.0f);
  glVertexAttrib4f(CUSTOM1, 0.0f, 0.0f, 0.0f, 0.0f);
  glVertexAttrib4f(INST0, 1.0f, 0.0f, 0.0f, 0.0f);
  glVertexAttrib4f(INST1, 0.0f, 1.0f, 0.0f, 0.0f);
  glVertexAttrib4f(INST2, 0.0f, 0.0f, 1.0f, 0.0f);
  glVertexAttrib4f(INST_COLOR, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Records the surface's layout in the vertex array currently bound, so the caller binds one first.
// It serves both a mesh's own arrays and those of its instance sets.
void GpuCache::_bind_surface(const GpuSurface& s) {
  // Floats per channel, in the order of Attrib from POSITION to CUSTOM1.
  static const int comps[7] = {3, 3, 4, 2, 2, 4, 4};
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  for (uint32_t a = 0; a < 7; ++a) {
    if (s.offsets[a] < 0) {
      glDisableVertexAttribArray(a);
      continue;
    }
    glEnableVertexAttribArray(a);
    // Stride 0 means tightly packed, matching what append() wrote.
    glVertexAttribPointer(a, comps[a], GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(s.offsets[a]));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
}

void GpuCache::_free(GpuMesh& m) {
  for (auto& s : m.surfaces) {
    if (s.vao) glDeleteVertexArrays(1, &s.vao);
    if (s.vbo) glDeleteBuffers(1, &s.vbo);
    if (s.ibo) glDeleteBuffers(1, &s.ibo);
  }
  m.surfaces.clear();
}

void GpuCache::_free(GpuInstances& i) {
  // Entries of 0, kept for invalid surfaces, are ignored by GL.
  if (!i.vaos.empty()) glDeleteVertexArrays(GLsizei(i.vaos.size()), i.vaos.data());
  i.vaos.clear();
  if (i.vbo) glDeleteBuffers(1, &i.vbo);
  i.vbo = 0;
}

// The reference stays good while other entries are added, since unordered_map does not move its
// elements, but ends when collect() or clear() removes this one.
GpuMesh& GpuCache::mesh(const Mesh& mesh, uint64_t frame) {
  static uint64_t generations = 0;
  GpuMesh& g = _meshes[&mesh];
  g.last_used = frame;
  if (g.revision == mesh.revision()) return g;
  _free(g);
  g.revision = mesh.revision();
  // Never repeats, even if an entry is freed and made again at the same revision; instance sets
  // would otherwise keep arrays over deleted buffers.
  g.generation = ++generations;
  ++uploads;
  for (const MeshSurface& src : mesh.surfaces()) {
    GpuSurface s;
    if (src.is_valid() && !src.indices.empty()) {
      std::vector<uint8_t> buf;
      append(buf, src.positions, s.offsets[0]);
      append(buf, src.normals, s.offsets[1]);
      append(buf, src.colors, s.offsets[2]);
      append(buf, src.uvs, s.offsets[3]);
      append(buf, src.uv2s, s.offsets[4]);
      append(buf, src.custom0, s.offsets[5]);
      append(buf, src.custom1, s.offsets[6]);
      glGenVertexArrays(1, &s.vao);
      glGenBuffers(1, &s.vbo);
      glGenBuffers(1, &s.ibo);
      glBindVertexArray(s.vao);
      glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(buf.size()), buf.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(src.indices.size() * 4), src.indices.data(), GL_STATIC_DRAW);
      _bind_surface(s);
      // Left disabled so that the constant instance defaults apply.
      for (uint32_t a = INST0; a <= INST_COLOR; ++a) glDisableVertexAttribArray(a);
      // Unbound so that a later index buffer binding does not alter this array.
      glBindVertexArray(0);
      s.index_count = int(src.indices.size());
      s.has_normals = src.has_normals();
      s.valid = true;
    }
    // Invalid surfaces are stored too, keeping indices in step with the mesh's own list.
    g.surfaces.push_back(s);
  }
  return g;
}

GpuInstances& GpuCache::instances(const MultiMeshInstance3D& node, const GpuMesh& mesh, uint64_t frame) {
  GpuInstances& g = _instances[&node];
  g.last_used = frame;
  if (g.revision == node.revision() && g.mesh_generation == mesh.generation) return g;
  _free(g);
  g.revision = node.revision();
  g.mesh_generation = mesh.generation;
  ++uploads;
  size_t n = node.instance_count();
  std::vector<float> data;
  data.reserve(n * 16);
  for (size_t i = 0; i < n; ++i) {
    Mat4 m = node.instance_transform(i).to_mat4();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) data.push_back(m[c][r]);
    const Vec4& col = node.instance_color(i);
    data.insert(data.end(), {col.r, col.g, col.b, col.a});
  }
  g.count = int(n);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  for (const GpuSurface& s : mesh.surfaces) {
    GLuint vao = 0;
    if (s.valid) {
      glGenVertexArrays(1, &vao);
      glBindVertexArray(vao);
      _bind_surface(s);
      // _bind_surface left the mesh's vertex buffer bound, and the pointers below capture
      // whichever buffer is current.
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      for (uint32_t a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(INST0 + a);
        glVertexAttribPointer(INST0 + a, 4, GL_FLOAT, GL_FALSE, 64, reinterpret_cast<const void*>(uintptr_t(a * 16)));
        // Advances once per instance instead of once per vertex.
        glVertexAttribDivisor(INST0 + a, 1);
      }
      glBindVertexArray(0);
    }
    g.vaos.push_back(vao);
  }
  return g;
}

// The same image can have two entries, one per value of srgb, though only RGBA8 picks a different
// format for it.
const GpuTexture* GpuCache::texture(const Image& image, bool srgb, uint64_t frame) {
  if (image.is_empty()) return nullptr;
  GpuTexture& t = _textures[TexKey{&image, srgb}];
  t.last_used = frame;
  // The id test makes a new entry upload whatever its revision. A hit binds nothing, while an
  // upload leaves the texture bound to the active unit.
  if (t.id && t.revision == image.revision()) return &t;
  if (!t.id) glGenTextures(1, &t.id);
  t.revision = image.revision();
  ++uploads;
  glBindTexture(GL_TEXTURE_2D, t.id);
  // Rows are tightly packed: an L8 image 5 pixels wide has 5-byte rows, which the default
  // alignment of 4 would read as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Spreads a single channel to grey with full alpha: 0.3 samples as (0.3, 0.3, 0.3, 1).
  GLint swz_l[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
  switch (image.format()) {
    case Image::Format::RGBA8:
      glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, image.data());
      break;
    case Image::Format::L8:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, image.width(), image.height(), 0, GL_RED, GL_UNSIGNED_BYTE, image.data());
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swz_l);
      break;
    case Image::Format::RF:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, image.width(), image.height(), 0, GL_RED, GL_FLOAT, image.data());
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swz_l);
      break;
  }
  t.mipmaps = image.mipmaps;
  if (t.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  // Without mipmaps the filter must not ask for them, or the texture counts as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return &t;
}

// At frame 200 with max_age 120, an entry last used at 80 stays and one at 79 goes. The
// subtraction is unsigned, so `frame` must not be behind any stamp.
void GpuCache::collect(uint64_t frame, uint64_t max_age) {
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    if (frame - it->second.last_used > max_age) {
      _free(it->second);
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _instances.begin(); it != _instances.end();) {
    if (frame - it->second.last_used > max_age) {
      _free(it->second);
      it = _instances.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (frame - it->second.last_used > max_age) {
      glDeleteTextures(1, &it->second.id);
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
}

void GpuCache::clear() {
  for (auto& [k, m] : _meshes) _free(m);
  for (auto& [k, i] : _instances) _free(i);
  for (auto& [k, t] : _textures) glDeleteTextures(1, &t.id);
  _meshes.clear();
  _instances.clear();
  _textures.clear();
}

}  // namespace quorl
