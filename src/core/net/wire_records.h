// The unreliable records of online play: fixed little-endian layouts that
// start with their message id. Command frames and input messages go from a
// client to the server; snapshots, fire messages and relayed voice from the
// server to its clients.
//
// Records hold the fields as they travel (quantised where the layout
// quantises), so writing a decoded record gives back the same bytes; the
// decoded reals come from the accessors. Every decoder takes bytes from
// strangers: a record that is shorter or longer than its layout, or that holds
// a value outside its range (a stance of 3, a weapon index past the table, a
// non-finite real, an unknown flag bit), is refused whole.
#pragma once

#include "core/actor/actor_commands.h"
#include "core/actor/actor_state.h"
#include "core/config/g.h"
#include "engine/io/byte_reader.h"
#include "engine/io/byte_writer.h"
#include "engine/math/math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorl {

// One step of a client's commands (12 bytes).
struct CmdFrame {
  static constexpr size_t SIZE = 12;
  // buttons
  static constexpr uint16_t B_FIRE = 1;
  static constexpr uint16_t B_ADS = 2;
  static constexpr uint16_t B_SPRINT = 4;
  static constexpr uint16_t B_JUMP = 8;
  static constexpr uint16_t B_STANCE_TAP = 16;
  static constexpr uint16_t B_STANCE_HOLD = 32;
  static constexpr uint16_t B_RELOAD = 64;
  static constexpr uint16_t B_SWITCH = 128;
  static constexpr uint16_t B_MELEE = 256;
  static constexpr uint16_t B_GRENADE = 512;
  static constexpr uint16_t B_ALL = 1023;

  uint32_t seq = 0;
  uint16_t buttons = 0;
  int8_t move_x = 0;
  int8_t move_y = 0;
  uint16_t yaw = 0;
  int16_t pitch = 0;

  // The frame of sequence number `seq` for these commands (c_streak never travels).
  static CmdFrame from_commands(uint32_t seq, const ActorCommands& c);
  // Writes the decoded move, look and the ten buttons into `c`; c_streak is
  // left alone. A client applies its own frame this way too, so it predicts
  // with exactly what the server will use.
  void apply_to(ActorCommands& c) const;
  Vec2 move() const;
  float yaw_rad() const;
  float pitch_rad() const;  // within +-1.45

  void write(ByteWriter& b) const;
  // Nothing when fewer than 12 bytes remain or a button bit above 512 is set.
  static std::optional<CmdFrame> read(ByteReader& b);
  bool operator==(const CmdFrame&) const = default;
};

// C_INPUT: the view tick and one to three frames, newest first.
struct InputMessage {
  static constexpr size_t HEADER = 6;
  static constexpr size_t MAX_FRAMES = 3;

  uint32_t view_tick = 0;  // quantised (1/256 tick)
  std::vector<CmdFrame> frames;

  void set_view_tick(double ticks);
  double view_tick_ticks() const;

  // Empty unless it holds 1 to 3 frames.
  std::vector<uint8_t> encode() const;
  // The whole packet, id byte included: exactly 6 + 12 n bytes for n of 1 to 3.
  static std::optional<InputMessage> decode(const uint8_t* data, size_t size);
  static std::optional<InputMessage> decode(const std::vector<uint8_t>& p) { return decode(p.data(), p.size()); }
  bool operator==(const InputMessage&) const = default;
};

// Magazine and reserve of one carried weapon.
struct WeaponAmmo {
  int mag = 0;
  int reserve = 0;
  bool operator==(const WeaponAmmo&) const = default;
};

// What only the owner of an actor needs to correct its prediction
// (91 + 3 w bytes for w carried weapons).
struct ActorPrivateState {
  static constexpr size_t BASE_SIZE = 91;
  // More than any loadout carries; a longer list is refused.
  static constexpr size_t MAX_WEAPONS = 16;
  // movement flags besides the stance in bits 0 and 1
  static constexpr uint8_t F_STANCE = 3;
  static constexpr uint8_t F_SPRINTING = 4;
  static constexpr uint8_t F_DIVING = 8;
  static constexpr uint8_t F_GROUNDED = 16;
  static constexpr uint8_t F_VAULT_MANTLE = 32;
  static constexpr uint8_t F_WAS_ON_FLOOR = 64;
  // used scorestreaks
  static constexpr uint8_t USED_RECON = 1;
  static constexpr uint8_t USED_ARTILLERY = 2;
  static constexpr uint8_t USED_SENTRY = 4;

  // The movement state; slide_dir travels without its y, which reads as 0.
  ActorState move;
  int widx = 0;  // slot of the current weapon
  std::vector<WeaponAmmo> ammo;  // slot order
  int grenades = 0;
  int pts = 0;  // streak points
  uint8_t used = 0;

  size_t size() const { return BASE_SIZE + 3 * ammo.size(); }
  uint8_t flags() const;
  // Whole numbers are clamped into their fields; at most MAX_WEAPONS weapons.
  void write(ByteWriter& b) const;
  // Nothing when the block does not fit in what remains, a real is not
  // finite, the stance is 3, a flag bit is unknown, the weapon count is over
  // MAX_WEAPONS, the slot is past the list or an unknown streak bit is set.
  static std::optional<ActorPrivateState> read(ByteReader& b);
  bool operator==(const ActorPrivateState&) const = default;
};

