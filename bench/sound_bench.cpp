// The sound and voice costs: synthesising the whole sound table on one
// thread (goal: at most 0.5 s), coding one 480-sample voice packet each way,
// and the server's relay of one voice packet to a speaker's team mates in a
// full match.
#include "arena/arena_map.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/memory_net.h"
#include "core/net/net_link.h"
#include "core/net/voice_chat.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"
#include "engine/scene/scene_tree.h"
#include "frontend/sound/sound_synth.h"
#include "support/arena_match.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace quorl {
namespace {

// Times three audio paths, keeping work that is not being measured outside the timed loop. The
// synthesis run builds a new synthesiser for each pass, while the codec run keeps one decoder from
// packet to packet. The relay run needs a live server match, so its fixture connects clients over
// a shared in-memory network and steps until their joins are handled. The benchmark then hands
// voice bytes straight to the match and drains the receivers off the clock.
void BM_SynthesiseWholeTable(benchmark::State& state) {
  size_t samples = 0;
  for (auto _ : state) {
    SoundSynth synth;
    std::vector<SoundSynth::Sound> t = synth.generate();
    // Starting again from zero makes the counter report the length of one table, not the sum over
    // all passes.
    samples = 0;
    for (const auto& s : t) samples += s.samples.size();
    benchmark::DoNotOptimize(t.data());
  }
  state.counters["sounds"] = SoundSynth::SOUND_COUNT;
  state.counters["seconds_of_sound"] = static_cast<double>(samples) / SoundSynth::SR;
}
BENCHMARK(BM_SynthesiseWholeTable)->Unit(benchmark::kMillisecond);

void BM_VoicePacketBothWays(benchmark::State& state) {
  std::vector<float> s(VoiceChat::PACKET_SAMPLES);
  // A 440 Hz tone at 12000 samples per second has about 27 samples to a cycle, so the packet
  // carries a real waveform and not silence.
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 12000.0));
  VoiceChat v;
  for (auto _ : state) {
    std::vector<uint8_t> p = VoiceChat::encode_voice(s, 12000);
    std::vector<float> back = v.decode_voice(p);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_VoicePacketBothWays)->Unit(benchmark::kMicrosecond);

constexpr int PORT = 24565;

// A tdm server match with twelve remote humans.
struct ServedVoice {
  SceneTree tree;
  std::shared_ptr<MemoryNet> mem = MemoryNet::make();
  std::unique_ptr<NetLink> server;
  std::vector<std::unique_ptr<NetLink>> clients;
  Match* match = nullptr;

  ServedVoice() {
    G::reset();
    G::rng.set_seed(5);
    ArenaMap* arena = build_arena(tree, "freight");
    server = std::make_unique<NetLink>(mem->transport());
    server->start_server(PORT, 16);
    match = start_match(*arena, Value::map({{"mode", "tdm"}, {"net", "server"}, {"fill_bots", false}}), server.get());
    for (int i = 0; i < Match::MAX_HUMANS; ++i) {
      auto c = std::make_unique<NetLink>(mem->transport());
      c->start_client("127.0.0.1", PORT);
      clients.push_back(std::move(c));
    }
    // The links need some rounds to connect before a join can be sent, and the second batch of
    // rounds lets the server take the joins in.
    for (int i = 0; i < 4; ++i) round();
    for (size_t i = 0; i < clients.size(); ++i)
      clients[i]->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN,
                           JoinRequest{G::VERSION, "H" + std::to_string(i), G::loadout()}.to_value());
    for (int i = 0; i < 4; ++i) round();
  }
  // Members are destroyed in reverse order, so the server link goes before the tree. Clearing the
  // pointer first keeps the match from reaching a dead link.
  ~ServedVoice() { match->link = nullptr; }
  void round() {
    tree.step_lockstep();
    for (auto& c : clients) c->poll();
  }
};

void BM_ServerRelaysOneVoicePacket(benchmark::State& state) {
  ServedVoice f;
  // Without this check the next step would read the first entry of an empty table.
  if (f.match->peers.empty()) {
    state.SkipWithError("nobody joined");
    return;
  }
  const int64_t peer = f.match->peers.begin()->first;
  VoicePacket v;
  v.rate = 11025;
  v.samples.assign(VoiceChat::PACKET_SAMPLES, 140);
  const std::vector<uint8_t> bytes = v.encode_client();
  int64_t n = 0;
  for (auto _ : state) {
    // An honest talker's pace, so that every packet is passed on.
    f.match->now += 1.0 / 25.0;
    f.match->_relay_voice(peer, bytes);
    // Relayed packets wait at the clients until polled. Draining them at every 64th packet stops
    // them piling up, and the pause keeps that work out of the result.
    if (++n % 64 == 0) {
      state.PauseTiming();
      for (auto& c : f.clients) c->poll();
      state.ResumeTiming();
    }
  }
  state.counters["humans"] = f.match->humans();
}
BENCHMARK(BM_ServerRelaysOneVoicePacket)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorl
