/*
 * Shows short-lived combat effects (tracers, flashes, bullet marks, blood, casings, explosions)
 * from pools of nodes made once, at construction. A trigger takes the next slot of its ring,
 * places it and shows or restarts it, so a full ring reuses its oldest entry. advance() then
 * counts the timers down, moves casings and fog, and hides what has run out; bullet marks stay
 * until their slot comes round again. With the server option the pools stay empty and the triggers
 * return at their first test. The hd and ultra flags decide which pools exist, so they must not
 * change after construction.
 */
#include "arena/fx.h"

#include "arena/gfx.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/simplex_noise.h"
#include "engine/mesh/surface_material.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/decal_3d.h"
#include "engine/scene/fog_volume_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/particles_3d.h"

#include <cmath>
#include <filesystem>

namespace quorl {

namespace {

const Vec3 UP(0.0f, 1.0f, 0.0f);

// The triggers test their vectors with this first, so a NaN or infinite input uses up no slot and
// reaches no transform.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

enum Burst { SPARK, BLOOD, DUST, MUZZLE_SMOKE, FIRE, SMOKE, BIG_SMOKE, DIRT };

using Ramp = std::vector<ParticleColorStop>;
// Stops are {fraction of the particle's life, colour}. Starting at alpha 0 and peaking a little
// later lets a puff fade in instead of popping into view.
const Ramp RAMP_A = {{0.0f, {0.62f, 0.6f, 0.56f, 0.0f}}, {0.08f, {0.62f, 0.6f, 0.56f, 0.75f}}, {1.0f, {0.66f, 0.64f, 0.6f, 0.0f}}};
const Ramp RAMP_B = {{0.0f, {0.8f, 0.8f, 0.8f, 0.0f}}, {0.1f, {0.8f, 0.8f, 0.8f, 0.32f}}, {1.0f, {0.85f, 0.85f, 0.85f, 0.0f}}};
const Ramp RAMP_C = {{0.0f, {3.0f, 2.2f, 0.9f, 1.0f}}, {0.35f, {2.2f, 0.8f, 0.15f, 0.95f}}, {1.0f, {0.12f, 0.1f, 0.1f, 0.0f}}};
const Ramp RAMP_D = {{0.0f, {0.16f, 0.15f, 0.14f, 0.75f}}, {1.0f, {0.3f, 0.3f, 0.3f, 0.0f}}};
const Ramp RAMP_E = {{0.0f, {0.2f, 0.19f, 0.18f, 0.0f}},
                     {0.05f, {0.24f, 0.22f, 0.2f, 0.85f}},
                     {0.5f, {0.35f, 0.33f, 0.31f, 0.55f}},
                     {1.0f, {0.45f, 0.44f, 0.42f, 0.0f}}};
const Ramp RAMP_F = {{0.0f, {0.3f, 0.24f, 0.17f, 1.0f}}, {1.0f, {0.3f, 0.24f, 0.17f, 0.0f}}};

// The burst table: what each kind of particle burst does.
ParticleParams burst_params(int kind) {
  // Holds motion and colour; the quad's base size comes from burst_size() and is multiplied by the
  // scale range. FIRE, for example, has a 1.1 quad and scales 0.6 to 1.6, giving sprites of 0.66
  // to 1.76.
  ParticleParams p;
  p.one_shot = true;
  switch (kind) {
    case SPARK:
      p.amount = 8, p.lifetime = 0.25f, p.explosiveness = 1.0f, p.spread_deg = 55.0f;
      p.speed_min = 1.6f, p.speed_max = 4.0f, p.gravity = {0, -9.0f, 0}, p.scale_min = 0.5f, p.scale_max = 1.0f;
      break;
    case BLOOD:
      p.amount = 7, p.lifetime = 0.3f, p.explosiveness = 1.0f, p.spread_deg = 55.0f;
      p.speed_min = 0.88f, p.speed_max = 2.2f, p.gravity = {0, -1.0f, 0}, p.scale_min = 0.5f, p.scale_max = 1.0f;
      break;
    case DUST:
      p.amount = 7, p.lifetime = 1.4f, p.explosiveness = 0.92f, p.spread_deg = 40.0f;
      p.speed_min = 0.56f, p.speed_max = 1.6f, p.gravity = {0, 0.25f, 0}, p.damping_min = 2.45f, p.damping_max = 3.5f;
      p.ramp = RAMP_A;
      break;
    case MUZZLE_SMOKE:
      p.amount = 4, p.lifetime = 1.1f, p.explosiveness = 0.92f, p.spread_deg = 25.0f;
      p.speed_min = 0.315f, p.speed_max = 0.9f, p.gravity = {0, 0.45f, 0}, p.damping_min = 1.75f, p.damping_max = 2.5f;
      p.ramp = RAMP_B;
      break;
    case FIRE:
      p.amount = 26, p.lifetime = 0.55f, p.explosiveness = 0.95f, p.sphere_radius = 0.5f, p.direction = UP;
      p.spread_deg = 180.0f, p.speed_min = 3.0f, p.speed_max = 10.0f, p.gravity = {0, 1.5f, 0};
      p.damping_min = 6.0f, p.damping_max = 9.0f, p.scale_min = 0.6f, p.scale_max = 1.6f, p.ramp = RAMP_C;
      break;
    case SMOKE:
      p.amount = 12, p.lifetime = 1.5f, p.explosiveness = 0.9f, p.sphere_radius = 0.8f, p.direction = UP;
      p.spread_deg = 80.0f, p.speed_min = 1.0f, p.speed_max = 3.5f, p.gravity = {0, 0.8f, 0};
      p.scale_min = 1.5f, p.scale_max = 3.2f, p.ramp = RAMP_D;
      break;
    case BIG_SMOKE:
      p.amount = 26, p.lifetime = 4.5f, p.explosiveness = 0.85f, p.sphere_radius = 0.9f, p.direction = UP;
      p.spread_deg = 180.0f, p.speed_min = 1.925f, p.speed_max = 5.5f, p.gravity = {0, 0.6f, 0};
      p.damping_min = 1.54f, p.damping_max = 2.2f, p.ramp = RAMP_E;
      break;
    case DIRT:
      p.amount = 30, p.lifetime = 1.6f, p.explosiveness = 0.92f, p.direction = UP, p.spread_deg = 70.0f;
      p.speed_min = 3.15f, p.speed_max = 9.0f, p.gravity = {0, -9.8f, 0}, p.damping_min = 0.35f, p.damping_max = 0.5f;
      p.ramp = RAMP_F;
      break;
    default:
      break;
  }
  // Applied after the switch, so a scale range written into the case of one of these four kinds
  // would be overwritten here.
  const bool lit = kind == DUST || kind == MUZZLE_SMOKE || kind == BIG_SMOKE || kind == DIRT;
  if (lit) {
    // Lit puffs start at a random roll, turn slowly and grow over their life.
    p.angle_min_deg = 0.0f, p.angle_max_deg = 360.0f;
    p.spin_min_deg = -40.0f, p.spin_max_deg = 40.0f;
    p.scale_min = 0.6f, p.scale_max = 1.2f;
    p.grow_from = 0.35f;
  }
  return p;
}

// Side of the square quad before particle scaling. SMOKE shares FIRE's 1.1 but has larger scales,
// 1.5 to 3.2, so its sprites reach 3.52.
float burst_size(int kind) {
  switch (kind) {
    case SPARK: return 0.035f;
    case BLOOD: return 0.06f;
    case DUST: return 0.32f;
    case MUZZLE_SMOKE: return 0.22f;
    case FIRE:
    case SMOKE: return 1.1f;
    case BIG_SMOKE: return 2.6f;
    case DIRT: return 0.18f;
    default: return 0.1f;
  }
}

// Flat colour that ignores lights and shadows. Components above 1, as the tracer and flash colours
// have, are stored as given.
std::shared_ptr<SurfaceMaterial> unshaded(const Vec4& color) {
  auto m = std::make_shared<SurfaceMaterial>();
  m->albedo = color;
  m->unshaded = true;
  m->shadows_disabled = true;
  return m;
}

// A unit vector, or `fallback` when v has no usable length.
Vec3 unit_or(const Vec3& v, const Vec3& fallback, float min_len = 1e-6f) {
  // The finite test matters even for finite components: squaring very large ones can overflow the
  // length to infinity, and dividing by that would give a zero vector rather than a unit one.
  float l = glm::length(v);
  return (std::isfinite(l) && l > min_len) ? v / l : fallback;
}

}  // namespace

// Builds a rotation whose z axis points along dir, which is the axis that tracers are stretched on
// and bursts emit along. When dir is within about 0.6 degrees of vertical the cross product with
// UP is too short to normalise, so x is fixed at (1, 0, 0); dir = UP then gives y = (0, 0, -1).
Basis Fx::orient(const Vec3& dir) {
  Vec3 z = unit_or(dir, UP);
  Vec3 c = glm::cross(UP, z);
  Vec3 x = glm::length(c) < 0.01f ? Vec3(1, 0, 0) : glm::normalize(c);
  Vec3 y = glm::cross(z, x);
  return Basis(x, y, z);
}

ImageRef Fx::flash_tex() {
  // Made on the first call and shared by later ones; initialisation of a function-local static
  // runs once even when threads race for it.
  static const ImageRef made = [] {
    Image img(32, 32, Image::Format::RGBA8);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Distance is measured from pixel centres to the image centre, as a fraction of the half
        // width. Pixel (16, 16) has d = 0.044 and alpha 0.91; a corner has d = 1.37, which clamps
        // to alpha 0, so the quad's square outline does not show.
        float dx = (x + 0.5f) - 16.0f, dy = (y + 0.5f) - 16.0f;
        float d = std::sqrt(dx * dx + dy * dy) / 16.0f;
        float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        img.set_pixel(x, y, Vec4(1.0f, 1.0f, 1.0f, a * a));
      }
    }
    return std::make_shared<const Image>(std::move(img));
  }();
  return made;
}

