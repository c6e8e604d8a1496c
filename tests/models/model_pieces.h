// Every drawn mesh of a model with its transform relative to the model and
// the name of the node it hangs from.
#pragma once

#include "engine/math/transform.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/node.h"
#include "engine/scene/node3d.h"

#include <string>
#include <vector>

namespace quorl {

struct Piece {
  const MeshInstance3D* mi;
  Transform xf;
  std::string parent;
};

inline void collect_pieces(const Node* n, const Transform& xf, std::vector<Piece>& out) {
  for (size_t i = 0; i < n->child_count(); ++i) {
    const Node* c = n->child(i);
    Transform cx = xf;
    if (auto* c3 = dynamic_cast<const Node3D*>(c)) cx = xf * c3->transform();
    if (auto* mi = dynamic_cast<const MeshInstance3D*>(c)) out.push_back({mi, cx, n->name()});
    collect_pieces(c, cx, out);
  }
}

inline std::vector<Piece> pieces(const Node& model) {
  std::vector<Piece> out;
  collect_pieces(&model, Transform(), out);
  return out;
}

}  // namespace quorl
