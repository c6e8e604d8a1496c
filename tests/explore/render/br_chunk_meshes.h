// A chunk's surface buffers as the streaming driver draws them: one mesh per
// material with the baked light as unshaded vertex colour, the decal buffers
// cut from the atlas.
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"
#include "explore/grid/br_chunk_data.h"
#include "explore/levels/br_art.h"

#include <memory>

namespace quorl::test {

inline void add_chunk_surfaces(Node* parent, const BrChunkData& d) {
  static const ImageRef atlas = [] {
    auto img = std::make_shared<Image>(BrArt::paint_atlas());
    img->mipmaps = true;
    return ImageRef(img);
  }();
  for (const auto& [mat, b] : d.surf) {
    if (b.v.empty()) continue;
    MeshSurface s;
    s.positions = b.v;
    s.normals = b.n;
    s.colors = b.c;
    s.indices = b.i;
    if (b.uv.size() == b.v.size()) s.uvs = b.uv;
    auto m = std::make_shared<SurfaceMaterial>();
    m->unshaded = true;
    m->vertex_color_use = true;
    if (mat == "decal" || mat == "decalg") {
      m->albedo_texture = atlas;
      m->transparency = SurfaceMaterial::Transparency::ALPHA_SCISSOR;
    }
    auto* mi = parent->make_child<MeshInstance3D>(mat, std::make_shared<Mesh>(std::move(s)));
    mi->set_material_override(std::move(m));
  }
}

}  // namespace quorl::test