Fx::Options Fx::options_now(bool server_role) {
  Options o;
  o.server = server_role;
  // Returns before any texture is asked for, leaving the visual flags at their defaults.
  if (server_role) return o;
  // The gate is that the hole texture really loads: a broken file counts as absent.
  o.hd = Gfx::hd() && Gfx::load_tex(HD_GATE) != nullptr;
  // ultra implies hd, so code under the ultra flag can rely on the hd pools being there.
  o.ultra = o.hd && Gfx::ultra();
  return o;
}

Fx::Fx(const Options& options) : Node3D("fx"), _o(options), _rng(options.seed) {
  if (_o.server) {
    // Cleared even if the caller set them, because the hd branches index pools that are not built
    // in this role.
    _o.hd = _o.ultra = false;
    return;
  }
  _build();
}

Fx::~Fx() = default;

Particles3D* Fx::_burst(Node* parent, const char* name, int kind) {
  // The counter gives the bursts of one Fx different seeds while the same options repeat the same
  // sequence: with seed 2 the first burst gets 2000007, the next 2000008. Adding a burst in the
  // middle of _build() shifts the seeds of those after it.
  auto* p = parent->make_child<Particles3D>(name, _o.seed * 1000003u + ++_bursts_made);
  p->set_params(burst_params(kind));
  p->set_mesh(PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(burst_size(kind)))));
  p->set_cast_shadows(false);
  return p;
}

