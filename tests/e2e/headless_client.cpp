// e2e_headless_client: a player without window or sound. It joins a running
// server by address or by room code through Net, builds the welcome's arena
// and the client match as the shell does, walks a scripted course, watches
// the other actors move for a while of play, then leaves.
//   e2e_headless_client (--address=IP:PORT | --code=CODE) [--name=NAME]
//                       [--play=SECONDS] [--min-others=N] [--voice=MODE]
//                       [--lag=MS] [--loss=PERCENT] [--wait-play=SECONDS]
// SECONDS of play are watched (default 3, at most an hour), after the
// warm-up; --lag and --loss worsen this client's link as the game's run
// arguments do. After play it prints one "CLIENT figures" line: corrections
// per minute, ENet's round trip, what the server sent it per second and how
// many actor positions it saw that were not finite.
// Prints "CLIENT ..." lines; exits 0 when it was welcomed, spawned, saw at
// least N other actors (default 1) of which at least one moved, went
// somewhere itself without being pulled back, and left; 1 otherwise.
// With --voice the client talks or listens instead of playing the course:
//   talk    voice on; its capture is fed a 440 Hz tone for 2.5 s, then silence
//   listen  voice on; what it hears is rendered on a loopback sound device;
//           it reports the tone it heard on "Voice" and how long after the
//           last packet the speakers line still named the speaker
//   off     like listen with voice off: it reports how many streams it made
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/enet_transport.h"
#include "core/net/net.h"
#include "engine/core/convert.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/audio/audio_server.h"
#include "frontend/sound/sfx_voice_io.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace quorl;

// Runs a callback at the start of every physics step, before the match's.
class StepScript : public Node {
 public:
  StepScript() : Node("StepScript") { set_physics_priority(-100); }
  std::function<void()> each_step;
  int steps = 0;

 protected:
  void _physics_process(double) override {
    ++steps;
    if (each_step) each_step();
  }
};

// A microphone that hears a 440 Hz tone while `talking`, silence otherwise,
// at the pace of the real clock.
class FedVoiceIo : public VoiceIo {
 public:
  static constexpr int RATE = 44100;
  bool talking = false;

  int mix_rate() const override { return RATE; }
  bool capture_needs_display() const override { return false; }
  bool open_capture(float) override {
    _open = true;
    _start = std::chrono::steady_clock::now();
    _taken = 0;
    return true;
  }
  void close_capture() override { _open = false; }
  int capture_available() const override {
    if (!_open) return 0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    const int64_t due = static_cast<int64_t>(s * RATE) - _taken;
    return static_cast<int>(std::clamp<int64_t>(due, 0, RATE / 2));
  }
  int capture_read(std::span<float> out) override {
    const int n = std::min(static_cast<int>(out.size()), capture_available());
    for (int i = 0; i < n; ++i, ++_taken)
      out[static_cast<size_t>(i)] =
          talking ? 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(_taken) / RATE)) : 0.0f;
    return n;
  }
  void open_stream(int, int, float) override {}
  void close_stream(int) override {}
  int stream_free(int) const override { return 0; }
  bool stream_push(int, std::span<const float>) override { return false; }

 private:
  bool _open = false;
  std::chrono::steady_clock::time_point _start;
  int64_t _taken = 0;
};

// The strongest frequency from 200 to 1000 Hz over samples [from, to), by
// Goertzel in 1 Hz steps: gaps where a stream ran dry do not move it.
double peak_hz(const std::vector<float>& s, size_t from, size_t to, int rate) {
  double best = 0.0, best_p = -1.0;
  for (int f = 200; f <= 1000; ++f) {
    const double c = 2.0 * std::cos(2.0 * M_PI * f / rate);
    double p1 = 0.0, p2 = 0.0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
      const double p0 = s[i] + c * p1 - p2;
      p2 = p1;
      p1 = p0;
    }
    const double p = p1 * p1 + p2 * p2 - c * p1 * p2;
    if (p > best_p) {
      best_p = p;
      best = f;
    }
  }
  return best;
}

// The client's ENet transport, counting what arrives and keeping the round
// trip of its one connection.
class CountingTransport : public NetTransport {
 public:
  int listen(int port, int max_clients) override { return _t.listen(port, max_clients); }
  int connect(const std::string& ip, int port, uint32_t* conn) override {
    const int err = _t.connect(ip, port, &_conn);
    if (conn) *conn = _conn;
    return err;
  }
  void close() override { _t.close(); }
  bool is_open() const override { return _t.is_open(); }
  bool send(uint32_t conn, const std::vector<uint8_t>& data, bool reliable) override {
    return _t.send(conn, data, reliable);
  }
  void service(std::vector<Event>& out) override {
    _t.service(out);
    const int rtt = _t.host().round_trip_ms(_conn);
    if (rtt >= 0 && _t.state(_conn) == State::CONNECTED) {
      _rtt_sum += rtt;
      ++_rtt_n;
      _rtt_max = std::max(_rtt_max, rtt);
    }
  }
  void disconnect(uint32_t conn) override { _t.disconnect(conn); }
  State state(uint32_t conn) const override { return _t.state(conn); }

