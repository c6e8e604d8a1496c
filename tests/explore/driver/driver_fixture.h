// A match whose exploration driver is the real one, with chunk tasks held by
// a pool the test runs by hand, an injected flicker clock and generator.
#pragma once

#include "core/match/combat_fixture.h"
#include "engine/thread/main_queue.h"
#include "engine/thread/task_pool.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "explore/driver/backrooms.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quorl::test {

// Holds every submitted task until the test runs it; waiting on a task that
// has not run runs it.
class HeldPool : public TaskPool {
 public:
  struct Held;
  class Handle : public TaskHandle {
   public:
    explicit Handle(HeldPool* p) : pool(p) {}
    bool done() const override { return finished; }
    void wait() override {
      if (!finished) pool->_run(this);
    }
    HeldPool* pool;
    bool finished = false;
  };
  struct Held {
    std::function<void()> work;
    std::shared_ptr<MainQueue> queue;
    uint64_t target;
    std::function<void(bool)> hand_back;
    std::shared_ptr<Handle> handle;
  };

  TaskRef submit(std::function<void()> work, std::shared_ptr<MainQueue> queue, uint64_t target,
                 std::function<void(bool failed)> hand_back) override {
    auto h = std::make_shared<Handle>(this);
    held.push_back({std::move(work), std::move(queue), target, std::move(hand_back), h});
    ++submitted;
    return h;
  }
  // Runs the oldest unfinished task (its hand-back waits in the queue).
  bool run_one() {
    for (Held& t : held)
      if (!t.handle->finished) {
        _run(t.handle.get());
        return true;
      }
    return false;
  }
  void run_all() {
    while (run_one()) {
    }
  }
  size_t unfinished() const {
    size_t n = 0;
    for (const Held& t : held) n += !t.handle->finished;
    return n;
  }
  std::function<bool()> fail_next;  // true: the next task throws
  std::vector<Held> held;
  int submitted = 0;

 private:
  void _run(Handle* h) {
    for (Held& t : held) {
      if (t.handle.get() != h) continue;
      bool failed = false;
      try {
        if (fail_next && fail_next()) throw std::runtime_error("build failed");
        t.work();
      } catch (...) {
        failed = true;
      }
      auto hb = t.hand_back;
      if (t.queue) t.queue->post_to(t.target, [hb, failed] { hb(failed); });
      h->finished = true;
      return;
    }
  }
};

class DriverTest : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    arena.secret_door_pos = DOOR;
    Match::hooks.make_backrooms = [this](Match& m) -> std::unique_ptr<BackroomsApi> {
      auto b = std::make_unique<Backrooms>(m.is_server());
      b->pool = &pool;
      b->rng = &rng;
      b->clock = [this] { return clock_s; };
      return b;
    };
  }
  void TearDown() override {
    if (match && br()) pool.run_all();
    CombatTest::TearDown();
  }
  Backrooms* br() const { return static_cast<Backrooms*>(match->backrooms.get()); }
  // One offline player and the driver; `in` puts the player inside Level 0.
  Actor& enter(bool in = true) {
    offline_play("tdm", 1);
    Actor& me = actor(0);
    if (in) {
      stand_at_door(me);
      match->try_interact(me);
    }
    return me;
  }
  void stand_at_door(Actor& a) {
    place(a, Vec3(DOOR.x, 0.1f, DOOR.z + 1.5f));
    a.pitch = 0.0f;
    a.recoil = Vec2(0.0f);
    const float eye_h = a.eye_pos().y - a.feet().y;
    place(a, Vec3(DOOR.x, DOOR.y - eye_h, DOOR.z + 1.5f), 0.0f);
  }
  // Runs every held task and hands the results back.
  void finish_tasks() {
    pool.run_all();
    tree->main_queue().drain([](uint64_t id) { return Node::from_id(id) != nullptr; });
  }

  static constexpr Vec3 DOOR{5.0f, 1.5f, -5.0f};
  HeldPool pool;
  Rng rng{77};
  double clock_s = 0.0;
};

}  // namespace quorl::test
