/*
 * Tests the byte layouts of the messages exchanged by client and server: command frames, input,
 * snapshots, fire events and voice. Builder functions make valid records, which the tests encode,
 * measure, decode and compare. Later tests cut, lengthen or alter those same bytes and expect the
 * decoder to return nothing. Offsets and sizes are written out as numbers, so a changed layout
 * fails here instead of passing because both directions changed together.
 */
#include "core/net/wire_records.h"

#include "core/net/net_link.h"
#include "core/net/wire_quant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quorl {
namespace {

using Bytes = std::vector<uint8_t>;

const float NaNf = std::numeric_limits<float>::quiet_NaN();
const float INFf = std::numeric_limits<float>::infinity();

// Overwrites a little-endian field in a finished packet. The at() calls throw if an offset lies
// past the end, so a mistaken offset fails the test instead of damaging memory.
void put_u16(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
// Copies the bit pattern unchanged, so NaN and infinity can be planted in a packet.
void put_f32(Bytes& b, size_t at, float f) {
  uint32_t v = std::bit_cast<uint32_t>(f);
  for (size_t k = 0; k < 4; ++k) b.at(at + k) = static_cast<uint8_t>(v >> (8 * k));
}

// Jump is set for even numbers and yaw grows with seq, so neighbouring frames differ and a decoder
// that swapped them would be caught.
CmdFrame frame(uint32_t seq) {
  ActorCommands c;
  c.c_move = Vec2(0.5f, -1.0f);
  c.c_fire = true;
  c.c_jump = seq % 2 == 0;
  c.yaw = 1.0f + 0.1f * static_cast<float>(seq);
  c.pitch = -0.3f;
  return CmdFrame::from_commands(seq, c);
}

// Numbers the frames downward from 50, so three frames are 50, 49 and 48. It also builds counts
// that encode() refuses, which the tests use.
InputMessage input(size_t n) {
  InputMessage m;
  m.set_view_tick(1234.5);
  for (size_t i = 0; i < n; ++i) m.frames.push_back(frame(static_cast<uint32_t>(50 - i)));
  return m;
}

// Gives the fields mostly different values, so that two swapped fields break the comparison. The
// height of slide_dir stays 0 because the record does not carry it, and another value would spoil
// an exact round trip.
ActorPrivateState private_state(size_t weapons) {
  ActorPrivateState p;
  ActorState& s = p.move;
  s.pos = Vec3(1.5f, 0.1f, -20.25f);
  s.vel = Vec3(-3.0f, 4.5f, 0.125f);
  s.vault_from = Vec3(1.0f, 2.0f, 3.0f);
  s.vault_to = Vec3(4.0f, 5.0f, 6.0f);
  s.slide_t = 0.4f;
  s.slide_dir = Vec3(0.6f, 0.0f, -0.8f);
  s.slide_cd = 0.9f;
  s.dive_recover = 0.2f;
  s.stamina = 5.5f;
  s.vault_t = -1.0f;
  s.vault_dur = 0.4f;
  s.vault_top = 1.25f;
  s.stance = G::Stance::PRONE;
  s.sprinting = true;
  s.diving = true;
  s.grounded = false;
  s.vault_mantle = true;
  s.was_on_floor = false;
  // Each slot gets its own counts: 30 and 120, then 29 and 121, and so on.
  for (size_t i = 0; i < weapons; ++i) p.ammo.push_back(WeaponAmmo{30 - static_cast<int>(i), 120 + static_cast<int>(i)});
  // The slot must lie inside the list, or be 0 when the list is empty, since writing turns any
  // other slot into 0.
  p.widx = weapons > 1 ? 1 : 0;
  p.grenades = 2;
  p.pts = 700;
  p.used = ActorPrivateState::USED_RECON | ActorPrivateState::USED_SENTRY;
  return p;
}

// Stores values that are already quantised, so a round trip can be compared exactly. Taking id
// modulo 16 keeps the weapon inside the index range that decoders accept.
ActorPublicState public_record(uint8_t id) {
  ActorPublicState a;
  a.id = id;
  a.pos = {WireQuant::pos(12.34), WireQuant::pos(0.1), WireQuant::pos(-300.0)};
  a.yaw = WireQuant::yaw(2.5);
  a.pitch = WireQuant::pub_pitch(-0.4);
  a.flags = 1 | ActorPublicState::F_AIMING | ActorPublicState::F_ALIVE;
  a.weapon = static_cast<uint8_t>(id % 16);
  a.health = WireQuant::health(73.2);
  return a;
}

// Actor ids start at 1 and must fit a byte, which the largest case, 254 actors, still does.
Snapshot snapshot(size_t weapons, size_t actors) {
  Snapshot s;
  s.tick = 987654;
  s.ack = 4321;
  s.active = true;
  s.me = private_state(weapons);
  for (size_t i = 0; i < actors; ++i) s.actors.push_back(public_record(static_cast<uint8_t>(i + 1)));
  return s;
}

// A turret's message has to carry weapon 0, as decoding rejects a turret with any other index.
FireMessage fire(size_t points, uint8_t shooter = 7) {
  FireMessage f;
  f.shooter = shooter;
  f.weapon = shooter == FireMessage::TURRET ? 0 : 9;
  for (size_t i = 0; i < points; ++i) f.points.push_back(Vec3(0.5f * static_cast<float>(i), -1.0f, 100.0f));
  return f;
}

VoicePacket voice(size_t samples) {
  VoicePacket v;
  v.rate = 11025;
  // Since 37 is odd, the byte values do not repeat within 256 samples, so a shifted or shortened
  // copy is noticed.
  for (size_t i = 0; i < samples; ++i) v.samples.push_back(static_cast<uint8_t>(i * 37));
  return v;
}

// --- command frames -----------------------------------------------------------

TEST(WireCmdFrame, LayoutIsLittleEndianAtItsOffsets) {
  CmdFrame f;
  f.seq = 0x01020304;
  f.buttons = CmdFrame::B_GRENADE | CmdFrame::B_FIRE;
  f.move_x = -127;
  f.move_y = 64;
  f.yaw = 0xABCD;
  f.pitch = -2;
  ByteWriter b;
  f.write(b);
  // Low byte first: seq takes four bytes, and the two buttons make 0x0201, written as 01 02. The
  // moves are one signed byte each, -127 being 0x81, and the pitch of -2 is 0xFFFE, written as FE
  // FF.
  EXPECT_EQ(b.data(), (Bytes{0x04, 0x03, 0x02, 0x01, 0x01, 0x02, 0x81, 0x40, 0xCD, 0xAB, 0xFE, 0xFF}));
}

TEST(WireCmdFrame, EveryButtonMapsOntoItsOwnCommand) {
  struct Case {
    uint16_t bit;
    // A pointer to member lets one loop set and check every command in the table.
    bool ActorCommands::*field;
  };
  const Case cases[] = {
      {CmdFrame::B_FIRE, &ActorCommands::c_fire},           {CmdFrame::B_ADS, &ActorCommands::c_ads},
      {CmdFrame::B_SPRINT, &ActorCommands::c_sprint},       {CmdFrame::B_JUMP, &ActorCommands::c_jump},
      {CmdFrame::B_STANCE_TAP, &ActorCommands::c_stance_tap}, {CmdFrame::B_STANCE_HOLD, &ActorCommands::c_stance_hold},
      {CmdFrame::B_RELOAD, &ActorCommands::c_reload},       {CmdFrame::B_SWITCH, &ActorCommands::c_switch},
      {CmdFrame::B_MELEE, &ActorCommands::c_melee},         {CmdFrame::B_GRENADE, &ActorCommands::c_grenade},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bit);
    ActorCommands c;
    c.*k.field = true;
    c.c_streak = true;  // never travels
    // Equality, not a bit test, so a command that also set a second button would fail.
    EXPECT_EQ(CmdFrame::from_commands(1, c).buttons, k.bit);

    CmdFrame f;
    f.buttons = k.bit;
    ActorCommands got;
    got.c_streak = true;
    f.apply_to(got);
    ActorCommands want;
    want.*k.field = true;
    want.c_streak = true;  // left alone
    // Comparing the whole struct shows that no other command was switched on.
    EXPECT_EQ(got, want);
  }
}

// The client must move by the decoded frame, not by its raw input, or its prediction would drift
// from the server's result. Here 0.5 becomes 64 steps, and 64/127 is about 0.504.
TEST(WireCmdFrame, TheClientPredictsWithWhatTheServerDecodes) {
  ActorCommands c;
  c.c_move = Vec2(0.5f, 0.5f);
  c.yaw = 7.0f;     // beyond a full turn
  c.pitch = 1.5f;   // beyond the look limit
  CmdFrame f = CmdFrame::from_commands(3, c);
  EXPECT_EQ(f.move_x, 64);
  EXPECT_EQ(f.move_y, 64);
  ActorCommands applied = c;
  f.apply_to(applied);
  EXPECT_NEAR(applied.c_move.x, 0.504f, 0.001f);
  EXPECT_NEAR(applied.c_move.y, 0.504f, 0.001f);
  EXPECT_NEAR(applied.yaw, 7.0f - 2.0f * std::numbers::pi_v<float>, 1e-4f);
  EXPECT_FLOAT_EQ(applied.pitch, 1.45f);
  // Sent again, the decoded commands give the same frame, with the pitch now
  // at the look limit; from there on nothing creeps.
  CmdFrame again = CmdFrame::from_commands(3, applied);
  // The first frame still holds 1.5 rad as step 31290, because the limit acts on decoding. The
  // applied pitch is 1.45, about step 30247, so pitch is the one field that changes on the second
  // pass.
  CmdFrame want = f;
  want.pitch = WireQuant::cmd_pitch(1.45f);
  EXPECT_EQ(again, want);
  ActorCommands twice;
  again.apply_to(twice);
  EXPECT_EQ(CmdFrame::from_commands(3, twice), again);
}

// --- round trips -----------------------------------------------------------------

TEST(WireRecords, InputMessagesRoundTrip) {
  for (size_t n = 1; n <= InputMessage::MAX_FRAMES; ++n) {
    SCOPED_TRACE(n);
    InputMessage m = input(n);
    Bytes b = m.encode();
    // Six header bytes and twelve for each frame, so 18, 30 and 42 bytes.
    ASSERT_EQ(b.size(), InputMessage::HEADER + CmdFrame::SIZE * n);
    EXPECT_EQ(b[0], NetLink::C_INPUT);
    EXPECT_EQ(b[1], n);
    std::optional<InputMessage> got = InputMessage::decode(b);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, m);
    // An exact comparison works because 1234.5 is a whole number of 1/256 ticks.
    EXPECT_DOUBLE_EQ(got->view_tick_ticks(), 1234.5);
  }
  // A count outside 1 to 3 yields an empty buffer, which callers can take as nothing to send.
  EXPECT_TRUE(input(0).encode().empty());
  EXPECT_TRUE(input(4).encode().empty());
}

