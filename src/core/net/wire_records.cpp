/*
 * Packs command frames, actor states, snapshots, shots and voice into fixed byte layouts and reads
 * them back. The bytes name no field, so a reader must take fields in exactly the order and width
 * its writer used; change both together. Nested records share one ByteReader: a snapshot reads its
 * header, then the private block, then the public records, each starting where the last one
 * stopped. Readers give nothing as soon as a check fails, so a caller gets a whole record or none.
 * Reals are quantised in from_commands and set_view_tick, and widened again in the accessors.
 */
#include "core/net/wire_records.h"

#include "core/net/net_link.h"
#include "core/net/wire_quant.h"
#include "engine/core/convert.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

// One NaN or infinite component fails the whole vector. read_vec does not check, so its callers
// must.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void write_vec(ByteWriter& b, const Vec3& v) {
  b.f32(v.x);
  b.f32(v.y);
  b.f32(v.z);
}

Vec3 read_vec(ByteReader& b) {
  // Named locals fix the order of the reads. As constructor arguments the three calls could run in
  // any order and swap the axes.
  float x = b.f32();
  float y = b.f32();
  float z = b.f32();
  return Vec3(x, y, z);
}

// Saturates instead of wrapping: for a uint8_t field 300 becomes 255 and -5 becomes 0.
template <typename T>
T clamp_to(int64_t v) {
  return int_to_int<T>(v);
}

}  // namespace

// --- CmdFrame --------------------------------------------------------------

CmdFrame CmdFrame::from_commands(uint32_t seq, const ActorCommands& c) {
  CmdFrame f;
  f.seq = seq;
  // One bit per command, so fire (1) with jump (8) travels as 9.
  f.buttons = static_cast<uint16_t>((c.c_fire ? B_FIRE : 0) | (c.c_ads ? B_ADS : 0) | (c.c_sprint ? B_SPRINT : 0) |
                                    (c.c_jump ? B_JUMP : 0) | (c.c_stance_tap ? B_STANCE_TAP : 0) |
                                    (c.c_stance_hold ? B_STANCE_HOLD : 0) | (c.c_reload ? B_RELOAD : 0) |
                                    (c.c_switch ? B_SWITCH : 0) | (c.c_melee ? B_MELEE : 0) |
                                    (c.c_grenade ? B_GRENADE : 0));
  // Quantising loses a little: 0.5 * 127 = 63.5 rounds to 64, which reads back as about 0.504.
  f.move_x = WireQuant::move(c.c_move.x);
  f.move_y = WireQuant::move(c.c_move.y);
  f.yaw = WireQuant::yaw(c.yaw);
  // The look limit is not applied here but on decoding: a pitch of 1.5 travels as 31290 and comes
  // back as 1.45.
  f.pitch = WireQuant::cmd_pitch(c.pitch);
  return f;
}

void CmdFrame::apply_to(ActorCommands& c) const {
  c.c_move = move();
  c.yaw = yaw_rad();
  c.pitch = pitch_rad();
  c.c_fire = buttons & B_FIRE;
  c.c_ads = buttons & B_ADS;
  c.c_sprint = buttons & B_SPRINT;
  c.c_jump = buttons & B_JUMP;
  c.c_stance_tap = buttons & B_STANCE_TAP;
  c.c_stance_hold = buttons & B_STANCE_HOLD;
  c.c_reload = buttons & B_RELOAD;
  c.c_switch = buttons & B_SWITCH;
  c.c_melee = buttons & B_MELEE;
  c.c_grenade = buttons & B_GRENADE;
}

Vec2 CmdFrame::move() const { return Vec2(WireQuant::move_of(move_x), WireQuant::move_of(move_y)); }
float CmdFrame::yaw_rad() const { return WireQuant::yaw_of(yaw); }
float CmdFrame::pitch_rad() const { return WireQuant::cmd_pitch_of(pitch); }

