// Writes the seed corpus of every fuzz target below DIR (one folder per
// target): valid encodings made by the game's own writers, so that each
// fuzzer starts past the outer checks and reaches the per-kind and per-entry
// ones. Every seed is read back by its decoder first; a seed that does not
// read is an error here, not a silent gap in the corpus.
//
//   fuzz_seeds fuzz/corpus
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/lan_beacon.h"
#include "core/net/net_link.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"
#include "engine/io/settings_file.h"
#include "engine/io/value_codec.h"
#include "models/skinned_glb.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quorl;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds sample inputs with the game's own encoders and hands each to one writer together with a
// verdict, such as whether the matching decoder took it. The three seed functions run one after
// another and share the output folder and the error count, so the folder must be set before the
// first of them. The game's state is reset beforehand too, as the loadouts in the seeds come from
// it. A refused seed does not stop the others; it only turns the exit code into a failure.
fs::path g_root;
int g_errors = 0;

// The caller judges the bytes and this function acts on it: a refused seed is reported and counted
// but leaves no file. A target and name used twice would overwrite the earlier seed.
void put(const std::string& target, const std::string& name, const Bytes& bytes, bool accepted) {
  if (!accepted) {
    std::fprintf(stderr, "seed %s/%s does not read\n", target.c_str(), name.c_str());
    ++g_errors;
    return;
  }
  const fs::path dir = g_root / target;
  // Many seeds share a folder, and this call accepts one that is already there.
  fs::create_directories(dir);
  // The stream is a temporary, so the file is closed at the end of this statement.
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
}

