// NodeRef<T>: a checked handle to a node. It stores the id (and whether it
// was made from a T), so it is safe to keep after the node is gone: `get()`
// then returns nullptr.
#pragma once

#include "engine/scene/node.h"

namespace quorl {

template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node) : _id(node ? node->id() : NO_NODE), _typed(node != nullptr) {}  // NOLINT: implicit on purpose
  static NodeRef from_id(NodeId id) {
    NodeRef r;
    r._id = id;
    return r;
  }

  // The node, or nullptr when it was discarded (or is not a T).
  T* get() const {
    if (_id == NO_NODE) return nullptr;
    Node* n = Node::from_id(_id);
    if (!n) return nullptr;
    // Ids are never reused, so a handle made from a T finds that T for as
    // long as it lives: no type test.
    return _typed ? static_cast<T*>(n) : dynamic_cast<T*>(n);
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  NodeId id() const { return _id; }
  void reset() {
    _id = NO_NODE;
    _typed = false;
  }
  bool operator==(const NodeRef& o) const { return _id == o._id; }

 private:
  NodeId _id = NO_NODE;
  bool _typed = false;
};

}  // namespace quorl
