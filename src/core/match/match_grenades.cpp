// Frag grenades in flight with the blast that ends them (also the artillery
// shells' blast), and the ammunition boxes the dead leave behind. Every role
// flies its grenades and animates its boxes; the authority alone deals the
// damage and hands out the boxes.
#include "core/api/fx_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"
#include "engine/core/convert.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr float BOUNCE_DB = -6.0f;
constexpr float BOUNCE_PITCH_LO = 0.9f;
constexpr float BOUNCE_PITCH_HI = 1.2f;
constexpr float BOUNCE_RANGE = 30.0f;

constexpr float DROP_RAY_UP = 0.6f;
constexpr float DROP_RAY_DOWN = 6.0f;
constexpr float DROP_SPIN = 1.6f;  // rad/s
constexpr float DROP_BOB = 0.04f;
constexpr double DROP_BOB_RATE = 3.0;
constexpr float DROP_BLINK_PERIOD = 0.5f;
constexpr float DROP_BLINK_HIDDEN = 0.2f;

constexpr float PICKUP_DB = -4.0f;
constexpr float PICKUP_OTHER_DB = -10.0f;
constexpr float PICKUP_RANGE = 12.0f;
constexpr float PICKUP_POPUP_TIME = 1.4f;
constexpr float PICKUP_POPUP_SIZE = 18.0f;
constexpr Vec3 PICKUP_POPUP_COLOUR{1.0f, 0.85f, 0.35f};
constexpr int PICKUP_RUMBLE_MS = 30;
constexpr float PICKUP_RUMBLE = 0.4f;

// Tests world geometry only. Without a physics world nothing is hit: grenades then fly on through
// walls and a blast reaches every chest in range.
std::optional<RayHit> world_ray(const Match& m, const Vec3& from, const Vec3& to) {
  const PhysicsWorld* pw = PhysicsWorld::find(m.world());
  if (!pw) return std::nullopt;
  return pw->intersect_ray(from, to, G::L_WORLD);
}

void free_node(const NodeRef<Node3D>& n) {
  if (Node3D* v = n.get()) v->queue_free();
}

}  // namespace

// --- grenades ------------------------------------------------------------------------

void Match::throw_grenade(Actor& a, const Vec3& origin, const Vec3& vel) {
  // A client sees its grenade when the server's event arrives.
  if (!authority || !is_finite(origin) || !is_finite(vel)) return;
  _spawn_nade(a.actor_id, origin, vel);
  _broadcast(Ev::GRENADE, Value::array({a.actor_id, origin, vel}));
}

void Match::_spawn_nade(int64_t owner_id, const Vec3& origin, const Vec3& vel) {
  if (!is_finite(origin) || !is_finite(vel)) return;
  GrenadeEntry g;
  g.owner = owner_id;
  g.pos = origin;
  g.vel = vel;
  g.t = G::FRAG.fuse;
  if (!is_server() && hooks.make_equipment) {
    if (std::unique_ptr<Node3D> v = hooks.make_equipment(*this, MatchHooks::Equipment::GRENADE, Vec3(1.0f))) {
      v->set_position(origin);
      g.node = static_cast<Node3D*>(add_child(std::move(v)));
    }
  }
  nades.push_back(std::move(g));
}

