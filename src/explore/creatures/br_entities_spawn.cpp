// Spawning: the level's table and its weight rules, spawn points on grid and
// outdoor levels, the body and record of a new creature, and clearing.
#include "core/actor/actor.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "engine/io/console.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "explore/creatures/br_entities.h"
#include "explore/creatures/br_model.h"
#include "explore/driver/backrooms.h"
#include "explore/grid/br_zone.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quorl {

namespace {

constexpr float BASE_Y = float(Backrooms::BASE_Y);
const Vec3 KITTY_AT{9.2f, BASE_Y + 0.1f, 8.0f};

}  // namespace

// --- the world of the bodies --------------------------------------------------------------

std::optional<RayHit> BrPhysicsWorld::ray(const Vec3& from, const Vec3& to) {
  // Looked up on each call through the manager's node; without a physics world the ray simply
  // reports no hit.
  PhysicsWorld* pw = PhysicsWorld::find(_at->world());
  if (!pw) return std::nullopt;
  return pw->intersect_ray(from, to, G::L_WORLD);
}

BrWorld::Move BrPhysicsWorld::slide(BrCreature& e, const Vec3& vel, float dt) {
  Move m;
  CharacterBody* b = e.node.get();
  if (!b) return m;
  m.vel = b->move_and_slide(vel, dt);
  m.floor = b->is_on_floor();
  m.wall = b->is_on_wall();
  return m;
}

BrLead BrLead::of(const Actor& a) {
  BrLead l;
  l.feet = a.feet();
  l.eye = a.eye_pos();
  // Unit length matters to _out_point, which compares a dot product with this vector against a
  // fixed cosine.
  l.aim = safe_normalized(a.aim_dir());
  l.sprinting = a.sprinting;
  l.vel = a.vel;
  l.yaw = a.yaw;
  return l;
}

// --- the manager ------------------------------------------------------------------------------

BrEntities::BrEntities(Backrooms* driver) : Node3D("Ents"), rng(std::random_device{}()), br(driver) {
  _wq = std::make_unique<BrPhysicsWorld>(this);
}

BrEntities::~BrEntities() = default;

void BrEntities::set_world(std::unique_ptr<BrWorld> w) {
  // Passing null puts the physics-backed world back, so _wq is never null after construction.
  _wq = w ? std::move(w) : std::make_unique<BrPhysicsWorld>(this);
}

bool BrEntities::_grid() const { return br->L.gen.value_or("grid") == "grid"; }
bool BrEntities::_mild() const { return br->L.mild; }

// Returns a pointer to a creature the list owns. It stays valid while the list grows, because each
// creature has its own allocation, and ends with remove or clear. An unknown kind is logged and
// gives null.
BrCreature* BrEntities::spawn(std::string_view type, const Vec3& pos) {
  const BrKind* k = br_kind(type);
  if (!k) {
    Console::stdout_console().line("exploration: no creature kind \"" + Console::outside(type) + "\"");
    return nullptr;
  }
  auto e = std::make_unique<BrCreature>();
  e->type = std::string(type);
  e->spec = k;
  auto* body = make_child<CharacterBody>(std::string(type));
  // The capsule does not follow the model at the extremes: a rat of 0.3 gets 0.6, and a bacteria
  // of 2.9 gets 1.7.
  body->set_shape(ConvexShape::capsule(CAP_RADIUS, std::clamp(k->h, 0.6f, 1.7f)));
  // On no layer itself and masking only the world, a creature is stopped by level geometry but not
  // by other creatures.
  body->set_collision_layer(0);
  body->set_collision_mask(G::L_WORLD);
  body->set_floor_snap_length(0.4f);
  body->set_floating(k->look.fly);
  body->set_physics_interpolated(false);
  body->set_global_position(pos);
  e->node = body;
  e->phase = rng.randf_range(0.0f, 6.0f);
  BrModelContext ctx;
  ctx.rng = &rng;
  ctx.atlas = br->atlas;
  // The node and the spec must be set by now, since br_build_model returns without building when
  // either is missing.
  br_build_model(*e, ctx);
  list.push_back(std::move(e));
  return list.back().get();
}

