/*
 * Checks that values crossing the network survive encoding and decoding unchanged, and that
 * malformed ones are refused or repaired. Sample builders feed the round-trip tests, which turn a
 * struct into a Value, frame it as a packet and read it back through the matching reader. The
 * refusal tests start from tables of broken values, and pass the event ones both straight to the
 * reader and through the codec. Two outcomes must be kept apart when changing a reader: a wrong
 * shape or type drops the whole message, while names, loadouts and statistics are cleaned or
 * clamped and the message is kept.
 */
#include "core/net/wire_values.h"

#include "core/config/g.h"
#include "core/net/net_link.h"
#include "engine/io/value_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quorl {
namespace {

using Bytes = std::vector<uint8_t>;
using Ev = Match::Ev;

// These serve as inputs. NaN compares unequal even to itself, so a test on a NaN field has to ask
// whether the message was refused and cannot compare values.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();
const float NaNf = std::numeric_limits<float>::quiet_NaN();

// What NetLink::send_var puts on the wire.
Bytes packet(uint8_t msg, const Value& v) {
  // The message id is the first byte, in front of the encoded value. Tests rely on this layout
  // when they overwrite b[0] to send the same body under another id.
  Bytes b{msg};
  Bytes body = ValueCodec::encode(v);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Taking the kind as a plain integer lets a test build envelopes that no Ev names, such as kind -1
// or one past the table. The overload below casts a real kind and ends up here.
Value ev(int64_t kind, Value data) { return Value::array({Value(kind), std::move(data)}); }
Value ev(Ev kind, Value data) { return ev(static_cast<int64_t>(kind), std::move(data)); }

// Fields follow from the id so that entries differ: entry(5) is "Ann 5", team 1, a bot; entry(2)
// is "Ann 2", team 0, not a bot. With full false the remaining fields keep their defaults, which
// is what a reader of the four-element form has to reproduce.
ActorEntry entry(int64_t id, bool full = true) {
  ActorEntry e;
  e.id = id;
  e.name = "Ann " + std::to_string(id);
  e.team = static_cast<int>(id % 2);
  e.bot = id > 3;
  e.full = full;
  if (full) {
    e.alive = true;
    // 0.1f has no exact binary form, so the exact comparison after a round trip also shows that no
    // float is rounded on the way.
    e.pos = Vec3(1.0f, 0.1f, -2.5f);
    e.yaw = 1.25f;
    e.kills = 3;
    e.deaths = 1;
    e.score = 450;
    e.gun_rank = 2;
    e.weapon = 5;
  }
  return e;
}

// The rounds are keyed by weapon id. The ids come from the weapon table because a drop that names
// an unknown weapon is refused when read.
DropInfo drop() { return DropInfo{17, Vec3(3.0f, 0.2f, 4.0f), {{G::WEAPON_IDS[0], 30}, {G::WEAPON_IDS[7], 8}}}; }

// A welcome with each field set and valid. It serves twice: as the round-trip sample, and as the
// good value that the refusal test spoils in one place at a time.
WelcomeData welcome() {
  WelcomeData w;
  w.mode = "ffa";
  w.map = G::MAP_IDS.back();
  w.time = 421.5;
  w.state = "play";
  w.state_t = 0.0;
  w.scores = {12, 7};
  w.you = 2;
  w.actors = {entry(1), entry(2), entry(9)};
  // Index 2 is the actor with id 9. It alone has a perk, so one welcome covers both entry lengths,
  // 12 and 13 elements.
  w.actors[2].perk = "offgrid";
  // Larger than 32 bits can hold (2^32 is 4294967296), so a tick cut to a 32-bit integer anywhere
  // on the way would fail the comparison.
  w.tick = 123456789012;
  w.turrets = {TurretInfo{4, 9, Vec3(0.0f, 0.1f, 8.0f), -0.5f}};
  w.code = "AB12-XYZ";
  w.drops = {drop()};
  return w;
}

// One sample payload of every kind, in kind order.
std::vector<EventPayload> payloads() {
  // Two rows, to show that rows are split correctly after the header. The second uses actor 254,
  // just below the 255 that a KILL refuses as a victim, and a negative score, which is legal.
  ScoresEvent scores;
  scores.time_left = 30.25;
  scores.team = {5, 6};
  scores.recon = {-1.0, 12.5};
  scores.rows = {ScoreRow{1, 5, 2, 600, 3}, ScoreRow{254, 0, 9, -50, 0}};
  // A new event kind needs a sample here, since the round-trip test compares the length of this
  // list with KIND_COUNT. Optional parts appear filled in: the streak of index 2 carries a turret,
  // and the kill has -1 for its killer, which is accepted while -2 is not.
  return {
      KillEvent{3, -1, Match::W_NADE, false},
      SpawnEvent{4, Vec3(1.0f, 0.1f, 2.0f), 3.0f, 15},
      scores,
      StateEvent{"warmup", 600.0, 9.5},
      AddEvent{12, "Bot Nine", 1, true},
      RemoveEvent{12},
      StreakEvent{5, 2, Vec3(8.0f, 0.0f, -8.0f), TurretInfo{77, 5, Vec3(8.0f, 0.1f, -8.0f), 1.5f}},
      ExplodeEvent{Vec3(-4.0f, 1.0f, 2.0f)},
      GrenadeEvent{6, Vec3(0.0f, 1.6f, 0.0f), Vec3(3.0f, 4.0f, -10.0f)},
      DamageEvent{7, Vec3(1.0f, 1.0f, 1.0f), 35.5},
      EndEvent{1, -1},
      HitmarkEvent{true, true},
      TurretEvent{77},
      LoadoutEvent{G::clean_loadout(Value::map({{"primary", G::WEAPON_IDS[4]}, {"cls", 1}}))},
      StreakReqEvent{1, Vec3(10.0f, 0.0f, 20.0f)},
      BackroomsEvent{true},
      ResetEvent{},
      DropEvent{drop()},
      PickupEvent{17, 3, 38},
  };
}

// --- round trips ------------------------------------------------------------------

TEST(WireValues, EveryEventKindRoundTripsThroughItsPacket) {
  std::vector<EventPayload> all = payloads();
  // Stops the test at once when a kind was added without a sample, because the loop below would
  // otherwise pass without ever trying it.
  ASSERT_EQ(all.size(), static_cast<size_t>(EventMessage::KIND_COUNT));
  for (const EventPayload& p : all) {
    EventMessage m{p};
    SCOPED_TRACE(static_cast<int>(m.kind()));
    Value v = m.to_value();
    ASSERT_EQ(v.size(), 2u);
    // The kind on the wire is the position of the payload type in the variant. Reordering the
    // alternatives of EventPayload therefore changes the protocol.
    EXPECT_EQ(v.at(0).as_int(-1), static_cast<int64_t>(p.index()));
    EXPECT_TRUE(v.at(1).is_array());
    // client_kind decides the direction, and with it both the message id and the reader. The same
    // flag is reversed below to try the packet on the opposite reader.
    bool client = EventMessage::client_kind(m.kind());
    Bytes b = packet(client ? NetLink::C_EVENT : NetLink::S_EVENT, v);
    std::optional<EventMessage> got = client ? EventMessage::from_client(b.data(), b.size())
                                             : EventMessage::from_server(b.data(), b.size());
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, m);
    // Each side takes only the kinds the other side sends.
    b[0] = client ? NetLink::S_EVENT : NetLink::C_EVENT;
    EXPECT_FALSE(client ? EventMessage::from_server(b.data(), b.size()) : EventMessage::from_client(b.data(), b.size()));
  }
}

TEST(WireValues, EventDataHaveTheirWireShapes) {
  // A few payloads byte for byte as another implementation would read them.
  Value kill = EventMessage{KillEvent{3, 4, 2, true}}.to_value();
  // The order is victim, killer, source, headshot. Both sides of a round trip would agree on a
  // swapped order, so it is pinned here by position.
  EXPECT_EQ(kill, ev(Ev::KILL, Value::array({int64_t{3}, int64_t{4}, int64_t{2}, true})));
  Value reset = EventMessage{ResetEvent{}}.to_value();
  // An event without data still sends an empty array. A null or a dictionary in its place is
  // refused.
  EXPECT_EQ(reset, ev(Ev::RESET, Value::array()));
  Value streak = EventMessage{StreakEvent{5, 0, Vec3(1.0f), std::nullopt}}.data();
  // A missing turret is written as an empty array and not left out, so the data keep four elements
  // whatever the streak is.
  EXPECT_EQ(streak, Value::array({int64_t{5}, int64_t{0}, Vec3(1.0f), Value::array()}));
  ScoresEvent s;
  s.rows = {ScoreRow{1, 2, 3, 4, 5}};
  // Rows are flattened into the same array as the header: 5 header elements plus 5 for the one row
  // make 10.
  EXPECT_EQ(EventMessage{s}.data().size(), 10u);
  // The drop's own array is the event data, with no further array around it. A welcome lists drops
  // in the same form.
  EXPECT_EQ(EventMessage{DropEvent{drop()}}.data(), drop().to_value());
}

TEST(WireValues, WelcomeJoinAndRejectRoundTrip) {
  WelcomeData w = welcome();
  Bytes b = packet(NetLink::S_WELCOME, w.to_value());
  // reliable_value takes the id byte off and decodes the rest; it leaves the check of the content
  // to the from_value of each type.
  std::optional<Value> v = reliable_value(b);
  ASSERT_TRUE(v);
  std::optional<WelcomeData> got = WelcomeData::from_value(*v);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, w);
  // Equality after a round trip would not notice a renamed key, as writer and reader would change
  // together. The keys are therefore spelled out.
  for (const char* key : {"mode", "map", "time", "state", "state_t", "scores", "you", "actors", "tick", "turrets",
                          "code", "drops"})
    EXPECT_TRUE(v->has(key)) << key;
  // The perk is optional at the end: 12 elements without one, 13 with one. An empty perk adds no
  // element.
  EXPECT_EQ(v->get("actors").at(0).size(), 12u);
  EXPECT_EQ(v->get("actors").at(2).size(), 13u);  // with its perk