TEST(WireRecords, SnapshotsRoundTripAtTheLengthOfTheirLayout) {
  struct Case {
    size_t weapons, actors, bytes;
  };
  // The length is 102 + 3 * weapons + 13 * actors: a 10-byte header, 91 bytes of fixed private
  // state and one byte for the actor count. Two weapons and twelve actors give 102 + 6 + 156 =
  // 264.
  const Case cases[] = {{2, 12, 264}, {0, 0, 102}, {0, 1, 115}, {1, 254, 105 + 13 * 254}, {16, 3, 102 + 48 + 39}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.weapons << " weapons, " << k.actors << " actors");
    Snapshot s = snapshot(k.weapons, k.actors);
    Bytes b = s.encode();
    ASSERT_EQ(b.size(), k.bytes);
    EXPECT_EQ(s.size(), k.bytes);
    EXPECT_EQ(b[0], NetLink::S_SNAP);
    EXPECT_EQ(b[101 + 3 * k.weapons], k.actors);  // the actor count after the private block
    std::optional<Snapshot> got = Snapshot::decode(b);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, s);
  }
}

// The public block, a count byte and 13 bytes per actor, can be built once and joined to different
// private parts. The result has to match the ordinary encoding byte for byte.
TEST(WireRecords, TheSharedPublicBlockMakesTheSameSnapshot) {
  Snapshot s = snapshot(3, 5);
  Bytes shared = Snapshot::encode_public(s.actors);
  ASSERT_EQ(shared.size(), 1 + 13 * 5u);
  EXPECT_EQ(Snapshot::encode(s.tick, s.ack, s.active, s.me, shared), s.encode());
}