void BrEntities::_free_body(BrCreature& e) {
  if (CharacterBody* b = e.node.get()) {
    // The free is queued, so the body is hidden at once rather than left visible until then.
    b->set_visible(false);
    b->queue_free();
  }
  e.node = {};
}

// Frees the body first, then erases the record, which destroys e; the caller's reference is dead
// afterwards. A creature that is not in the list loses only its body.
void BrEntities::remove(BrCreature& e) {
  _free_body(e);
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &e; });
  if (it != list.end()) list.erase(it);
}

void BrEntities::clear() {
  for (auto& e : list) _free_body(*e);
  list.clear();
  if (Node3D* h = horde.get()) h->queue_free();
  // An empty handle makes _horde_step build a new horde when a chase level next runs.
  horde = {};
  horde_figs.clear();
  _threat = 0.0f;
  _count = SPAWN_WAIT;
}

// --- the weighted pick ----------------------------------------------------------------------

std::vector<BrEntWeight> BrEntities::weights(const BrLead& lead) const {
  const bool high = lead.feet.y > BASE_Y + 40.0f;
  // A copy, so the level's own table keeps its base weights. The rules below adjust rows that are
  // present and add none: a level without a "stitched" row gets none in fog.
  std::vector<BrEntWeight> rows = br->L.ents;
  for (BrEntWeight& r : rows) {
    if (r.kind == "stitched") r.weight = br->fog_on ? 7.0 : 0.0;
    else if (r.kind == "toy") r.weight = high ? 6.0 : 0.0;
    else if (r.kind == "clay" && high) r.weight = 0.0;
    else if (r.kind == "duller") r.weight *= 1.0 + 3.0 * (1.0 - br->sanity);
    else if (r.kind == "smiler" && br->lum > 0.2f && !br->dark_now) r.weight *= 0.3;
  }
  return rows;
}

std::string BrEntities::pick(const std::vector<BrEntWeight>& rows, double u) {
  double total = 0.0;
  for (const BrEntWeight& r : rows)
    if (r.weight > 0.0) total += r.weight;
  if (total <= 0.0) return {};
  double r = u * total;
  const BrEntWeight* last = nullptr;
  // rows without weight are never taken, not even by a draw of 0
  for (const BrEntWeight& row : rows) {
    if (row.weight <= 0.0) continue;
    last = &row;
    r -= row.weight;
    if (r <= 0.0) return row.kind;
  }
  // Rounding can leave a sliver of r when u is close to 1; the last weighted row then takes it. A
  // positive total guarantees that last is set.
  return last->kind;
}

void BrEntities::_spawning(float delta, const BrLead& lead) {
  const BrLevel& L = br->L;
  if (L.ents.empty()) return;
  // The countdown goes on while the level is full, so a freed place can be filled on the next
  // tick.
  _count -= delta;
  if (_count > 0.0f || int(list.size()) >= L.ent_max) return;
  // Set before the checks below, so a failed pick or spawn point costs a whole wait, while a level
  // that is too bright shortens it to 2 or 4 seconds.
  _count = float(L.ent_rate) * rng.randf_range(0.6f, 1.4f);
  if (L.ent_when == "blackout" && !br->dark_now) {
    _count = 2.0f;
    return;
  }
  if (L.ent_when == "dark" && br->lum > 0.045f) {
    _count = 4.0f;
    return;
  }
  const std::string kind = pick(weights(lead), pick_draw ? pick_draw() : double(rng.randf()));
  if (kind.empty()) return;
  std::optional<Vec3> at = spawn_point(kind, lead);
  if (!at) return;
  if (!spawn(kind, *at)) return;
  if (kind == "partygoer") {
    SoundService::play_at("invite", *at + Vec3(0.0f, 1.5f, 0.0f), 0.0f, rng.randf_range(0.9f, 1.2f), 40.0f);
  } else if (kind == "rat") {
    br->say("the lights flicker. somewhere, screaming", 3.5f);
    SoundService::play_at("squeal", *at, 0.0f, 1.0f, 50.0f);
  }
}

