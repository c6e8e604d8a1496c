/*
 * Runs the complete shell in a scene tree without video and returns the tree's exit code. It
 * installs the process-wide view and input hooks, builds Net and then Main under the tree's root,
 * and steps frames until the tree quits or the stop flag is set. The hooks must outlast the tree,
 * so they are cleared after the inner block has destroyed it.
 */
#include "diag/headless_run.h"

#include "arena/arena_map.h"
#include "core/actor/input_source.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/shell/main.h"
#include "diag/tester.h"
#include "engine/input/input_server.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "frontend/client_app.h"
#include "frontend/menu/menu.h"
#include "frontend/view/player_view.h"

#include <chrono>
#include <thread>

namespace quorl {

int HeadlessRun::run(bool lockstep, const std::atomic<bool>* stop) {
  Match::hooks.make_view = [](Match& m, Actor* a, int slot, int n) -> std::unique_ptr<Node> {
    auto v = std::make_unique<PlayerView>();
    v->setup(&m, a, slot, n);
    return v;
  };
  Match::hooks.place_view = [](Node& v, const ViewRect& r) {
    if (auto* pv = dynamic_cast<PlayerView*>(&v)) pv->place(r);
  };
  Match::hooks.make_view_layer = [] { return std::make_unique<Node>("ViewLayer"); };

  int code = 0;
  {
    // Synthetic input takes the path of real devices, without video.
    auto input = std::make_shared<InputServer>();
    const bool have_input = input->start();
    if (have_input) InputSource::set_devices(input);
    SceneTree tree;
    if (have_input) tree.set_input_hook([in = input.get()] { in->pump(); });
    tree.root()->make_child<Net>();
    MainHooks hooks;
    hooks.arenas = ArenaMap::factory();
    // The menu is a widget tree that needs no window; "full" ends on its screen.
    hooks.make_menu = make_menu;
    // Without a started input server the tester gets a null input pointer. The raw pointer stays
    // valid because `input` is declared before the tree and so is destroyed after it.
    hooks.make_tester = [in = have_input ? input.get() : nullptr](Main& m) -> std::unique_ptr<Node> {
      Tester::Platform p;
      p.input = in;
      return std::make_unique<Tester>(&m, std::move(p));
    };
    auto* world = tree.root()->make_child<World3D>("World");
    // Added last: entering the tree runs the shell's start-up, which looks for Net and calls the
    // hooks.
    world->add_child(std::make_unique<Main>(std::move(hooks)));

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!tree.should_quit() && !(stop && *stop)) {
      if (lockstep) {
        tree.step_lockstep();
        continue;
      }
      std::this_thread::sleep_until(last + std::chrono::microseconds(1000000 / SceneTree::PHYSICS_HZ));
      const auto now = clock::now();
      // Measured rather than assumed, so a late wake-up reaches run_frame as a longer step.
      const double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      tree.run_frame(dt);
    }
    // Read here because the tree ends with this block.
    code = tree.exit_code();
  }
  InputSource::set_devices(nullptr);
  Match::hooks.make_view = nullptr;
  Match::hooks.place_view = nullptr;
  Match::hooks.make_view_layer = nullptr;
  return code;
}

}  // namespace quorl