TEST(WireRecords, PrivateStateTravelsWithoutTheSlideHeight) {
  ActorPrivateState p = private_state(2);
  p.move.slide_dir.y = 0.5f;  // not carried
  ByteWriter b;
  p.write(b);
  // The fixed 91 bytes plus 3 for each of the two weapons.
  ASSERT_EQ(b.size(), 97u);
  ByteReader r(b.data());
  std::optional<ActorPrivateState> got = ActorPrivateState::read(r);
  ASSERT_TRUE(got);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(got->move.slide_dir, Vec3(0.6f, 0.0f, -0.8f));
  // Clearing the height that was not sent makes the original comparable with what was read.
  p.move.slide_dir.y = 0.0f;
  EXPECT_EQ(*got, p);
  // The 2 is the prone stance. The other three bits are sprinting, diving and vault_mantle;
  // grounded and was_on_floor are false and add nothing.
  EXPECT_EQ(got->flags(), 2 | 4 | 8 | 32);
}

// The in-game integers are wider than their fields. Without clamping, 300 rounds would wrap to 44
// and -5 to 251. A slot past the list becomes 0, because a reader drops a record whose slot has no
// weapon.
TEST(WireRecords, PrivateWholeNumbersAreClampedIntoTheirFields) {
  ActorPrivateState p = private_state(1);
  p.ammo[0] = WeaponAmmo{300, -5};
  p.grenades = -1;
  p.pts = 100000;
  p.widx = 7;  // past the list
  ByteWriter b;
  p.write(b);
  ByteReader r(b.data());
  std::optional<ActorPrivateState> got = ActorPrivateState::read(r);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->ammo[0], (WeaponAmmo{255, 0}));
  EXPECT_EQ(got->grenades, 0);
  EXPECT_EQ(got->pts, 65535);
  EXPECT_EQ(got->widx, 0);
}