// 4 + 2 + 1 + 1 + 2 + 2 = 12 bytes, which must stay equal to SIZE, as the length checks count on
// it.
void CmdFrame::write(ByteWriter& b) const {
  b.u32(seq);
  b.u16(buttons);
  b.i8(move_x);
  b.i8(move_y);
  b.u16(yaw);
  b.i16(pitch);
}

std::optional<CmdFrame> CmdFrame::read(ByteReader& b) {
  if (b.remaining() < SIZE) return std::nullopt;
  CmdFrame f;
  f.seq = b.u32();
  f.buttons = b.u16();
  f.move_x = b.i8();
  f.move_y = b.i8();
  f.yaw = b.u16();
  f.pitch = b.i16();
  // Any bit outside B_ALL refuses the frame: 1024 & ~1023 leaves 1024.
  if (!b.ok() || (f.buttons & ~B_ALL) != 0) return std::nullopt;
  return f;
}

// --- InputMessage ------------------------------------------------------------

void InputMessage::set_view_tick(double ticks) { view_tick = WireQuant::view_tick(ticks); }
// Gives the tick as sent, rounded down to 1/256: 10.3 was stored as 2636 and returns 10.296875.
double InputMessage::view_tick_ticks() const { return WireQuant::view_tick_of(view_tick); }

std::vector<uint8_t> InputMessage::encode() const {
  // An empty vector is the sign of failure, so callers must test for it before sending.
  if (frames.empty() || frames.size() > MAX_FRAMES) return {};
  ByteWriter b(HEADER + CmdFrame::SIZE * frames.size());
  b.u8(NetLink::C_INPUT);
  b.u8(static_cast<uint8_t>(frames.size()));
  b.u32(view_tick);
  // Frames go out in vector order; nothing sorts them, so the caller must already hold them newest
  // first.
  for (const CmdFrame& f : frames) f.write(b);
  return b.take();
}

std::optional<InputMessage> InputMessage::decode(const uint8_t* data, size_t size) {
  ByteReader b(data, size);
  if (b.remaining() < HEADER || b.u8() != NetLink::C_INPUT) return std::nullopt;
  size_t n = b.u8();
  InputMessage m;
  m.view_tick = b.u32();
  // The length must match exactly: a count of 2 needs 24 bytes after the header, no more and no
  // fewer.
  if (n < 1 || n > MAX_FRAMES || b.remaining() != CmdFrame::SIZE * n) return std::nullopt;
  for (size_t i = 0; i < n; ++i) {
    std::optional<CmdFrame> f = CmdFrame::read(b);
    // One bad frame drops the whole message, including the frames read before it.
    if (!f) return std::nullopt;
    m.frames.push_back(*f);
  }
  return m;
}

// --- ActorPrivateState -------------------------------------------------------

uint8_t ActorPrivateState::flags() const {
  // A stance of 3 is refused by read(), and a larger one would spill into the flag bits, so it is
  // held to 0..2.
  int st = std::clamp(static_cast<int>(move.stance), 0, 2);
  return static_cast<uint8_t>(st | (move.sprinting ? F_SPRINTING : 0) | (move.diving ? F_DIVING : 0) |
                              (move.grounded ? F_GROUNDED : 0) | (move.vault_mantle ? F_VAULT_MANTLE : 0) |
                              (move.was_on_floor ? F_WAS_ON_FLOOR : 0));
}