void Fx::_build() {
  ImageRef flash = flash_tex();
  ImageRef smoke_tex = _o.hd ? Gfx::load_tex("ultra/fx/smoke.webp") : nullptr;

  auto plain_burst_material = [](const Vec4& c) {
    auto m = unshaded(c);
    m->billboard = true;
    m->vertex_color_use = true;
    return m;
  };
  auto spark_mat = plain_burst_material({2.0f, 1.6f, 0.8f, 1.0f});
  auto blood_mat = plain_burst_material({0.85f, 0.12f, 0.1f, 1.0f});
  auto fire_mat = plain_burst_material(Vec4(1.0f));
  fire_mat->albedo_texture = flash;
  fire_mat->transparency = SurfaceMaterial::Transparency::ALPHA;
  auto puff_mat = std::make_shared<SurfaceMaterial>();
  puff_mat->billboard = true;
  puff_mat->vertex_color_use = true;
  puff_mat->roughness = 1.0f;
  puff_mat->transparency = SurfaceMaterial::Transparency::ALPHA;
  puff_mat->proximity_fade = 0.25f;
  puff_mat->albedo_texture = smoke_tex;

  // One metre long on z, so scaling that axis by a length in metres gives a streak of exactly that
  // length.
  auto tracer_mesh = PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(0.018f, 0.018f, 1.0f)));
  auto tracer_mat = unshaded({2.6f, 2.0f, 1.0f, 1.0f});
  for (int i = 0; i < TRACERS; ++i) {
    auto* t = make_child<MeshInstance3D>("Tracer", tracer_mesh);
    t->set_material_override(tracer_mat);
    t->set_cast_shadows(false);
    t->set_visible(false);
    _tracers.push_back(t);
  }
  // Zero means idle: advance() skips such slots, and the nodes start hidden to match.
  _tracer_t.assign(TRACERS, 0.0f);

  auto hole_mesh = PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(0.04f, 0.04f, 0.006f)));
  auto hole_mat = std::make_shared<SurfaceMaterial>();
  hole_mat->albedo = {0.05f, 0.05f, 0.05f, 1.0f};
  hole_mat->roughness = 1.0f;
  for (int i = 0; i < HOLES; ++i) {
    auto* h = make_child<MeshInstance3D>("Hole", hole_mesh);
    h->set_material_override(hole_mat);
    h->set_cast_shadows(false);
    h->set_visible(false);
    _holes.push_back(h);
  }

  for (int i = 0; i < SPARKS; ++i) {
    _sparks.push_back(_burst(this, "Sparks", SPARK));
    _sparks.back()->set_material_override(spark_mat);
  }
  for (int i = 0; i < BLOODS; ++i) {
    _bloods.push_back(_burst(this, "Blood", BLOOD));
    _bloods.back()->set_material_override(blood_mat);
  }

  auto flash_mesh = PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(0.5f)));
  auto flash_mat = unshaded({3.0f, 2.2f, 1.0f, 1.0f});
  flash_mat->billboard = true;
  flash_mat->albedo_texture = flash;
  // Additive blending lets overlapping flashes brighten one another.
  flash_mat->blend_mode = SurfaceMaterial::BlendMode::ADD;
  for (int i = 0; i < FLASHES; ++i) {
    auto* f = make_child<MeshInstance3D>("Flash", flash_mesh);
    f->set_material_override(flash_mat);
    f->set_cast_shadows(false);
    f->set_visible(false);
    _flashes.push_back(f);
  }
  _flash_t.assign(FLASHES, 0.0f);

  for (int i = 0; i < EXPLOSIONS; ++i) {
    Explosion e;
    e.root = make_child<Node3D>("Explosion");
    // The bursts hang under the root so that moving it moves them.
    auto attach = [&](const char* name, int kind) { return _burst(e.root, name, kind); };
    e.fire = attach("Fire", FIRE);
    e.fire->set_material_override(fire_mat);
    e.smoke = attach("Smoke", SMOKE);
    e.smoke->set_material_override(fire_mat);
    e.light = e.root->make_child<OmniLight3D>("Light");
    e.light->set_position(Vec3(0.0f, 0.8f, 0.0f));
    LightData& l = e.light->edit();
    l.color = {1.0f, 0.7f, 0.35f};
    l.range = 14.0f;
    // Dark until explosion() resets the timer; from then on advance() sets the energy.
    l.energy = 0.0f;
    l.shadow_enabled = _o.hd && _o.ultra;
    // The two extra bursts exist under the same flag that explosion() tests before using them.
    if (_o.hd) {
      e.big_smoke = attach("BigSmoke", BIG_SMOKE);
      e.big_smoke->set_material_override(puff_mat);
      e.dirt = attach("Dirt", DIRT);
      e.dirt->set_material_override(puff_mat);
    }
    _explosions.push_back(e);
  }

  if (!_o.hd) return;

  ImageRef hole_a = Gfx::load_tex(HD_GATE);
  ImageRef hole_n = Gfx::load_tex("ultra/fx/hole_n.webp");
  // One ring serves both bullet marks and explosion scorches, so each user must set the size as
  // well as the transform; the values here are just the starting state.
  for (int i = 0; i < DECALS; ++i) {
    auto* d = make_child<Decal3D>("Decal");
    d->size = {0.1f, 0.06f, 0.1f};
    d->albedo_texture = hole_a;
    d->normal_texture = hole_n;
    d->upper_fade = 0.1f;
    d->lower_fade = 0.1f;
    d->normal_fade = 0.35f;
    d->distance_fade = true;
    d->fade_begin = 35.0f;
    d->fade_length = 10.0f;
    // Limits the projection to surfaces on these two layers, so a mark does not print on objects
    // that lie on others.
    d->cull_mask = G::VL_WORLD | G::VL_BACKROOMS;
    d->set_visible(false);
    _decals.push_back(d);
  }
  for (int i = 0; i < DUSTS; ++i) {
    _dusts.push_back(_burst(this, "Dust", DUST));
    _dusts.back()->set_material_override(puff_mat);
  }
  for (int i = 0; i < SMOKES; ++i) {
    _smokes.push_back(_burst(this, "MuzzleSmoke", MUZZLE_SMOKE));
    _smokes.back()->set_material_override(puff_mat);
  }

  auto casing_mesh = PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.0045f, 0.0048f, 0.044f, 10, 1));
  auto brass = std::make_shared<SurfaceMaterial>();
  brass->albedo = {0.78f, 0.56f, 0.24f, 1.0f};
  brass->metallic = 1.0f;
  brass->roughness = 0.28f;
  for (int i = 0; i < CASINGS; ++i) {
    Casing c;
    c.node = make_child<MeshInstance3D>("Casing", casing_mesh);
    c.node->set_material_override(brass);
    c.node->set_cast_shadows(false);
    c.node->set_gi_mode(GeometryInstance3D::GiMode::DISABLED);
    c.node->set_visible(false);
    _casings.push_back(c);
  }

  if (_o.ultra) {
    _fog = make_child<FogVolume3D>("FogCloud");
    _fog->shape = FogVolume3D::Shape::ELLIPSOID;
    _fog->density = 0.0f;
    _fog->albedo = {0.5f, 0.48f, 0.46f};
    _fog->edge_fade = 0.7f;
    _fog->height_falloff = 0.2f;
    // 32 slices of 32 x 32 cells stacked in rows.
    constexpr int N = 32;
    // A slice spans 32 * 0.08 = 2.56 noise units, which gives a few broad lumps rather than fine
    // grain.
    constexpr double FREQ = 0.08;
    SimplexNoise noise(7);
    Image img(N, N * N, Image::Format::L8);
    for (int z = 0; z < N; ++z) {
      for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
          float v = noise.get3(x * FREQ, y * FREQ, z * FREQ);
          // Maps noise from -1..1 to 0..1; the clamp catches any overshoot.
          float g = std::clamp(0.5f + 0.5f * v, 0.0f, 1.0f);
          // Slice z begins at row z * 32, so cell (5, 2, 3) lands on pixel (5, 98). The depth set
          // below must equal N for the volume to be cut back into the same slices.
          img.set_pixel(x, z * N + y, Vec4(g, g, g, 1.0f));
        }
      }
    }
    _fog->density_texture = std::make_shared<const Image>(std::move(img));
    _fog->density_texture_depth = N;
    _fog->set_visible(false);
  }
}

