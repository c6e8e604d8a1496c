#include "engine/scene/node_ref.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/thread/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <cmath>
#include <string>
#include <vector>

namespace quorl {
namespace {

using Log = std::vector<std::string>;

// Logs "name" on every step and "name:p" on every process pass; `on_step`
// lets a test change the tree from inside a step.
class Probe : public Node {
 public:
  Probe(std::string name, Log* log, int priority = 0) : Node(std::move(name)), _log(log) {
    set_physics_priority(priority);
  }
  std::function<void()> on_step;
  int steps = 0;

 protected:
  void _physics_process(double dt) override {
    EXPECT_DOUBLE_EQ(dt, SceneTree::PHYSICS_DT);
    ++steps;
    _log->push_back(name());
    // A copy: the hook may replace itself while it runs.
    if (auto fn = on_step) fn();
  }
  void _process(double) override { _log->push_back(name() + ":p"); }

 private:
  Log* _log;
};

Log steps_only(const Log& log) {
  Log out;
  for (const auto& s : log)
    if (s.find(':') == std::string::npos) out.push_back(s);
  return out;
}

TEST(SceneTreeOrder, PriorityThenJoinOrderAcrossWorlds) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* w1 = tree.root()->make_child<World3D>("w1");
  auto* w2 = tree.root()->make_child<World3D>("w2");
  // Join order: a1 b1 a2 b2 c2 (worlds interleaved on purpose).
  w1->make_child<Probe>("a1", &log, 0);
  w2->make_child<Probe>("a2", &log, 5);
  w1->make_child<Probe>("b1", &log, 5);
  w2->make_child<Probe>("b2", &log, -3);
  auto* c1 = w1->make_child<Probe>("c1", &log, 0);
  c1->make_child<Probe>("c1kid", &log, -3);

  tree.step_lockstep();
  EXPECT_EQ(steps_only(log), (Log{"b2", "c1kid", "a1", "c1", "a2", "b1"}));
}

TEST(SceneTreeOrder, PriorityChangeTakesEffectWithoutDoubleStep) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* a = tree.root()->make_child<Probe>("a", &log);
  tree.root()->make_child<Probe>("b", &log);
  // Moving itself behind b during its own step must not step it again.
  a->on_step = [&] { a->set_physics_priority(10); };
  tree.step_lockstep();
  EXPECT_EQ(steps_only(log), (Log{"a", "b"}));
  log.clear();
  tree.step_lockstep();
  EXPECT_EQ(steps_only(log), (Log{"b", "a"}));
}

TEST(SceneTreeOrder, NodesAddedDuringStepStartNextStep) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* a = tree.root()->make_child<Probe>("a", &log);
  a->on_step = [&] {
    // One that sorts before a (already passed) and one after (still ahead).
    a->make_child<Probe>("early", &log, -100);
    a->make_child<Probe>("late", &log, 100);
    a->on_step = nullptr;
  };
  tree.step_lockstep();
  // Not stepped in the step that made them; the frame's process pass has them.
  EXPECT_EQ(log, (Log{"a", "early:p", "a:p", "late:p"}));
  log.clear();
  tree.step_lockstep();
  EXPECT_EQ(steps_only(log), (Log{"early", "a", "late"}));
}

// Nodes that have a step of one kind only, or none: the tree leaves them out
// of the passes they have nothing for, and never out of the others.
class StepOnly : public Node {
 public:
  StepOnly(std::string name, Log* log) : Node(std::move(name)), _log(log) {}

 protected:
  void _physics_process(double) override { _log->push_back(name()); }

 private:
  Log* _log;
};

class ProcessOnly : public Node {
 public:
  ProcessOnly(std::string name, Log* log) : Node(std::move(name)), _log(log) {}

 protected:
  void _process(double) override { _log->push_back(name() + ":p"); }

 private:
  Log* _log;
};

TEST(SceneTreeOrder, NodesWithOneKindOfStepKeepGettingIt) {
  Log log;
  SceneTree tree;
  tree.root()->make_child<StepOnly>("s", &log);
  tree.root()->make_child<Node>("plain");
  tree.root()->make_child<ProcessOnly>("q", &log);
  auto* both = tree.root()->make_child<Probe>("b", &log);
  for (int frame = 0; frame < 3; ++frame) {
    log.clear();
    tree.step_lockstep();
    EXPECT_EQ(log, (Log{"s", "b", "q:p", "b:p"})) << "frame " << frame;
  }
  // A plain node that joins later, ahead of all, changes none of it.
  tree.root()->make_child<Node>("late");
  both->set_physics_priority(-1);
  log.clear();
  tree.step_lockstep();
  tree.step_lockstep();
  EXPECT_EQ(log, (Log{"b", "s", "b:p", "q:p", "b", "s", "b:p", "q:p"}));
}