// The fixed part is 21 floats (84 bytes), three bytes for flags, slot and count, and four at the
// end: 91, which is BASE_SIZE. A new field must change that constant and read() too.
void ActorPrivateState::write(ByteWriter& b) const {
  const ActorState& s = move;
  write_vec(b, s.pos);
  write_vec(b, s.vel);
  write_vec(b, s.vault_from);
  write_vec(b, s.vault_to);
  b.f32(s.slide_t);
  b.f32(s.slide_dir.x);
  b.f32(s.slide_dir.z);
  b.f32(s.slide_cd);
  b.f32(s.dive_recover);
  b.f32(s.stamina);
  b.f32(s.vault_t);
  b.f32(s.vault_dur);
  b.f32(s.vault_top);
  b.u8(flags());
  size_t w = std::min(ammo.size(), MAX_WEAPONS);
  // The slot is clamped to the list as sent, because read() refuses one past it: slot 5 of 3
  // weapons goes out as 2. An empty list is handled apart, since std::clamp with an upper bound of
  // -1 would be undefined.
  b.u8(clamp_to<uint8_t>(w == 0 ? 0 : std::clamp<int64_t>(widx, 0, static_cast<int64_t>(w) - 1)));
  b.u8(static_cast<uint8_t>(w));
  for (size_t i = 0; i < w; ++i) {
    b.u8(clamp_to<uint8_t>(ammo[i].mag));
    b.u16(clamp_to<uint16_t>(ammo[i].reserve));
  }
  b.u8(clamp_to<uint8_t>(grenades));
  b.u16(clamp_to<uint16_t>(pts));
  // Masks off unknown bits, which would make the receiver refuse the record.
  b.u8(static_cast<uint8_t>(used & (USED_RECON | USED_ARTILLERY | USED_SENTRY)));
}

std::optional<ActorPrivateState> ActorPrivateState::read(ByteReader& b) {
  // Covers the block with no weapons; the extra bytes of a weapon list are checked once its count
  // is known.
  if (b.remaining() < BASE_SIZE) return std::nullopt;
  ActorPrivateState p;
  ActorState& s = p.move;
  s.pos = read_vec(b);
  s.vel = read_vec(b);
  s.vault_from = read_vec(b);
  s.vault_to = read_vec(b);
  s.slide_t = b.f32();
  float sdx = b.f32();
  float sdz = b.f32();
  s.slide_dir = Vec3(sdx, 0.0f, sdz);
  s.slide_cd = b.f32();
  s.dive_recover = b.f32();
  s.stamina = b.f32();
  s.vault_t = b.f32();
  s.vault_dur = b.f32();
  s.vault_top = b.f32();
  // slide_dir is missing from this list because it is tested as a vector below.
  const float reals[] = {s.slide_t, s.slide_cd, s.dive_recover, s.stamina, s.vault_t, s.vault_dur, s.vault_top};
  if (!finite(s.pos) || !finite(s.vel) || !finite(s.vault_from) || !finite(s.vault_to) || !finite(s.slide_dir) ||
      !std::all_of(std::begin(reals), std::end(reals), [](float v) { return std::isfinite(v); }))
    return std::nullopt;

  uint8_t fl = b.u8();
  if ((fl & F_STANCE) == 3 || (fl & 0x80) != 0) return std::nullopt;
  s.stance = static_cast<G::Stance>(fl & F_STANCE);
  s.sprinting = fl & F_SPRINTING;
  s.diving = fl & F_DIVING;
  s.grounded = fl & F_GROUNDED;
  s.vault_mantle = fl & F_VAULT_MANTLE;
  s.was_on_floor = fl & F_WAS_ON_FLOOR;

  p.widx = b.u8();
  size_t w = b.u8();
  // Three bytes for each weapon plus four for grenades, points and streaks. More may follow, since
  // in a snapshot the public records come next, so this is no equality test.
  if (!b.ok() || w > MAX_WEAPONS || b.remaining() < 3 * w + 4) return std::nullopt;
  // With no weapons the slot must be 0, otherwise below the count, just as write() leaves it.
  if (w == 0 ? p.widx != 0 : static_cast<size_t>(p.widx) >= w) return std::nullopt;
  p.ammo.reserve(w);
  for (size_t i = 0; i < w; ++i) {
    WeaponAmmo a;
    a.mag = b.u8();
    a.reserve = b.u16();
    p.ammo.push_back(a);
  }
  p.grenades = b.u8();
  p.pts = b.u16();
  p.used = b.u8();
  if (!b.ok() || (p.used & ~(USED_RECON | USED_ARTILLERY | USED_SENTRY)) != 0) return std::nullopt;
  return p;
}

