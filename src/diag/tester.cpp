/*
 * Runs one diagnostic mode inside the live scene tree, from reading its arguments to quitting the
 * process. _ready builds the queue and runs the self-checks, _process starts the mode after
 * START_DELAY and then works through the queue, and _physics_process drives the local actor once a
 * match exists. Messages from _say wait in log_lines until _finish prints them, while _print
 * writes at once. _started and _done make the start and the end happen once. The match and the
 * shell can be absent at any step, so they are looked up anew and tested for null.
 */
#include "diag/tester.h"

#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/bots/bot_brain.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/shell/main.h"
#include "diag/schedules.h"
#include "diag/test_report.h"
#include "engine/core/convert.h"
#include "engine/core/value_text.h"
#include "engine/io/console.h"
#include "engine/mesh/image.h"
#include "engine/scene/scene_tree.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorl {
namespace {

// Scenario modes laid out for the default arena's geometry.
bool freight_bound(const std::string& mode) {
  static const char* const MODES[] = {"moves", "ammo", "hudshots", "weapons", "touchpc", "touchsim", "kbmsim", "padsim", "arena",
                                      "backrooms", "brlogic", "brents", "brsub"};
  for (const char* m : MODES)
    if (mode == m) return true;
  return false;
}

}  // namespace

Tester::Tester(Main* main) : Tester(main, Platform()) {}

Tester::Tester(Main* main, Platform platform) : Node("Tester"), _platform(std::move(platform)) {
  if (main) main_ref = NodeRef<Node>(main);
  set_physics_priority(STEP_PRIORITY);
  // The pause-menu exits in _process are checked while the tree is paused, so this node must go on
  // processing then.
  set_process_mode(ProcessMode::ALWAYS);
}

Tester::~Tester() = default;

// Gives null when the reference is empty or the node is not a Main, a case the callers test for.
Main* Tester::main() const { return dynamic_cast<Main*>(main_ref.get()); }

Match* Tester::game() const {
  Main* m = main();
  return m ? m->game.get() : nullptr;
}

// Makes the folder and its parents, then checks what really stands at that path. For "/tmp/x/y"
// the loop makes "/tmp" and "/tmp/x", and the mkdir after it makes the last part with mode 0700.
// Failures on parents are not reported by themselves; they show up when the last mkdir fails.
// `why` is set only when the result is false.
bool Tester::prepare_out_dir(const std::string& dir, std::string& why) {
  // Parents first; an existing one is fine.
  for (size_t p = 1; p != std::string::npos && p < dir.size(); p = dir.find('/', p + 1)) {
    const std::string part = dir.substr(0, dir.find('/', p));
    if (part.empty() || part == dir) break;
    ::mkdir(part.c_str(), 0755);
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make " + dir + ": " + std::strerror(errno);
    return false;
  }
  // EEXIST was accepted above, so the path may be something older than this run. lstat looks at
  // the entry itself, where stat would follow a link and report its target.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    why = "cannot read " + dir + ": " + std::strerror(errno);
    return false;
  }
  // Tested before the folder check because lstat does not report a link as a folder; the other
  // order would give the less exact message.
  if (S_ISLNK(st.st_mode)) {
    why = dir + " is a link";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = dir + " is not a folder";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    why = dir + " belongs to another user";
    return false;
  }
  return true;
}

void Tester::_print(const std::string& s) { (_out ? *_out : Console::stdout_console()).line(s); }

// Arguments come first, since the queue needs the run length. An unusable output folder does not
// stop the run: _out_ok stays false and _shot skips its work.
void Tester::_ready() {
  _mode = G::test_mode;
  _run = read_test_run(_mode, G::test_args);
  dur = _run.dur;
  shots = test_queue(_mode, dur);
  if (!test_mode_row(_mode)) return;  // an unknown mode does and prints nothing
  for (const std::string& e : _run.errors) _print("TEST " + e);
  std::string why;
  _out_ok = prepare_out_dir(out_dir, why);
  if (!_out_ok) _print("TEST no screenshots: " + why);
  // The self-checks run at once; their queue ends them before any start.
  const TestStart st = test_mode_row(_mode)->start;
  if (st == TestStart::CODES) _codes();
  if (st == TestStart::VOICE) _voice_test();
}

