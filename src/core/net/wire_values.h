// The reliable records of online play. Each travels as one Value in the value
// codec after its message id: the join request (C_JOIN), the welcome
// (S_WELCOME), the rejection (S_REJECT) and events both ways (S_EVENT,
// C_EVENT) with one payload shape per event kind.
//
// to_value() builds what a sender hands to NetLink::send_var. from_value()
// takes what a stranger sent and refuses it whole (nothing) unless it has
// exactly the expected shape: every element of the right kind (whole numbers
// as whole numbers; reals may come as whole numbers), reals and vectors
// finite, actor ids, teams, weapon indices, streak indices, states, modes and
// arenas within their tables. Names are cleaned on the way in.
#pragma once

#include "core/match/match.h"
#include "engine/core/value.h"
#include "engine/math/math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorl {

// A player name from outside: invalid UTF-8 and control characters removed,
// white space trimmed at both ends, cut to 16 characters, "Player" when
// nothing is left.
std::string clean_player_name(std::string_view raw);
inline constexpr size_t MAX_NAME_CHARS = 16;

// The value after the id byte of a reliable packet; nothing for a packet of
// one byte or less, or bytes the codec refuses.
std::optional<Value> reliable_value(const uint8_t* packet, size_t size);
inline std::optional<Value> reliable_value(const std::vector<uint8_t>& p) { return reliable_value(p.data(), p.size()); }

// C_JOIN. Only its shape is tested here (an array of at least three): the
// version must stay readable across versions, so the server compares it
// before anything else, and a later version may add elements.
struct JoinRequest {
  std::string version;  // "" when it is not a text
  std::string name;     // cleaned
  Value loadout;        // G::clean_loadout of what came (of {} for no dictionary), class clamped

  bool version_matches() const;
  Value to_value() const;
  static std::optional<JoinRequest> from_value(const Value& v);
};

// S_REJECT: one text.
struct RejectReason {
  static constexpr size_t MAX_CHARS = 200;
  static constexpr const char* FULL = "That match is full";

  std::string text;

  static RejectReason version_mismatch();  // "Version mismatch: server is v" and the version
  static RejectReason full() { return {FULL}; }
  Value to_value() const { return Value(text); }
  // A text; control characters removed, cut to MAX_CHARS characters.
  static std::optional<RejectReason> from_value(const Value& v);
};

// Weapon id -> rounds, as a dictionary on the wire.
using AmmoMap = std::map<std::string, int, std::less<>>;

// One actor of the welcome (12 elements, 13 with the perk) or of an ADD
// event (the first 4).
struct ActorEntry {
  int64_t id = 0;
  std::string name;
  int team = 0;
  bool bot = false;
  // the rest only in a full entry
  bool full = false;
  bool alive = false;
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  int kills = 0;
  int deaths = 0;
  int score = 0;
  int gun_rank = 0;
  int weapon = 0;  // weapon index of the first carried weapon
  // Travels as a 13th element when set; a text outside the perk table reads
  // as "" (not told).
  std::string perk;

  Value to_value() const;
  // An array of exactly 4, 12 or 13 elements.
  static std::optional<ActorEntry> from_value(const Value& v);
  bool operator==(const ActorEntry&) const = default;
};

// A standing sentry turret of the welcome.
struct TurretInfo {
  int64_t id = 0;
  int64_t owner = 0;
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  Value to_value() const;
  static std::optional<TurretInfo> from_value(const Value& v);
  bool operator==(const TurretInfo&) const = default;
};

// An ammunition box on the ground (the welcome and the DROP event).
struct DropInfo {
  int64_t id = 0;
  Vec3 pos{0.0f};
  AmmoMap ammo;
  Value to_value() const;
  static std::optional<DropInfo> from_value(const Value& v);
  bool operator==(const DropInfo&) const = default;
};

// S_WELCOME.
struct WelcomeData {
  std::string mode = "tdm";
  std::string map = "freight";
  double time = 0.0;
  std::string state = "lobby";
  double state_t = 0.0;
  std::array<int, 2> scores{0, 0};
  int64_t you = 0;
  std::vector<ActorEntry> actors;  // full entries only
  int64_t tick = 0;
  std::vector<TurretInfo> turrets;
  std::string code;  // "" when absent
  std::vector<DropInfo> drops;

  Value to_value() const;
  static std::optional<WelcomeData> from_value(const Value& v);
  bool operator==(const WelcomeData&) const = default;
};

// --- event payloads, in the order of Match::Ev (the variant index is the kind)