TEST(SceneTreeFree, FreedInStepStopsAtOnceAndIsDiscardedAtEndOfFrame) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* killer = tree.root()->make_child<Probe>("killer", &log, -1);
  auto* victim = tree.root()->make_child<Probe>("victim", &log);
  auto* kid = victim->make_child<Probe>("kid", &log);
  tree.root()->make_child<Probe>("after", &log);
  NodeRef<Probe> victim_ref(victim), kid_ref(kid);
  bool alive_in_deferred = false;

  killer->on_step = [&] {
    victim->queue_free();
    killer->on_step = nullptr;
    tree.call_deferred([&] { alive_in_deferred = victim_ref.get() != nullptr; });
  };
  tree.step_lockstep();
  EXPECT_EQ(log, (Log{"killer", "after", "killer:p", "after:p"}));
  EXPECT_TRUE(alive_in_deferred) << "discarded before the end of the frame";
  EXPECT_EQ(victim_ref.get(), nullptr);
  EXPECT_EQ(kid_ref.get(), nullptr);
  EXPECT_EQ(tree.root()->child_count(), 2u);
}

TEST(SceneTreeFree, RemovingAndDroppingANodeMidStepIsSafe) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* a = tree.root()->make_child<Probe>("a", &log);
  auto* b = tree.root()->make_child<Probe>("b", &log);
  tree.root()->make_child<Probe>("c", &log);
  a->on_step = [&] { tree.root()->remove_child(b); };  // drops it right here
  tree.step_lockstep();
  EXPECT_EQ(steps_only(log), (Log{"a", "c"}));
}

TEST(SceneTreeFree, ParentAndChildBothQueued) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* p = tree.root()->make_child<Probe>("p", &log);
  auto* k = p->make_child<Probe>("k", &log);
  NodeRef<Node> pr(p), kr(k);
  k->queue_free();
  p->queue_free();
  tree.run_frame(0.0);
  EXPECT_FALSE(pr);
  EXPECT_FALSE(kr);
  EXPECT_EQ(tree.root()->child_count(), 0u);
}

TEST(SceneTreeFree, RootIsNeverFreed) {
  SceneTree tree;
  tree.root()->queue_free();
  EXPECT_FALSE(tree.root()->is_queued_for_deletion());
  tree.run_frame(0.0);
  ASSERT_NE(tree.root(), nullptr);
}

// Pause -------------------------------------------------------------------

struct PauseCase {
  const char* name;
  bool tree_paused;
  bool match_stopped;
  ProcessMode shell_mode, match_mode, menu_mode;
  bool shell_runs, match_runs, menu_runs;
};

class PauseTable : public ::testing::TestWithParam<PauseCase> {};

// root - shell - match - pause_menu
TEST_P(PauseTable, WhoRuns) {
  const PauseCase& c = GetParam();
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* shell = tree.root()->make_child<Probe>("shell", &log);
  auto* match = shell->make_child<Probe>("match", &log);
  auto* menu = match->make_child<Probe>("menu", &log);
  // Everyone runs once first: what a node answered before the change must
  // not outlive it.
  tree.step_lockstep();
  ASSERT_EQ(menu->steps, 1);
  shell->set_process_mode(c.shell_mode);
  match->set_process_mode(c.match_mode);
  menu->set_process_mode(c.menu_mode);
  tree.set_paused(c.tree_paused);
  match->set_paused_subtree(c.match_stopped);

  tree.step_lockstep();
  EXPECT_EQ(shell->steps, c.shell_runs ? 2 : 1);
  EXPECT_EQ(match->steps, c.match_runs ? 2 : 1);
  EXPECT_EQ(menu->steps, c.menu_runs ? 2 : 1);
  EXPECT_EQ(shell->can_process(), c.shell_runs);
  EXPECT_EQ(menu->can_process(), c.menu_runs);

  // Back to running, and moved from under the match to the top: both are
  // seen at the next step.
  tree.set_paused(false);
  match->set_paused_subtree(false);
  shell->set_process_mode(ProcessMode::INHERIT);
  match->set_process_mode(ProcessMode::INHERIT);
  menu->set_process_mode(ProcessMode::INHERIT);
  match->set_paused_subtree(true);
  tree.root()->add_child(match->remove_child(menu));
  const int before = menu->steps;
  tree.step_lockstep();
  EXPECT_EQ(menu->steps, before + 1) << "a node moved out of a stopped subtree runs again";
}

