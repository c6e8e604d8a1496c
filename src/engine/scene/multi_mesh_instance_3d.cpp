/*
 * Resizes and edits the per-copy arrays, keeping transforms and colours equally long so that one
 * index fits both; rejected indices leave the revision alone, so cached state stays valid.
 */
#include "engine/scene/multi_mesh_instance_3d.h"

#include <algorithm>

namespace quorl {

void MultiMeshInstance3D::set_instance_count(size_t n) {
  n = std::min(n, MAX_INSTANCES);
  _transforms.resize(n);
  _colors.resize(n, Vec4(1.0f));
  touch();
}

void MultiMeshInstance3D::set_instance_transform(size_t i, const Transform& t) {
  if (i >= _transforms.size()) return;
  _transforms[i] = t;
  touch();
}

void MultiMeshInstance3D::set_instance_color(size_t i, const Vec4& c) {
  if (i >= _colors.size()) return;
  _colors[i] = c;
  touch();
}

}  // namespace quorl
