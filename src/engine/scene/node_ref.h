// NodeRef<T>: a checked handle to a node. It stores only the id, so it is safe
// to keep after the node is gone: `get()` then returns nullptr.
#pragma once

#include "engine/scene/node.h"

namespace quorl {

template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node) : _id(node ? node->id() : NO_NODE) {}  // NOLINT: implicit on purpose
  static NodeRef from_id(NodeId id) {
    NodeRef r;
    r._id = id;
    return r;
  }

  // The node, or nullptr when it was discarded (or is not a T).
  T* get() const { return _id == NO_NODE ? nullptr : dynamic_cast<T*>(Node::from_id(_id)); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  NodeId id() const { return _id; }
  void reset() { _id = NO_NODE; }
  bool operator==(const NodeRef& o) const { return _id == o._id; }

 private:
  NodeId _id = NO_NODE;
};

}  // namespace quorl