TEST(WireRecords, PublicRecordLayout) {
  ActorPublicState a = public_record(3);
  ByteWriter b;
  a.write(b);
  ASSERT_EQ(b.size(), ActorPublicState::SIZE);
  const Bytes& d = b.data();
  EXPECT_EQ(d[0], 3);
  EXPECT_EQ(d[1] | (d[2] << 8), 1234);                  // x in centimetres
  // The two bytes combine to a positive int, so the cast to 16 bits is needed to restore the sign.
  // The z of -300 m is -30000 cm.
  EXPECT_EQ(static_cast<int16_t>(d[5] | (d[6] << 8)), -30000);
  // Crouch is 1, aiming 8 and alive 32.
  EXPECT_EQ(d[10], 1 | 8 | 32);
  EXPECT_EQ(d[11], 3);
  // The health of 73.2 was rounded up when the record was built.
  EXPECT_EQ(d[12], 74);
  ByteReader r(d);
  std::optional<ActorPublicState> got = ActorPublicState::read(r);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, a);
  EXPECT_EQ(got->stance(), G::Stance::CROUCH);
  EXPECT_TRUE(got->aiming());
  EXPECT_FALSE(got->sprinting());
  EXPECT_NEAR(got->position().x, 12.34f, 1e-4f);
  EXPECT_FLOAT_EQ(got->hp(), 74.0f);
}