  uint64_t bytes_in() const { return _t.host().stats().bytes_received; }
  // ENet starts every connection at a guessed 500 ms; figures count from here.
  void restart_round_trips() {
    _rtt_sum = 0.0;
    _rtt_n = 0;
    _rtt_max = -1;
  }
  double rtt_mean() const { return _rtt_n ? _rtt_sum / static_cast<double>(_rtt_n) : -1.0; }
  int rtt_max() const { return _rtt_max; }

 private:
  EnetTransport _t;
  uint32_t _conn = 0;
  double _rtt_sum = 0.0;
  int64_t _rtt_n = 0;
  int _rtt_max = -1;
};

std::string fmt1(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address, code, name = "E2E Client";
  double play_s = 3.0;
  int min_others = 1;
  std::string voice;
  double wait_play_s = 15.0;
  std::vector<std::string> run_args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--address=", 0) == 0) address = a.substr(10);
    if (a.rfind("--code=", 0) == 0) code = a.substr(7);
    if (a.rfind("--name=", 0) == 0) name = a.substr(7);
    if (a.rfind("--play=", 0) == 0) play_s = text_to_real(a.substr(7));
    if (a.rfind("--min-others=", 0) == 0) min_others = static_cast<int>(text_to_int(a.substr(13)));
    if (a.rfind("--voice=", 0) == 0) voice = a.substr(8);
    if (a.rfind("--lag=", 0) == 0 || a.rfind("--loss=", 0) == 0) run_args.push_back(a);
    if (a.rfind("--wait-play=", 0) == 0) wait_play_s = text_to_real(a.substr(12));
  }
  if (address.empty() == code.empty() || !(play_s > 0.0 && play_s <= 3600.0) ||
      !(wait_play_s > 0.0 && wait_play_s <= 600.0) ||
      !(voice.empty() || voice == "talk" || voice == "listen" || voice == "off")) {
    std::cerr << "usage: e2e_headless_client (--address=IP:PORT | --code=CODE) [--name=NAME] [--play=SECONDS] "
                 "[--min-others=N] [--voice=talk|listen|off] [--lag=MS] [--loss=PERCENT] [--wait-play=SECONDS]"
              << std::endl;
    return 2;
  }

  G::reset();
  G::parse_args(run_args);
  G::settings.set("name", name);
  // Voice: a fed microphone for the talker, a loopback device for listeners.
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::shared_ptr<FedVoiceIo> fed;
  std::unique_ptr<AudioServer> speaker_out;
  std::shared_ptr<SfxVoiceIo> heard;
  if (voice == "talk") {
    fed = std::make_shared<FedVoiceIo>();
    VoiceIo::install(fed);
  } else if (!voice.empty()) {
    speaker_out = std::make_unique<AudioServer>(AudioBackend::LOOPBACK, 1);
    if (speaker_out->backend() != AudioBackend::LOOPBACK) {
      std::cout << "CLIENT voice: no loopback sound device" << std::endl;
      return 77;
    }
    speaker_out->add_bus("Voice");
    heard = std::make_shared<SfxVoiceIo>(*speaker_out);
    VoiceIo::install(heard);
  }
  G::settings.set("voice", voice == "talk" || voice == "listen");
  SceneTree tree;
  Net* net = tree.root()->make_child<Net>();
  CountingTransport* counted = nullptr;
  net->make_link = [&counted] {
    auto t = std::make_unique<CountingTransport>();
    counted = t.get();
    return std::make_unique<NetLink>(std::move(t));
  };
  auto* world = tree.root()->make_child<World3D>("ClientWorld");
  auto* script = tree.root()->make_child<StepScript>();

  Value welcome;
  std::string failed;
  bool lost = false;
  net->welcomed.connect([&](const Value& w) { welcome = w; });
  net->join_failed.connect([&](const std::string& r) { failed = r; });
  net->host_lost.connect([&] { lost = true; });

  bool started = false;
  if (!address.empty()) {
    size_t colon = address.rfind(':');
    std::string ip = colon == std::string::npos ? address : address.substr(0, colon);
    int port = colon == std::string::npos ? G::PORT : static_cast<int>(text_to_int(address.substr(colon + 1)));
    started = net->join(ip, port);
  } else {
    started = net->join_code(code);
  }
  if (!started) {
    std::cout << "CLIENT could not join: " << net->status << std::endl;
    return 1;
  }

  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  // Real time at about 250 frames a second; the tree steps physics at 60 Hz.
  const auto run_for = [&](double seconds, const std::function<bool()>& until) {
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    while (clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      auto now = clock::now();
      tree.run_frame(std::chrono::duration<double>(now - last).count());
      last = now;
      if (until && until()) return true;
    }
    return false;
  };

  run_for(10.0, [&] { return !welcome.is_null() || !failed.empty(); });
  if (welcome.is_null()) {
    std::cout << "CLIENT not welcomed: " << (failed.empty() ? net->status : failed) << std::endl;
    return 1;
  }
  const std::string map_id = welcome.has("map") ? welcome.get("map").as_string("freight") : "freight";
  std::cout << "CLIENT welcomed: you=" << welcome.get("you").as_int() << " map=" << map_id
            << " mode=" << welcome.get("mode").as_string() << " code=" << welcome.get("code").as_string()
            << std::endl;

  // The arena first; its collision joins the physics world before the match
  // builds on it, two steps later.
  auto* arena = static_cast<ArenaMap*>(world->add_child(std::make_unique<ArenaMap>(G::resolve_map(map_id))));
  const int built_at = script->steps;
  run_for(2.0, [&] { return script->steps >= built_at + 2; });
  auto m = std::make_unique<Match>();
  m->cfg = Value::map({{"net", "client"}, {"mode", welcome.get("mode").as_string("tdm")}, {"welcome", welcome}});
  m->map = arena;
  m->arena = arena->api();
  NodeRef<Match> client = static_cast<Match*>(world->add_child(std::move(m)));

  const auto me = [&]() -> Actor* { return client.get() ? client->actor_by_id(client->my_id) : nullptr; };

  if (!voice.empty()) {
    bool ok = true;
    if (fed) {
      run_for(0.5, [&] { return lost; });
      fed->talking = true;
      run_for(2.5, [&] { return lost; });
      fed->talking = false;
      run_for(1.0, [&] { return lost; });
      std::cout << "CLIENT voice: talked" << std::endl;
    } else {
      // Everything the speakers play, rendered as the frames go by.
      std::vector<float> out;
      std::vector<float> block;
      double owed = 0.0;
      double last_shown = -1.0;
      std::string shown_name;
      auto prev = clock::now();
      const auto listen_until = [&]() {
        const auto now = clock::now();
        owed += std::chrono::duration<double>(now - prev).count() * AudioServer::LOOPBACK_RATE;
        prev = now;
        const auto frames = static_cast<size_t>(owed);
        owed -= static_cast<double>(frames);
        block.assign(frames, 0.0f);
        speaker_out->render(block);
        out.insert(out.end(), block.begin(), block.end());
        const std::string line = net->speakers_text();
        if (!line.empty()) {
          last_shown = NetLink::now_ms();
          shown_name = line;
        }
        // Done once something was heard and the speaker has been quiet a second.
        double last_packet = -1.0;
        for (const auto& [aid, sp] : net->voice().speakers()) last_packet = std::max(last_packet, sp.t);
        return lost || (last_packet > 0.0 && NetLink::now_ms() - last_packet > 1000.0);
      };
      run_for(20.0, listen_until);
      double last_packet = -1.0;
      for (const auto& [aid, sp] : net->voice().speakers()) last_packet = std::max(last_packet, sp.t);
      if (voice == "off") {
        std::cout << "CLIENT voice off: streams=" << heard->stream_count() << " speakers=" << net->voice().speakers().size()
                  << std::endl;
        ok = heard->stream_count() == 0;
      } else {
        // The loudest half second of what was heard.
        const size_t win = AudioServer::LOOPBACK_RATE / 2;
        size_t best = 0;
        double best_e = 0.0;
        for (size_t at = 0; at + win <= out.size(); at += win / 4) {
          double e = 0.0;
          for (size_t i = at; i < at + win; ++i) e += static_cast<double>(out[i]) * out[i];
          if (e > best_e) {
            best_e = e;
            best = at;
          }
        }
        const double hz = peak_hz(out, best, best + win, AudioServer::LOOPBACK_RATE);
        const double rms = std::sqrt(best_e / static_cast<double>(win));
        const double after = last_shown - last_packet;
        const bool tone = rms > 0.05 && std::abs(hz - 440.0) <= 3.0;
        // Frames come every few milliseconds: the line goes within one of 400 ms.
        const bool until_400 = last_packet > 0.0 && after > 340.0 && after < 400.0;
        std::cout << "CLIENT voice heard: tone=" << (tone ? "440Hz" : "no") << " (" << fmt1(hz) << " Hz, rms " << rms
                  << ") speakers=\"" << shown_name << "\" shown_400ms=" << (until_400 ? "yes" : "no") << " ("
                  << fmt1(after) << " ms)" << std::endl;
        ok = tone && until_400;
      }
    }
    client->queue_free();
    net->stop();
    run_for(0.2, {});
    std::cout << "CLIENT left" << std::endl;
    VoiceIo::install(nullptr);
    return ok ? 0 : 1;
  }
  if (!run_for(15.0, [&] { return lost || (me() && me()->alive); }) || lost) {
    std::cout << "CLIENT never spawned" << (lost ? " (server lost)" : "") << std::endl;
    return 1;
  }
  // Settle on the spawn point.
  run_for(0.3, {});
  const Vec3 start = me()->feet();
  const int64_t corrections_before = client->corrections;

  // The scripted course: forward with a slow weave, a turn, sprints and jumps.
  int k = 0;
  int64_t nonfinite = 0;
  script->each_step = [&] {
    for (const Actor* o : client->actor_list) {
      const Vec3 f = o->feet();
      if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) ++nonfinite;
    }
    Actor* a = me();
    if (!a) return;
    a->c_move = Vec2(0.6f * std::sin(static_cast<float>(k) * 0.02f), 1.0f);
    a->yaw += 0.004f;
    a->c_sprint = (k / 60) % 2 == 1;
    if (k % 80 == 40) a->c_jump = true;
    ++k;
  };
  // Bots hold their ground through the warm-up; the others are watched from
  // the start of play.
  if (!run_for(wait_play_s, [&] { return lost || client->state == "play"; }) || lost) {
    std::cout << "CLIENT saw no play" << (lost ? " (server lost)" : "") << std::endl;
    return 1;
  }
  run_for(0.2, {});
  std::map<int64_t, Vec3> seen;
  for (const Actor* a : client->actor_list)
    if (a->actor_id != client->my_id && a->alive) seen[a->actor_id] = a->feet();
  const auto play_start = clock::now();
  const uint64_t bytes_before = counted ? counted->bytes_in() : 0;
  if (counted) counted->restart_round_trips();
  run_for(play_s, [&] { return lost; });
  const double played_s = std::chrono::duration<double>(clock::now() - play_start).count();
  const uint64_t bytes_played = counted ? counted->bytes_in() - bytes_before : 0;
  script->each_step = [&] {
    if (Actor* a = me()) {
      a->c_move = Vec2(0.0f);
      a->c_sprint = false;
    }
  };
  // Standing still long enough for every correction the server had to arrive.
  run_for(0.5, [&] { return lost; });
  if (lost || !me()) {
    std::cout << "CLIENT lost the server while playing" << std::endl;
    std::cout << "CLIENT figures: name=" << name << " lost=1 nonfinite=" << nonfinite << std::endl;
    return 1;
  }

  int others = 0, moved = 0;
  for (const Actor* a : client->actor_list) {
    if (a->actor_id == client->my_id) continue;
    ++others;
    auto it = seen.find(a->actor_id);
    if (it != seen.end() && glm::distance(it->second, a->feet()) > 1.0f) ++moved;
  }
  const double went = glm::distance(start, me()->feet());
  const int64_t corrections = client->corrections - corrections_before;
  std::cout << "CLIENT played: others=" << others << " moved=" << moved << "/" << seen.size()
            << " me_moved=" << fmt1(went) << " corrections=" << corrections << std::endl;
  std::cout << "CLIENT figures: name=" << name << " played_s=" << fmt1(played_s) << " corrections=" << corrections
            << " corrections_per_min=" << fmt1(60.0 * static_cast<double>(corrections) / std::max(played_s, 1.0))
            << " rtt_ms_mean=" << fmt1(counted ? counted->rtt_mean() : -1.0)
            << " rtt_ms_max=" << (counted ? counted->rtt_max() : -1) << " bytes_in_per_s="
            << static_cast<int64_t>(static_cast<double>(bytes_played) / std::max(played_s, 1e-3))
            << " nonfinite=" << nonfinite << std::endl;

  // Leave: the match goes, the connection closes and its goodbye goes out.
  client->queue_free();
  net->stop();
  run_for(0.2, {});
  std::cout << "CLIENT left" << std::endl;

  const bool ok = others >= min_others && moved >= 1 && went > 3.0;
  return ok ? 0 : 1;
}