void Match::_tick_nades(float delta) {
  // Newest first; a grenade leaves the list only at its own index.
  for (size_t k = nades.size(); k-- > 0;) {
    // A blast runs the whole damage path before the loop goes on, so the index is checked again in
    // case the list has shrunk.
    if (k >= nades.size()) continue;
    GrenadeEntry& g = nades[k];
    g.t -= delta;
    g.vel.y -= NADE_GRAVITY * delta;
    Vec3 next = g.pos + g.vel * delta;
    // The ray looks one skin width beyond the step, so the grenade bounces before it touches the
    // surface.
    const Vec3 ahead = safe_normalized(g.vel) * NADE_SKIN;
    if (std::optional<RayHit> hit = world_ray(*this, g.pos, next + ahead)) {
      const Vec3 n = hit->normal;
      // Reflection turns only the part along the normal, then the whole velocity is scaled: on
      // level ground (3, -4, 0) becomes (3, 4, 0) times NADE_RESTITUTION.
      g.vel = glm::reflect(g.vel, n) * NADE_RESTITUTION;
      // Only surfaces that face up enough also brake the sideways motion, which lets a grenade
      // settle on a floor.
      if (n.y > NADE_FLOOR_NY) {
        g.vel.x *= NADE_FLOOR_KEEP;
        g.vel.z *= NADE_FLOOR_KEEP;
      }
      // The new position is held off the surface so that the next ray does not start inside it;
      // what was left of the step is dropped.
      next = hit->position + n * NADE_SKIN;
      if (glm::length(g.vel) > NADE_BOUNCE_SND && !is_server())
        SoundService::play_at("bounce", next, BOUNCE_DB, _fx_rng.randf_range(BOUNCE_PITCH_LO, BOUNCE_PITCH_HI),
                              BOUNCE_RANGE);
    }
    g.pos = next;
    if (Node3D* v = g.node.get()) v->set_position(g.pos);
    if (g.t > 0.0f) continue;
    // g refers into the list and is invalid after the erase, so the owner and the blast point are
    // copied first.
    const int64_t owner = g.owner;
    const Vec3 at = g.pos + Vec3(0.0f, NADE_BLAST_LIFT, 0.0f);
    free_node(g.node);
    nades.erase(nades.begin() + static_cast<std::ptrdiff_t>(k));
    if (authority) explode(at, owner, W_NADE, G::FRAG.radius, G::FRAG.damage);
  }
}

void Match::explode(const Vec3& pos, int64_t owner_id, int wi, float radius, float max_dmg) {
  // Written this way, the radius test rejects NaN as well as zero, which the falloff below divides
  // by.
  if (!is_finite(pos) || !(radius > 0.0f)) return;
  _explode_fx(pos);
  _broadcast(Ev::EXPLODE, Value::array({pos}));
  Actor* owner = owner_id >= 0 ? actor_by_id(owner_id) : nullptr;

  // A copy: a kill may change what the roster holds.
  for (Actor* e : std::vector<Actor*>(actor_list)) {
    if (!e->alive || e->in_backrooms) continue;
    const Vec3 chest = e->chest_pos();
    const float d = glm::distance(chest, pos);
    if (d > radius) continue;
    if (world_ray(*this, pos, chest)) continue;
    // The thrower is not spared by their own blast. If the owner has left the roster, the enemy
    // test is skipped and nobody is credited.
    if (owner && e != owner && !are_enemies(*owner, *e)) continue;
    // Falls off in a straight line: at distance 2 from a blast with radius 8 and damage 100, 1 -
    // 2/8 leaves 75.
    const float dmg = max_dmg * clampf(1.0f - d / radius, 0.0f, 1.0f);
    apply_damage(*e, owner, dmg, 1, wi, pos);
  }

  // Last first: a destroyed turret leaves the list at its own index.
  for (size_t k = turrets.size(); k-- > 0;) {
    if (k >= turrets.size()) continue;
    const TurretEntry& t = turrets[k];
    const float d = glm::distance(t.pos, pos);
    if (!(d < radius)) continue;
    if (owner && (t.owner == owner->actor_id || (teams && t.team == owner->team))) continue;
    _damage_turret(k, max_dmg * (1.0f - d / radius), owner);
  }
}

void Match::_explode_fx(const Vec3& pos) {
  if (is_server()) return;
  if (FxApi* f = fx_api()) f->explosion(pos);
  for (const NodeRef<Node>& ref : views)
    if (auto* v = dynamic_cast<PlayerViewApi*>(ref.get())) v->on_explosion(pos);
}

// --- ammunition boxes ----------------------------------------------------------------