// What every client needs to show an actor (13 bytes).
struct ActorPublicState {
  static constexpr size_t SIZE = 13;
  static constexpr uint8_t F_STANCE = 3;
  static constexpr uint8_t F_SPRINTING = 4;
  static constexpr uint8_t F_AIMING = 8;
  static constexpr uint8_t F_SLIDING = 16;
  static constexpr uint8_t F_ALIVE = 32;
  static constexpr uint8_t F_BACKROOMS = 64;

  uint8_t id = 0;  // low 8 bits of the actor id
  std::array<int16_t, 3> pos{};  // centimetres
  uint16_t yaw = 0;
  int8_t pitch = 0;
  uint8_t flags = 0;
  uint8_t weapon = 0;  // weapon index
  uint8_t health = 0;

  // decoded
  Vec3 position() const;
  float yaw_rad() const;
  float pitch_rad() const;
  G::Stance stance() const { return static_cast<G::Stance>(flags & F_STANCE); }
  bool sprinting() const { return flags & F_SPRINTING; }
  bool aiming() const { return flags & F_AIMING; }
  bool sliding() const { return flags & F_SLIDING; }
  bool alive() const { return flags & F_ALIVE; }
  bool in_backrooms() const { return flags & F_BACKROOMS; }
  float hp() const;

  void write(ByteWriter& b) const;
  static std::optional<ActorPublicState> read(ByteReader& b);
  // The 12 bytes that follow the id byte.
  static std::optional<ActorPublicState> read_body(uint8_t id, ByteReader& b);
  bool operator==(const ActorPublicState&) const = default;
};

// S_SNAP: 102 + 3 w + 13 N bytes.
struct Snapshot {
  static constexpr size_t HEADER = 10;
  static constexpr size_t MAX_ACTORS = 255;

  uint32_t tick = 0;
  uint32_t ack = 0;
  bool active = false;
  ActorPrivateState me;
  std::vector<ActorPublicState> actors;

  size_t size() const { return HEADER + me.size() + 1 + ActorPublicState::SIZE * actors.size(); }
  std::vector<uint8_t> encode() const;
  // The server writes the count and public records once per tick ...
  static std::vector<uint8_t> encode_public(const std::vector<ActorPublicState>& actors);
  // ... and puts each receiver's own part in front of them.
  static std::vector<uint8_t> encode(uint32_t tick, uint32_t ack, bool active, const ActorPrivateState& me,
                                     const std::vector<uint8_t>& public_block);
  // The whole packet; refused whole unless every record is complete and
  // nothing follows the last one.
  static std::optional<Snapshot> decode(const uint8_t* data, size_t size);
  static std::optional<Snapshot> decode(const std::vector<uint8_t>& p) { return decode(p.data(), p.size()); }
  bool operator==(const Snapshot&) const = default;
};

// S_FIRE: one shot of an actor (one point per pellet) or of a sentry turret
// (tracer start and end).
struct FireMessage {
  static constexpr size_t HEADER = 4;
  static constexpr uint8_t TURRET = 255;
  static constexpr size_t MAX_POINTS = 255;

  uint8_t shooter = 0;  // low 8 bits of the actor id, TURRET for a turret
  uint8_t weapon = 0;   // weapon index, 0 for a turret
  std::vector<Vec3> points;

  bool from_turret() const { return shooter == TURRET; }
  // Empty unless it holds 1 to 255 points.
  std::vector<uint8_t> encode() const;
  // Exactly 4 + 12 n bytes, n at least 1, finite points, a weapon in the
  // table (0 for a turret).
  static std::optional<FireMessage> decode(const uint8_t* data, size_t size);
  static std::optional<FireMessage> decode(const std::vector<uint8_t>& p) { return decode(p.data(), p.size()); }
  bool operator==(const FireMessage&) const = default;
};

// Captured voice: the sample rate and one companded byte per mono sample.
struct VoicePacket {
  static constexpr size_t MIN_BYTES = 3;        // rate and one sample
  static constexpr size_t MAX_RELAY_BYTES = 2000;  // a C_VOICE packet, id byte included
  static constexpr size_t MAX_BYTES = MAX_RELAY_BYTES - 1;
  static constexpr int MIN_RATE = 6000;
  static constexpr int MAX_RATE = 24000;

  uint16_t rate = 0;
  std::vector<uint8_t> samples;

  std::vector<uint8_t> encode() const;  // the packet alone
  // C_VOICE and the packet; empty when it would be over MAX_RELAY_BYTES.
  std::vector<uint8_t> encode_client() const;
  // The packet alone: 3 to MAX_BYTES bytes, a rate within 6000..24000 Hz.
  static std::optional<VoicePacket> decode(const uint8_t* data, size_t size);
  static std::optional<VoicePacket> decode_client(const uint8_t* data, size_t size);

  // The server's relay of a C_VOICE packet, which it does not decode:
  // S_VOICE, the speaker byte, then the packet as received. Nothing for a
  // packet that is not C_VOICE, is over MAX_RELAY_BYTES or carries less than
  // MIN_BYTES.
  static std::optional<std::vector<uint8_t>> relay(uint8_t speaker, const uint8_t* data, size_t size);

  bool operator==(const VoicePacket&) const = default;
};

// A relayed voice packet as a client hears it (S_VOICE).
struct HeardVoice {
  uint8_t speaker = 0;  // low 8 bits of the speaker's actor id
  VoicePacket packet;

  // More than 4 bytes, the id S_VOICE, then a packet that decodes.
  static std::optional<HeardVoice> decode(const uint8_t* data, size_t size);
  bool operator==(const HeardVoice&) const = default;
};

}  // namespace quorl