// Puts the message id in front of the encoded value, giving 1 + body bytes. Input, snapshot, fire
// and voice messages do not pass through here, since their own encoders give the whole datagram.
Bytes packet(uint8_t id, const Value& v) {
  Bytes b{id};
  const Bytes body = ValueCodec::encode(v);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

ActorEntry full_actor(int64_t id, const std::string& name, int team, bool bot) {
  ActorEntry e;
  e.id = id;
  e.name = name;
  e.team = team;
  e.bot = bot;
  e.full = true;
  e.alive = true;
  // The id shifts the actor along x so that no two share a place: id 1 stands at -11 and id 3 at
  // -9.
  e.pos = Vec3(-12.0f + static_cast<float>(id), 0.1f, 4.0f);
  e.yaw = 1.5f;
  e.kills = 3;
  e.deaths = 1;
  e.score = 350;
  e.gun_rank = 2;
  e.weapon = 1;
  return e;
}

DropInfo drop(int64_t id) {
  DropInfo d;
  d.id = id;
  d.pos = Vec3(3.0f, 0.2f, -7.0f);
  d.ammo = {{"karn7", 60}, {"p5", 24}};
  return d;
}

// Mixes events of both directions, so callers must sort them with client_kind. Some kinds come
// twice to cover both shapes, such as a streak with and without a turret or a flag on and off.
std::vector<EventMessage> events() {
  const Vec3 at(2.0f, 0.5f, -4.0f);
  ScoresEvent scores;
  scores.time_left = 300.0;
  scores.team = {12, 9};
  scores.recon = {5.0, -1.0};
  scores.rows = {ScoreRow{1, 4, 2, 500, 1}, ScoreRow{2, 0, 3, 50, 0}};
  StreakEvent sentry{1, 2, at, TurretInfo{7, 1, at, 0.5f}};
  return {
      {KillEvent{2, 1, 3, true}},
      {SpawnEvent{1, at, 0.7f, 2}},
      {scores},
      {StateEvent{"play", 600.0, 0.0}},
      {AddEvent{3, "Newcomer", 1, true}},
      {RemoveEvent{3}},
      {StreakEvent{1, 1, at, std::nullopt}},
      {sentry},
      {ExplodeEvent{at}},
      {GrenadeEvent{1, at, Vec3(0.0f, 4.0f, -9.0f)}},
      {DamageEvent{2, at, 25.0}},
      {EndEvent{1, -1}},
      {HitmarkEvent{true, false}},
      {TurretEvent{7}},
      {LoadoutEvent{G::loadout()}},
      {StreakReqEvent{1, at}},
      {StreakReqEvent{0, Vec3(0.0f)}},
      {BackroomsEvent{true}},
      {BackroomsEvent{false}},
      {ResetEvent{}},
      {DropEvent{drop(4)}},
      {PickupEvent{4, 1, 30}},
  };
}

// Frames run from the newest to the oldest: seq 100 with 3 frames gives 100, 99 and 98, seen from
// tick 98. The sequence number is unsigned, so seq must be at least frames - 1 or the oldest ones
// wrap round.
InputMessage input(uint32_t seq, int frames, uint16_t buttons) {
  InputMessage m;
  m.set_view_tick(static_cast<double>(seq) - 2.0);
  for (int i = 0; i < frames; ++i) {
    ActorCommands c;
    c.c_move = Vec2(0.3f, 1.0f);
    c.yaw = 0.4f;
    c.pitch = -0.2f;
    CmdFrame f = CmdFrame::from_commands(seq - static_cast<uint32_t>(i), c);
    // Set after the conversion, because the commands above carry only movement and view angles.
    f.buttons = buttons;
    m.frames.push_back(f);
  }
  return m;
}

// One record of the server target: flags (client, reliable, step) and bytes.
void record(Bytes& out, int client, bool reliable, bool step, const Bytes& bytes) {
  // The client must be 0 to 3, or it would run into the flag bits. Client 1, reliable and
  // stepping, gives 1 + 4 + 8 = 13.
  out.push_back(static_cast<uint8_t>(client | (reliable ? 4 : 0) | (step ? 8 : 0)));
  // The low byte goes first, as the target reads it: 300 bytes are stored as 44, then 1. Two bytes
  // limit a record to 65535.
  out.push_back(static_cast<uint8_t>(bytes.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void wire_seeds() {
  // values
  const Value values[] = {
      Value::map({{"mode", "tdm"}, {"map", "freight"}, {"n", 3}, {"r", 0.5}, {"on", true}}),
      Value::array({1, -2, "text", Value::array({Vec3(1.0f, 2.0f, 3.0f)}), Value::map()}),
      Value(int64_t{1} << 40),
  };
  int i = 0;
  for (const Value& v : values) {
    const Bytes b = ValueCodec::encode(v);
    put("value_codec_fuzz", "value" + std::to_string(i++), b, ValueCodec::decode(b).has_value());
  }

  // events, each kind from its own side
  i = 0;
  for (const EventMessage& e : events()) {
    // One test picks both the packet id and the decoder, so each event is read by the side that
    // would receive it.
    const bool client = EventMessage::client_kind(e.kind());
    const Bytes b = packet(client ? NetLink::C_EVENT : NetLink::S_EVENT, e.to_value());
    const bool ok = client ? EventMessage::from_client(b.data(), b.size()).has_value()
                           : EventMessage::from_server(b.data(), b.size()).has_value();
    // The running number keeps two events of the same kind from landing in one file.
    put("wire_event_fuzz", "kind" + std::to_string(static_cast<int>(e.kind())) + "_" + std::to_string(i++), b, ok);
  }

  // welcome: actors, turrets, drops and a code
  WelcomeData w;
  w.mode = "tdm";
  w.map = "freight";
  w.time = 123.5;
  w.state = "play";
  w.state_t = 480.0;
  w.scores = {5, 7};
  w.you = 2;
  w.actors = {full_actor(1, "Ana", 0, false), full_actor(2, "Tess", 1, false), full_actor(3, "Bot Kilo", 1, true)};
  w.actors[2].perk = "fleet";
  w.tick = 7400;
  w.turrets = {TurretInfo{7, 1, Vec3(1.0f, 0.0f, 2.0f), 0.3f}};
  w.code = G::encode_room("192.168.1.20");
  w.drops = {drop(4), drop(5)};
  Bytes b = packet(NetLink::S_WELCOME, w.to_value());
  // Undoes packet() and then reads the welcome from the value; a failure at either stage counts as
  // refused.
  auto back = [](const Bytes& p) {
    std::optional<Value> v = reliable_value(p);
    return v && WelcomeData::from_value(*v).has_value();
  };
  put("wire_welcome_fuzz", "full", b, back(b));
  // The counterpart to the full welcome: one actor, with turrets, drops, code and arena left at
  // their defaults.
  WelcomeData lobby;
  lobby.you = 1;
  lobby.actors = {full_actor(1, "Ana", 0, false)};
  b = packet(NetLink::S_WELCOME, lobby.to_value());
  put("wire_welcome_fuzz", "lobby", b, back(b));

  // join and rejection
  b = packet(NetLink::C_JOIN, JoinRequest{G::VERSION, "Tess", G::loadout()}.to_value());
  put("wire_join_fuzz", "join", b, JoinRequest::from_value(*reliable_value(b)).has_value());
  b = packet(NetLink::S_REJECT, RejectReason::version_mismatch().to_value());
  put("wire_join_fuzz", "reject", b, RejectReason::from_value(*reliable_value(b)).has_value());

  // input
  for (int n = 1; n <= 3; ++n) {
    b = input(100, n, n == 3 ? CmdFrame::B_FIRE | CmdFrame::B_ADS : CmdFrame::B_SPRINT).encode();
    put("wire_input_fuzz", "frames" + std::to_string(n), b, InputMessage::decode(b).has_value());
  }

  // snapshot
  Snapshot s;
  s.tick = 900;
  s.ack = 880;
  s.active = true;
  s.me.widx = 1;
  s.me.ammo = {WeaponAmmo{30, 90}, WeaponAmmo{12, 36}};
  s.me.grenades = 2;
  s.me.pts = 400;
  s.me.used = ActorPrivateState::USED_RECON;
  for (uint8_t id : {uint8_t{1}, uint8_t{2}}) {
    ActorPublicState a;
    a.id = id;
    a.pos = {120, 10, -450};
    a.yaw = 9000;
    a.flags = ActorPublicState::F_ALIVE | ActorPublicState::F_SPRINTING;
    a.weapon = 1;
    a.health = 200;
    s.actors.push_back(a);
  }
  b = s.encode();
  put("wire_snapshot_fuzz", "two", b, Snapshot::decode(b).has_value());

  // fire
  FireMessage f;
  f.shooter = 2;
  f.weapon = 1;
  f.points = {Vec3(1.0f, 1.5f, -20.0f), Vec3(1.2f, 1.4f, -20.0f)};
  b = f.encode();
  put("wire_fire_fuzz", "shot", b, FireMessage::decode(b).has_value());
  // A turret's shot carries a special shooter value in place of an actor id, which takes the
  // decoder down another path.
  FireMessage t;
  t.shooter = FireMessage::TURRET;
  t.points = {Vec3(0.0f, 1.0f, 0.0f), Vec3(5.0f, 1.0f, -3.0f)};
  b = t.encode();
  put("wire_fire_fuzz", "turret", b, FireMessage::decode(b).has_value());

  // voice
  VoicePacket vp;
  vp.rate = 16000;
  vp.samples = Bytes(160, 0x80);
  b = vp.encode_client();
  put("wire_voice_fuzz", "client", b, VoicePacket::decode_client(b.data(), b.size()).has_value());
  // Turns the client's packet into the one listeners get, with 3 as the speaker. If the relay
  // refuses, empty bytes are passed on, but the verdict is then false and nothing is written.
  std::optional<Bytes> heard = VoicePacket::relay(3, b.data(), b.size());
  put("wire_voice_fuzz", "heard", heard.value_or(Bytes{}),
      heard && HeardVoice::decode(heard->data(), heard->size()).has_value());

  // the server: a second client joins, then input, events and voice
  Bytes run;
  // Only client 1 needs a join record, because the target has already joined client 0 before it
  // reads any input.
  record(run, 1, true, true, packet(NetLink::C_JOIN, JoinRequest{G::VERSION, "Ana", G::loadout()}.to_value()));
  // Each packet holds two frames and seq doubles to match, so the packets carry 2 and 1, then 4
  // and 3, up to 8 and 7, with no gap or repeat.
  for (uint32_t seq = 1; seq <= 4; ++seq) record(run, 0, false, true, input(seq * 2, 2, CmdFrame::B_FIRE).encode());
  // These records do not step the match, so the events wait together for the step that the voice
  // record asks for.
  for (const EventMessage& e : events())
    if (EventMessage::client_kind(e.kind())) record(run, 0, true, false, packet(NetLink::C_EVENT, e.to_value()));
  record(run, 1, false, true, vp.encode_client());
  // A run of records has no decoder of its own to ask, so the verdict is fixed. This run and the
  // next both stay under the 32 records the target reads from one input.
  put("server_packet_fuzz", "session", run, true);
  Bytes moves;
  // Every third input throws a grenade (3, 6, 9 and 12) and the others jump, with a match step
  // after each.
  for (uint32_t seq = 1; seq <= 12; ++seq)
    record(moves, 0, false, true, input(seq, 1, seq % 3 ? CmdFrame::B_JUMP : CmdFrame::B_GRENADE).encode());
  put("server_packet_fuzz", "moves", moves, true);
}

void start_up_seeds() {
  for (const auto& [name, beacon] :
       {std::pair<const char*, LanBeacon>{"full", LanBeacon{"Ana's match", "tdm", 3, 24565, "freight"}},
        std::pair<const char*, LanBeacon>{"ffa", LanBeacon{"Night", "ffa", 0, 30000, "ferry"}}}) {
    const Bytes b = beacon.encode();
    put("lan_beacon_fuzz", name, b, LanBeacon::decode(b).has_value());
  }
  // Written by hand because it ends at the port, with no arena, unlike the beacons encoded above.
  put("lan_beacon_fuzz", "five_fields", text_bytes("QUORL2|Old|gun|12|24565"),
      LanBeacon::decode(text_bytes("QUORL2|Old|gun|12|24565")).has_value());

  for (const auto& [name, code] : {std::pair<const char*, std::string>{"default_port", G::encode_room("192.168.1.20")},
                                   {"port", G::encode_room("10.0.0.7", 30001)}}) {
    // Decoding gives an address and a port, or an empty array on failure, so a size of 2 means the
    // code was read.
    put("room_code_fuzz", name, text_bytes(code), G::decode_room(code).size() == 2);
    std::string typed = code;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Imitates a code typed by hand: ABCDEFGH would become abcd-efgh. The insert throws if the
    // code has fewer than four characters.
    typed.insert(4, "-");
    put("room_code_fuzz", std::string(name) + "_typed", text_bytes(typed), G::decode_room(typed).size() == 2);
  }

  SettingsFile::Sections sections;
  sections["s"] = G::default_settings().as_map();
  std::string text = SettingsFile::to_text(sections);
  SettingsFile::Sections again;
  put("settings_file_fuzz", "defaults", text_bytes(text), SettingsFile::from_text(text, again).is_ok());
  SettingsFile::Sections odd;
  // The text must still parse although its values are unsuitable, since ranges are checked later,
  // when the game loads its settings. The fov of 200, for one, lies above the 85 that the target
  // allows after loading.
  odd["s"] = Value::map({{"name", "  Ana  "}, {"fov", 200}, {"cls", 999}, {"vol_master", 0.5},
                         {"loadouts", Value::array({G::loadout(), Value::map({{"prim", "nothing"}})})}})
                 .as_map();
  odd["other"] = Value::map({{"k", Value::array({1, 2.5, "x"})}}).as_map();
  text = SettingsFile::to_text(odd);
  put("settings_file_fuzz", "odd", text_bytes(text), SettingsFile::from_text(text, again).is_ok());
}

void model_seeds() {
  // The process id keeps two runs at the same time out of each other's folder.
  const fs::path tmp = fs::temp_directory_path() / ("quorl_seeds_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  test::GlbSpec soldier{test::soldier_bones()};
  test::GlbSpec arms{test::arm_bones()};
  arms.materials = {"skin"};
  for (const auto& [name, model] : {std::pair<const char*, test::GlbSpec>{"soldier", soldier}, {"arms", arms}}) {
    const fs::path p = tmp / (std::string(name) + ".glb");
    // The model writer works on a path, so the bytes take a detour through a temporary file. The
    // verdict covers only the writing and a non-empty result; the model loader is not asked.
    const bool ok = test::write_glb(p, model);
    std::ifstream in(p, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    put("gltf_model_fuzz", name, b, ok && !b.empty());
  }
  std::error_code ec;
  // With an error code, a failed clean-up does not throw and cannot spoil a finished corpus.
  fs::remove_all(tmp, ec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  g_root = argv[1];
  G::reset();
  wire_seeds();
  start_up_seeds();
  model_seeds();
  // 0 means that no seed was refused and 1 that at least one was; wrong usage returns 2 before
  // anything is written.
  return g_errors == 0 ? 0 : 1;
}
