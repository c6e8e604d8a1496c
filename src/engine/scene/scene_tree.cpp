#include "engine/scene/scene_tree.h"

#include "engine/scene/node3d.h"

#include <cmath>

namespace quorl {

namespace {
// Frame times are sums of doubles: 1/30 s must give two 1/60 s steps even when
// rounding leaves it a hair short.
constexpr double STEP_SLACK = 1e-9;
}  // namespace

SceneTree::SceneTree(std::unique_ptr<Node> root, std::shared_ptr<MainQueue> queue)
    : _root(root ? std::move(root) : std::make_unique<Node>("root")),
      _queue(queue ? std::move(queue) : std::make_shared<MainQueue>()),
      _main_thread(std::this_thread::get_id()) {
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
  std::map<StepKey, Node*>& order = _order[pass];
  auto it = order.begin();
  uint64_t seen = _order_changes;
  while (it != order.end()) {
    const StepKey last = it->first;
    Node* n = it->second;
    bool quiet = false;
    if (n->_join < join_limit && n->_last_pass != serial) {
      n->_last_pass = serial;
      if (n->can_process()) {
        fn(n);
        quiet = pass == PHYSICS_PASS ? n->_base_physics_process : n->_base_process;
      }
    }
    // An unchanged table keeps the iterator good; a changed one is searched
    // again from the last key (and a node found quiet there is left in,
    // to be dropped on a later pass).
    if (_order_changes == seen) {
      it = quiet ? order.erase(it) : std::next(it);
    } else {
      seen = _order_changes;
      it = order.upper_bound(last);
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

void SceneTree::_node_entered(Node* node) {
  node->_join = _next_join++;
  node->_last_pass = 0;
  for (auto& order : _order) order.emplace(StepKey{node->_priority, node->_join}, node);
  ++_order_changes;
  for (const std::string& g : node->_groups) _groups[g].emplace(node->_join, node);
  if (Node3D* n3 = node->_as_node3d; n3 && n3->_interpolated) _set_interpolated(n3, true);
  if (node->_queued_free && node != _root.get()) _queue_free(node);
}

void SceneTree::_node_exiting(Node* node) {
  for (auto& order : _order) order.erase(StepKey{node->_priority, node->_join});
  ++_order_changes;
  for (const std::string& g : node->_groups) _group_removed(node, g);
  _interpolated.erase(node->_join);
}

void SceneTree::_priority_changed(Node* node, int old_priority) {
  // Back in both passes: its step is looked at afresh.
  for (auto& order : _order) {
    order.erase(StepKey{old_priority, node->_join});
    order.emplace(StepKey{node->_priority, node->_join}, node);
  }
  ++_order_changes;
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
    _interpolated[node->_join] = node;
    node->reset_physics_interpolation();
  } else {
    _interpolated.erase(node->_join);
  }
}

}  // namespace quorl
