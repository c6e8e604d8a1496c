#include "engine/scene/scene_tree.h"

#include "engine/scene/node3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quorl {

namespace {
std::atomic<uint64_t> next_process_epoch{1};

// Frame times are sums of doubles: 1/30 s must give two 1/60 s steps even when
// rounding leaves it a hair short.
constexpr double STEP_SLACK = 1e-9;
}  // namespace

SceneTree::SceneTree(std::unique_ptr<Node> root, std::shared_ptr<MainQueue> queue)
    : _root(root ? std::move(root) : std::make_unique<Node>("root")),
      _queue(queue ? std::move(queue) : std::make_shared<MainQueue>()),
      _main_thread(std::this_thread::get_id()) {
  _process_changed();
  _root->_propagate_enter(this);
  _root->_propagate_ready();
}

SceneTree::~SceneTree() {
  _root->_propagate_exit();
  _root->_invalidate_subtree();
  _root.reset();
}

// main loop ---------------------------------------------------------------

void SceneTree::run_frame(double real_dt) {
  if (!std::isfinite(real_dt) || real_dt < 0.0) real_dt = 0.0;
  if (_input_hook) _input_hook();

  _accumulator += real_dt;
  int steps = 0;
  while (_accumulator + STEP_SLACK >= PHYSICS_DT && steps < _max_steps) {
    _physics_step();
    _accumulator -= PHYSICS_DT;
    ++steps;
  }
  if (_accumulator < 0.0) _accumulator = 0.0;
  // Too far behind: drop whole steps we could not run, keep the fraction.
  if (_accumulator + STEP_SLACK >= PHYSICS_DT) {
    _accumulator = std::fmod(_accumulator, PHYSICS_DT);
    if (_accumulator + STEP_SLACK >= PHYSICS_DT) _accumulator = 0.0;
  }

  _process_pass(real_dt);
  _drain_deferred();
  _flush_frees();
  ++_frame;
}

void SceneTree::step_lockstep() {
  if (_input_hook) _input_hook();
  _physics_step();
  _process_pass(PHYSICS_DT);
  _drain_deferred();
  _flush_frees();
  ++_frame;
}

// The ordering can change under us (nodes join, leave, change priority), so
// each visit looks up the next key after the last one visited. Nodes that
// joined after the pass began are left for the next pass; the serial stops a
// node whose priority moved later from being visited twice.
template <class Fn>
void SceneTree::_visit_in_order(Pass pass, Fn&& fn) {
  const uint64_t join_limit = _next_join;
  const uint64_t serial = ++_pass_serial;
  std::vector<StepEntry>& order = _order[pass];
  size_t i = 0;
  uint64_t seen = _order_changes;
  while (i < order.size()) {
    const StepKey last = order[i].key;
    Node* n = order[i].node;
    bool quiet = false;
    if (last.join < join_limit && n->_last_pass != serial) {
      n->_last_pass = serial;
      if (n->can_process()) {
        fn(n);
        quiet = pass == PHYSICS_PASS ? n->_base_physics_process : n->_base_process;
      }
    }
    // An unchanged table keeps the index good; a changed one is searched
    // again from the last key (and a node found quiet there is left in,
    // to be dropped on a later pass).
    if (_order_changes == seen) {
      if (quiet)
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    } else {
      seen = _order_changes;
      i = _order_after(order, last);
    }
  }
}

void SceneTree::_physics_step() {
  if (!_headless)
    for (auto& [join, n3] : _interpolated) n3->_previous = n3->global_transform();
  _visit_in_order(PHYSICS_PASS, [](Node* n) { n->_physics_process(PHYSICS_DT); });
  ++_tick;
}

void SceneTree::_process_pass(double dt) {
  _visit_in_order(PROCESS_PASS, [dt](Node* n) { n->_process(dt); });
}

void SceneTree::_drain_deferred() {
  _queue->drain([](NodeId id) {
    Node* n = Node::from_id(id);
    return n && !n->is_queued_for_deletion();
  });
}

void SceneTree::_flush_frees() {
  // Exit hooks may free more nodes; those go in the same flush.
  while (!_free_list.empty()) {
    std::vector<NodeId> batch;
    batch.swap(_free_list);
    for (NodeId id : batch) {
      Node* n = Node::from_id(id);
      // Gone with an ancestor already, or taken out of the tree by its owner.
      if (!n || n->_tree != this || !n->_parent) continue;
      std::unique_ptr<Node> owned = n->_parent->remove_child(n);
      if (!owned) continue;
      owned->_invalidate_subtree();
      owned.reset();
    }
  }
}