void Match::_drop_ammo(Actor& victim) {
  if (!authority || state != "play"sv || victim.in_backrooms || victim.weapons.empty()) return;
  DropEntry::Ammo ammo;
  for (const CarriedWeapon& w : victim.weapons) {
    // Two carried weapons with the same id add up: 10 + 20 and then 5 + 15 give one entry of 50.
    // The sum is made in 64 bits so it cannot overflow before the conversion.
    const int64_t sum = int64_t{w.mag} + int64_t{w.reserve} + ammo[w.id];
    ammo[w.id] = int_to_int<int>(sum);
  }
  // The map may end up empty and the box still appears, since _drop_gain offers a magazine for
  // weapons the box does not list.
  std::erase_if(ammo, [](const auto& kv) { return kv.second <= 0; });

  const Vec3 feet = victim.feet();
  // The ray starts above the feet so that ground at foot level is not missed. A victim with no
  // ground within 6 units below leaves the box at their feet, in the air.
  const std::optional<RayHit> ground =
      world_ray(*this, feet + Vec3(0.0f, DROP_RAY_UP, 0.0f), feet - Vec3(0.0f, DROP_RAY_DOWN, 0.0f));
  const Vec3 at = ground ? ground->position : feet;
  const int64_t id = next_drop++;
  _spawn_drop(id, at, ammo);
  if (is_server()) {
    Value::Map m;
    for (const auto& [wid, rounds] : ammo) m.emplace(wid, Value(rounds));
    _broadcast(Ev::DROP, Value::array({id, at, Value(std::move(m))}));
  }
}

void Match::_spawn_drop(int64_t id, const Vec3& pos, const DropEntry::Ammo& ammo) {
  if (!is_finite(pos)) return;
  // One box per id: a repeated announcement replaces the old copy.
  for (size_t k = drops.size(); k-- > 0;) {
    if (drops[k].id != id) continue;
    free_node(drops[k].node);
    drops.erase(drops.begin() + static_cast<std::ptrdiff_t>(k));
  }
  DropEntry d;
  d.id = id;
  d.pos = pos;
  for (const auto& [wid, rounds] : ammo)
    if (rounds > 0) d.ammo.emplace(wid, rounds);
  d.t = DROP_LIFE;
  if (!is_server() && hooks.make_equipment) {
    if (std::unique_ptr<Node3D> v = hooks.make_equipment(*this, MatchHooks::Equipment::AMMO_BOX, Vec3(1.0f))) {
      v->set_position(pos);
      d.node = static_cast<Node3D*>(add_child(std::move(v)));
    }
  }
  drops.push_back(std::move(d));
}

// The result runs parallel to a.weapons, with 0 for a full weapon; it is empty when nothing fits
// at all, which _tick_drops reads as leaving the box. With a limit of 90 and 70 in reserve, an
// offer of 35 gives 20.
std::vector<int> Match::_drop_gain(const Actor& a, const DropEntry::Ammo& ammo) const {
  std::vector<int> gains;
  bool any = false;
  for (const CarriedWeapon& w : a.weapons) {
    const WeaponData& d = w.d ? *w.d : G::wdata(w.id);
    const int64_t room = int64_t{d.reserve} - int64_t{w.reserve};
    auto it = ammo.find(w.id);
    const int64_t offer = it != ammo.end() ? it->second : d.mag;
    // Full reserves are handled first because std::clamp needs an upper bound that is not below
    // the lower one.
    const int gain = room <= 0 ? 0 : int_to_int<int>(std::clamp<int64_t>(offer, 0, room));
    gains.push_back(gain);
    any = any || gain > 0;
  }
  if (!any) gains.clear();
  return gains;
}

