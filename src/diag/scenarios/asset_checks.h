// The checks that start no match and run over rendered frames: the
// first-person arms against the guns' grip targets ("rig") and the gallery of
// every gun model ("guns"). Each is a queue of actions, each waiting a number
// of rendered frames; the last one ends the process.
#pragma once

#include "engine/scene/node_ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl {

class Camera3D;
class Main;
class Node;
class SceneTree;

class AssetCheck {
 public:
  struct Context {
    Main* main = nullptr;
    Node* home = nullptr;  // inside the shell's world; the check's nodes go under it
    std::function<void(const std::string&)> print;
    std::function<void(const std::string&)> shot;
    std::function<void(Camera3D*)> show_camera;  // empty without a window
  };

  static std::unique_ptr<AssetCheck> rig(Context ctx);
  static std::unique_ptr<AssetCheck> guns(Context ctx);

  explicit AssetCheck(Context ctx) : _ctx(std::move(ctx)) {}
  virtual ~AssetCheck();
  // One rendered frame; runs whatever action is due.
  void frame(SceneTree& tree);
  bool done() const { return _i >= _queue.size(); }

 protected:
  struct Action {
    int wait;  // rendered frames before it runs
    std::function<void()> run;
  };
  void then(int wait, std::function<void()> run) { _queue.push_back({wait, std::move(run)}); }
  // Hides the backdrop arena and the menu.
  void hide_backdrop(bool and_light);
  Camera3D* add_camera(const std::string& name);

  Context _ctx;
  std::vector<Action> _queue;
  size_t _i = 0;
  uint64_t _due = 0;
  bool _armed = false;
  std::vector<NodeRef<Node>> _owned;
};

}  // namespace quorl
