// NodeRef<T>: a checked handle to a node. It stores the id, and when made
// from a T the node with its lifetime token, so it is safe to keep after the
// node is gone: `get()` then returns nullptr. A handle made from a T answers
// without the registry's lock (handles are read every step).
#pragma once

#include "engine/scene/node.h"

#include <memory>

namespace quorl {

template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node)  // NOLINT: implicit on purpose
      : _id(node ? node->id() : NO_NODE), _node(node), _life(node ? node->lifetime_token() : std::weak_ptr<const void>()) {}
  static NodeRef from_id(NodeId id) {
    NodeRef r;
    r._id = id;
    return r;
  }

  // The node, or nullptr when it was discarded (or is not a T).
  T* get() const {
    if (_node) return _life.expired() ? nullptr : _node;
    if (_id == NO_NODE) return nullptr;
    return dynamic_cast<T*>(Node::from_id(_id));
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  NodeId id() const { return _id; }
  void reset() {
    _id = NO_NODE;
    _node = nullptr;
    _life.reset();
  }
  bool operator==(const NodeRef& o) const { return _id == o._id; }

 private:
  NodeId _id = NO_NODE;
  T* _node = nullptr;  // set only when made from a T
  std::weak_ptr<const void> _life;
};

}  // namespace quorl
