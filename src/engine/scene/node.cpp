/*
 * Implements ownership, lookup, pause state and tree membership of scene nodes. Parents own their
 * children, while a locked table maps ids to plain pointers, so a walk can tell whether a node
 * still exists. Adding a child inside a tree runs enter hooks from the parent down, then ready
 * hooks from the children up; removing it runs exit hooks from the children up. Changes to groups,
 * priority and processing are reported to the SceneTree while the node is in one.
 */
#include "engine/scene/node.h"

#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace quorl {

namespace {

// The one process-wide table: handles need to resolve ids from anywhere.
struct Registry {
  std::mutex mutex;
  std::unordered_map<NodeId, Node*> nodes;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Relaxed order is enough, as the counter only has to hand out distinct ids; the table has its own
// lock.
std::atomic<NodeId> next_id{1};

void unregister(NodeId id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.nodes.erase(id);
}

}  // namespace

Node::Node(std::string name)
    : _name(std::move(name)), _id(next_id.fetch_add(1, std::memory_order_relaxed)), _life(std::make_shared<const bool>(true)) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.nodes.emplace(_id, this);
}

Node::~Node() {
  // Leaves the table before the children are destroyed, so from_id no longer returns a node that
  // is being torn down. After _invalidate_subtree this is a harmless second erase.
  unregister(_id);
  _life.reset();
  // Only reached inside a tree when the owner drops a node without removing
  // it: keep the tree's tables clean, but no hooks can run from here.
  if (_tree) _tree->_node_exiting(this);
  _tree = nullptr;
  _children.clear();
}

Node* Node::from_id(NodeId id) {
  if (id == NO_NODE) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.nodes.find(id);
  return it == r.nodes.end() ? nullptr : it->second;
}

// hierarchy ---------------------------------------------------------------

Node* Node::add_child(std::unique_ptr<Node> child) {
  // The ancestor test prevents cycles, without which the loops that follow _parent upward would
  // not end.
  if (!child || child->_parent || child.get() == this || child->is_ancestor_of(this)) return nullptr;
  Node* raw = child.get();
  raw->_parent = this;
  _children.push_back(std::move(child));
  if (_tree) {
    raw->_propagate_enter(_tree);
    raw->_propagate_ready();
  }
  return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  if (!child || child->_parent != this) return nullptr;
  // Exit runs while the child is still linked to its parent, so its hooks can still look upward.
  if (child->_tree) child->_propagate_exit();
  // The exit hooks may have moved things around: look the child up again.
  auto it = std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
  if (it == _children.end()) return nullptr;
  std::unique_ptr<Node> owned = std::move(*it);
  _children.erase(it);
  owned->_parent = nullptr;
  return owned;
}

Node* Node::find_child(std::string_view name, bool recursive) const {
  for (const auto& c : _children)
    if (c->_name == name) return c.get();
  if (recursive) {
    for (const auto& c : _children)
      if (Node* found = c->find_child(name, true)) return found;
  }
  return nullptr;
}

Node* Node::get_node(std::string_view path) const {
  const Node* at = this;
  // For "/Main/Hud" the walk climbs to the topmost node, requires its name to be "Main" and goes
  // on with "Hud".
  if (!path.empty() && path.front() == '/') {
    while (at->_parent) at = at->_parent;
    path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    if (first != at->_name) return nullptr;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Skipping empty parts makes "a//b" and "a/b/" work like "a/b"; an empty path yields the
    // starting node.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at->_parent;
    } else {
      at = at->find_child(part);
    }
    if (!at) return nullptr;
  }
  return const_cast<Node*>(at);
}

bool Node::is_ancestor_of(const Node* other) const {
  for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent)
    if (p == this) return true;
  return false;
}

World3D* Node::world() const {
  for (const Node* n = this; n; n = n->_parent)
    if (n->_as_world) return n->_as_world;
  return nullptr;
}

// stepping and pause ------------------------------------------------------

void Node::set_physics_priority(int priority) {
  if (priority == _priority) return;
  int old = _priority;
  _priority = priority;
  if (_tree) _tree->_priority_changed(this, old);
}