// groups ------------------------------------------------------------------

std::vector<Node*> SceneTree::nodes_in_group(const std::string& group) const {
  std::vector<Node*> out;
  auto it = _groups.find(group);
  if (it == _groups.end()) return out;
  out.reserve(it->second.size());
  for (const auto& [join, n] : it->second) out.push_back(n);
  return out;
}

void SceneTree::call_group(const std::string& group, const std::function<void(Node&)>& fn) {
  std::vector<NodeId> ids;
  for (Node* n : nodes_in_group(group)) ids.push_back(n->id());
  for (NodeId id : ids) {
    Node* n = Node::from_id(id);
    if (n && n->_tree == this && n->is_in_group(group)) fn(*n);
  }
}

void SceneTree::quit(int exit_code) {
  _quit = true;
  _exit_code = exit_code;
}

// bookkeeping called by nodes ---------------------------------------------

void SceneTree::_process_changed() { _process_epoch = next_process_epoch.fetch_add(1, std::memory_order_relaxed); }

void SceneTree::_node_entered(Node* node) {
  _process_changed();
  node->_join = _next_join++;
  node->_last_pass = 0;
  for (auto& order : _order) _order_insert(order, StepKey{node->_priority, node->_join}, node);
  ++_order_changes;
  for (const std::string& g : node->_groups) _groups[g].emplace(node->_join, node);
  if (Node3D* n3 = node->_as_node3d; n3 && n3->_interpolated) _set_interpolated(n3, true);
  if (node->_queued_free && node != _root.get()) _queue_free(node);
}

void SceneTree::_node_exiting(Node* node) {
  _process_changed();
  for (auto& order : _order) _order_erase(order, StepKey{node->_priority, node->_join});
  ++_order_changes;
  for (const std::string& g : node->_groups) _group_removed(node, g);
  _interpolated_erase(node->_join);
}

void SceneTree::_priority_changed(Node* node, int old_priority) {
  // Back in both passes: its step is looked at afresh.
  for (auto& order : _order) {
    _order_erase(order, StepKey{old_priority, node->_join});
    _order_insert(order, StepKey{node->_priority, node->_join}, node);
  }
  ++_order_changes;
}

size_t SceneTree::_order_after(const std::vector<StepEntry>& order, StepKey key) {
  auto it = std::upper_bound(order.begin(), order.end(), key, [](const StepKey& k, const StepEntry& e) { return k < e.key; });
  return static_cast<size_t>(it - order.begin());
}

void SceneTree::_order_insert(std::vector<StepEntry>& order, StepKey key, Node* node) {
  auto it = std::lower_bound(order.begin(), order.end(), key, [](const StepEntry& e, const StepKey& k) { return e.key < k; });
  if (it != order.end() && !(key < it->key)) return;  // already in: the first one stays
  order.insert(it, StepEntry{key, node});
}

void SceneTree::_order_erase(std::vector<StepEntry>& order, StepKey key) {
  auto it = std::lower_bound(order.begin(), order.end(), key, [](const StepEntry& e, const StepKey& k) { return e.key < k; });
  if (it != order.end() && !(key < it->key)) order.erase(it);
}

void SceneTree::_group_added(Node* node, const std::string& group) { _groups[group].emplace(node->_join, node); }

void SceneTree::_group_removed(Node* node, const std::string& group) {
  auto it = _groups.find(group);
  if (it == _groups.end()) return;
  it->second.erase(node->_join);
  if (it->second.empty()) _groups.erase(it);
}

void SceneTree::_set_interpolated(Node3D* node, bool on) {
  if (on) {
    auto it = _interpolated_find(node->_join);
    if (it != _interpolated.end() && it->first == node->_join)
      it->second = node;
    else
      _interpolated.insert(it, {node->_join, node});
    node->reset_physics_interpolation();
  } else {
    _interpolated_erase(node->_join);
  }
}

std::vector<std::pair<uint64_t, Node3D*>>::iterator SceneTree::_interpolated_find(uint64_t join) {
  return std::lower_bound(_interpolated.begin(), _interpolated.end(), join,
                          [](const std::pair<uint64_t, Node3D*>& e, uint64_t j) { return e.first < j; });
}

void SceneTree::_interpolated_erase(uint64_t join) {
  auto it = _interpolated_find(join);
  if (it != _interpolated.end() && it->first == join) _interpolated.erase(it);
}

}  // namespace quorl