  JoinRequest j{G::VERSION, "Ann", G::clean_loadout(Value::map())};
  b = packet(NetLink::C_JOIN, j.to_value());
  std::optional<JoinRequest> jr = JoinRequest::from_value(*reliable_value(b));
  ASSERT_TRUE(jr);
  EXPECT_TRUE(jr->version_matches());
  EXPECT_EQ(jr->name, "Ann");
  EXPECT_EQ(jr->loadout, j.loadout);

  // Both reasons go through the packet as text, and the text is what the receiver gets back.
  for (RejectReason r : {RejectReason::full(), RejectReason::version_mismatch()}) {
    b = packet(NetLink::S_REJECT, r.to_value());
    std::optional<RejectReason> rr = RejectReason::from_value(*reliable_value(b));
    ASSERT_TRUE(rr);
    EXPECT_EQ(rr->text, r.text);
  }
  // The wording is written out in full, version number included, so a change to either shows up
  // here.
  EXPECT_EQ(RejectReason::version_mismatch().text, "Version mismatch: server is v0.2.0");
  EXPECT_EQ(RejectReason::full().text, "That match is full");
}

TEST(WireValues, AddEntriesCarryTheFirstFourElements) {
  // The short form holds id, name, team and bot. Reading it must give an entry equal to one built
  // with full false, so the reader has to tell the two forms apart by their length.
  ActorEntry e = entry(5, false);
  Value v = e.to_value();
  ASSERT_EQ(v.size(), 4u);
  std::optional<ActorEntry> add = ActorEntry::from_value(v);
  ASSERT_TRUE(add);
  EXPECT_EQ(*add, e);
  std::optional<ActorEntry> full = ActorEntry::from_value(entry(5).to_value());
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, entry(5));
}

