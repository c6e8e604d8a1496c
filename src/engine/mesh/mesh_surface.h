// One drawable surface of a mesh: an indexed triangle list and its material.
//
// Winding: front faces are counter-clockwise when seen from the side they face
// (OpenGL's default), so for a triangle (a, b, c) the vector
// (b - a) x (c - a) points out of the front. Every builder in the game emits
// this order; the renderer culls back faces unless the material says otherwise.
//
// Per-vertex channels: `positions` sets the vertex count; every other channel
// is either empty (absent) or exactly as long. Colours are linear RGBA reals.
// `custom0` and `custom1` are two free channels of four reals each (the arena
// puts face coordinates and tangents there).
#pragma once

#include "engine/mesh/aabb.h"
#include "engine/mesh/material.h"

#include <cstdint>
#include <vector>

namespace quorl {

struct MeshSurface {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec4> colors;
  std::vector<Vec2> uvs;
  std::vector<Vec2> uv2s;
  std::vector<Vec4> custom0;
  std::vector<Vec4> custom1;
  std::vector<uint32_t> indices;  // three per triangle
  MaterialRef material;

  size_t vertex_count() const { return positions.size(); }
  size_t triangle_count() const { return indices.size() / 3; }
  bool has_normals() const { return !normals.empty(); }
  bool has_colors() const { return !colors.empty(); }
  bool has_uvs() const { return !uvs.empty(); }
  bool has_uv2s() const { return !uv2s.empty(); }
  bool has_custom0() const { return !custom0.empty(); }
  bool has_custom1() const { return !custom1.empty(); }

  // Channel lengths agree, the index count is a multiple of three and every
  // index is in range. The renderer draws nothing of a surface that fails.
  bool is_valid() const {
    size_t n = positions.size();
    auto ok = [n](size_t s) { return s == 0 || s == n; };
    if (!ok(normals.size()) || !ok(colors.size()) || !ok(uvs.size()) || !ok(uv2s.size()) || !ok(custom0.size()) ||
        !ok(custom1.size()))
      return false;
    if (indices.size() % 3 != 0) return false;
    for (uint32_t i : indices)
      if (i >= n) return false;
    return true;
  }

  Aabb aabb() const {
    if (positions.empty()) return {};
    Aabb box(positions[0], Vec3(0.0f));
    for (const Vec3& p : positions) box = box.expanded(p);
    return box;
  }
};

}  // namespace quorl