TEST(WireRecords, FireMessagesRoundTrip) {
  for (const FireMessage& f : {fire(1), fire(8), fire(2, FireMessage::TURRET)}) {
    Bytes b = f.encode();
    // Each point is three 4-byte floats, which pass unquantised and so compare exactly.
    ASSERT_EQ(b.size(), FireMessage::HEADER + 12 * f.points.size());
    EXPECT_EQ(b[0], NetLink::S_FIRE);
    std::optional<FireMessage> got = FireMessage::decode(b);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, f);
    EXPECT_EQ(got->from_turret(), f.shooter == FireMessage::TURRET);
  }
  EXPECT_TRUE(fire(0).encode().empty());
  // The count is one byte, so 256 points would be written as 0; encoding refuses them.
  EXPECT_TRUE(fire(256).encode().empty());
}

TEST(WireRecords, VoiceTravelsAndIsRelayedAsSent) {
  VoicePacket v = voice(480);
  Bytes c = v.encode_client();
  // One id byte, two bytes of rate, then the 480 samples.
  ASSERT_EQ(c.size(), 483u);
  EXPECT_EQ(c[0], NetLink::C_VOICE);
  EXPECT_EQ(c[1] | (c[2] << 8), 11025);
  std::optional<VoicePacket> back = VoicePacket::decode_client(c.data(), c.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);

  // The relay changes the id and inserts the speaker's byte after it, giving 484 bytes. Rate and
  // samples are copied unaltered, which the std::equal below checks from offset 1 against offset
  // 2.
  std::optional<Bytes> relayed = VoicePacket::relay(42, c.data(), c.size());
  ASSERT_TRUE(relayed);
  ASSERT_EQ(relayed->size(), 484u);
  EXPECT_EQ((*relayed)[0], NetLink::S_VOICE);
  EXPECT_EQ((*relayed)[1], 42);
  EXPECT_TRUE(std::equal(c.begin() + 1, c.end(), relayed->begin() + 2));
  std::optional<HeardVoice> heard = HeardVoice::decode(relayed->data(), relayed->size());
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->speaker, 42);
  EXPECT_EQ(heard->packet, v);
}