// --- ActorPublicState --------------------------------------------------------

Vec3 ActorPublicState::position() const {
  return Vec3(WireQuant::pos_of(pos[0]), WireQuant::pos_of(pos[1]), WireQuant::pos_of(pos[2]));
}
float ActorPublicState::yaw_rad() const { return WireQuant::yaw_of(yaw); }
float ActorPublicState::pitch_rad() const { return WireQuant::pub_pitch_of(pitch); }
float ActorPublicState::hp() const { return WireQuant::health_of(health); }

void ActorPublicState::write(ByteWriter& b) const {
  b.u8(id);
  for (int16_t c : pos) b.i16(c);
  b.u16(yaw);
  b.i8(pitch);
  b.u8(flags);
  b.u8(weapon);
  b.u8(health);
}

std::optional<ActorPublicState> ActorPublicState::read(ByteReader& b) {
  if (b.remaining() < SIZE) return std::nullopt;
  uint8_t id = b.u8();
  // The id is split off so that read_body can also serve a caller that has already taken that
  // byte.
  return read_body(id, b);
}

std::optional<ActorPublicState> ActorPublicState::read_body(uint8_t id, ByteReader& b) {
  if (b.remaining() < SIZE - 1) return std::nullopt;
  ActorPublicState s;
  s.id = id;
  for (int16_t& c : s.pos) c = b.i16();
  s.yaw = b.u16();
  s.pitch = b.i8();
  s.flags = b.u8();
  s.weapon = b.u8();
  s.health = b.u8();
  // A weapon that passes can index G::WEAPON_IDS directly.
  if (!b.ok() || (s.flags & F_STANCE) == 3 || (s.flags & 0x80) != 0 || s.weapon >= G::WEAPON_IDS.size())
    return std::nullopt;
  return s;
}

// --- Snapshot ----------------------------------------------------------------

std::vector<uint8_t> Snapshot::encode_public(const std::vector<ActorPublicState>& actors) {
  // The count travels in one byte, so actors past the 255th are left out without any sign.
  size_t n = std::min(actors.size(), MAX_ACTORS);
  ByteWriter b(1 + ActorPublicState::SIZE * n);
  b.u8(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) actors[i].write(b);
  return b.take();
}

// `public_block` must come from encode_public: its first byte is the actor count that decode()
// expects right after the private block. The same block can serve all receivers of a tick.
std::vector<uint8_t> Snapshot::encode(uint32_t tick, uint32_t ack, bool active, const ActorPrivateState& me,
                                      const std::vector<uint8_t>& public_block) {
  ByteWriter b(HEADER + me.size() + public_block.size());
  b.u8(NetLink::S_SNAP);
  b.u32(tick);
  b.u32(ack);
  b.u8(active ? 1 : 0);
  me.write(b);
  b.bytes(public_block);
  return b.take();
}

std::vector<uint8_t> Snapshot::encode() const { return encode(tick, ack, active, me, encode_public(actors)); }

std::optional<Snapshot> Snapshot::decode(const uint8_t* data, size_t size) {
  ByteReader b(data, size);
  if (b.remaining() < HEADER || b.u8() != NetLink::S_SNAP) return std::nullopt;
  Snapshot s;
  s.tick = b.u32();
  s.ack = b.u32();
  uint8_t active = b.u8();
  // Only 0 and 1 are taken, so that encoding the snapshot again gives the same byte.
  if (active > 1) return std::nullopt;
  s.active = active == 1;
  std::optional<ActorPrivateState> me = ActorPrivateState::read(b);
  if (!me) return std::nullopt;
  s.me = std::move(*me);
  size_t n = b.u8();
  // The private block vouches only for its own bytes, so the count may be missing; ok() is tested
  // before the count is used.
  if (!b.ok() || b.remaining() != ActorPublicState::SIZE * n) return std::nullopt;
  s.actors.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::optional<ActorPublicState> a = ActorPublicState::read(b);
    if (!a) return std::nullopt;
    s.actors.push_back(*a);
  }
  return s;
}