// --- spawn points -----------------------------------------------------------------------------

std::optional<Vec3> BrEntities::spawn_point(std::string_view type, const BrLead& lead, int* attempt) {
  // On success attempt holds the index of the try that worked, with 0 for the fixed place of
  // "kitty"; it also stays 0 when no point is found.
  if (attempt) *attempt = 0;
  if (type == "kitty") return KITTY_AT;
  return _grid() ? _grid_point(type, lead, attempt) : _out_point(lead, attempt);
}

std::optional<Vec3> BrEntities::_grid_point(std::string_view type, const BrLead& lead, int* attempt) {
  BrOut* q = br->probe.get();
  if (!q) return std::nullopt;
  const Vec3 p = lead.feet;
  const double cs = q->cell;
  // floor rather than a plain cast, so positions just below zero fall in cell -1 and not in cell
  // 0.
  const int ci = int(std::floor(p.x / cs)), cj = int(std::floor(p.z / cs));
  const bool clump = type == "clump";
  const bool shy = type == "smiler" || type == "statue" || type == "bacteria";
  for (int a = 0; a < 14; ++a) {
    const int gi = ci + int(rng.randi_range(-8, 8));
    const int gj = cj + int(rng.randi_range(-8, 8));
    // Distance is the larger of the two cell offsets, so (4, -3) counts as 4: too near for most
    // kinds, far enough for a clump.
    if (std::max(std::abs(gi - ci), std::abs(gj - cj)) < (clump ? 3 : 5)) continue;
    if (!q->used(gi, gj) || q->zone(gi, gj) == Z_MANILA) continue;
    Vec3 pt(float((gi + 0.5) * cs), float(BASE_Y + q->fy(gi, gj) + 0.1), float((gj + 0.5) * cs));
    // The first ten tries insist on a point the lead cannot see and, for shy kinds, a dark one.
    // The last four give up both conditions, so an open or bright level can still yield a point.
    if (a < 10) {
      if (q->vis(p.x, p.y + 1.5, p.z, pt.x, pt.y + 1.0, pt.z)) continue;
      if (shy) {
        const Vec3 c = br->light_at(pt);
        if (c.r + c.g + c.b > 0.12f) continue;
      }
    }
    // A clump moves from the cell's centre to a wall spot, 0.45 out along the wall's normal; a
    // cell without one costs a try.
    if (clump) {
      std::optional<BrWallSpot> s = q->wall_spot(gi, gj, a);
      if (!s) continue;
      pt = s->pos + s->normal * 0.45f;
    }
    if (attempt) *attempt = a;
    return pt;
  }
  return std::nullopt;
}

std::optional<Vec3> BrEntities::_out_point(const BrLead& lead, int* attempt) {
  const Vec3 p = lead.feet;
  const Vec3 aim = lead.aim;
  for (int a = 0; a < 8; ++a) {
    const float ang = rng.randf_range(0.0f, TAU);
    const Vec3 dir(std::cos(ang), 0.0f, std::sin(ang));
    // For a level aim this drops directions within about 72 degrees of it, so creatures appear to
    // the side or behind. Fog lifts the rule, and so do the last two tries.
    if (a < 6 && !br->fog_on && glm::dot(dir, aim) > 0.3f) continue;
    const Vec3 c = p + dir * rng.randf_range(22.0f, 38.0f);
    std::optional<RayHit> hit = _wq->ray(c + Vec3(0.0f, 12.0f, 0.0f), c - Vec3(0.0f, 12.0f, 0.0f));
    // The ground must be within 2.5 of the lead's height and no steeper than about 45 degrees,
    // which rules out roofs, pits and cliffs.
    if (!hit || std::abs(hit->position.y - p.y) > 2.5f || hit->normal.y < 0.7f) continue;
    if (attempt) *attempt = a;
    return hit->position + Vec3(0.0f, 0.1f, 0.0f);
  }
  return std::nullopt;
}

}  // namespace quorl