// Stamps the message with the time it was said, not the time it is printed. Nothing appears until
// _finish, so a path that ends the process without it prints none of these lines.
void Tester::_say(const std::string& s) { log_lines.push_back(collected_line(t, s)); }

// Writes the current picture as <name>.png, replacing an older file of that name. Without a
// capture function, a usable folder or a picture with any size it returns quietly.
void Tester::_shot(const std::string& name) {
  if (!_platform.capture || !_out_ok) return;
  const Image img = _platform.capture();
  if (img.width() <= 0 || img.height() <= 0) return;
  const std::vector<uint8_t> png = img.encode_png();
  const std::string path = out_dir + "/" + name + ".png";
  // O_NOFOLLOW makes the open fail if the file name itself is a link, so the image is not written
  // through to the link's target.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    _print("TEST cannot write " + path + ": " + std::strerror(errno));
    return;
  }
  size_t off = 0;
  while (off < png.size()) {
    // write may take fewer bytes than asked, so `off` moves on by what was stored and the next
    // round sends the rest.
    const ssize_t n = ::write(fd, png.data() + off, png.size() - off);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  ::close(fd);
}

// Prints the final report and asks the tree to quit. The exit code is 0 even when a collected line
// says FAILED, so results have to be read from the output.
void Tester::_finish() {
  if (_done) return;
  _done = true;
  if (Match* m = game()) {
    // An average over the whole run, including the time before the match: 1200 frames in 20 s give
    // 60. The test on t avoids a division by zero.
    const double fps = t > 0.0 ? static_cast<double>(_frames) / t : 0.0;
    for (const std::string& l : match_lines(report_of(*m, fps))) _print(l);
  } else {
    Net* net = Net::get();
    _print(no_game_line(net ? net->status : ""));
  }
  for (const std::string& l : log_lines) _print("TEST " + l);
  if (SceneTree* tr = tree()) tr->quit(0);
}

// Asked on each physics step, so _freight_checked keeps the failure to a single message. A wrong
// map does not end the run here; the steps do nothing and the queue's "end" still finishes it.
bool Tester::_laid_out_for_freight() {
  if (!freight_bound(_mode)) return true;
  Main* m = main();
  const std::string map = m ? m->map_id() : "";
  if (map == "freight") return true;
  if (!_freight_checked) {
    _freight_checked = true;
    _say(fmt("FAILED: mode %s is laid out for freight (map=%s)", _mode.c_str(), Console::outside(map).c_str()));
  }
  return false;
}

void Tester::_start() {
  // Set before anything can return, so _process does not start the mode a second time.
  _started = true;
  const TestModeRow* row = test_mode_row(_mode);
  if (!row) return;
  Main* m = main();
  Net* net = Net::get();
  switch (row->start) {
    case TestStart::NONE:
      break;
    case TestStart::SELF: {
      AssetCheck::Context ctx;
      ctx.main = m;
      ctx.home = this;
      // These callbacks hold `this`, so the check must not be used after the Tester is gone.
      ctx.print = [this](const std::string& s) { _print(s); };
      ctx.shot = [this](const std::string& s) { _shot(s); };
      ctx.show_camera = _platform.show_camera;
      _asset = _mode == "rig" ? AssetCheck::rig(std::move(ctx)) : AssetCheck::guns(std::move(ctx));
      break;
    }
    case TestStart::MATCH:
    case TestStart::SPLIT:
      if (m) m->start_match(_run.cfg);
      break;
    case TestStart::CLIENT:
      G::settings.set("voice", true);
      if (!net) break;
      // The port goes along only with an address; a room code is passed on its own.
      if (_run.join_is_address) {
        net->join(_run.join, _run.port);
      } else {
        const bool ok = net->join_code(_run.join);
        _print("TEST join by code " + Console::outside(_run.join) + " -> " + to_text(ok));
      }
      break;
    case TestStart::HOST: {
      // Hosting uses this fixed setup and not _run.cfg, so the mode and bots arguments have no
      // effect in this mode.
      const std::string r =
          m ? m->host_game(Value::map({{"mode", "tdm"}, {"difficulty", 1}, {"fill_bots", true}, {"min_players", 1}}))
            : "no shell";
      _print("TEST host_game -> '" + Console::outside(r) + "'");
      break;
    }
    case TestStart::CODES:
    case TestStart::VOICE:
      break;
  }
}

