// Node: the unit of the scene tree. A node has a name, owns its children and
// knows its parent; while it is inside a SceneTree it is stepped (fixed 60 Hz
// `_physics_process`) and processed (per frame `_process`) by that tree.
// Game classes derive from it and override the hooks.
//
// Nodes are held elsewhere by id (`id()`, `Node::from_id`) or by `NodeRef<T>`,
// never by a raw pointer that can outlive them. All of this is main-thread
// only, except `from_id`, which is safe to call anywhere (the pointer it
// returns is only safe to use on the main thread).
#pragma once

#include "engine/scene/node_id.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class Node3D;
class SceneTree;
class World3D;

// How a node reacts to pause. INHERIT takes the mode of the nearest ancestor
// that sets one (PAUSABLE at the top); ALWAYS keeps running while paused;
// DISABLED never runs.
enum class ProcessMode { INHERIT, PAUSABLE, ALWAYS, DISABLED };

class Node {
 public:
  explicit Node(std::string name = "Node");
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // identity
  NodeId id() const { return _id; }
  const std::string& name() const { return _name; }
  void set_name(std::string name) { _name = std::move(name); }
  // The live node with this id, or nullptr once it is discarded.
  static Node* from_id(NodeId id);
  // Expires when the node is discarded; Signal uses it to end connections.
  std::weak_ptr<const void> lifetime_token() const { return _life; }

  // hierarchy
  Node* add_child(std::unique_ptr<Node> child);
  template <class T, class... Args>
  T* make_child(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    add_child(std::move(owned));
    return raw;
  }
  // Detaches a direct child (leaving the tree first); nullptr if it is not ours.
  std::unique_ptr<Node> remove_child(Node* child);
  Node* parent() const { return _parent; }
  size_t child_count() const { return _children.size(); }
  Node* child(size_t index) const { return index < _children.size() ? _children[index].get() : nullptr; }
  // First direct child with this name (or first in depth-first order when recursive).
  Node* find_child(std::string_view name, bool recursive = false) const;
  // Relative path "a/b/c" with "." and ".."; a leading "/" starts at the top
  // ancestor, whose name is the first element ("/root/match").
  Node* get_node(std::string_view path) const;
  template <class T>
  T* get_node_as(std::string_view path) const { return dynamic_cast<T*>(get_node(path)); }
  bool is_ancestor_of(const Node* other) const;

  // tree
  SceneTree* tree() const { return _tree; }
  bool is_inside_tree() const { return _tree != nullptr; }
  // Nearest World3D among this node and its ancestors.
  World3D* world() const;
  // Position in the tree-wide join order (set each time the node enters a tree).
  uint64_t join_order() const { return _join; }

  // stepping and pause
  void set_physics_priority(int priority);  // lower steps first, default 0
  int physics_priority() const { return _priority; }
  void set_process_mode(ProcessMode mode) {
    _mode = mode;
    _process_changed();
  }
  ProcessMode process_mode() const { return _mode; }
  // Stops this subtree as if the tree were paused; ALWAYS nodes inside keep running.
  void set_paused_subtree(bool paused) {
    _paused_subtree = paused;
    _process_changed();
  }
  bool is_paused_subtree() const { return _paused_subtree; }
  // Whether the tree steps and processes this node now.
  bool can_process() const;

  // lifetime
  // Stops stepping this node and its subtree at once; the tree discards it at
  // the end of the frame. Outside a tree it only marks the node (the tree
  // queues it if it joins one). The root is never freed this way.
  void queue_free();
  bool is_queued_for_deletion() const { return _queued_free; }

  // groups (kept while outside a tree; the tree indexes them while inside)
  void add_to_group(const std::string& group);
  void remove_from_group(const std::string& group);
  bool is_in_group(std::string_view group) const;
  const std::vector<std::string>& groups() const { return _groups; }

 protected:
  // hooks
  virtual void _enter_tree() {}                 // parents before children
  virtual void _ready() {}                      // once, after all children
  virtual void _exit_tree() {}                  // children before parents
  // The base steps do nothing but note that they ran, and the tree leaves a
  // node whose step is the base one out of later passes of that kind; an
  // override does not call them.
  virtual void _physics_process(double /*dt*/) { _base_physics_process = true; }
  virtual void _process(double /*dt*/) { _base_process = true; }

 private:
  friend class SceneTree;
  friend class Node3D;
  friend class World3D;

  void _propagate_enter(SceneTree* tree);
  void _propagate_ready();
  void _propagate_exit();
  void _invalidate_subtree();  // unregisters ids before a discard
  void _process_changed() const;
  bool _can_process_now() const;
  std::vector<NodeId> _child_ids() const;

  // What a pass and a walk up the tree read of every node comes first, on
  // the cache line of the vtable pointer: a cold step reads one line a node.
  SceneTree* _tree = nullptr;
  Node* _parent = nullptr;
  // Set by the Node3D and World3D parts while they exist: walks up the tree
  // test these instead of casting every ancestor.
  Node3D* _as_node3d = nullptr;
  uint64_t _last_pass = 0;  // pass serial of the last step/process visit
  // can_process() as of the tree's process epoch _process_epoch.
  mutable uint64_t _process_epoch = 0;
  mutable bool _process_ok = false;
  bool _base_physics_process = false;
  bool _base_process = false;
  bool _queued_free = false;

  std::string _name;
  NodeId _id;
  std::shared_ptr<const bool> _life;
  std::vector<std::unique_ptr<Node>> _children;
  std::vector<std::string> _groups;
  World3D* _as_world = nullptr;
  uint64_t _join = 0;
  int _priority = 0;
  ProcessMode _mode = ProcessMode::INHERIT;
  bool _paused_subtree = false;
  bool _ready_done = false;
};

}  // namespace quorl
