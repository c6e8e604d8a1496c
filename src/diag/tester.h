// Tester: the diagnostic runner. The shell adds it in a diagnostic run
// ("--test=" and a mode). 0.6 s later it starts its mode, then drives the
// local player (a bot autopilot, scripted commands or synthetic input),
// collects report lines, saves screenshots when a window exists and ends the
// process. Every result is text on the console; the exit status is 0.
#pragma once

#include "diag/scenario_clock.h"
#include "diag/scenarios/asset_checks.h"
#include "diag/scenarios/br_tour.h"
#include "diag/scenarios/render_checks.h"
#include "diag/test_modes.h"
#include "engine/scene/node.h"
#include "engine/input/input_codes.h"
#include "engine/math/math.h"
#include "engine/scene/node_ref.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl {

class Actor;
class Backrooms;
class BotBrain;
class Camera3D;
class Console;
class Image;
class InputServer;
class InputSource;
class Main;
class Match;
class TouchControls;

class Tester : public Node {
 public:
  // What the window side gives a run; all empty without a window.
  struct Platform {
    std::function<Image()> capture;  // the composed frame of the main window
    InputServer* input = nullptr;    // synthetic events
    std::function<void(Camera3D*)> show_camera;  // what the window shows (checks without a match)
  };

  explicit Tester(Main* main);
  Tester(Main* main, Platform platform);
  ~Tester() override;

  static constexpr double START_DELAY = 0.6;
  static constexpr int STEP_PRIORITY = -8;

  NodeRef<Node> main_ref;
  double t = 0.0;
  std::vector<QueueEntry> shots;
  std::string out_dir = "/tmp/quorl_test";
  ScenarioClock sc;
  std::vector<std::string> log_lines;
  double dur = 20.0;
  bool _done = false;
  double _idle_t = 0.0;
  bool _logged_end = false;

  Main* main() const;
  Match* game() const;

  void _say(const std::string& s);
  void _shot(const std::string& name);
  void _finish();

  // Where lines go; the process-wide console unless a test sets one.
  void set_console(Console* c) { _out = c; }
  const TestRun& run() const { return _run; }
  bool started() const { return _started; }
  // The out folder is ours and safe to write into.
  bool out_ok() const { return _out_ok; }
  // Makes `dir` (mode 0700) and says whether files may go there: not a link,
  // a folder owned by this user. `why` says what is wrong otherwise.
  static bool prepare_out_dir(const std::string& dir, std::string& why);

 protected:
  void _ready() override;
  void _process(double dt) override;
  void _physics_process(double dt) override;

 private:
  void _start();
  void _codes();
  void _voice_test();
  void _autopilot(Actor& a, Match& m, float dt);
  void _scripted(Actor& a, float dt);
  void _full(Actor& a, Match& m, float dt);
  void _netplay(Actor& a, Match& m, float dt);
  void _print(const std::string& s);
  bool _laid_out_for_freight();
  // scenarios
  void run_scenario(Actor& a, Match& m, float dt);
  void _place(Actor& a, const Vec3& at, float yaw);
  void _moves(Actor& a, Match& m);
  void _ammo(Actor& a, Match& m);
  void _weapons(Actor& a, Match& m);
  void _waits_on_front_end(Match& m);
  void _kbmsim(Actor& a, Match& m);
  void _padsim(Actor& a, Match& m);
  void _tap_key(Key k);
  bool _touch_step(Actor& a, const Match& m, const InputSource*& src);
  void _touchpc(Actor& a, Match& m);
  void _touchsim(Actor& a, Match& m);
  void _hudshots(Actor& a, Match& m);
  // After the views' frames: the USE button the HUD run asks to show.
  void _hud_frame();
  // A screen touch or drag of finger `index` at `pos` in overlay pixels.
  void _touch(int index, Vec2 pos, bool pressed);
  void _drag(int index, Vec2 pos, Vec2 rel);
  // Turns the actor toward the most open direction (the exploration tours).
  void _open_yaw(Actor& a);
  // render and asset checks
  void _hide_front(Match& m);
  void _first_view();
  bool _views_done(size_t n);  // finishes after the last view
  void _arena(Actor& a, Match& m);
  void _mapshots(Actor& a, Match& m);
  void _mapcheck(Actor& a, Match& m);
  // exploration scenarios (tester_br.cpp)
  void _br_put(Actor& a, const Vec3& p);  // p in world space
  std::optional<Vec3> _br_find(const Backrooms& br, std::string_view tag, std::string_view kind = "") const;
  std::vector<BrView> _br_views(Backrooms& br, const std::string& id);
  // The scenario clock and protection of a step, the door, then interact
  // after `delay`; null until inside.
  Backrooms* _br_enter(Actor& a, Match& m, double delay, bool say_prompt = false);
  void _backrooms(Actor& a, Match& m);
  void _brsub(Actor& a, Match& m);
  void _brents(Actor& a, Match& m);
  void _brlogic(Actor& a, Match& m);
  void _brlogic_run(Actor& a, Match& m, Backrooms& br);
  // what the scenarios read and do of the creatures (tester_br_ents.cpp)
  size_t _br_ents(const Backrooms& br) const;
  std::string _br_ent_kinds(const Backrooms& br) const;
  void _br_hound(Actor& a, Match& m, Backrooms& br);  // brlogic step 13

  Platform _platform;
  Console* _out = nullptr;
  TestRun _run;
  std::string _mode;
  bool _started = false;
  bool _out_ok = false;
  bool _freight_checked = false;
  uint64_t _frames = 0;
  std::unique_ptr<BotBrain> _brain;
  int64_t _brain_actor = 0;
  double _voice_acc = 0.0;
  int _net_reports = 0;
  bool _front_end_said = false;
  // the fire-rate cycle
  int _wi = -1;
  int64_t _w_shots0 = 0;
  int _w_hold = 0;
  std::vector<NodeRef<Node>> _held_brains;
  // the input simulations
  float _yaw0 = 0.0f;
  int64_t _shots0 = 0;
  int _pad = -1;
  TouchControls* _touch_controls = nullptr;  // the view's, looked up on every step
  Vec2 _tpos{0.0f};
  bool _ctrl_tapped = false;  // kbmsim: Ctrl once in its window
  bool _show_use = false;  // the HUD run, from the placing until the HUD shot
  // the render and asset checks
  std::vector<int> _views;  // rows of the arena views
  int _vi = 0;
  int _aframes = 0;
  struct ActorMark {
    int64_t id;
    Vec3 pos;
    int deaths;
  };
  std::vector<ActorMark> _mc_pos;
  NodeRef<Node> _ms_cam;
  std::vector<MapShot> _ms_views;
  std::unique_ptr<AssetCheck> _asset;
  // the exploration scenarios
  std::vector<std::string> _br_tour;
  size_t _br_li = 0;
  std::vector<BrView> _br_vs;
  size_t _br_vi = 0;
  bool _br_first = false;  // the current view's first step
  bool _br_ready = false;  // brsub: the held point's chunks are in
  int _br_row = 0;
  int _br_corridor = 0;
  double _br_seen = -1.0;  // brlogic: when the hound appeared
  int _br_runs = 0;        // running lines so far
  std::vector<NodeRef<Node>> _unused_;  // taken off their actors so the match no longer ticks them
};

}  // namespace quorl