void Fx::tracer(const Vec3& from, const Vec3& to) {
  if (_tracers.empty() || !finite(from) || !finite(to)) return;
  Vec3 d = to - from;
  float l = glm::length(d);
  // Shots shorter than 1.5 m get no streak and leave the ring untouched.
  if (!(l >= 1.5f)) return;
  int i = _i_tracer;
  _i_tracer = (_i_tracer + 1) % TRACERS;
  _tracer_t[i] = TRACER_TIME;
  // The streak is a still segment between muzzle and target. For l = 10 it starts at 2.5 and is 6
  // long, so it covers 2.5 to 8.5 with its centre at 5.5. At l = 100 both caps apply and it covers
  // 3 to 17. Start plus length is at most 0.85 * l, so it stops short of the target.
  float start = std::min(0.25f * l, 3.0f);
  float len = std::min(0.6f * l, 14.0f);
  Vec3 z = d / l;
  Basis b = orient(z);
  MeshInstance3D* t = _tracers[i];
  t->set_transform(Transform(Basis(b.x(), b.y(), b.z() * len), from + z * (start + 0.5f * len)));
  t->set_visible(true);
}

void Fx::flash(const Vec3& pos, float size) {
  if (_flashes.empty() || !finite(pos) || !std::isfinite(size)) return;
  // In hd a flash brings its own smoke, so a caller that also calls muzzle_smoke() for the same
  // shot gets two puffs.
  if (_o.hd) muzzle_smoke(pos);
  int i = _i_flash;
  _i_flash = (_i_flash + 1) % FLASHES;
  _flash_t[i] = FLASH_TIME;
  // Random size per flash, so rapid fire does not look like one repeated sprite.
  float s = size * _rng.randf_range(0.8f, 1.25f);
  MeshInstance3D* f = _flashes[i];
  f->set_transform(Transform(Basis::from_scale(Vec3(s)), pos));
  f->set_visible(true);
}