// Prints room codes after a round trip, with and without a port, for comparing by eye; nothing
// here judges the result.
void Tester::_codes() {
  for (const char* ip : {"192.168.1.20", "10.0.0.7", "203.0.113.5"}) {
    const std::string c = G::encode_room(ip);
    const std::string cp = G::encode_room(ip, 30000);
    _print("TEST code " + std::string(ip) + " -> " + c + " -> " + to_text(G::decode_room(c)) + "   with port: " + cp +
           " -> " + to_text(G::decode_room(cp)));
  }
  // Right length and alphabet, wrong check symbol.
  std::string bad = G::encode_room("192.168.1.20");
  // The replacement comes from the code itself, which keeps it inside the alphabet: "ABCA" would
  // become "ABCB", because its first symbol equals the last.
  if (!bad.empty()) bad.back() = bad[0] != bad.back() ? bad[0] : bad[1];
  _print("TEST bad code -> " + to_text(G::decode_room(bad)) + " " + to_text(G::decode_room("hello")));
}

// Sends 480 samples at 12000 per second, 40 ms of a 440 Hz tone, through the codec and prints the
// largest difference.
void Tester::_voice_test() {
  constexpr int N = 480;
  constexpr int RATE = 12000;
  std::vector<float> samples(N);
  for (int i = 0; i < N; ++i)
    samples[static_cast<size_t>(i)] = 0.3f * static_cast<float>(std::sin(TAU * 440.0 * i / RATE));
  const std::vector<uint8_t> pkt = Net::encode_voice(samples, RATE);
  Net* net = Net::get();
  const std::vector<float> back = net ? net->decode_voice(pkt) : std::vector<float>{};
  // The rate is read from the packet's first two bytes, low byte first: 12000 is 224 + 46 * 256.
  const int rate = pkt.size() >= 2 ? pkt[0] | (pkt[1] << 8) : 0;
  // A decoded length that differs, as when there is no Net, starts the error at 1.0, so a missing
  // tail cannot pass for a close match.
  double max_err = back.size() == samples.size() ? 0.0 : 1.0;
  for (size_t i = 0; i < back.size() && i < samples.size(); ++i)
    max_err = std::max(max_err, static_cast<double>(std::fabs(back[i] - samples[i])));
  _print(fmt("TEST voice codec: bytes=%zu rate=%d max_err=%.4f", pkt.size(), rate, std::round(max_err * 1e4) / 1e4));
}

