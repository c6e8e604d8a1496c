// core/shell: Main, its hooks, the arena factory and the backdrop arena.
//
// Main: the application shell, root object of the main scene. It decides what
// the process is: a dedicated server (one ServerHost, its console lines, then
// nothing else) or the game (backdrop arena, orbiting menu camera, menu, wind,
// and the start and end of every match the user plays). It keeps running
// while the game is paused; the arena and the match do not.
//
// The shell is made after the process-wide services (G started, a Net node in
// the tree) and does its start-up when it is added to the tree.
#pragma once

#include "core/shell/main_hooks.h"
#include "core/match/match.h"
#include "core/api/shell_menu.h"
#include "engine/core/value.h"
#include "engine/scene/node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"

#include <optional>
#include <string>

namespace quorl {

class Main : public Node {
 public:
  explicit Main(MainHooks hooks = {});
  ~Main() override;

  // what the shell owns
  NodeRef<Node3D> map;       // the current arena (none in server mode)
  NodeRef<Match> game;       // the current match, or none
  NodeRef<Node> menu_node;   // the menu (none in server mode or without a menu hook)
  NodeRef<Node3D> menu_cam;  // field of view 55 degrees, not interpolated
  NodeRef<Node> wind;        // the wind loop
  NodeRef<Node> tester;      // the diagnostic runner, in diagnostic runs only
  double orbit_t = 0.0;
  static constexpr float MENU_CAM_FOV = 55.0f;

  ShellMenu* menu() const;
  const std::string& map_id() const { return _map_id; }
  bool menu_cam_current() const { return _cam_current; }

  // matches
  // Starts a match from a MatchConfig; when the arena must be rebuilt the
  // match is created two physics steps later (a newer start, end_match or
  // Net::stop cancel that wait).
  void start_match(Value cfg);
  bool starting() const { return _pending.has_value(); }
  void end_match(const std::string& note = "");
  // "" on success, otherwise the reason to show.
  std::string host_game(const Value& cfg);
  bool show_map(const std::string& id);

  // menus and platform notifications
  bool menu_open() const;
  void toggle_pause();
  void on_app_paused();   // phone sent to the background
  void on_go_back();      // the platform's back request
  void on_focus_lost();   // desktop window lost focus

  // The dedicated server's match configuration from the run arguments, or
  // empty with `error` set when an option cannot be used. Warnings for
  // options that fall back go to `warnings`.
  static Value server_config(std::string& error, std::vector<std::string>& warnings);

 protected:
  void _ready() override;
  void _physics_process(double dt) override;
  void _process(double dt) override;

 private:
  struct PendingStart {
    Value cfg;
    int steps_passed = 0;
  };

  void _run_dedicated();
  void _fail(int code);
  void _build_arena(const std::string& id);
  void _finish_start(const Value& cfg);
  void _discard_match_now();
  void _set_camera(bool current);
  void _on_welcome(const Value& data);
  void _orbit_camera();

  MainHooks _hooks;
  std::string _map_id;
  bool _cam_current = false;
  std::optional<PendingStart> _pending;
};

}  // namespace quorl
