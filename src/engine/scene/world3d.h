// World3D: marks the root of one 3D world (an arena, the in-process server's
// copy of it). Layers above the scene attach their per-world state here, such
// as the physics world or a render scene, one object per type, without the
// scene layer knowing those types. Nodes find their world with Node::world().
#pragma once

#include "engine/scene/node.h"

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace quorl {

class World3D : public Node {
 public:
  explicit World3D(std::string name = "World3D") : Node(std::move(name)) { _as_world = this; }
  ~World3D() override;

  // attachments: at most one per type; dropped in reverse order of attaching
  template <class T, class... Args>
  T& emplace_attachment(Args&&... args) {
    remove_attachment<T>();
    auto obj = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *obj;
    _attachments.push_back({std::type_index(typeid(T)), std::move(obj)});
    return ref;
  }
  template <class T>
  T* attachment() const {
    for (const auto& a : _attachments)
      if (a.type == std::type_index(typeid(T))) return static_cast<T*>(a.object.get());
    return nullptr;
  }
  template <class T>
  bool remove_attachment() {
    for (auto it = _attachments.begin(); it != _attachments.end(); ++it) {
      if (it->type != std::type_index(typeid(T))) continue;
      std::shared_ptr<void> keep = std::move(it->object);
      _attachments.erase(it);
      return true;  // `keep` dies here, after the table is consistent again
    }
    return false;
  }

 private:
  struct Attachment {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  std::vector<Attachment> _attachments;
};

}  // namespace quorl