// Per-frame control. Starting the mode comes first, then the self-ending checks, then the exits
// that depend on the menu, and last the timed queue, so a menu exit wins over an "end" due in the
// same frame.
void Tester::_process(double dt) {
  t += dt;
  ++_frames;
  if (_done) return;
  if (!_started && t >= START_DELAY) _start();

  if (_asset && tree()) {
    _asset->frame(*tree());
    if (_asset->done()) {
      // These checks print their lines as they go and end the process themselves.
      _done = true;
      tree()->quit(0);
      return;
    }
  }
  if (_show_use) _hud_frame();
  Match* m = game();
  Main* sh = main();
  // Waits until _full has logged the result and the shell has dropped the match. The starting()
  // test keeps a match still being set up from being taken for the return to the menu.
  if (_mode == "full" && _logged_end && !m && sh && !sh->starting()) {
    ShellMenu* menu = sh->menu();
    _say("returned to menu: screen=" + (menu ? menu->screen_id() : std::string()));
    _finish();
    return;
  }
  // The pause-menu exits of the input simulations.
  if (sh && sh->menu_open()) {
    ShellMenu* menu = sh->menu();
    const std::string screen = menu ? menu->screen_id() : "";
    const bool paused = tree() && tree()->is_paused();
    if ((_mode == "kbmsim" || _mode == "padsim") && sc.step == 99) {
      const auto dev = InputSource::devices();
      const int mouse_mode = dev && dev->mouse_captured() ? 2 : 0;
      _say(fmt("pause opened menu: screen=%s paused=%s mouse_mode=%d", screen.c_str(), paused ? "true" : "false",
               mouse_mode));
      _finish();
      return;
    }
    if (_mode == "touchsim" && sc.step == 8) {
      _say(fmt("pause button opened menu: screen=%s paused=%s", screen.c_str(), paused ? "true" : "false"));
      _shot("pause");
      _finish();
      return;
    }
  }
  // After a long frame several entries can be due; they are handled in order, and "end" drops
  // whatever follows it. The entry is copied because the erase would leave a reference to it
  // dangling.
  while (!shots.empty() && shots.front().at <= t) {
    const QueueEntry e = shots.front();
    shots.erase(shots.begin());
    if (e.name == "end") {
      _finish();
      return;
    }
    _shot(e.name);
  }
}

// Picks the driver for the local actor. The network modes branch off before the map test, and
// modes without a driver of their own go to run_scenario. Until there is a match with a local
// actor, nothing happens.
void Tester::_physics_process(double dt) {
  if (_done || !_started) return;
  Match* m = game();
  if (!m) return;
  if (_mode == "client" || _mode == "hostapp") {
    if (Actor* a = m->local_actor()) _netplay(*a, *m, static_cast<float>(dt));
    return;
  }
  Actor* a = m->local_actor();
  if (!a) return;
  if (!_laid_out_for_freight()) return;
  const float fdt = static_cast<float>(dt);
  if (_mode == "play" || _mode == "split") {
    // The bot brain is used when the map has a navigation graph; without one the actor follows a
    // fixed pattern.
    if (!m->nav)
      _scripted(*a, fdt);
    else
      _autopilot(*a, *m, fdt);
  } else if (_mode == "full") {
    _full(*a, *m, fdt);
  } else {
    run_scenario(*a, *m, fdt);
  }
}

// Sways sideways while moving on, fires for the first half of each second and turns at 0.8 radians
// per second, a full circle in about 7.9 s.
void Tester::_scripted(Actor& a, float dt) {
  a.c_move = Vec2(static_cast<float>(std::sin(1.3 * t)), 0.4f);
  a.c_fire = std::fmod(t, 1.0) < 0.5;
  a.yaw += 0.8f * dt;
}

void Tester::_autopilot(Actor& a, Match& m, float dt) {
  // The brain is bound to one actor and one match, so it is rebuilt when the local actor has
  // another id or the brain's match is gone.
  if (!_brain || _brain_actor != a.actor_id || !_brain->game()) {
    _brain = std::make_unique<BotBrain>(a, m, 2);
    _brain_actor = a.actor_id;
  }
  _brain->tick(dt);
}

// Plays as a bot and logs the result once, on the first step in state "end". _logged_end also lets
// _process watch for the return to the menu, so it must not be set earlier.
void Tester::_full(Actor& a, Match& m, float dt) {
  _autopilot(a, m, dt);
  if (m.state != "end" || _logged_end) return;
  _logged_end = true;
  const std::vector<Actor*> board = m.scoreboard();
  const std::string top = board.empty() || !board.front() ? "" : Console::outside(board.front()->actor_name);
  _say(fmt("END winner_team=%d winner_id=%lld scores=%s time_left=%lld top=%s", m.winner_team,
           static_cast<long long>(m.winner_id), to_text(Value::array({m.team_scores[0], m.team_scores[1]})).c_str(),
           static_cast<long long>(real_to_int<int64_t>(m.time_left)), top.c_str()));
}

