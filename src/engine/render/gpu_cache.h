// GpuCache: GL copies of CPU data, made on first use and remade when the
// data's revision changes: mesh surfaces (one buffer and vertex array each),
// the instance buffers of instanced meshes and image textures. Entries that
// no frame used for a while are freed. Context-bound like every GL object.
#pragma once

#include "engine/mesh/image.h"
#include "engine/mesh/mesh.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quorl {

class MultiMeshInstance3D;

struct GpuSurface {
  uint32_t vbo = 0, ibo = 0, vao = 0;
  int index_count = 0;
  bool valid = false;
  bool has_normals = false;
  // byte offsets of each channel in the vertex buffer, -1 when absent
  int64_t offsets[7] = {-1, -1, -1, -1, -1, -1, -1};
};

struct GpuMesh {
  uint64_t revision = 0;
  uint64_t generation = 0;  // changes at every upload
  uint64_t last_used = 0;
  std::vector<GpuSurface> surfaces;
};

struct GpuInstances {
  uint64_t revision = 0;
  uint64_t mesh_generation = 0;
  uint64_t last_used = 0;
  uint32_t vbo = 0;
  int count = 0;
  std::vector<uint32_t> vaos;  // per surface
};

struct GpuTexture {
  uint64_t revision = 0;
  uint64_t last_used = 0;
  uint32_t id = 0;
  bool mipmaps = false;
};

class GpuCache {
 public:
  // vertex attribute locations of forward.vert
  enum Attrib : uint32_t { POSITION, NORMAL, COLOR, UV, UV2, CUSTOM0, CUSTOM1, INST0, INST1, INST2, INST_COLOR };

  GpuCache() = default;
  ~GpuCache();
  GpuCache(const GpuCache&) = delete;
  GpuCache& operator=(const GpuCache&) = delete;

  // Sets the constant values of attributes a draw leaves disabled.
  static void set_attribute_defaults();

  GpuMesh& mesh(const Mesh& mesh, uint64_t frame);
  // The instance buffer and per-surface vertex arrays of an instanced mesh.
  GpuInstances& instances(const MultiMeshInstance3D& node, const GpuMesh& mesh, uint64_t frame);
  // nullptr for an empty image.
  const GpuTexture* texture(const Image& image, bool srgb, uint64_t frame);

  // Frees entries unused for `max_age` frames.
  void collect(uint64_t frame, uint64_t max_age = 120);
  void clear();

  int uploads = 0;  // since the last reset by the renderer
  size_t mesh_count() const { return _meshes.size(); }
  size_t texture_count() const { return _textures.size(); }

 private:
  static void _bind_surface(const GpuSurface& s);
  static void _free(GpuMesh& m);
  static void _free(GpuInstances& i);

  std::unordered_map<const Mesh*, GpuMesh> _meshes;
  std::unordered_map<const MultiMeshInstance3D*, GpuInstances> _instances;
  struct TexKey {
    const Image* image;
    bool srgb;
    bool operator==(const TexKey&) const = default;
  };
  struct TexHash {
    size_t operator()(const TexKey& k) const { return std::hash<const void*>()(k.image) ^ (k.srgb ? 1 : 0); }
  };
  std::unordered_map<TexKey, GpuTexture, TexHash> _textures;
};

}  // namespace quorl