// --- FireMessage -------------------------------------------------------------

std::vector<uint8_t> FireMessage::encode() const {
  if (points.empty() || points.size() > MAX_POINTS) return {};
  ByteWriter b(HEADER + 12 * points.size());
  b.u8(NetLink::S_FIRE);
  b.u8(shooter);
  b.u8(weapon);
  b.u8(static_cast<uint8_t>(points.size()));
  for (const Vec3& p : points) write_vec(b, p);
  return b.take();
}

std::optional<FireMessage> FireMessage::decode(const uint8_t* data, size_t size) {
  ByteReader b(data, size);
  if (b.remaining() < HEADER || b.u8() != NetLink::S_FIRE) return std::nullopt;
  FireMessage m;
  m.shooter = b.u8();
  m.weapon = b.u8();
  size_t n = b.u8();
  // No upper bound is needed, as a one-byte count cannot exceed MAX_POINTS.
  if (n < 1 || b.remaining() != 12 * n) return std::nullopt;
  // Shooter 255 means a turret, which must carry weapon 0; any other shooter needs an index within
  // the table.
  if (m.from_turret() ? m.weapon != 0 : m.weapon >= G::WEAPON_IDS.size()) return std::nullopt;
  m.points.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Vec3 p = read_vec(b);
    if (!finite(p)) return std::nullopt;
    m.points.push_back(p);
  }
  if (!b.ok()) return std::nullopt;
  return m;
}

// --- VoicePacket -------------------------------------------------------------

std::vector<uint8_t> VoicePacket::encode() const {
  ByteWriter b(2 + samples.size());
  b.u16(rate);
  b.bytes(samples);
  return b.take();
}

std::vector<uint8_t> VoicePacket::encode_client() const {
  // Leaves room for 2000 - 3 = 1997 samples at most.
  if (1 + 2 + samples.size() > MAX_RELAY_BYTES) return {};
  ByteWriter b(3 + samples.size());
  b.u8(NetLink::C_VOICE);
  b.bytes(encode());
  return b.take();
}

std::optional<VoicePacket> VoicePacket::decode(const uint8_t* data, size_t size) {
  if (size < MIN_BYTES || size > MAX_BYTES) return std::nullopt;
  ByteReader b(data, size);
  VoicePacket v;
  v.rate = b.u16();
  if (v.rate < MIN_RATE || v.rate > MAX_RATE) return std::nullopt;
  v.samples = b.bytes(b.remaining());
  if (!b.ok()) return std::nullopt;
  return v;
}

std::optional<VoicePacket> VoicePacket::decode_client(const uint8_t* data, size_t size) {
  if (size < 1 || data[0] != NetLink::C_VOICE) return std::nullopt;
  // Without the id byte, decode() applies its own limits, so a whole packet of 4 to 2000 bytes
  // passes.
  return decode(data + 1, size - 1);
}

std::optional<std::vector<uint8_t>> VoicePacket::relay(uint8_t speaker, const uint8_t* data, size_t size) {
  // The size test comes first so that data[0] exists. The rate is not looked at here;
  // HeardVoice::decode checks it on the receiving side.
  if (size < 1 + MIN_BYTES || size > MAX_RELAY_BYTES || data[0] != NetLink::C_VOICE) return std::nullopt;
  ByteWriter b(size + 1);
  b.u8(NetLink::S_VOICE);
  b.u8(speaker);
  b.bytes(data + 1, size - 1);
  return b.take();
}

std::optional<HeardVoice> HeardVoice::decode(const uint8_t* data, size_t size) {
  // The smallest packet is 5 bytes: id, speaker, two for the rate and one sample.
  if (size <= 4 || data[0] != NetLink::S_VOICE) return std::nullopt;
  std::optional<VoicePacket> v = VoicePacket::decode(data + 2, size - 2);
  if (!v) return std::nullopt;
  return HeardVoice{data[1], std::move(*v)};
}

}  // namespace quorl