constexpr auto I = ProcessMode::INHERIT;
constexpr auto P = ProcessMode::PAUSABLE;
constexpr auto A = ProcessMode::ALWAYS;
constexpr auto D = ProcessMode::DISABLED;

INSTANTIATE_TEST_SUITE_P(
    SceneTreePause, PauseTable,
    ::testing::Values(PauseCase{"running", false, false, I, I, I, true, true, true},
                      PauseCase{"paused", true, false, I, I, I, false, false, false},
                      PauseCase{"paused_menu_always", true, false, I, I, A, false, false, true},
                      PauseCase{"paused_shell_always_inherited", true, false, A, I, I, true, true, true},
                      PauseCase{"paused_shell_always_match_pausable", true, false, A, P, I, true, false, false},
                      PauseCase{"match_stopped", false, true, I, I, I, true, false, false},
                      PauseCase{"match_stopped_menu_always", false, true, I, I, A, true, false, true},
                      // An ALWAYS shell above a stopped match must not wake it.
                      PauseCase{"match_stopped_under_always_shell", false, true, A, I, I, true, false, false},
                      PauseCase{"match_stopped_and_paused_menu_always", true, true, I, I, A, false, false, true},
                      PauseCase{"match_disabled", false, false, I, D, A, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneTreePause, PausedNodesAreNotProcessedEither) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  tree.root()->make_child<Probe>("a", &log);
  tree.set_paused(true);
  tree.run_frame(1.0 / 60.0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(tree.tick(), 1u) << "the clock keeps ticking while paused";
}

// Accumulator -------------------------------------------------------------

struct FrameCase {
  const char* name;
  std::vector<double> frames;
  uint64_t steps;
};

class Accumulator : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Accumulator, Steps) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto* p = tree.root()->make_child<Probe>("p", &log);
  for (double dt : GetParam().frames) tree.run_frame(dt);
  EXPECT_EQ(tree.tick(), GetParam().steps);
  EXPECT_EQ(static_cast<uint64_t>(p->steps), GetParam().steps);
  EXPECT_GE(tree.physics_fraction(), 0.0f);
  EXPECT_LT(tree.physics_fraction(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(SceneTreeClock, Accumulator,
                         ::testing::Values(FrameCase{"thirtieth_gives_two", {1.0 / 30.0}, 2},
                                           FrameCase{"sixtieth_gives_one", {1.0 / 60.0}, 1},
                                           FrameCase{"short_frames_add_up", {0.01, 0.01, 0.01, 0.01}, 2},
                                           FrameCase{"many_sixtieths", std::vector<double>(600, 1.0 / 60.0), 600},
                                           FrameCase{"huge_frame_capped", {10.0}, 8},
                                           FrameCase{"excess_is_dropped_not_owed", {10.0, 0.0}, 8},
                                           FrameCase{"bad_dt_ignored", {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneTreeClock, FractionIsTheLeftover) {
  SceneTree tree;
  tree.run_frame(1.5 / 60.0);
  EXPECT_EQ(tree.tick(), 1u);
  EXPECT_NEAR(tree.physics_fraction(), 0.5f, 1e-4f);
}

TEST(SceneTreeClock, CapIsConfigurable) {
  SceneTree tree;
  tree.set_max_steps_per_frame(3);
  tree.run_frame(1.0);
  EXPECT_EQ(tree.tick(), 3u);
}

TEST(SceneTreeClock, FramePhasesRunInOrder) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  tree.set_input_hook([&] { log.push_back("input"); });
  auto* p = tree.root()->make_child<Probe>("p", &log);
  p->on_step = [&] {
    p->on_step = nullptr;
    tree.call_deferred([&] { log.push_back("deferred"); });
  };
  tree.run_frame(1.0 / 30.0);
  EXPECT_EQ(log, (Log{"input", "p", "p", "p:p", "deferred"}));
}

TEST(SceneTreeClock, LockstepIsOneStepOneFrame) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  tree.root()->make_child<Probe>("p", &log);
  for (int i = 0; i < 3; ++i) tree.step_lockstep();
  EXPECT_EQ(tree.tick(), 3u);
  EXPECT_EQ(tree.frame(), 3u);
  EXPECT_EQ(log, (Log{"p", "p:p", "p", "p:p", "p", "p:p"}));
}

TEST(SceneTreeClock, Quit) {
  SceneTree tree;
  EXPECT_FALSE(tree.should_quit());
  tree.quit(3);
  EXPECT_TRUE(tree.should_quit());
  EXPECT_EQ(tree.exit_code(), 3);
}

// Deferred calls ----------------------------------------------------------

TEST(SceneTreeDeferred, WorkerResultRunsOnMainThreadAndIsDroppedForFreedTarget) {
  SceneTree tree;
  Node* alive = tree.root()->make_child<Node>("alive");
  Node* doomed = tree.root()->make_child<Node>("doomed");
  const NodeId alive_id = alive->id(), doomed_id = doomed->id();
  std::shared_ptr<MainQueue> queue = tree.shared_main_queue();

  std::thread::id ran_on;
  std::atomic<int> worker_done{0};
  bool doomed_ran = false, untargeted_ran = false;
  {
    WorkerPool pool(2);
    pool.submit([&, queue] {
      queue->post_to(alive_id, [&] { ran_on = std::this_thread::get_id(); });
      ++worker_done;
    });
    pool.submit([&, queue] {
      queue->post_to(doomed_id, [&] { doomed_ran = true; });
      queue->post([&] { untargeted_ran = true; });
      ++worker_done;
    });
    pool.wait_idle();
  }
  ASSERT_EQ(worker_done, 2);
  doomed->queue_free();
  tree.run_frame(0.0);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(ran_on, tree.main_thread());
  EXPECT_FALSE(doomed_ran) << "target queued for free still got the call";
  EXPECT_TRUE(untargeted_ran);

  // And once the target is fully gone.
  queue->post_to(doomed_id, [&] { doomed_ran = true; });
  tree.run_frame(0.0);
  EXPECT_FALSE(doomed_ran);
  EXPECT_EQ(queue->pending(), 0u);
}

TEST(SceneTreeDeferred, CallThatFreesALaterTargetDropsItsCall) {
  SceneTree tree;
  Node* a = tree.root()->make_child<Node>("a");
  Node* b = tree.root()->make_child<Node>("b");
  bool b_ran = false;
  tree.call_deferred(*a, [&] { tree.root()->remove_child(b); });
  tree.call_deferred(*b, [&] { b_ran = true; });
  tree.run_frame(0.0);
  EXPECT_FALSE(b_ran);
}

TEST(SceneTreeDeferred, CallsPostedWhileDrainingWaitAFrame) {
  SceneTree tree;
  int second = 0;
  tree.call_deferred([&] { tree.call_deferred([&] { ++second; }); });
  tree.run_frame(0.0);
  EXPECT_EQ(second, 0);
  tree.run_frame(0.0);
  EXPECT_EQ(second, 1);
}

// Groups ------------------------------------------------------------------

TEST(SceneTreeGroups, JoinOrderAndMembershipFollowTheTree) {
  SceneTree tree;
  auto* a = tree.root()->make_child<Node>("a");
  auto off = std::make_unique<Node>("b");
  off->add_to_group("bots");
  a->add_to_group("bots");
  EXPECT_EQ(tree.nodes_in_group("bots"), (std::vector<Node*>{a}));
  Node* b = tree.root()->add_child(std::move(off));
  EXPECT_EQ(tree.nodes_in_group("bots"), (std::vector<Node*>{a, b}));
  auto back = tree.root()->remove_child(a);
  EXPECT_EQ(tree.nodes_in_group("bots"), (std::vector<Node*>{b}));
  EXPECT_TRUE(back->is_in_group("bots"));
  b->remove_from_group("bots");
  EXPECT_TRUE(tree.nodes_in_group("bots").empty());
}

TEST(SceneTreeGroups, CallGroupSkipsMembersRemovedDuringTheCall) {
  SceneTree tree;
  auto* a = tree.root()->make_child<Node>("a");
  auto* b = tree.root()->make_child<Node>("b");
  auto* c = tree.root()->make_child<Node>("c");
  for (Node* n : {a, b, c}) n->add_to_group("g");
  std::vector<std::string> called;
  tree.call_group("g", [&](Node& n) {
    called.push_back(n.name());
    if (&n == a) tree.root()->remove_child(b);  // b is destroyed here
  });
  EXPECT_EQ(called, (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace quorl