void Tester::_netplay(Actor& a, Match& m, float dt) {
  // While waiting or dead the actor lets go of movement and fire, and a status line is logged
  // every 4 s. The return comes before sc.tick(), so the schedule is not ticked in that time.
  if (m.state != "play" || !a.alive) {
    a.c_move = Vec2(0.0f);
    a.c_fire = false;
    _idle_t += dt;
    if (_idle_t >= 4.0) {
      _idle_t = 0.0;
      _say(fmt("waiting: state=%s alive=%s actors=%d pos=%s", Console::outside(m.state).c_str(),
               a.alive ? "true" : "false", static_cast<int>(m.actor_list.size()), to_text(a.global_position()).c_str()));
    }
    return;
  }
  sc.tick();
  const std::string& role = _run.role;
  const Vec3 eye = a.eye_pos();
  std::optional<NetFoe> foe;
  for (const Actor* o : m.actor_list) {
    if (!o || o == &a || !o->alive || !m.are_enemies(a, *o)) continue;
    // Shooter and runner look past bots and aim only at other players' actors; "play" takes any
    // living enemy. The nearest one wins, and the first found stays on equal distance.
    if (role != "play" && o->is_bot) continue;
    const Vec3 d = o->chest_pos() - eye;
    const float dist = glm::length(d);
    if (!foe || dist < foe->dist) foe = NetFoe{d, dist};
  }
  const NetCommand c = netplay_command(role, sc._mt, foe, a.ads_amt, a.yaw, a.pitch);
  a.c_move = c.move;
  a.c_fire = c.fire;
  a.c_ads = c.ads;
  a.c_sprint = c.sprint;
  // Held controls are overwritten on each step, but taps are OR-ed in: a tap lasts one step of the
  // schedule, and assigning false on the next would erase one that has not been used yet.
  a.c_jump = a.c_jump || c.jump;
  a.c_stance_tap = a.c_stance_tap || c.stance_tap;
  a.c_grenade = a.c_grenade || c.grenade;
  a.yaw = c.yaw;
  a.pitch = c.pitch;
  if (role == "play") {
    _voice_acc += dt;
    // One packet holds 480 / 12000 = 0.04 s of tone, which matches the sending interval.
    if (_voice_acc > 0.04) {
      _voice_acc = 0.0;
      if (Net* net = Net::get()) {
        std::vector<float> s(480);
        for (size_t i = 0; i < s.size(); ++i)
          s[i] = 0.2f * static_cast<float>(std::sin(TAU * 300.0 * static_cast<double>(i) / 12000.0));
        net->send_voice(Net::encode_voice(s, 12000));
      }
    }
  }
  // Numbers the 3 s slots of the schedule: _mt 7.5 gives 2, which is reported if the last report
  // was 1. Skipped slots give one line, not several. The runner reports nothing, and foe_dist is
  // -1 without a foe.
  const int whole = static_cast<int>(std::floor(sc._mt / 3.0));
  if (role != "runner" && whole > _net_reports) {
    _net_reports = whole;
    Net* net = Net::get();
    const int voices = net ? static_cast<int>(net->voice().speakers().size()) : 0;
    _say(fmt("%s: kills=%d deaths=%d hp=%d shots=%lld hitmarks=%lld corrections=%lld rtt=%dms pending=%d "
             "foe_dist=%.1f voices=%d",
             role.c_str(), a.kills, a.deaths, static_cast<int>(std::lround(a.hp)), static_cast<long long>(a.shot_seq),
             static_cast<long long>(m.hitmarks), static_cast<long long>(m.corrections),
             static_cast<int>(std::lround(m.rtt_ms)), static_cast<int>(m.pending.size()),
             foe ? static_cast<double>(foe->dist) : -1.0, voices));
  }
}

}  // namespace quorl
