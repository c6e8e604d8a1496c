// Checks every gun mesh must pass: finite positions, unit normals on every
// vertex, indices in range, each triangle wound counter-clockwise seen from
// the side its normals point to, and no triangle of zero area.
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/scene/mesh_instance_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quorl::test {

// Twice the area below which a triangle counts as empty (0.01 mm^2).
inline constexpr double MIN_AREA2 = 2e-8 * 1e-3;

inline ::testing::AssertionResult surface_sane(const MeshSurface& s) {
  if (!s.is_valid()) return ::testing::AssertionFailure() << "channel lengths or indices out of range";
  if (s.normals.size() != s.positions.size()) return ::testing::AssertionFailure() << "normals missing";
  if (s.indices.empty()) return ::testing::AssertionFailure() << "no triangles";
  for (size_t i = 0; i < s.positions.size(); ++i) {
    const Vec3& p = s.positions[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return ::testing::AssertionFailure() << "position " << i << " not finite";
    float l = glm::length(s.normals[i]);
    if (!(std::fabs(l - 1.0f) < 1e-4f)) return ::testing::AssertionFailure() << "normal " << i << " has length " << l;
  }
  for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
    uint32_t ia = s.indices[t], ib = s.indices[t + 1], ic = s.indices[t + 2];
    glm::dvec3 a(s.positions[ia]), b(s.positions[ib]), c(s.positions[ic]);
    glm::dvec3 g = glm::cross(b - a, c - a);
    double l = glm::length(g);
    if (!(l > MIN_AREA2)) return ::testing::AssertionFailure() << "triangle " << t / 3 << " has no area (" << l << ")";
    for (uint32_t v : {ia, ib, ic}) {
      if (glm::dot(g / l, glm::dvec3(s.normals[v])) <= 0.0)
        return ::testing::AssertionFailure() << "triangle " << t / 3 << " is wound against its normal at vertex " << v;
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult mesh_sane(const Mesh& m) {
  if (m.surface_count() == 0) return ::testing::AssertionFailure() << "no surfaces";
  for (size_t i = 0; i < m.surface_count(); ++i) {
    auto r = surface_sane(m.surface(i));
    if (!r) return ::testing::AssertionFailure() << "surface " << i << ": " << r.message();
  }
  return ::testing::AssertionSuccess();
}

// The sum of the area vectors of a closed surface is zero, whatever its
// shape; an open or wrongly turned piece leaves a remainder.
inline glm::dvec3 area_vector(const Mesh& m) {
  glm::dvec3 sum(0.0);
  for (const MeshSurface& s : m.surfaces())
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      glm::dvec3 a(s.positions[s.indices[t]]), b(s.positions[s.indices[t + 1]]), c(s.positions[s.indices[t + 2]]);
      sum += glm::cross(b - a, c - a) * 0.5;
    }
  return sum;
}

// Enclosed volume by the divergence theorem: positive for a closed solid
// whose faces look outward.
inline double signed_volume(const Mesh& m) {
  double v = 0.0;
  for (const MeshSurface& s : m.surfaces())
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      glm::dvec3 a(s.positions[s.indices[t]]), b(s.positions[s.indices[t + 1]]), c(s.positions[s.indices[t + 2]]);
      v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
  return v;
}

}  // namespace quorl::test
