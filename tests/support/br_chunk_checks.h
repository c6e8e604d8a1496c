// Properties every exploration chunk must hold whatever builder made it: the
// grid sweep and the outdoor sweep check their chunks with these. Each stops
// at the first fault it finds and names `where`.
#pragma once

#include "explore/grid/br_chunk_data.h"
#include "explore/levels/br_level.h"
#include "explore/levels/br_mat_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>

namespace quorl::br_checks {

inline void triangles_in_range(const BrChunkData& d, const std::string& where) {
  for (const auto& [mat, s] : d.surf) {
    ASSERT_EQ(s.i.size() % 3, 0u) << where << mat;
    for (uint32_t i : s.i) ASSERT_LT(i, s.v.size()) << where << mat;
  }
}

inline void channels_as_long_as_positions(const BrChunkData& d, const std::string& where) {
  for (const auto& [mat, s] : d.surf) {
    ASSERT_EQ(s.n.size(), s.v.size()) << where << mat;
    ASSERT_EQ(s.c.size(), s.v.size()) << where << mat;
    ASSERT_TRUE(s.uv.empty() || s.uv.size() == s.v.size()) << where << mat;
    ASSERT_EQ(!s.uv.empty(), mat == "decal" || mat == "decalg") << where << mat;
  }
}

inline void unit_normals(const BrChunkData& d, const std::string& where) {
  for (const auto& [mat, s] : d.surf)
    for (const Vec3& n : s.n) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << where << mat;
}

inline void finite_colours(const BrChunkData& d, const std::string& where) {
  auto finite = [](const Vec4& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
  };
  for (const auto& [mat, s] : d.surf)
    for (const Vec4& c : s.c) ASSERT_TRUE(finite(c)) << where << mat;
  for (const auto& [key, list] : d.inst)
    for (const BrInstance& i : list) ASSERT_TRUE(finite(i.col)) << where << key;
}

inline void boxes_have_size(const BrChunkData& d, const std::string& where) {
  for (const BrShape& s : d.shapes) {
    ASSERT_GT(s.size.x, 0.0f) << where;
    ASSERT_GT(s.size.y, 0.0f) << where;
    ASSERT_GT(s.size.z, 0.0f) << where;
    ASSERT_TRUE(std::isfinite(s.xf.origin.x) && std::isfinite(s.xf.origin.y) && std::isfinite(s.xf.origin.z)) << where;
  }
}

// Whether p is one of the chunk's height-map samples.
inline bool on_height_map(const BrChunkData& d, const Vec3& p) {
  if (d.hmap.empty()) return false;
  const float half = 0.5f * float(d.hmap.m - 1);
  const float fi = p.x - (d.hmap.centre.x - half), fj = p.z - (d.hmap.centre.z - half);
  const int i = int(std::lround(fi)), j = int(std::lround(fj));
  if (std::abs(fi - float(i)) > 1e-3f || std::abs(fj - float(j)) > 1e-3f) return false;
  if (i < 0 || j < 0 || i >= d.hmap.m || j >= d.hmap.m) return false;
  return std::abs(d.hmap.heights[size_t(j) * size_t(d.hmap.m) + size_t(i)] - p.y) < 1e-3f;
}

// Counter-clockwise seen from the side the stored normals face. Terrain
// normals are smoothed over a metre either side, which on a steep slope can
// lean away from a coarser triangle: a terrain triangle must face up.
inline void triangles_face_their_normals(const BrChunkData& d, const std::string& where) {
  for (const auto& [mat, s] : d.surf)
    for (size_t t = 0; t + 2 < s.i.size(); t += 3) {
      const uint32_t a = s.i[t], b = s.i[t + 1], c = s.i[t + 2];
      const Vec3 g = glm::cross(s.v[b] - s.v[a], s.v[c] - s.v[a]);
      if (glm::length(g) < 1e-8f) continue;
      if (on_height_map(d, s.v[a]) && on_height_map(d, s.v[b]) && on_height_map(d, s.v[c]))
        ASSERT_GT(g.y, 0.0f) << where << mat << " terrain triangle " << t / 3;
      else
        ASSERT_GT(glm::dot(g, s.n[a] + s.n[b] + s.n[c]), 0.0f) << where << mat << " triangle " << t / 3;
    }
}

inline void known_materials(const BrChunkData& d, const BrLevel& l, const std::string& where,
                            std::initializer_list<const char*> meshes = {"pipe", "cone", "ball"}) {
  const std::set<std::string> standard(std::begin(BR_STANDARD_MATS), std::end(BR_STANDARD_MATS));
  const std::set<std::string> mesh_names(meshes.begin(), meshes.end());
  auto known = [&](const std::string& m) { return l.mats.count(m) > 0 || standard.count(m) > 0; };
  for (const auto& [mat, s] : d.surf) EXPECT_TRUE(known(mat)) << where << mat;
  for (const auto& [key, list] : d.inst) {
    const size_t colon = key.find(':');
    ASSERT_NE(colon, std::string::npos) << key;
    EXPECT_TRUE(mesh_names.count(key.substr(0, colon)) > 0) << where << key;
    EXPECT_TRUE(known(key.substr(colon + 1))) << where << key;
  }
}

// m x m finite samples, or none at all.
inline void height_map_is_square(const BrChunkData& d, const std::string& where) {
  if (d.hmap.empty()) {
    ASSERT_TRUE(d.hmap.heights.empty()) << where;
    return;
  }
  ASSERT_GE(d.hmap.m, 2) << where;
  ASSERT_EQ(d.hmap.heights.size(), size_t(d.hmap.m) * size_t(d.hmap.m)) << where;
  for (float h : d.hmap.heights) ASSERT_TRUE(std::isfinite(h)) << where;
}

}  // namespace quorl::br_checks
