/*
 * Turns join requests, rejections, the welcome and game events into generic Values and back.
 * Incoming bytes go through reliable_value, which skips the id byte and decodes the rest, and then
 * through a from_value that checks kind, range and length element by element. The small readers at
 * the top return nothing on a bad element, and their callers then refuse the whole message, while
 * names and other shown text are cleaned and cut instead. For events the index of the payload
 * variant is the kind on the wire; it selects a data_of overload when writing and an entry of
 * PARSERS when reading, so enum, variant and table must keep one order.
 */
#include "core/net/wire_values.h"

#include "core/config/g.h"
#include "core/net/net_link.h"
#include "engine/core/convert.h"
#include "engine/core/utf8.h"
#include "engine/io/value_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace quorl {

// Ties the count to PICKUP as the last kind. A kind added after it must be named here too, or this
// check no longer covers the end of the enum.
static_assert(EventMessage::KIND_COUNT == static_cast<int>(Match::Ev::PICKUP) + 1);

namespace {

using Array = Value::Array;
using Ev = Match::Ev;

// Object ids are held in 64 bits, but from a peer only 0 to 2147483647 is accepted.
constexpr int64_t MAX_OBJECT_ID = std::numeric_limits<int32_t>::max();

// --- element readers: nothing unless the element has the expected kind and range

std::optional<int64_t> whole(const Value& v) {
  if (!v.is_int()) return std::nullopt;
  return v.as_int();
}

// Both bounds are inclusive, so callers with a table pass its size minus one.
std::optional<int64_t> whole_in(const Value& v, int64_t lo, int64_t hi) {
  std::optional<int64_t> i = whole(v);
  if (!i || *i < lo || *i > hi) return std::nullopt;
  return i;
}

// Statistics: any whole number, saturated into an int.
std::optional<int> count(const Value& v) {
  std::optional<int64_t> i = whole(v);
  if (!i) return std::nullopt;
  return int_to_int<int>(*i);
}

std::optional<double> real(const Value& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.as_float();
  // NaN and infinities stop here, so times, damage and angles built on this reader are finite.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// A real kept as the game's float (saturating beyond its range).
std::optional<float> real_f(const Value& v) {
  std::optional<double> d = real(v);
  if (!d) return std::nullopt;
  return real_to_float(*d);
}

std::optional<Vec3> vec(const Value& v) {
  if (!v.is_vec3()) return std::nullopt;
  Vec3 p = v.as_vec3();
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
  return p;
}

std::optional<bool> boolean(const Value& v) {
  if (!v.is_bool()) return std::nullopt;
  return v.as_bool();
}

std::optional<std::string> text(const Value& v) {
  if (!v.is_string()) return std::nullopt;
  return v.as_string();
}

// Actor ids start at 1, so 0 and -1 are refused; fields that may name nobody use actor_or_none.
std::optional<int64_t> actor_id(const Value& v) { return whole_in(v, 1, Match::MAX_ACTOR_ID); }

// An actor id, or -1 for none.
std::optional<int64_t> actor_or_none(const Value& v) {
  if (v.is_int() && v.as_int() == -1) return int64_t{-1};
  return actor_id(v);
}

std::optional<int64_t> object_id(const Value& v) { return whole_in(v, 0, MAX_OBJECT_ID); }

std::optional<int> team_of(const Value& v) {
  std::optional<int64_t> t = whole_in(v, 0, 1);
  if (!t) return std::nullopt;
  return static_cast<int>(*t);
}

std::optional<int> weapon_index(const Value& v) {
  // The size is cast to a signed type before the subtraction, to match the signed bounds of
  // whole_in.
  std::optional<int64_t> w = whole_in(v, 0, static_cast<int64_t>(G::WEAPON_IDS.size()) - 1);
  if (!w) return std::nullopt;
  return static_cast<int>(*w);
}

std::optional<int> rank_of(const Value& v) {
  // Unlike the index readers, this allows the size itself: with ten weapons in the order, ranks 0
  // to 10 pass, so a rank may stand one past the last weapon and must not index the table
  // unchecked.
  std::optional<int64_t> r = whole_in(v, 0, static_cast<int64_t>(G::GUN_GAME_ORDER.size()));
  if (!r) return std::nullopt;
  return static_cast<int>(*r);
}

std::optional<int> streak_index(const Value& v) {
  std::optional<int64_t> s = whole_in(v, 0, static_cast<int64_t>(G::STREAKS.size()) - 1);
  if (!s) return std::nullopt;
  return static_cast<int>(*s);
}

// A weapon index, or one of the sources that are no weapon.
std::optional<int> damage_source(const Value& v) {
  std::optional<int64_t> s = whole(v);
  if (!s) return std::nullopt;
  // Two separate ranges are valid, the weapon table and W_KNIFE to W_WORLD; a number outside both
  // is refused.
  bool gun = *s >= 0 && *s < static_cast<int64_t>(G::WEAPON_IDS.size());
  bool other = *s >= Match::W_KNIFE && *s <= Match::W_WORLD;
  if (!gun && !other) return std::nullopt;
  return static_cast<int>(*s);
}

// The complete set of states a peer may send; a new state must be added here or clients refuse the
// welcome and state events that carry it.
bool is_state(std::string_view s) { return s == "lobby" || s == "warmup" || s == "play" || s == "end"; }

std::optional<std::string> match_state(const Value& v) {
  std::optional<std::string> s = text(v);
  if (!s || !is_state(*s)) return std::nullopt;
  return s;
}

// The elements of an array of exactly n elements, or nothing.
const Array* array_of(const Value& v, size_t n) {
  // Null covers both a wrong kind and a wrong length. The pointer refers into `v`, so it may be
  // used only while `v` lives.
  if (!v.is_array() || v.size() != n) return nullptr;
  return &v.as_array();
}

std::optional<AmmoMap> ammo_map(const Value& v) {
  if (!v.is_map()) return std::nullopt;
  AmmoMap out;
  for (const auto& [wid, rounds] : v.as_map()) {
    std::optional<int64_t> r = whole(rounds);
    // One unknown weapon or negative count refuses the whole map, not just that entry.
    if (!G::is_weapon(wid) || !r || *r < 0) return std::nullopt;
    out.emplace(wid, int_to_int<int>(*r));
  }
  return out;
}

Value ammo_value(const AmmoMap& ammo) {
  Value::Map m;
  for (const auto& [wid, rounds] : ammo) m.emplace(wid, Value(rounds));
  return Value(std::move(m));
}

// A loadout from a peer: G's cleaning, and the class index kept within the
// classes (the custom one last), as the settings keep it.
Value peer_loadout(const Value& v) {
  // Something that is no map is replaced by an empty one before cleaning, so a bad loadout does
  // not refuse a join by itself.
  Value lo = G::clean_loadout(v.is_map() ? v : Value::map());
  lo.set("cls", std::clamp<int64_t>(lo.get("cls").as_int(), 0, G::CUSTOM_CLASS));
  return lo;
}

bool removable(uint32_t cp) {
  // Covers the C0 controls, DEL with the C1 controls, and the Unicode line and paragraph
  // separators.
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

bool is_space(uint32_t cp) {
  // Tab and newline are not listed because clean_code_points has already removed them as controls.
  return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Code points of `raw` without invalid bytes and control characters.
std::vector<uint32_t> clean_code_points(std::string_view raw) {
  std::vector<uint32_t> cps;
  size_t i = 0;
  while (i < raw.size()) {
    uint32_t cp = 0;
    // The loop relies on utf8_next moving `i` on for an invalid byte as well, or it would never
    // end. Removed characters leave no gap: a tab between "a" and "b" gives "ab".
    if (!utf8_next(raw, i, cp) || removable(cp)) continue;
    cps.push_back(cp);
  }
  return cps;
}

// Works on the half-open range from..to. Cutting by code point never splits a multi-byte
// character.
std::string join(const std::vector<uint32_t>& cps, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) utf8_append(out, cps[k]);
  return out;
}

}  // namespace

// --- names and values --------------------------------------------------------

std::string clean_player_name(std::string_view raw) {
  // Controls go first, then the spaces at both ends, then the length is cut. This order matters: a
  // control character before a leading space would otherwise shield it from the trim.
  std::vector<uint32_t> cps = clean_code_points(raw);
  size_t a = 0;
  size_t b = cps.size();
  while (a < b && is_space(cps[a])) ++a;
  while (b > a && is_space(cps[b - 1])) --b;
  // Counted from `a`, so leading spaces do not use up the limit, which is in code points and not
  // bytes.
  b = std::min(b, a + MAX_NAME_CHARS);
  while (b > a && is_space(cps[b - 1])) --b;  // the cut may end on a space
  // A name of nothing but spaces, controls or invalid bytes still gets something to show.
  if (a == b) return "Player";
  return join(cps, a, b);
}

std::optional<Value> reliable_value(const uint8_t* packet, size_t size) {
  // Needs the id byte and at least one byte of value. The id itself is not checked here;
  // from_server and from_client do that first.
  if (packet == nullptr || size < 2) return std::nullopt;
  return ValueCodec::decode(packet + 1, size - 1);
}

// --- JoinRequest -------------------------------------------------------------

bool JoinRequest::version_matches() const { return version == G::VERSION; }

Value JoinRequest::to_value() const { return Value::array({Value(version), Value(name), loadout}); }

std::optional<JoinRequest> JoinRequest::from_value(const Value& v) {
  // Longer arrays pass and the extra elements are ignored, unlike the exact lengths asked for by
  // array_of.
  if (!v.is_array() || v.size() < 3) return std::nullopt;
  JoinRequest j;
  // The version is stored without comparing it, so a request from another version still parses;
  // the caller has to ask version_matches.
  j.version = v.at(0).as_string();
  j.name = clean_player_name(v.at(1).as_string());
  j.loadout = peer_loadout(v.at(2));
  return j;
}

// --- RejectReason ------------------------------------------------------------

RejectReason RejectReason::version_mismatch() {
  return {std::string("Version mismatch: server is v") + G::VERSION};
}

std::optional<RejectReason> RejectReason::from_value(const Value& v) {
  if (!v.is_string()) return std::nullopt;
  std::vector<uint32_t> cps = clean_code_points(v.as_string());
  // Unlike a player name, the text is not trimmed and may end up empty.
  return RejectReason{join(cps, 0, std::min(cps.size(), MAX_CHARS))};
}

// --- ActorEntry, TurretInfo, DropInfo ----------------------------------------

Value ActorEntry::to_value() const {
  // The length tells the forms apart: 4 elements for the short one, 4 + 8 = 12 for the full one,
  // and 13 when a perk is set.
  Array a{Value(id), Value(name), Value(team), Value(bot)};
  if (full) {
    // `x` is a copy because the elements of a braced list are const; only the copy can be moved
    // from.
    for (Value x : {Value(alive), Value(pos), Value(yaw), Value(kills), Value(deaths), Value(score), Value(gun_rank),
                    Value(weapon)})
      a.push_back(std::move(x));
    if (!perk.empty()) a.push_back(Value(perk));
  }
  return Value(std::move(a));
}

std::optional<ActorEntry> ActorEntry::from_value(const Value& v) {
  // Checked before any element is touched, so the fixed indexes below stay within the array.
  if (!v.is_array() || (v.size() != 4 && v.size() != 12 && v.size() != 13)) return std::nullopt;
  const Array& a = v.as_array();
  auto id = actor_id(a[0]);
  auto name = text(a[1]);
  auto tm = team_of(a[2]);
  auto bot = boolean(a[3]);
  if (!id || !name || !tm || !bot) return std::nullopt;
  ActorEntry e;
  e.id = *id;
  e.name = clean_player_name(*name);
  e.team = *tm;
  e.bot = *bot;
  // The short form returns before `full` is set, which is how WelcomeData::from_value tells it
  // from a full entry.
  if (a.size() == 4) return e;
  auto alive = boolean(a[4]);
  auto pos = vec(a[5]);
  auto yaw = real_f(a[6]);
  auto kills = count(a[7]);
  auto deaths = count(a[8]);
  auto score = count(a[9]);
  auto rank = rank_of(a[10]);
  auto weapon = weapon_index(a[11]);
  if (!alive || !pos || !yaw || !kills || !deaths || !score || !rank || !weapon) return std::nullopt;
  if (a.size() == 13) {
    auto perk = text(a[12]);
    if (!perk) return std::nullopt;
    // An unknown perk is dropped and the entry kept; only a perk that is no string refuses it.
    if (G::is_perk(*perk)) e.perk = *perk;
  }
  e.full = true;
  e.alive = *alive;
  e.pos = *pos;
  e.yaw = *yaw;
  e.kills = *kills;
  e.deaths = *deaths;
  e.score = *score;
  e.gun_rank = *rank;
  e.weapon = *weapon;
  return e;
}

Value TurretInfo::to_value() const { return Value::array({Value(id), Value(owner), Value(pos), Value(yaw)}); }

std::optional<TurretInfo> TurretInfo::from_value(const Value& v) {
  const Array* a = array_of(v, 4);
  if (!a) return std::nullopt;
  auto id = object_id((*a)[0]);
  auto owner = actor_id((*a)[1]);
  auto pos = vec((*a)[2]);
  auto yaw = real_f((*a)[3]);
  if (!id || !owner || !pos || !yaw) return std::nullopt;
  return TurretInfo{*id, *owner, *pos, *yaw};
}

Value DropInfo::to_value() const { return Value::array({Value(id), Value(pos), ammo_value(ammo)}); }

std::optional<DropInfo> DropInfo::from_value(const Value& v) {
  const Array* a = array_of(v, 3);
  if (!a) return std::nullopt;
  auto id = object_id((*a)[0]);
  auto pos = vec((*a)[1]);
  auto ammo = ammo_map((*a)[2]);
  if (!id || !pos || !ammo) return std::nullopt;
  return DropInfo{*id, *pos, std::move(*ammo)};
}

// --- WelcomeData -------------------------------------------------------------

Value WelcomeData::to_value() const {
  Array act, tur, drp;
  for (const ActorEntry& e : actors) act.push_back(e.to_value());
  for (const TurretInfo& t : turrets) tur.push_back(t.to_value());
  for (const DropInfo& d : drops) drp.push_back(d.to_value());
  // Fields are found by key, so their order here is free, unlike in the array messages.
  return Value::map({{"mode", Value(mode)},
                     {"map", Value(map)},
                     {"time", Value(time)},
                     {"state", Value(state)},
                     {"state_t", Value(state_t)},
                     {"scores", Value::array({Value(scores[0]), Value(scores[1])})},
                     {"you", Value(you)},
                     {"actors", Value(std::move(act))},
                     {"tick", Value(tick)},
                     {"turrets", Value(std::move(tur))},
                     {"code", Value(code)},
                     {"drops", Value(std::move(drp))}});
}

std::optional<WelcomeData> WelcomeData::from_value(const Value& v) {
  if (!v.is_map()) return std::nullopt;
  WelcomeData w;
  auto mode = text(v.get("mode"));
  auto map = text(v.get("map"));
  auto time = real(v.get("time"));
  auto state = match_state(v.get("state"));
  auto state_t = real(v.get("state_t"));
  const Array* scores = array_of(v.get("scores"), 2);
  auto you = actor_id(v.get("you"));
  auto tick = whole(v.get("tick"));
  const Value& actors = v.get("actors");
  const Value& turrets = v.get("turrets");
  const Value& drops = v.get("drops");
  // `scores` may be null, so this test must come before it is dereferenced below.
  if (!mode || !G::is_mode(*mode) || !map || !G::is_map(*map) || !time || !state || !state_t || !scores || !you ||
      !tick || !actors.is_array() || !turrets.is_array() || !drops.is_array())
    return std::nullopt;
  auto s0 = count((*scores)[0]);
  auto s1 = count((*scores)[1]);
  if (!s0 || !s1) return std::nullopt;
  w.mode = *mode;
  w.map = *map;
  w.time = *time;
  w.state = *state;
  w.state_t = *state_t;
  w.scores = {*s0, *s1};
  w.you = *you;
  w.tick = *tick;
  // The one optional key: its absence is accepted, but if present it must be a string. It is
  // cleaned and cut to 32 code points.
  if (v.has("code")) {
    auto code = text(v.get("code"));
    if (!code) return std::nullopt;
    std::vector<uint32_t> cps = clean_code_points(*code);
    w.code = join(cps, 0, std::min<size_t>(cps.size(), 32));
  }

  std::set<int64_t> seen;
  for (const Value& x : actors.as_array()) {
    auto e = ActorEntry::from_value(x);
    // insert() reports false for an id already seen, so two entries with one id refuse the
    // welcome, as does a short entry.
    if (!e || !e->full || !seen.insert(e->id).second) return std::nullopt;
    w.actors.push_back(std::move(*e));
  }
  // The joiner's own entry is not required: a client copes with an own actor
  // that is absent, as it does after a REMOVE.
  for (const Value& x : turrets.as_array()) {
    auto t = TurretInfo::from_value(x);
    if (!t) return std::nullopt;
    w.turrets.push_back(*t);
  }
  for (const Value& x : drops.as_array()) {
    auto d = DropInfo::from_value(x);
    if (!d) return std::nullopt;
    w.drops.push_back(std::move(*d));
  }
  return w;
}

// --- event payloads ----------------------------------------------------------

namespace {

// The data_of overloads write the elements that the parse_ function of the same event reads back
// by position; change the two together.
Value data_of(const KillEvent& e) {
  return Value::array({Value(e.victim), Value(e.killer), Value(e.source), Value(e.headshot)});
}
Value data_of(const SpawnEvent& e) {
  return Value::array({Value(e.id), Value(e.pos), Value(e.yaw), Value(e.weapon)});
}
Value data_of(const ScoresEvent& e) {
  // Rows are not nested but laid end to end: five leading values, then five for each row, so two
  // rows make 15 elements.
  Array a{Value(e.time_left), Value(e.team[0]), Value(e.team[1]), Value(e.recon[0]), Value(e.recon[1])};
  for (const ScoreRow& r : e.rows)
    for (Value x : {Value(r.id), Value(r.kills), Value(r.deaths), Value(r.score), Value(r.gun_rank)})
      a.push_back(std::move(x));
  return Value(std::move(a));
}
Value data_of(const StateEvent& e) {
  return Value::array({Value(e.state), Value(e.time_left), Value(e.warmup)});
}
Value data_of(const AddEvent& e) { return Value::array({Value(e.id), Value(e.name), Value(e.team), Value(e.bot)}); }
Value data_of(const RemoveEvent& e) { return Value::array({Value(e.id)}); }
Value data_of(const StreakEvent& e) {
  // The fourth element is always an array, empty without a sentry. The sentry's owner is not
  // written, since it is the actor in the first element.
  Value extra = Value::array();
  if (e.sentry) extra = Value::array({Value(e.sentry->id), Value(e.sentry->pos), Value(e.sentry->yaw)});
  return Value::array({Value(e.id), Value(e.streak), Value(e.target), extra});
}
Value data_of(const ExplodeEvent& e) { return Value::array({Value(e.pos)}); }
Value data_of(const GrenadeEvent& e) {
  return Value::array({Value(e.owner), Value(e.origin), Value(e.vel)});
}
Value data_of(const DamageEvent& e) {
  return Value::array({Value(e.victim), Value(e.from), Value(e.damage)});
}
Value data_of(const EndEvent& e) { return Value::array({Value(e.team), Value(e.actor)}); }
Value data_of(const HitmarkEvent& e) { return Value::array({Value(e.killed), Value(e.headshot)}); }
Value data_of(const TurretEvent& e) { return Value::array({Value(e.id)}); }
Value data_of(const LoadoutEvent& e) { return Value::array({e.loadout}); }
Value data_of(const StreakReqEvent& e) { return Value::array({Value(e.streak), Value(e.target)}); }
Value data_of(const BackroomsEvent& e) { return Value::array({Value(e.enter)}); }
// An empty array and not a null value, because from_parts accepts only arrays.
Value data_of(const ResetEvent&) { return Value::array(); }
// The drop's own three-element array is the payload, with no array around it.
Value data_of(const DropEvent& e) { return e.drop.to_value(); }
Value data_of(const PickupEvent& e) {
  return Value::array({Value(e.drop), Value(e.taker), Value(e.rounds)});
}

std::optional<EventPayload> parse_kill(const Value& d) {
  const Array* a = array_of(d, 4);
  if (!a) return std::nullopt;
  auto victim = actor_id((*a)[0]);
  // A killer of -1 passes here, whereas the victim must be a real actor id.
  auto killer = actor_or_none((*a)[1]);
  auto source = damage_source((*a)[2]);
  auto head = boolean((*a)[3]);
  if (!victim || !killer || !source || !head) return std::nullopt;
  return KillEvent{*victim, *killer, *source, *head};
}

std::optional<EventPayload> parse_spawn(const Value& d) {
  const Array* a = array_of(d, 4);
  if (!a) return std::nullopt;
  auto id = actor_id((*a)[0]);
  auto pos = vec((*a)[1]);
  auto yaw = real_f((*a)[2]);
  auto weapon = weapon_index((*a)[3]);
  if (!id || !pos || !yaw || !weapon) return std::nullopt;
  return SpawnEvent{*id, *pos, *yaw, *weapon};
}

std::optional<EventPayload> parse_scores(const Value& d) {
  // The test for fewer than 5 must come first, as the unsigned subtraction would wrap. 15 elements
  // give two rows; 17 leave a remainder of 2 and are refused.
  if (!d.is_array() || d.size() < 5 || (d.size() - 5) % 5 != 0 || (d.size() - 5) / 5 > ScoresEvent::MAX_ROWS)
    return std::nullopt;
  const Array& a = d.as_array();
  auto time = real(a[0]);
  auto t0 = count(a[1]);
  auto t1 = count(a[2]);
  auto r0 = real(a[3]);
  auto r1 = real(a[4]);
  if (!time || !t0 || !t1 || !r0 || !r1) return std::nullopt;
  ScoresEvent e;
  e.time_left = *time;
  e.team = {*t0, *t1};
  e.recon = {*r0, *r1};
  // The length check makes the rest a multiple of five, so a[k + 4] always exists.
  for (size_t k = 5; k < a.size(); k += 5) {
    auto id = actor_id(a[k]);
    auto kills = count(a[k + 1]);
    auto deaths = count(a[k + 2]);
    auto score = count(a[k + 3]);
    auto rank = rank_of(a[k + 4]);
    if (!id || !kills || !deaths || !score || !rank) return std::nullopt;
    e.rows.push_back(ScoreRow{*id, *kills, *deaths, *score, *rank});
  }
  return e;
}

std::optional<EventPayload> parse_state(const Value& d) {
  const Array* a = array_of(d, 3);
  if (!a) return std::nullopt;
  auto state = match_state((*a)[0]);
  auto time = real((*a)[1]);
  auto warm = real((*a)[2]);
  if (!state || !time || !warm) return std::nullopt;
  return StateEvent{*state, *time, *warm};
}

std::optional<EventPayload> parse_add(const Value& d) {
  // ActorEntry::from_value would also take 12 or 13 elements, so the short form is enforced here
  // first. Going through it also cleans the name.
  if (d.size() != 4) return std::nullopt;
  auto e = ActorEntry::from_value(d);
  if (!e) return std::nullopt;
  return AddEvent{e->id, e->name, e->team, e->bot};
}

std::optional<EventPayload> parse_remove(const Value& d) {
  const Array* a = array_of(d, 1);
  if (!a) return std::nullopt;
  auto id = actor_id((*a)[0]);
  if (!id) return std::nullopt;
  return RemoveEvent{*id};
}

std::optional<EventPayload> parse_streak(const Value& d) {
  const Array* a = array_of(d, 4);
  if (!a) return std::nullopt;
  auto id = actor_id((*a)[0]);
  auto idx = streak_index((*a)[1]);
  auto target = vec((*a)[2]);
  const Value& extra = (*a)[3];
  if (!id || !idx || !target || !extra.is_array()) return std::nullopt;
  StreakEvent e{*id, *idx, *target, std::nullopt};
  // An empty array is accepted for any streak, the sentry included, so receivers must cope with
  // `sentry` being unset.
  if (extra.size() == 0) return e;
  // Only the sentry carries its placement.
  const Array* x = array_of(extra, 3);
  // Streak index 2 is the sentry; a placement sent with another streak refuses the event. The
  // number must follow the order of G::STREAKS.
  if (!x || e.streak != 2) return std::nullopt;
  auto tid = object_id((*x)[0]);
  auto pos = vec((*x)[1]);
  auto yaw = real_f((*x)[2]);
  if (!tid || !pos || !yaw) return std::nullopt;
  // The owner is filled in from the event's actor, so a peer cannot name a different one.
  e.sentry = TurretInfo{*tid, *id, *pos, *yaw};
  return e;
}

std::optional<EventPayload> parse_explode(const Value& d) {
  const Array* a = array_of(d, 1);
  if (!a) return std::nullopt;
  auto pos = vec((*a)[0]);
  if (!pos) return std::nullopt;
  return ExplodeEvent{*pos};
}

std::optional<EventPayload> parse_grenade(const Value& d) {
  const Array* a = array_of(d, 3);
  if (!a) return std::nullopt;
  auto owner = actor_id((*a)[0]);
  auto origin = vec((*a)[1]);
  auto vel = vec((*a)[2]);
  if (!owner || !origin || !vel) return std::nullopt;
  return GrenadeEvent{*owner, *origin, *vel};
}

std::optional<EventPayload> parse_damage(const Value& d) {
  const Array* a = array_of(d, 3);
  if (!a) return std::nullopt;
  auto victim = actor_id((*a)[0]);
  auto from = vec((*a)[1]);
  auto dmg = real((*a)[2]);
  // Zero damage passes; a negative amount, which would act as healing if subtracted, is refused.
  if (!victim || !from || !dmg || *dmg < 0.0) return std::nullopt;
  return DamageEvent{*victim, *from, *dmg};
}

std::optional<EventPayload> parse_end(const Value& d) {
  const Array* a = array_of(d, 2);
  if (!a) return std::nullopt;
  // Wider than team_of: -1 is allowed besides teams 0 and 1.
  auto tm = whole_in((*a)[0], -1, 1);
  auto actor = actor_or_none((*a)[1]);
  if (!tm || !actor) return std::nullopt;
  return EndEvent{static_cast<int>(*tm), *actor};
}

std::optional<EventPayload> parse_hitmark(const Value& d) {
  const Array* a = array_of(d, 2);
  if (!a) return std::nullopt;
  auto killed = boolean((*a)[0]);
  auto head = boolean((*a)[1]);
  if (!killed || !head) return std::nullopt;
  return HitmarkEvent{*killed, *head};
}

std::optional<EventPayload> parse_turret(const Value& d) {
  const Array* a = array_of(d, 1);
  if (!a) return std::nullopt;
  auto id = object_id((*a)[0]);
  if (!id) return std::nullopt;
  return TurretEvent{*id};
}

std::optional<EventPayload> parse_loadout(const Value& d) {
  const Array* a = array_of(d, 1);
  // The map test must stay ahead of peer_loadout, which would turn anything else into a cleaned
  // empty loadout instead of refusing it.
  if (!a || !(*a)[0].is_map()) return std::nullopt;
  return LoadoutEvent{peer_loadout((*a)[0])};
}

std::optional<EventPayload> parse_streak_req(const Value& d) {
  const Array* a = array_of(d, 2);
  if (!a) return std::nullopt;
  auto idx = streak_index((*a)[0]);
  auto target = vec((*a)[1]);
  if (!idx || !target) return std::nullopt;
  return StreakReqEvent{*idx, *target};
}

std::optional<EventPayload> parse_backrooms(const Value& d) {
  const Array* a = array_of(d, 1);
  if (!a) return std::nullopt;
  auto enter = boolean((*a)[0]);
  if (!enter) return std::nullopt;
  return BackroomsEvent{*enter};
}

std::optional<EventPayload> parse_reset(const Value& d) {
  // For an empty array this pointer is not null, so only a wrong kind or a non-empty array is
  // refused.
  if (!array_of(d, 0)) return std::nullopt;
  return ResetEvent{};
}

std::optional<EventPayload> parse_drop(const Value& d) {
  auto drop = DropInfo::from_value(d);
  if (!drop) return std::nullopt;
  return DropEvent{std::move(*drop)};
}

std::optional<EventPayload> parse_pickup(const Value& d) {
  const Array* a = array_of(d, 3);
  if (!a) return std::nullopt;
  auto drop = object_id((*a)[0]);
  auto taker = actor_id((*a)[1]);
  auto rounds = whole((*a)[2]);
  if (!drop || !taker || !rounds || *rounds < 0) return std::nullopt;
  // Saturates: 3000000000 rounds become 2147483647.
  return PickupEvent{*drop, *taker, int_to_int<int>(*rounds)};
}

using Parser = std::optional<EventPayload> (*)(const Value&);
// Indexed by kind.
constexpr Parser PARSERS[] = {parse_kill,    parse_spawn,   parse_scores,     parse_state,     parse_add,
                              parse_remove,  parse_streak,  parse_explode,    parse_grenade,   parse_damage,
                              parse_end,     parse_hitmark, parse_turret,     parse_loadout,   parse_streak_req,
                              parse_backrooms, parse_reset, parse_drop,       parse_pickup};
// Catches a missing or surplus parser but not two in the wrong places; from_parts finds those when
// it compares the index.
static_assert(std::size(PARSERS) == static_cast<size_t>(EventMessage::KIND_COUNT));

}  // namespace

// --- EventMessage ------------------------------------------------------------

bool EventMessage::client_kind(Ev k) { return k == Ev::LOADOUT || k == Ev::STREAK_REQ || k == Ev::BACKROOMS; }

Value EventMessage::data() const {
  // The overload is chosen by the type held in the variant, so a payload type without a data_of
  // does not compile.
  return std::visit([](const auto& p) { return data_of(p); }, payload);
}

Value EventMessage::to_value() const {
  // The index goes out as the kind, so reordering the alternatives of EventPayload changes the
  // wire format.
  return Value::array({Value(static_cast<int64_t>(payload.index())), data()});
}

std::optional<EventMessage> EventMessage::from_parts(Ev kind, const Value& data) {
  int k = static_cast<int>(kind);
  // The range must be checked before PARSERS is indexed, as `kind` may be a cast number.
  if (k < 0 || k >= KIND_COUNT || !data.is_array()) return std::nullopt;
  std::optional<EventPayload> p = PARSERS[k](data);
  // Makes sure the parser built the payload that belongs to this kind; a table out of step with
  // the variant gives nothing instead of a mislabelled event.
  if (!p || static_cast<int>(p->index()) != k) return std::nullopt;
  return EventMessage{std::move(*p)};
}

std::optional<EventMessage> EventMessage::from_value(const Value& v) {
  const Array* a = array_of(v, 2);
  if (!a) return std::nullopt;
  // Bounds the number first, so the cast below yields only kinds that have a parser.
  auto kind = whole_in((*a)[0], 0, KIND_COUNT - 1);
  if (!kind) return std::nullopt;
  return from_parts(static_cast<Ev>(*kind), (*a)[1]);
}

std::optional<EventMessage> EventMessage::from_server(const uint8_t* packet, size_t size) {
  // A lone id byte gets past this test and is refused by reliable_value, which wants at least two
  // bytes.
  if (packet == nullptr || size < 1 || packet[0] != NetLink::S_EVENT) return std::nullopt;
  auto v = reliable_value(packet, size);
  if (!v) return std::nullopt;
  auto m = from_value(*v);
  // LOADOUT, STREAK_REQ and BACKROOMS travel only from client to server, so a well-formed one is
  // still refused in this direction.
  if (!m || client_kind(m->kind())) return std::nullopt;
  return m;
}

std::optional<EventMessage> EventMessage::from_client(const uint8_t* packet, size_t size) {
  if (packet == nullptr || size < 1 || packet[0] != NetLink::C_EVENT) return std::nullopt;
  auto v = reliable_value(packet, size);
  if (!v) return std::nullopt;
  auto m = from_value(*v);
  // The reverse of the test in from_server: a client may send only those three kinds, so it cannot
  // announce a kill or a score. A new client request must be added to client_kind or it is dropped
  // here.
  if (!m || !client_kind(m->kind())) return std::nullopt;
  return m;
}

}  // namespace quorl