struct KillEvent {
  int64_t victim = 0;
  int64_t killer = -1;  // -1: no killer, or the victim itself
  int source = 0;       // DamageSource: a weapon index or a W_* source
  bool headshot = false;
  bool operator==(const KillEvent&) const = default;
};
struct SpawnEvent {
  int64_t id = 0;
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  int weapon = 0;
  bool operator==(const SpawnEvent&) const = default;
};
struct ScoreRow {
  int64_t id = 0;
  int kills = 0;
  int deaths = 0;
  int score = 0;
  int gun_rank = 0;
  bool operator==(const ScoreRow&) const = default;
};
struct ScoresEvent {
  static constexpr size_t MAX_ROWS = 255;
  double time_left = 0.0;
  std::array<int, 2> team{0, 0};
  std::array<double, 2> recon{-1.0, -1.0};  // seconds left, negative when expired
  std::vector<ScoreRow> rows;
  bool operator==(const ScoresEvent&) const = default;
};
struct StateEvent {
  std::string state;
  double time_left = 0.0;
  double warmup = 0.0;
  bool operator==(const StateEvent&) const = default;
};
struct AddEvent {
  int64_t id = 0;
  std::string name;
  int team = 0;
  bool bot = false;
  bool operator==(const AddEvent&) const = default;
};
struct RemoveEvent {
  int64_t id = 0;
  bool operator==(const RemoveEvent&) const = default;
};
struct StreakEvent {
  int64_t id = 0;
  int streak = 0;
  Vec3 target{0.0f};
  // the sentry's [turret id, position, yaw]; absent for the others
  std::optional<TurretInfo> sentry;  // owner is not carried: it is `id`
  bool operator==(const StreakEvent&) const = default;
};
struct ExplodeEvent {
  Vec3 pos{0.0f};
  bool operator==(const ExplodeEvent&) const = default;
};
struct GrenadeEvent {
  int64_t owner = 0;
  Vec3 origin{0.0f};
  Vec3 vel{0.0f};
  bool operator==(const GrenadeEvent&) const = default;
};
struct DamageEvent {
  int64_t victim = 0;
  Vec3 from{0.0f};
  double damage = 0.0;
  bool operator==(const DamageEvent&) const = default;
};
struct EndEvent {
  int team = -1;
  int64_t actor = -1;
  bool operator==(const EndEvent&) const = default;
};
struct HitmarkEvent {
  bool killed = false;
  bool headshot = false;
  bool operator==(const HitmarkEvent&) const = default;
};
struct TurretEvent {
  int64_t id = 0;
  bool operator==(const TurretEvent&) const = default;
};
struct LoadoutEvent {
  Value loadout;  // G::clean_loadout of what came, class clamped
  bool operator==(const LoadoutEvent&) const = default;
};
struct StreakReqEvent {
  int streak = 0;
  Vec3 target{0.0f};
  bool operator==(const StreakReqEvent&) const = default;
};
struct BackroomsEvent {
  bool enter = false;
  bool operator==(const BackroomsEvent&) const = default;
};
struct ResetEvent {
  bool operator==(const ResetEvent&) const = default;
};
struct DropEvent {
  DropInfo drop;
  bool operator==(const DropEvent&) const = default;
};
struct PickupEvent {
  int64_t drop = 0;
  int64_t taker = 0;
  int rounds = 0;
  bool operator==(const PickupEvent&) const = default;
};

using EventPayload =
    std::variant<KillEvent, SpawnEvent, ScoresEvent, StateEvent, AddEvent, RemoveEvent, StreakEvent, ExplodeEvent,
                 GrenadeEvent, DamageEvent, EndEvent, HitmarkEvent, TurretEvent, LoadoutEvent, StreakReqEvent,
                 BackroomsEvent, ResetEvent, DropEvent, PickupEvent>;

// S_EVENT and C_EVENT: [kind, data].
struct EventMessage {
  using Ev = Match::Ev;
  static constexpr int KIND_COUNT = static_cast<int>(std::variant_size_v<EventPayload>);

  EventPayload payload;

  Ev kind() const { return static_cast<Ev>(payload.index()); }
  // Kinds that only a client sends (LOADOUT, STREAK_REQ, BACKROOMS).
  static bool client_kind(Ev k);
  // The data array of this payload.
  Value data() const;
  Value to_value() const;
  static std::optional<EventMessage> from_value(const Value& v);
  // The data array of `kind` checked against its shape.
  static std::optional<EventMessage> from_parts(Ev kind, const Value& data);
  // The packet with its id byte: nothing unless the id is S_EVENT (from the
  // server) or C_EVENT (from a client) and the kind is one that side sends.
  static std::optional<EventMessage> from_server(const uint8_t* packet, size_t size);
  static std::optional<EventMessage> from_client(const uint8_t* packet, size_t size);

  template <typename T>
  const T* as() const {
    return std::get_if<T>(&payload);
  }
  bool operator==(const EventMessage&) const = default;
};

}  // namespace quorl
