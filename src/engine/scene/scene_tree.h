// SceneTree: owns the root node and runs the main loop. Each frame it polls
// input, runs fixed 60 Hz steps from an accumulator (at most
// `max_steps_per_frame`, the excess is dropped), processes every node once,
// runs deferred calls from the MainQueue, then discards freed nodes.
//
// Steps and the process pass visit nodes by physics priority (lower first),
// then by the order in which they joined the tree: one ordering for the whole
// tree, across every World3D in it. Nodes that join during a pass are visited
// from the next pass on; nodes freed during a pass are skipped at once.
#pragma once

#include "engine/scene/node.h"
#include "engine/thread/main_queue.h"

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorl {

class Node3D;

class SceneTree {
 public:
  static constexpr int PHYSICS_HZ = 60;
  static constexpr double PHYSICS_DT = 1.0 / PHYSICS_HZ;

  // The root defaults to a plain Node named "root". The queue may be shared
  // with workers; one is made when none is given.
  explicit SceneTree(std::unique_ptr<Node> root = nullptr, std::shared_ptr<MainQueue> queue = nullptr);
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  Node* root() const { return _root.get(); }

  // main loop
  void set_input_hook(std::function<void()> hook) { _input_hook = std::move(hook); }
  void run_frame(double real_dt);
  // Test clock: exactly one fixed step and one frame (process dt = PHYSICS_DT).
  void step_lockstep();
  void set_max_steps_per_frame(int steps) { _max_steps = steps < 1 ? 1 : steps; }
  int max_steps_per_frame() const { return _max_steps; }
  // Part of a step left in the accumulator, in [0, 1): the blend for drawing.
  float physics_fraction() const { return static_cast<float>(_accumulator / PHYSICS_DT); }
  uint64_t tick() const { return _tick; }    // fixed steps run so far
  uint64_t frame() const { return _frame; }  // frames run so far
  // A tree nothing is drawn from (a dedicated server) keeps no transforms
  // to blend between steps.
  void set_headless(bool on) { _headless = on; }

  // pause (see Node::can_process)
  void set_paused(bool paused) {
    _paused = paused;
    _process_changed();
  }
  bool is_paused() const { return _paused; }

  // groups
  std::vector<Node*> nodes_in_group(const std::string& group) const;  // join order
  // Calls fn on each member; members that leave the group meanwhile are skipped.
  void call_group(const std::string& group, const std::function<void(Node&)>& fn);

  // deferred calls (main thread); workers post to main_queue() directly
  void call_deferred(std::function<void()> fn) { _queue->post(std::move(fn)); }
  void call_deferred(const Node& target, std::function<void()> fn) { _queue->post_to(target.id(), std::move(fn)); }
  MainQueue& main_queue() const { return *_queue; }
  const std::shared_ptr<MainQueue>& shared_main_queue() const { return _queue; }
  std::thread::id main_thread() const { return _main_thread; }

  // quitting
  void quit(int exit_code = 0);
  bool should_quit() const { return _quit; }
  int exit_code() const { return _exit_code; }

 private:
  friend class Node;
  friend class Node3D;

  struct StepKey {
    int priority;
    uint64_t join;
    bool operator<(const StepKey& o) const { return priority != o.priority ? priority < o.priority : join < o.join; }
  };
  struct StepEntry {
    StepKey key;
    Node* node;
  };

  void _physics_step();
  void _process_pass(double dt);
  enum Pass { PHYSICS_PASS, PROCESS_PASS };
  template <class Fn>
  void _visit_in_order(Pass pass, Fn&& fn);
  void _drain_deferred();
  void _flush_frees();

  // called by Node / Node3D
  void _node_entered(Node* node);
  void _node_exiting(Node* node);
  void _priority_changed(Node* node, int old_priority);
  void _group_added(Node* node, const std::string& group);
  void _group_removed(Node* node, const std::string& group);
  void _queue_free(Node* node) { _free_list.push_back(node->id()); }
  void _set_interpolated(Node3D* node, bool on);
  std::vector<std::pair<uint64_t, Node3D*>>::iterator _interpolated_find(uint64_t join);
  void _interpolated_erase(uint64_t join);
  static void _order_insert(std::vector<StepEntry>& order, StepKey key, Node* node);
  static void _order_erase(std::vector<StepEntry>& order, StepKey key);
  static size_t _order_after(const std::vector<StepEntry>& order, StepKey key);
  // Anything a node's can_process() reads changed: every cached answer in
  // this tree is stale. Epochs are unique across trees, so an answer cached
  // under another tree never passes for one of this tree.
  void _process_changed();

  std::unique_ptr<Node> _root;
  std::shared_ptr<MainQueue> _queue;
  std::thread::id _main_thread;
  std::function<void()> _input_hook;

  // Per pass, the nodes whose step may do something, in step order. A node
  // whose step turns out to be the base one (which does nothing) leaves its
  // pass's table, so a pass walks only the nodes that step.
  // Sorted by key: a pass reads it front to back in one run of memory.
  std::vector<StepEntry> _order[2];
  std::unordered_map<std::string, std::map<uint64_t, Node*>> _groups;
  // Sorted by join order, like the pass tables: one run of memory a step.
  std::vector<std::pair<uint64_t, Node3D*>> _interpolated;
  std::vector<NodeId> _free_list;

  uint64_t _next_join = 1;
  uint64_t _pass_serial = 0;
  uint64_t _order_changes = 0;  // bumped on every join, exit and priority change
  uint64_t _process_epoch = 0;
  double _accumulator = 0.0;
  uint64_t _tick = 0;
  uint64_t _frame = 0;
  int _max_steps = 8;
  bool _paused = false;
  bool _headless = false;
  bool _quit = false;
  int _exit_code = 0;
};

}  // namespace quorl