TEST(WireValues, APerkTravelsAsTheThirteenthElement) {
  // "read" says whether the entry is accepted at all, and "got" is the perk it then holds. An
  // unknown text costs just the perk, which becomes empty; a value that is no text costs the whole
  // entry.
  struct Case {
    const char* name;
    Value perk;
    bool read;
    std::string got;
  };
  const Case cases[] = {
      {"known", Value("offgrid"), true, "offgrid"},
      {"none", Value("none"), true, "none"},
      {"unknown", Value("wallhack"), true, ""},
      {"empty", Value(""), true, ""},
      {"a whole", Value(int64_t{2}), false, ""},
      {"an array", Value::array({"offgrid"}), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value v = entry(5).to_value();
    // Guards the test's own premise: only if the plain entry has 12 elements does the push below
    // make the perk the thirteenth.
    ASSERT_EQ(v.size(), 12u);
    v.push_back(c.perk);
    std::optional<ActorEntry> e = ActorEntry::from_value(v);
    ASSERT_EQ(e.has_value(), c.read);
    // A refusal was already compared with c.read above, so there is nothing left to look at in
    // this case.
    if (!e) continue;
    EXPECT_EQ(e->perk, c.got);
    // Comparing whole entries shows that a perk, known or not, leaves the other twelve elements
    // untouched.
    ActorEntry want = entry(5);
    want.perk = c.got;
    EXPECT_EQ(*e, want);
  }
  // Only a full entry has room for it; nothing follows it.
  Value add = entry(5, false).to_value();
  // Five elements fit neither form: the reader accepts lengths of 4, 12 and 13, and does not
  // ignore a surplus.
  add.push_back(Value("offgrid"));
  EXPECT_FALSE(ActorEntry::from_value(add));
  Value longer = entry(5).to_value();
  longer.push_back(Value("offgrid"));
  longer.push_back(Value("fleet"));
  EXPECT_FALSE(ActorEntry::from_value(longer));
}

// --- what strangers send -------------------------------------------------------------

TEST(WireValues, ReliablePacketsThatDoNotDecodeAreDropped) {
  Bytes ok = packet(NetLink::S_EVENT, EventMessage{RemoveEvent{3}}.to_value());
  // Shows that the untouched packet is accepted. Without this, the refusals below could come from
  // a bad sample.
  ASSERT_TRUE(EventMessage::from_server(ok.data(), ok.size()));
  // One byte is the id without a body, zero bytes lack even the id, and a null pointer is refused
  // even when the length claims five bytes.
  EXPECT_FALSE(reliable_value(ok.data(), 1));
  EXPECT_FALSE(reliable_value(ok.data(), 0));
  EXPECT_FALSE(reliable_value(nullptr, 5));
  // Tries each proper prefix, from the empty packet to the one that lacks its last byte. A value
  // cut short must not be read as a shorter valid one.
  for (size_t n = 0; n < ok.size(); ++n) {
    Bytes cut(ok.begin(), ok.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(EventMessage::from_server(cut.data(), cut.size())) << n;
  }
  Bytes trailing = ok;
  // A complete value followed by one more byte is refused too, so the decoder must use up the
  // packet exactly.
  trailing.push_back(0xC0);
  EXPECT_FALSE(EventMessage::from_server(trailing.data(), trailing.size()));
  Bytes wrong_id = ok;
  // The body is still a valid event. The refusal comes from the id alone, which keeps one kind of
  // message from being read as another.
  wrong_id[0] = NetLink::S_WELCOME;
  EXPECT_FALSE(EventMessage::from_server(wrong_id.data(), wrong_id.size()));
}

// "msg" is the full envelope of kind and data, so a case can break either of them. The name
// appears in the failure output through SCOPED_TRACE.
struct HostileEvent {
  std::string name;
  Value msg;
};

std::vector<HostileEvent> hostile_events() {
  // A valid position used as filler, so that a case fails for the element it names and not for its
  // neighbours.
  const Value v0 = Vec3(0.0f);
  const Value nan_vec = Vec3(NaNf, 0.0f, 0.0f);
  const int64_t huge = std::numeric_limits<int64_t>::max();
  // Builds a valid five-element header (time, two team scores, two recon times) and adds single
  // whole numbers. With 4 extra the array has 9 elements, one short of a complete row.
  auto scores_with = [](size_t extra) {
    Value::Array a{Value(10.0), Value(int64_t{0}), Value(int64_t{0}), Value(-1.0), Value(-1.0)};
    for (size_t i = 0; i < extra; ++i) a.push_back(Value(int64_t{1}));
    return Value(std::move(a));
  };
  // Adds complete rows of actor 1 with zeros. With MAX_ROWS + 1 of them the element count is still
  // a whole number of rows, so the partial-row check cannot be what refuses it.
  auto scores_rows = [&](size_t rows) {
    Value s = scores_with(0);
    for (size_t r = 0; r < rows; ++r)
      for (int64_t x : {int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}}) s.push_back(Value(x));
    return s;
  };
  // Three ways to spoil the rounds of a drop: a weapon outside the table, a negative count, and
  // 5.0, which equals a whole number but has the wrong type.
  Value ammo_bad_id = Value::map({{"no_such_gun", int64_t{5}}});
  Value ammo_negative = Value::map({{G::WEAPON_IDS[0], int64_t{-5}}});
  Value ammo_real = Value::map({{G::WEAPON_IDS[0], 5.0}});
  // When adding a case, change one thing in a message that is otherwise valid. Many cases sit
  // right at a limit: weapon 16 and -1, team 2 and -1, actor 0 and 255. Whole numbers, reals and
  // booleans are distinct types to the reader, so 5.0 is no kind and 1 is no headshot flag. A
  // streak takes a placement only at index 2; index 0 with a placement is refused, as is index 2
  // with a short or non-finite one.
  return {
      // the envelope
      {"not an array", Value(int64_t{0})},
      {"one element", Value::array({int64_t{5}})},
      {"three elements", Value::array({int64_t{5}, Value::array({int64_t{1}}), int64_t{0}})},
      {"kind as a real", Value::array({5.0, Value::array({int64_t{1}})})},
      {"kind as a text", Value::array({"5", Value::array({int64_t{1}})})},
      {"kind -1", ev(int64_t{-1}, Value::array())},
      {"kind past the table", ev(int64_t{EventMessage::KIND_COUNT}, Value::array())},
      {"kind huge", ev(huge, Value::array())},
      {"data a dictionary", ev(Ev::RESET, Value::map())},
      {"data null", ev(Ev::RESET, Value())},
      // payload shapes
      {"KILL: too few", ev(Ev::KILL, Value::array({int64_t{1}, int64_t{2}, int64_t{0}}))},
      {"KILL: too many", ev(Ev::KILL, Value::array({int64_t{1}, int64_t{2}, int64_t{0}, true, true}))},
      {"KILL: victim a real", ev(Ev::KILL, Value::array({1.0, int64_t{2}, int64_t{0}, true}))},
      {"KILL: victim 0", ev(Ev::KILL, Value::array({int64_t{0}, int64_t{2}, int64_t{0}, true}))},
      {"KILL: victim past one byte", ev(Ev::KILL, Value::array({int64_t{255}, int64_t{2}, int64_t{0}, true}))},
      {"KILL: killer -2", ev(Ev::KILL, Value::array({int64_t{1}, int64_t{-2}, int64_t{0}, true}))},
      {"KILL: unknown source", ev(Ev::KILL, Value::array({int64_t{1}, int64_t{2}, int64_t{16}, true}))},
      {"KILL: headshot a whole", ev(Ev::KILL, Value::array({int64_t{1}, int64_t{2}, int64_t{0}, int64_t{1}}))},
      {"SPAWN: NaN position", ev(Ev::SPAWN, Value::array({int64_t{1}, nan_vec, 0.0, int64_t{0}}))},
      {"SPAWN: position a text", ev(Ev::SPAWN, Value::array({int64_t{1}, "here", 0.0, int64_t{0}}))},
      {"SPAWN: NaN yaw", ev(Ev::SPAWN, Value::array({int64_t{1}, v0, NaN, int64_t{0}}))},
      {"SPAWN: infinite yaw", ev(Ev::SPAWN, Value::array({int64_t{1}, v0, INF, int64_t{0}}))},
      {"SPAWN: weapon 16", ev(Ev::SPAWN, Value::array({int64_t{1}, v0, 0.0, int64_t{16}}))},
      {"SPAWN: weapon -1", ev(Ev::SPAWN, Value::array({int64_t{1}, v0, 0.0, int64_t{-1}}))},
      {"SCORES: a partial row", ev(Ev::SCORES, scores_with(4))},
      {"SCORES: more rows than actors", ev(Ev::SCORES, scores_rows(ScoresEvent::MAX_ROWS + 1))},
      {"SCORES: header only four", ev(Ev::SCORES, Value::array({1.0, int64_t{0}, int64_t{0}, -1.0}))},
      {"SCORES: NaN time", ev(Ev::SCORES, Value::array({NaN, int64_t{0}, int64_t{0}, -1.0, -1.0}))},
      {"SCORES: team score a real",
       ev(Ev::SCORES, Value::array({1.0, 2.5, int64_t{0}, -1.0, -1.0}))},
      {"SCORES: row with actor 0",
       ev(Ev::SCORES, Value::array({1.0, int64_t{0}, int64_t{0}, -1.0, -1.0, int64_t{0}, int64_t{0}, int64_t{0},
                                    int64_t{0}, int64_t{0}}))},
      {"SCORES: gun rank past the order",
       ev(Ev::SCORES, Value::array({1.0, int64_t{0}, int64_t{0}, -1.0, -1.0, int64_t{1}, int64_t{0}, int64_t{0},
                                    int64_t{0}, static_cast<int64_t>(G::GUN_GAME_ORDER.size() + 1)}))},
      {"STATE: unknown state", ev(Ev::STATE, Value::array({"party", 1.0, 1.0}))},
      {"STATE: state a whole", ev(Ev::STATE, Value::array({int64_t{2}, 1.0, 1.0}))},
      {"STATE: NaN warm-up", ev(Ev::STATE, Value::array({"play", 1.0, NaN}))},
      {"ADD: team 2", ev(Ev::ADD, Value::array({int64_t{3}, "x", int64_t{2}, false}))},
      {"ADD: team -1", ev(Ev::ADD, Value::array({int64_t{3}, "x", int64_t{-1}, false}))},
      {"ADD: name a whole", ev(Ev::ADD, Value::array({int64_t{3}, int64_t{7}, int64_t{0}, false}))},
      {"ADD: a full entry", ev(Ev::ADD, entry(3).to_value())},
      {"REMOVE: empty", ev(Ev::REMOVE, Value::array())},
      {"REMOVE: id huge", ev(Ev::REMOVE, Value::array({huge}))},
      {"STREAK: index 3", ev(Ev::STREAK, Value::array({int64_t{1}, int64_t{3}, v0, Value::array()}))},
      {"STREAK: index -1", ev(Ev::STREAK, Value::array({int64_t{1}, int64_t{-1}, v0, Value::array()}))},
      {"STREAK: extra not an array", ev(Ev::STREAK, Value::array({int64_t{1}, int64_t{2}, v0, Value()}))},
      {"STREAK: placement for no sentry",
       ev(Ev::STREAK, Value::array({int64_t{1}, int64_t{0}, v0, Value::array({int64_t{1}, v0, 0.0})}))},
      {"STREAK: sentry placement NaN",
       ev(Ev::STREAK, Value::array({int64_t{1}, int64_t{2}, v0, Value::array({int64_t{1}, nan_vec, 0.0})}))},
      {"STREAK: sentry placement short",
       ev(Ev::STREAK, Value::array({int64_t{1}, int64_t{2}, v0, Value::array({int64_t{1}, v0})}))},
      {"EXPLODE: NaN", ev(Ev::EXPLODE, Value::array({nan_vec}))},
      {"EXPLODE: a real", ev(Ev::EXPLODE, Value::array({1.0}))},
      {"GRENADE: NaN velocity", ev(Ev::GRENADE, Value::array({int64_t{1}, v0, nan_vec}))},
      {"DAMAGE: NaN damage", ev(Ev::DAMAGE, Value::array({int64_t{1}, v0, NaN}))},
      {"DAMAGE: negative damage", ev(Ev::DAMAGE, Value::array({int64_t{1}, v0, -5.0}))},
      {"END: team 2", ev(Ev::END, Value::array({int64_t{2}, int64_t{-1}}))},
      {"END: actor 0", ev(Ev::END, Value::array({int64_t{-1}, int64_t{0}}))},
      {"HITMARK: whole numbers", ev(Ev::HITMARK, Value::array({int64_t{1}, int64_t{0}}))},
      {"TURRET: negative id", ev(Ev::TURRET, Value::array({int64_t{-3}}))},
      {"TURRET: id past the ids", ev(Ev::TURRET, Value::array({huge}))},
      {"LOADOUT: a text", ev(Ev::LOADOUT, Value::array({"karn7"}))},
      {"STREAK_REQ: index 5", ev(Ev::STREAK_REQ, Value::array({int64_t{5}, v0}))},
      {"STREAK_REQ: NaN target", ev(Ev::STREAK_REQ, Value::array({int64_t{0}, nan_vec}))},
      {"BACKROOMS: a whole", ev(Ev::BACKROOMS, Value::array({int64_t{1}}))},
      {"RESET: with data", ev(Ev::RESET, Value::array({int64_t{1}}))},
      {"DROP: unknown weapon id", ev(Ev::DROP, Value::array({int64_t{1}, v0, ammo_bad_id}))},
      {"DROP: negative rounds", ev(Ev::DROP, Value::array({int64_t{1}, v0, ammo_negative}))},
      {"DROP: rounds a real", ev(Ev::DROP, Value::array({int64_t{1}, v0, ammo_real}))},
      {"DROP: ammunition an array", ev(Ev::DROP, Value::array({int64_t{1}, v0, Value::array()}))},
      {"PICKUP: negative rounds", ev(Ev::PICKUP, Value::array({int64_t{1}, int64_t{2}, int64_t{-1}}))},
      {"PICKUP: taker 300", ev(Ev::PICKUP, Value::array({int64_t{1}, int64_t{300}, int64_t{1}}))},
  };
}

TEST(WireValues, HostileEventsAreDropped) {
  for (const HostileEvent& h : hostile_events()) {
    SCOPED_TRACE(h.name);
    // Calling from_value directly brings the non-finite numbers to the event's own checks. Through
    // the codec they would be stopped earlier and these checks would go untested.
    EXPECT_FALSE(EventMessage::from_value(h.msg));
  }
}

TEST(WireValues, HostileEventsFromTheWireAreDropped) {
  // The same through the codec, where the codec can carry them (it refuses
  // non-finite reals itself).
  for (const HostileEvent& h : hostile_events()) {
    SCOPED_TRACE(h.name);
    // Both ids are tried with both readers. A reader refuses an id that is not its own before the
    // content matters, so using one id alone would leave half of the cases untested.
    for (uint8_t id : {NetLink::S_EVENT, NetLink::C_EVENT}) {
      Bytes b = packet(id, h.msg);
      EXPECT_FALSE(EventMessage::from_server(b.data(), b.size()));
      EXPECT_FALSE(EventMessage::from_client(b.data(), b.size()));
    }
  }
}

TEST(WireValues, StatisticsSaturateAndClassesAreClamped) {
  const int64_t huge = std::numeric_limits<int64_t>::max();
  Value a = entry(4).to_value();
  // Elements 7 and 8 are kills and deaths. Counts beyond the range of int stop at its ends and do
  // not wrap, so a huge count cannot turn into a negative one, and the entry is still accepted.
  a.set_at(7, Value(huge));
  a.set_at(8, Value(std::numeric_limits<int64_t>::min()));
  std::optional<ActorEntry> e = ActorEntry::from_value(a);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kills, std::numeric_limits<int>::max());
  EXPECT_EQ(e->deaths, std::numeric_limits<int>::min());

  Value big_yaw = entry(4).to_value();
  // 1e300 is finite as a double but far above the largest float, about 3.4e38. A check for finite
  // input would let it through, so the conversion has to keep the yaw finite itself.
  big_yaw.set_at(6, Value(1e300));
  e = ActorEntry::from_value(big_yaw);
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::isfinite(e->yaw));

  // A dictionary with bad content is repaired, unlike a loadout that is no dictionary, which is
  // refused. Here the huge class becomes CUSTOM_CLASS, and the unknown weapon is replaced by one
  // that exists.
  std::optional<EventMessage> lo = EventMessage::from_value(
      ev(Ev::LOADOUT, Value::array({Value::map({{"primary", "no_such_gun"}, {"cls", huge}})})));
  ASSERT_TRUE(lo);
  const Value& l = lo->as<LoadoutEvent>()->loadout;
  EXPECT_EQ(l.get("cls").as_int(), G::CUSTOM_CLASS);
  EXPECT_TRUE(G::is_weapon(l.get("primary").as_string()));
}