bool Node::can_process() const {
  if (!_tree) return false;
  // The answer is cached per node and reused while the epochs match, which saves the walk up the
  // parents. A change that affects _can_process_now must therefore move the tree's epoch on.
  if (_process_epoch != _tree->_process_epoch) {
    _process_ok = _can_process_now();
    _process_epoch = _tree->_process_epoch;
  }
  return _process_ok;
}

void Node::_process_changed() const {
  if (_tree) _tree->_process_changed();
}

bool Node::_can_process_now() const {
  // The nearest explicit mode decides; a stopped subtree only counts against
  // modes found below (or at) it, so an ALWAYS shell above a stopped match
  // does not wake the match up.
  ProcessMode mode = ProcessMode::INHERIT;
  // Once a mode is found, the modes of higher ancestors no longer count: an ALWAYS child of a
  // DISABLED parent still processes. An ancestor queued for freeing stops it regardless.
  for (const Node* n = this; n; n = n->_parent) {
    if (n->_queued_free) return false;
    if (mode == ProcessMode::INHERIT) mode = n->_mode;
    if (mode == ProcessMode::DISABLED) return false;
    if (n->_paused_subtree && mode != ProcessMode::ALWAYS) return false;
  }
  if (_tree->is_paused() && mode != ProcessMode::ALWAYS) return false;
  return true;
}

// lifetime ----------------------------------------------------------------

void Node::queue_free() {
  if (_queued_free) return;
  if (_tree && _tree->root() == this) return;
  // Set before the tree is told, so a repeated call returns early and the node is queued once.
  _queued_free = true;
  if (_tree) {
    _tree->_queue_free(this);
    _tree->_process_changed();
  }
}

// groups ------------------------------------------------------------------

void Node::add_to_group(const std::string& group) {
  if (is_in_group(group)) return;
  _groups.push_back(group);
  if (_tree) _tree->_group_added(this, group);
}

void Node::remove_from_group(const std::string& group) {
  auto it = std::find(_groups.begin(), _groups.end(), group);
  if (it == _groups.end()) return;
  _groups.erase(it);
  if (_tree) _tree->_group_removed(this, group);
}

bool Node::is_in_group(std::string_view group) const {
  return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

// tree propagation --------------------------------------------------------

std::vector<NodeId> Node::_child_ids() const {
  std::vector<NodeId> ids;
  ids.reserve(_children.size());
  for (const auto& c : _children) ids.push_back(c->_id);
  return ids;
}

// Hooks can add, remove or discard children while we walk, so each walk takes
// the ids first and re-checks every child before visiting it.
void Node::_propagate_enter(SceneTree* tree) {
  if (_tree) return;  // already entered by an add_child inside a hook
  _tree = tree;
  // The tree is told before the enter hook runs; _propagate_exit mirrors this by telling it after
  // the exit hook.
  tree->_node_entered(this);
  _enter_tree();
  for (NodeId id : _child_ids()) {
    Node* c = from_id(id);
    if (c && c->_parent == this && _tree) c->_propagate_enter(_tree);
  }
}

void Node::_propagate_ready() {
  for (NodeId id : _child_ids()) {
    Node* c = from_id(id);
    if (c && c->_parent == this) c->_propagate_ready();
  }
  if (_tree && !_ready_done) {
    // Set before the hook runs, so a hook that leads back into this walk does not trigger _ready a
    // second time.
    _ready_done = true;
    _ready();
  }
}

void Node::_propagate_exit() {
  if (!_tree) return;
  std::vector<NodeId> ids = _child_ids();
  // Last child first, the reverse of the enter order.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    Node* c = from_id(*it);
    if (c && c->_parent == this) c->_propagate_exit();
  }
  _exit_tree();
  // Tested again because the exit hook may itself have taken this node out of the tree.
  if (_tree) _tree->_node_exiting(this);
  _tree = nullptr;
}

// Makes ids and the _life token of a whole subtree go stale while its nodes still exist. Exit
// hooks have to run before this: _propagate_exit finds children through from_id and would skip
// them afterwards.
void Node::_invalidate_subtree() {
  unregister(_id);
  _life.reset();
  for (const auto& c : _children) c->_invalidate_subtree();
}

}  // namespace quorl