void Fx::impact(const Vec3& pos, const Vec3& normal) {
  if (_holes.empty() || !finite(pos) || !finite(normal)) return;
  Vec3 z = unit_or(normal, UP);
  Basis b = orient(z);
  MeshInstance3D* h = _holes[_i_hole];
  _i_hole = (_i_hole + 1) % HOLES;
  // The box is 6 mm thick; with its centre 4 mm out, its back sits 1 mm clear of the wall and does
  // not flicker against it.
  h->set_transform(Transform(b, pos + z * 0.004f));
  h->set_visible(true);

  Particles3D* s = _sparks[_i_spark];
  _i_spark = (_i_spark + 1) % SPARKS;
  s->set_transform(Transform(b, pos + z * 0.03f));
  s->restart();

  if (!_o.hd) return;
  // In hd the decal below replaces the box, which is hidden again although its slot was used.
  h->set_visible(false);
  Decal3D* d = _decals[_i_decal];
  _i_decal = (_i_decal + 1) % DECALS;
  // Drawn in separate statements because C++ leaves the evaluation order of constructor arguments
  // in parentheses open; a fixed order keeps the sequence repeatable for a seed.
  float rx = _rng.randf_range(-0.5f, 0.5f);
  float ry = _rng.randf_range(-0.5f, 0.5f);
  float rz = _rng.randf_range(-0.5f, 0.5f);
  // The cross product with a random vector lies in the surface plane, which rolls the mark at
  // random. If that vector is nearly parallel to the normal the result is too short, and the x
  // axis from orient() is used instead.
  Vec3 side = glm::cross(z, Vec3(rx, ry, rz));
  side = glm::length(side) < 0.1f ? b.x() : glm::normalize(side);
  Vec3 third = glm::cross(side, z);
  float scale = _rng.randf_range(0.75f, 1.25f);
  d->size = {0.1f * scale, 0.06f, 0.1f * scale};
  // The surface normal goes on the decal's y axis, its thin 0.06 side, unlike the bursts, which
  // have the normal on z.
  d->set_transform(Transform(Basis(side, z, third), pos));
  d->set_visible(true);

  Particles3D* dust = _dusts[_i_dust];
  _i_dust = (_i_dust + 1) % DUSTS;
  dust->set_transform(Transform(b, pos + z * 0.05f));
  dust->restart();
}