TEST(WireValues, HostileWelcomesAreDropped) {
  const Value good = welcome().to_value();
  // The unspoiled welcome must pass first; then each refusal below is due to the single change its
  // case makes.
  ASSERT_TRUE(WelcomeData::from_value(good));
  struct Case {
    std::string name;
    // Changes the welcome in place. It is a std::function because some cases capture actor_at and
    // so cannot be plain function pointers.
    std::function<void(Value&)> spoil;
  };
  // Replaces the actor at i, or appends when i is past the end. The cases pass 3, and the sample
  // has three actors, so they append a fourth and leave the valid ones alone. The array is set
  // back under its key after the change.
  auto actor_at = [](Value& w, size_t i, Value e) {
    Value actors = w.get("actors");
    if (i < actors.size())
      actors.set_at(i, std::move(e));
    else
      actors.push_back(std::move(e));
    w.set("actors", actors);
  };
  // Checks reach across the list as well as into its elements: appending actor 1 again is refused
  // although each copy is valid by itself. An entry of four elements is fine in an ADD event but
  // not here, where full entries are required.
  const std::vector<Case> cases = {
      {"not a dictionary", [](Value& w) { w = Value::array(); }},
      {"unknown mode", [](Value& w) { w.set("mode", "ctf"); }},
      {"unknown arena", [](Value& w) { w.set("map", "../../etc"); }},
      {"unknown state", [](Value& w) { w.set("state", "over"); }},
      {"time NaN", [](Value& w) { w.set("time", NaN); }},
      {"time a text", [](Value& w) { w.set("time", "soon"); }},
      {"one team score", [](Value& w) { w.set("scores", Value::array({int64_t{1}})); }},
      {"you not an actor id", [&](Value& w) { w.set("you", int64_t{0}); }},
      {"you missing", [](Value& w) { w.erase("you"); }},
      {"actors a dictionary", [](Value& w) { w.set("actors", Value::map()); }},
      {"an actor twice", [&](Value& w) { actor_at(w, 3, entry(1).to_value()); }},
      {"an actor of four elements", [&](Value& w) { actor_at(w, 3, entry(5, false).to_value()); }},
      {"an actor of team 5",
       [&](Value& w) {
         Value e = entry(5).to_value();
         // Element 2 is the team. The entry is otherwise a valid one with an id not yet in the
         // list, so neither its length nor a duplicate can cause the refusal.
         e.set_at(2, Value(int64_t{5}));
         actor_at(w, 3, e);
       }},
      {"an actor with weapon 99",
       [&](Value& w) {
         Value e = entry(5).to_value();
         // Element 11, the last one before the optional perk, is the weapon.
         e.set_at(11, Value(int64_t{99}));
         actor_at(w, 3, e);
       }},
      {"an actor whose perk is a whole",
       [&](Value& w) {
         Value e = entry(5).to_value();
         // The thirteenth element must be a text, and one bad entry refuses the welcome as a
         // whole.
         e.push_back(Value(int64_t{1}));
         actor_at(w, 3, e);
       }},
      {"a turret without its owner", [](Value& w) { w.set("turrets", Value::array({Value::array({int64_t{1}})})); }},
      {"a drop with a NaN position",
       [](Value& w) {
         w.set("drops", Value::array({Value::array({int64_t{1}, Vec3(NaNf, 0.0f, 0.0f), Value::map()})}));
       }},
      {"code a whole", [](Value& w) { w.set("code", int64_t{5}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the good welcome, so changes do not add up.
    Value w = good;
    c.spoil(w);
    EXPECT_FALSE(WelcomeData::from_value(w));
  }
}

TEST(WireValues, JoinRequestsAreReadByShapeOnly) {
  // The version stays readable whatever follows, and later versions may add
  // elements; fewer than three is no request.
  EXPECT_FALSE(JoinRequest::from_value(Value::array({G::VERSION, "Ann"})));
  // A version text by itself is no request either; it has to stand in an array.
  EXPECT_FALSE(JoinRequest::from_value(Value(G::VERSION)));
  // Four elements and an unknown version still parse. The receiver can thus tell a client of
  // another version from a broken packet.
  std::optional<JoinRequest> j = JoinRequest::from_value(Value::array({"9.9.9", "Ann", Value::map(), int64_t{1}}));
  ASSERT_TRUE(j);
  EXPECT_FALSE(j->version_matches());
  // Wrong types do not refuse a join: a version that is no text simply does not match, the name
  // falls back to "Player", and the loadout to what clean_loadout makes of an empty dictionary.
  j = JoinRequest::from_value(Value::array({int64_t{2}, int64_t{3}, "x"}));
  ASSERT_TRUE(j);
  EXPECT_FALSE(j->version_matches());
  EXPECT_EQ(j->name, "Player");
  EXPECT_EQ(j->loadout, G::clean_loadout(Value::map()));
  EXPECT_FALSE(RejectReason::from_value(Value(int64_t{1})));
}

TEST(WireValues, NamesFromTheWireAreCleaned) {
  struct Case {
    std::string in, out;
  };
  // Control characters are removed, not replaced: of an escape sequence only the escape byte goes,
  // and "[31m" stays. Spaces are trimmed at the ends and kept inside. The cut is at 16 characters
  // and trimming follows it: "fifteen letters and more" is cut to "fifteen letters " with a space
  // as its 16th, which leaves 15. The text with a NUL needs its length, 8, given, or the string
  // would end after "nul". A name with nothing left becomes "Player".
  const Case cases[] = {
      {"Ann", "Ann"},
      {"A\nn\tn\x1b[31m", "Ann[31m"},
      {"  spaced  out  ", "spaced  out"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
      {"fifteen letters and more", "fifteen letters"},  // no space left at the cut
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9"},  // 16 characters, not 16 bytes
      {"bad\xff\xfe utf", "bad utf"},
      {std::string("nul\0byte", 8), "nulbyte"},
      {"\xc2\x85next line", "next line"},  // C1 control
      {"\n\r\t", "Player"},
      {"", "Player"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clean_player_name(c.in), c.out) << c.in;
    // The same through an ADD event.
    std::optional<EventMessage> m =
        EventMessage::from_value(ev(Ev::ADD, Value::array({int64_t{3}, c.in, int64_t{0}, false})));
    // A bad name never costs the event. It is accepted and holds the same cleaned name as the
    // direct call gives.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->as<AddEvent>()->name, c.out);
  }
}

}  // namespace
}  // namespace quorl