TEST(WireRecords, VoiceOutsideItsLimitsIsDropped) {
  auto rate = [](uint16_t r) {
    VoicePacket v = voice(10);
    v.rate = r;
    return v.encode_client();
  };
  // The limit covers the client's whole packet with its 3 header bytes, so MAX_RELAY_BYTES - 3
  // samples just fit and one more makes encoding return nothing.
  Bytes too_big = voice(VoicePacket::MAX_RELAY_BYTES - 2).encode_client();
  EXPECT_TRUE(too_big.empty());
  Bytes biggest = voice(VoicePacket::MAX_RELAY_BYTES - 3).encode_client();
  ASSERT_EQ(biggest.size(), VoicePacket::MAX_RELAY_BYTES);
  EXPECT_TRUE(VoicePacket::decode_client(biggest.data(), biggest.size()));
  EXPECT_TRUE(VoicePacket::relay(1, biggest.data(), biggest.size()));
  Bytes over = biggest;
  over.push_back(0);  // a client that does not keep the limit
  EXPECT_FALSE(VoicePacket::relay(1, over.data(), over.size()));
  EXPECT_FALSE(VoicePacket::decode_client(over.data(), over.size()));

  // Both ends of the range, 6000 and 24000, are accepted; their neighbours outside it are not.
  for (uint16_t r : {0, 5999, 24001, 65535}) {
    Bytes b = rate(r);
    EXPECT_FALSE(VoicePacket::decode_client(b.data(), b.size())) << r;
  }
  for (uint16_t r : {6000, 24000}) {
    Bytes b = rate(r);
    EXPECT_TRUE(VoicePacket::decode_client(b.data(), b.size())) << r;
  }
  // Short packets: an S_VOICE of 4 bytes or fewer, a packet without a sample.
  Bytes s_voice{NetLink::S_VOICE, 3, 0x11, 0x2B, 0x80};
  // Id, speaker, a rate of 0x2B11 = 11025 and one sample: five bytes are the least that decodes.
  EXPECT_TRUE(HeardVoice::decode(s_voice.data(), s_voice.size()));
  for (size_t n = 0; n < s_voice.size(); ++n) EXPECT_FALSE(HeardVoice::decode(s_voice.data(), n)) << n;
  // The client's form has no speaker byte, so its shortest valid packet is four bytes.
  Bytes c_voice{NetLink::C_VOICE, 0x11, 0x2B, 0x80};
  EXPECT_TRUE(VoicePacket::decode_client(c_voice.data(), c_voice.size()));
  for (size_t n = 0; n < c_voice.size(); ++n) {
    EXPECT_FALSE(VoicePacket::decode_client(c_voice.data(), n)) << n;
    EXPECT_FALSE(VoicePacket::relay(1, c_voice.data(), n)) << n;
  }
  // Wrong ids.
  Bytes wrong = c_voice;
  // The remaining bytes are still valid, so the id alone must cause the refusal.
  wrong[0] = NetLink::S_VOICE;
  EXPECT_FALSE(VoicePacket::decode_client(wrong.data(), wrong.size()));
  EXPECT_FALSE(VoicePacket::relay(1, wrong.data(), wrong.size()));
}

// --- malformed packets --------------------------------------------------------

// One fixed layout: its bytes and whether they decode.
struct Layout {
  std::string name;
  Bytes bytes;
  // Takes a pointer and a length, so the same function can be run on shortened and lengthened
  // copies.
  std::function<bool(const uint8_t*, size_t)> decodes;
  bool packet = true;  // a whole packet rather than a record inside one
};

// Reads one record and ignores what follows it, as a record normally sits inside a larger packet.
// Layouts that use this are therefore marked as not being whole packets.
template <typename T>
bool reads(const uint8_t* d, size_t n) {
  ByteReader r(d, n);
  return T::read(r).has_value();
}

// Builds valid samples for the truncation and trailing-byte tests. Adding a row here puts a new
// layout through both.
std::vector<Layout> layouts() {
  auto input_dec = [](const uint8_t* d, size_t n) { return InputMessage::decode(d, n).has_value(); };
  auto snap_dec = [](const uint8_t* d, size_t n) { return Snapshot::decode(d, n).has_value(); };
  auto fire_dec = [](const uint8_t* d, size_t n) { return FireMessage::decode(d, n).has_value(); };
  auto record = [](const auto& rec) {
    ByteWriter b;
    rec.write(b);
    return b.take();
  };
  return {
      {"input, 1 frame", input(1).encode(), input_dec},
      {"input, 3 frames", input(3).encode(), input_dec},
      {"snapshot, nothing carried, no actors", snapshot(0, 0).encode(), snap_dec},
      {"snapshot, 2 weapons, 12 actors", snapshot(2, 12).encode(), snap_dec},
      {"fire, 1 point", fire(1).encode(), fire_dec},
      {"fire, 8 pellets", fire(8).encode(), fire_dec},
      {"fire, turret", fire(2, FireMessage::TURRET).encode(), fire_dec},
      {"command frame", record(frame(9)), reads<CmdFrame>, false},
      {"public record", record(public_record(5)), reads<ActorPublicState>, false},
      {"private record, 3 weapons", record(private_state(3)), reads<ActorPrivateState>, false},
  };
}