void Fx::blood(const Vec3& pos, const Vec3& dir) {
  if (_bloods.empty() || !finite(pos) || !finite(dir)) return;
  float l = glm::length(dir);
  if (!(l > 1e-6f)) return;  // no direction, no spray
  Particles3D* b = _bloods[_i_blood];
  _i_blood = (_i_blood + 1) % BLOODS;
  // Negated, so the spray goes back against the direction passed in.
  b->set_transform(Transform(orient(-dir / l), pos));
  b->restart();
}

void Fx::muzzle_smoke(const Vec3& pos) {
  if (!_o.hd || _smokes.empty() || !finite(pos)) return;
  Particles3D* s = _smokes[_i_smoke];
  _i_smoke = (_i_smoke + 1) % SMOKES;
  s->set_position(pos);  // never turned: it emits along world +z and rises
  s->restart();
}

void Fx::casing(const Vec3& muzzle, const Vec3& dir, bool big) {
  if (!_o.hd || _casings.empty() || !finite(muzzle) || !finite(dir)) return;
  float dl = glm::length(dir);
  if (!(dl > 1e-6f)) return;
  Casing& c = _casings[_i_casing];
  _i_casing = (_i_casing + 1) % CASINGS;
  Vec3 f = dir / dl;
  Vec3 right = glm::cross(f, UP);
  // Aiming within about 6 degrees of straight up or down leaves no usable sideways direction, so
  // world x stands in.
  right = glm::length(right) < 0.1f ? Vec3(1, 0, 0) : glm::normalize(right);
  // Starts 38 cm behind the muzzle and 3 cm to the right of the aim line.
  Vec3 p = muzzle - f * 0.38f + right * 0.03f;
  float ax = _rng.randf_range(0.0f, TAU);
  float ay = _rng.randf_range(0.0f, TAU);
  c.angles = {ax, ay, 0.0f};
  c.scale = big ? 1.25f : 1.0f;
  c.node->set_transform(Transform(Basis::from_euler(c.angles).scaled(Vec3(c.scale)), p));
  c.node->set_visible(true);
  float vr = _rng.randf_range(1.8f, 3.0f);
  float vu = _rng.randf_range(1.2f, 2.2f);
  float vb = _rng.randf_range(0.0f, 0.6f);
  // Thrown mainly right and up, with a slight drift backwards against the aim.
  c.vel = right * vr + UP * vu - f * vb;
  float sx = _rng.randf_range(-25.0f, 25.0f);
  float sy = _rng.randf_range(-25.0f, 25.0f);
  float sz = _rng.randf_range(-25.0f, 25.0f);
  c.spin = {sx, sy, sz};
  c.age = 0.0f;
  c.bounces = 0;
  // Fallback floor, 1.6 m below the start, kept when there is no physics world or the 4 m ray down
  // meets nothing on the world layer. The height is found once per casing, so bounces need no
  // further ray, but a casing that drifts over a ledge still lands at the first height.
  c.floor = p.y - 1.6f;
  if (const PhysicsWorld* pw = PhysicsWorld::find(world()))
    if (auto hit = pw->intersect_ray(p, p - Vec3(0.0f, 4.0f, 0.0f), G::L_WORLD)) c.floor = hit->position.y;
}