void Match::_tick_drops(float delta) {
  // Nobody moves, dies or leaves while the boxes are handed out: who can
  // take one, and where their feet are, is looked up once, not once per box.
  const bool handing_out = !drops.empty() && authority && state == "play"sv;
  _drop_takers.clear();
  if (handing_out)
    for (Actor* a : actor_list)
      if (a->alive && !a->in_backrooms) _drop_takers.push_back(DropTaker{a, a->feet()});
  // Newest first; a box leaves the list only at its own index.
  for (size_t k = drops.size(); k-- > 0;) {
    if (k >= drops.size()) continue;
    DropEntry& d = drops[k];
    d.t -= delta;
    if (Node3D* v = d.node.get()) {
      v->rotate(Vec3(0.0f, 1.0f, 0.0f), DROP_SPIN * delta);
      const float bob = DROP_BOB * static_cast<float>(std::sin(DROP_BOB_RATE * now + static_cast<double>(d.id)));
      v->set_position(d.pos + Vec3(0.0f, bob, 0.0f));
      // Once the time left is down to DROP_BLINK, a box is hidden for 0.2 of every 0.5 s: 1.1 s
      // left gives a remainder of 0.1 and hides it, 1.3 s gives 0.3 and shows it.
      v->set_visible(d.t > DROP_BLINK || std::fmod(d.t, DROP_BLINK_PERIOD) > DROP_BLINK_HIDDEN);
    }

    if (handing_out) {
      // _pickup_local erases the box, after which d is invalid; the position and id are copied
      // before that.
      const Vec3 at = d.pos;
      const int64_t id = d.id;
      bool taken = false;
      for (size_t i = 0; i < _drop_takers.size() && !taken; ++i) {
        const Vec3 f = _drop_takers[i].feet;
        if (!(std::fabs(f.y - at.y) < DROP_HEIGHT)) continue;
        // The distance is never below either side, so a side as long as the
        // radius rules the box out without the square root.
        const float dx = f.x - at.x, dz = f.z - at.z;
        if (!(std::fabs(dx) < DROP_RADIUS && std::fabs(dz) < DROP_RADIUS)) continue;
        if (!(glm::length(Vec2(dx, dz)) < DROP_RADIUS)) continue;
        Actor& a = *_drop_takers[i].actor;
        const std::vector<int> gains = _drop_gain(a, drops[k].ammo);
        // Someone with full reserves does not use up the box; the next in reach gets a chance.
        if (gains.empty()) continue;
        int64_t total = 0;
        for (size_t w = 0; w < gains.size() && w < a.weapons.size(); ++w) {
          a.weapons[w].reserve = int_to_int<int>(int64_t{a.weapons[w].reserve} + gains[w]);
          total += gains[w];
        }
        const int whole = int_to_int<int>(total);
        _pickup_local(id, a.actor_id, whole);
        _broadcast(Ev::PICKUP, Value::array({id, a.actor_id, whole}));
        taken = true;
      }
      // A taken box has already left the list, so drops[k] may now be another box or past the end
      // and must not be touched.
      if (taken) continue;
    }

    if (drops[k].t <= 0.0f) {
      free_node(drops[k].node);
      drops.erase(drops.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
}

void Match::_pickup_local(int64_t drop_id, int64_t actor_id, int total) {
  for (size_t k = drops.size(); k-- > 0;) {
    // The box is removed before the actor is looked up, so it goes even when the taker is not on
    // the roster.
    if (drops[k].id != drop_id) continue;
    free_node(drops[k].node);
    drops.erase(drops.begin() + static_cast<std::ptrdiff_t>(k));
  }
  Actor* a = actor_by_id(actor_id);
  if (!a || is_server()) return;
  if (PlayerViewApi* v = a->view()) {
    SoundService::play_flat("pickup", PICKUP_DB);
    char text[32];
    // The longest positive int still fits: "+2147483647 AMMO" is 16 characters.
    std::snprintf(text, sizeof text, "+%d AMMO", total);
    v->popups.push_back(PopupEntry{text, PICKUP_POPUP_TIME, PICKUP_POPUP_SIZE, PICKUP_POPUP_COLOUR});
    v->rumble(PICKUP_RUMBLE_MS, PICKUP_RUMBLE);
  } else {
    SoundService::play_at("pickup", a->feet(), PICKUP_OTHER_DB, 1.0f, PICKUP_RANGE);
  }
}

void Match::_clear_drops() {
  // Clearing the list alone would leave the models in the scene.
  for (const DropEntry& d : drops) free_node(d.node);
  drops.clear();
}

}  // namespace quorl