TEST(WireRecords, EveryTruncatedPrefixIsDropped) {
  for (const Layout& l : layouts()) {
    SCOPED_TRACE(l.name);
    // The complete bytes must decode first; otherwise the failures below would prove nothing about
    // length.
    ASSERT_TRUE(l.decodes(l.bytes.data(), l.bytes.size()));
    for (size_t n = 0; n < l.bytes.size(); ++n) {
      // A copy of exactly n bytes, so the sanitiser sees any read beyond it.
      Bytes prefix(l.bytes.begin(), l.bytes.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(l.decodes(prefix.data(), prefix.size())) << n << " of " << l.bytes.size() << " bytes";
    }
  }
}

TEST(WireRecords, TrailingBytesDropAWholePacket) {
  for (const Layout& l : layouts()) {
    if (!l.packet) continue;
    SCOPED_TRACE(l.name);
    // Twelve bytes are a whole command frame or fire point and 13 a whole public record, so a
    // decoder that merely checked for complete records would accept them. The count in the packet
    // has to settle the length.
    for (size_t extra : {1u, 11u, 12u, 13u}) {
      Bytes longer = l.bytes;
      longer.resize(longer.size() + extra, 0);
      EXPECT_FALSE(l.decodes(longer.data(), longer.size())) << extra;
    }
  }
}

// A valid packet with one change that makes it hostile.
struct Hostile {
  std::string name;
  Bytes base;
  // Runs on a copy, leaving base valid for the check made before it.
  std::function<void(Bytes&)> spoil;
  std::function<bool(const uint8_t*, size_t)> decodes;
};

TEST(WireRecords, HostileFixedLayoutsAreDropped) {
  auto input_dec = [](const uint8_t* d, size_t n) { return InputMessage::decode(d, n).has_value(); };
  auto snap_dec = [](const uint8_t* d, size_t n) { return Snapshot::decode(d, n).has_value(); };
  auto fire_dec = [](const uint8_t* d, size_t n) { return FireMessage::decode(d, n).has_value(); };
  const Bytes in3 = input(3).encode();
  const Bytes in1 = input(1).encode();
  // snapshot with 2 weapons and 2 actors: private block at 10, its flags at
  // 94, widx 95, weapon count 96, used 106, actor count 107, records from 108
  const Bytes snap = snapshot(2, 2).encode();
  const Bytes shot = fire(2).encode();
  // Most rows change one field. Where a count is the target, the length is adjusted to match, as
  // in the rows with no frames or with four, so the count itself must be refused and not a missing
  // byte. Offsets add up from the layout: 108 + 13 + 11 is the weapon of the second actor, and 4 +
  // 12 + 4 the second coordinate of the second point.
  const std::vector<Hostile> cases = {
      {"input: wrong id", in1, [](Bytes& b) { b[0] = NetLink::C_EVENT; }, input_dec},
      {"input: no frames", in1, [](Bytes& b) { b[1] = 0; b.resize(6); }, input_dec},
      {"input: 4 frames", in3, [](Bytes& b) { b[1] = 4; b.resize(6 + 48, 0); }, input_dec},
      {"input: count larger than the frames present", in1, [](Bytes& b) { b[1] = 3; }, input_dec},
      {"input: count smaller than the frames present", in3, [](Bytes& b) { b[1] = 2; }, input_dec},
      {"input: unknown button bit", in1, [](Bytes& b) { b[6 + 5] |= 0x04; }, input_dec},
      {"snapshot: wrong id", snap, [](Bytes& b) { b[0] = NetLink::S_FIRE; }, snap_dec},
      {"snapshot: active byte 2", snap, [](Bytes& b) { b[9] = 2; }, snap_dec},
      {"snapshot: NaN position", snap, [](Bytes& b) { put_f32(b, 10, NaNf); }, snap_dec},
      {"snapshot: infinite velocity", snap, [](Bytes& b) { put_f32(b, 10 + 16, -INFf); }, snap_dec},
      {"snapshot: NaN stamina", snap, [](Bytes& b) { put_f32(b, 10 + 68, NaNf); }, snap_dec},
      {"snapshot: infinite slide direction", snap, [](Bytes& b) { put_f32(b, 10 + 56, INFf); }, snap_dec},
      {"snapshot: stance 3", snap, [](Bytes& b) { b[94] |= 3; }, snap_dec},
      {"snapshot: unknown movement flag", snap, [](Bytes& b) { b[94] |= 0x80; }, snap_dec},
      {"snapshot: slot past the weapons", snap, [](Bytes& b) { b[95] = 2; }, snap_dec},
      {"snapshot: weapon count past the bytes", snap, [](Bytes& b) { b[96] = 200; }, snap_dec},
      {"snapshot: more weapons than any loadout", snap,
       [](Bytes& b) {
         // Seventeen weapons need 15 more entries of 3 bytes. The 45 zeros go in after the two
         // existing entries, so the rest of the packet still lines up and the limit on weapons is
         // what rejects it.
         b[96] = 17;
         b.insert(b.begin() + 97 + 6, 45, 0);
       },
       snap_dec},
      {"snapshot: unknown streak bit", snap, [](Bytes& b) { b[106] |= 8; }, snap_dec},
      {"snapshot: actor count larger than the records", snap, [](Bytes& b) { b[107] = 3; }, snap_dec},
      {"snapshot: actor count 255", snap, [](Bytes& b) { b[107] = 255; }, snap_dec},
      {"snapshot: actor count smaller than the records", snap, [](Bytes& b) { b[107] = 1; }, snap_dec},
      {"snapshot: public weapon index past the table", snap, [](Bytes& b) { b[108 + 13 + 11] = 16; }, snap_dec},
      {"snapshot: public stance 3", snap, [](Bytes& b) { b[108 + 10] |= 3; }, snap_dec},
      {"snapshot: unknown public flag", snap, [](Bytes& b) { b[108 + 10] |= 0x80; }, snap_dec},
      {"fire: wrong id", shot, [](Bytes& b) { b[0] = NetLink::S_SNAP; }, fire_dec},
      {"fire: no points", shot, [](Bytes& b) { b[3] = 0; b.resize(4); }, fire_dec},
      {"fire: count larger than the points", shot, [](Bytes& b) { b[3] = 200; }, fire_dec},
      {"fire: weapon index past the table", shot, [](Bytes& b) { b[2] = 16; }, fire_dec},
      {"fire: turret with a weapon", shot, [](Bytes& b) { b[1] = 255; b[2] = 3; }, fire_dec},
      {"fire: NaN point", shot, [](Bytes& b) { put_f32(b, 4 + 12 + 4, NaNf); }, fire_dec},
      {"fire: infinite point", shot, [](Bytes& b) { put_f32(b, 4, INFf); }, fire_dec},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.name);
    // The unspoiled packet has to decode, so that the drop below is due to the change alone.
    ASSERT_TRUE(h.decodes(h.base.data(), h.base.size()));
    Bytes b = h.base;
    h.spoil(b);
    EXPECT_FALSE(h.decodes(b.data(), b.size()));
  }
}

TEST(WireRecords, UnknownBytePatternsOfKnownFieldsStillDecode) {
  // Values no encoder writes but that stay within their fields are taken and
  // clamped by the quantisers: a receiver must not drop them for that alone.
  Bytes snap = snapshot(0, 1).encode();
  // With no weapons the actor count sits at 101, so the first record starts here.
  size_t rec = 102;
  put_u16(snap, rec + 1, 0x8000);  // x of -32768
  snap[rec + 9] = 0x80;            // pitch -128
  std::optional<Snapshot> s = Snapshot::decode(snap);
  ASSERT_TRUE(s);
  // The pattern -32768 is read as -32767, the lowest step an encoder writes, which is -327.67 m.
  // The pitch of -128 likewise becomes -127, a quarter turn down.
  EXPECT_FLOAT_EQ(s->actors[0].position().x, -327.67f);
  EXPECT_NEAR(s->actors[0].pitch_rad(), -std::numbers::pi / 2.0, 1e-6);
}

}  // namespace
}  // namespace quorl