void Fx::explosion(const Vec3& pos) {
  if (_explosions.empty() || !finite(pos)) return;
  Explosion& e = _explosions[_i_explosion];
  _i_explosion = (_i_explosion + 1) % EXPLOSIONS;
  e.root->set_position(pos);
  e.fire->restart();
  e.smoke->restart();
  if (_o.hd) {
    e.big_smoke->set_position(Vec3(0.0f, 0.6f, 0.0f));
    e.big_smoke->restart();
    e.dirt->set_position(Vec3(0.0f, 0.1f, 0.0f));
    e.dirt->restart();
    Decal3D* d = _decals[_i_decal];
    _i_decal = (_i_decal + 1) % DECALS;
    float turn = _rng.randf_range(0.0f, TAU);
    d->size = {3.2f, 1.2f, 3.2f};
    d->set_transform(Transform(Basis::from_axis_angle(UP, turn), pos));
    d->set_visible(true);
  }
  // There is a single cloud, so a second explosion takes it away from the first and starts its
  // life again. Density begins at 0 and advance() raises it.
  if (_fog) {
    _fog_base = pos + Vec3(0.0f, 1.2f, 0.0f);
    _fog->set_position(_fog_base);
    _fog->set_visible(true);
    _fog->density = 0.0f;
    _fog_t = 0.0f;
  }
  // Restarts the light curve; the light itself comes on at the next advance().
  e.timer = 0.0f;
  float pitch = _rng.randf_range(0.9f, 1.1f);
  SoundService::play_at("explosion", pos, 6.0f, pitch, 120.0f);
}

