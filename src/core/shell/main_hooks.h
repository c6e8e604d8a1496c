// MainHooks: the parts of the application shell that live in later layers
// (arena builder, menu, diagnostic runner, sound, camera, mouse). main.cpp
// fills them in; a test fills only what it watches. Every hook may be empty.
#pragma once

#include "core/shell/arena_factory.h"
#include "engine/scene/node.h"
#include "engine/scene/node3d.h"

#include <functional>
#include <memory>

namespace quorl {

class Main;

struct MainHooks {
  ArenaFactory arenas;
  // The menu; the returned node must also be a ShellMenu. Its `main` is the shell.
  std::function<std::unique_ptr<Node>(Main& main)> make_menu;
  // The diagnostic runner, made only in a diagnostic run.
  std::function<std::unique_ptr<Node>(Main& main)> make_tester;
  // The wind loop and its per-frame upkeep; the effect and voice bus volumes.
  std::function<std::unique_ptr<Node>()> make_wind;
  std::function<void(Node& wind)> ensure_wind;
  std::function<void()> apply_volume;
  // The menu camera (a plain Node3D when empty) and making it current or not.
  std::function<std::unique_ptr<Node3D>()> make_camera;
  std::function<void(Node3D& camera, bool current)> set_camera_current;
  // Mouse capture on a desktop (true captures, false shows the cursor).
  std::function<void(bool captured)> set_mouse_captured;
};

}  // namespace quorl