void Fx::_casings_step(float dt) {
  for (Casing& c : _casings) {
    // Expired slots are skipped here; the second test, after ageing, hides a casing in the step
    // where it crosses the limit.
    if (c.age > CASING_LIFE) continue;
    c.age += dt;
    if (c.age > CASING_LIFE) {
      c.node->set_visible(false);
      continue;
    }
    // After three bounces a casing lies still but goes on ageing, so it still disappears on time.
    if (c.bounces >= 3) continue;
    // Velocity is updated before position, and the new velocity moves the casing in this same
    // step.
    c.vel.y -= 9.8f * dt;
    Vec3 p = c.node->position() + c.vel * dt;
    if (p.y < c.floor + 0.005f) {
      // The 5 mm lift is about the casing's radius, so it rests on the floor instead of sinking
      // in.
      p.y = c.floor + 0.005f;
      // Landing at 3 m/s sends it back up at 0.9 m/s with 45% of its sideways speed.
      c.vel = {0.45f * c.vel.x, -0.3f * c.vel.y, 0.45f * c.vel.z};
      c.spin *= 0.5f;
      c.bounces += 1;
      if (c.bounces == 3) {
        float ay = _rng.randf_range(0.0f, TAU);
        // A quarter turn about x lays the cylinder, whose axis is y, flat; the random y angle
        // varies which way it points.
        c.angles = Vec3(0.25f * TAU, ay, 0.0f);  // lying on its side
      }
    }
    // Skipped on the last bounce, since spin would tilt the casing out of the flat pose just set.
    // The transform written next is then its final one.
    if (c.bounces < 3) c.angles += c.spin * dt;
    c.node->set_transform(Transform(Basis::from_euler(c.angles).scaled(Vec3(c.scale)), p));
  }
}

void Fx::advance(float dt) {
  // A zero or negative step changes nothing, and a NaN step cannot get into the timers, where
  // comparisons with it would fail from then on.
  if (!std::isfinite(dt) || dt <= 0.0f) return;
  for (size_t i = 0; i < _tracers.size(); ++i) {
    if (_tracer_t[i] <= 0.0f) continue;
    _tracer_t[i] -= dt;
    if (_tracer_t[i] <= 0.0f) _tracers[i]->set_visible(false);
  }
  for (size_t i = 0; i < _flashes.size(); ++i) {
    if (_flash_t[i] <= 0.0f) continue;
    _flash_t[i] -= dt;
    if (_flash_t[i] <= 0.0f) _flashes[i]->set_visible(false);
  }
  for (Explosion& e : _explosions) {
    // The energy falls in a line from 7 to 0 over 0.3 s; at 0.15 s it is 3.5. The timer is tested
    // before dt is added, so even one long step past 1.0 writes a final energy of 0 and the light
    // does not stay on.
    if (e.timer >= 1.0f) continue;
    e.timer += dt;
    e.light->edit().energy = std::max(0.0f, 7.0f * (1.0f - e.timer / 0.3f));
  }
  // Casings and fog exist in hd alone, so the rest is skipped without it.
  if (!_o.hd) return;
  _casings_step(dt);
  if (_fog && _fog_t < FOG_LIFE) {
    _fog_t += dt;
    float k = _fog_t / FOG_LIFE;
    // Fades in over the first 0.25 s, then falls with the square of the remaining life: halfway
    // through, with the fade-in over, it is 1.6 * 0.25 = 0.4.
    _fog->density = 1.6f * (1.0f - k) * (1.0f - k) * std::min(1.0f, 4.0f * _fog_t);
    // Grows to 1.8 times its starting size, from 5 to 9 across and from 3.5 to 6.3 high.
    _fog->size = Vec3(5.0f, 3.5f, 5.0f) * (1.0f + 0.8f * k);
    // Computed from the stored base and the elapsed time rather than added up, so the rise does
    // not depend on step size.
    _fog->set_position(_fog_base + Vec3(0.0f, 0.25f * _fog_t, 0.0f));
    if (_fog_t >= FOG_LIFE) _fog->set_visible(false);
  }
}

}  // namespace quorl
