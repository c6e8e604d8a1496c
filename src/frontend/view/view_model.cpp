/*
 * Poses the first-person gun and swaps its model. A weapon change replaces the gun under
 * `vm_root`, records its magazine's rest point, adds a hidden flash quad and tries to make the
 * arms. For a rendered frame, the actor's state and the view's own sway, kick, sprint and melee
 * timers become one input, the pose arithmetic turns that into a wanted position and rotation, and
 * the gun is eased toward it. The bob phase is the one value the pose carries between frames, and
 * it belongs to the view.
 */
#include "frontend/view/view_model.h"

#include "arena/fx.h"
#include "arena/gfx.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"
#include "frontend/view/player_view.h"
#include "models/fp_arms.h"
#include "models/gun_models.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

float smooth01(float x) {
  x = clampf(x, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

// Neighbouring ids land 0.137 apart on the colour wheel; id 10 gives 1.37 and so hue 0.37. `floor`
// rounds down, so a negative id also ends up in 0..1.
float hue_of(int64_t id) {
  const float h = static_cast<float>(id) * 0.137f;
  return h - std::floor(h);
}

}  // namespace

float ViewModel::reload_arc(float p) { return std::sin(clampf(p, 0.0f, 1.0f) * PI); }

// The magazine is away from progress 0.15 to 0.75 and farthest out at 0.45, where (0.45 - 0.15) /
// 0.6 = 0.5 and the sine is 1. The outer clamp removes a tiny negative sine from rounding at the
// end.
float ViewModel::mag_out(float p) {
  return clampf(std::sin(clampf((p - 0.15f) / 0.6f, 0.0f, 1.0f) * PI), 0.0f, 1.0f);
}

ViewModelPose ViewModel::pose(const ViewModelInput& in, float dt, float& bob_t) {
  ViewModelPose o;
  const float a = smooth01(in.aim);
  const Vec3 hip = in.pistol ? Vec3(0.17f, -0.165f, -0.5f) : Vec3(0.19f, -0.19f, -0.48f);
  // Fully aimed, the gun is centred and lowered by its sight height, which puts the sight on the
  // camera's axis.
  const Vec3 sight(0.0f, -in.sight_y, in.pistol ? -0.42f : -0.4f);
  Vec3 p = glm::mix(hip, sight, a);
  Vec3 r(0.0f);

  // In the air or in a slide the phase stops but is not reset, so the bob resumes without a jump.
  if (in.on_floor && !in.sliding) bob_t += dt * in.anim_speed * 1.85f;
  // Strength is 1 at speed 5 and stops growing at 7; full aim leaves 12% of it.
  const float b = clampf(in.speed / 5.0f, 0.0f, 1.4f) * (1.0f - 0.88f * a);
  p += Vec3(std::sin(bob_t) * 0.006f, -std::abs(std::cos(bob_t)) * 0.007f, 0.0f) * b;

  p += Vec3(-in.sway.x, in.sway.y, 0.0f) * 0.02f * (1.0f - 0.7f * a);
  r += Vec3(in.sway.y, in.sway.x, in.sway.x * 0.5f) * 0.25f * (1.0f - 0.6f * a);

  p.z += in.kick * 0.05f * (1.0f - 0.45f * a);
  r.x += in.kick * 0.07f * (1.0f - 0.6f * a);

  if (in.sprint > 0.01f) {
    r += Vec3(-0.25f, 0.75f, 0.2f) * in.sprint;
    p += Vec3(-0.07f, -0.05f, 0.05f) * in.sprint;
  }

  if (in.reloading) {
    // The floor of 0.01 avoids dividing by a zero total. With 1.1 left of 2.0, progress is 0.45
    // and the magazine hangs the full 0.22 below its rest.
    const float prog = 1.0f - in.reload_left / std::max(in.reload_total, 0.01f);
    const float arc = reload_arc(prog);
    r += Vec3(0.35f, 0.0f, 0.55f) * arc;
    p.y -= 0.07f * arc;
    o.mag_drop = 0.22f * mag_out(prog);
  }

  float l = 0.0f;
  // More than 0.3 left of a switch keeps the gun fully down; at 0.15 it is half lowered, 0.2 down.
  if (in.switch_left > 0.0f) l = clampf(in.switch_left / 0.3f, 0.0f, 1.0f);
  if (in.lowered) l = 1.0f;

  if (in.actor_melee > 0.0f || in.view_melee > 0.0f) {
    // Each timer is scaled by its own length and the larger one wins, so two swings at once do not
    // add up.
    const float mt = std::max(in.actor_melee / 0.32f, in.view_melee / 0.3f);
    const float s = std::sin(mt * PI);
    p += Vec3(-0.12f, 0.03f, -0.2f) * s;
    r += Vec3(0.0f, 0.9f, -0.5f) * s;
  }

  p.y -= 0.4f * l + in.land_kick * 0.03f;
  r.x -= 0.6f * l;
  if (in.sliding) r.z += 0.2f * (1.0f - a);
  o.pos = p;
  o.rot = r;
  return o;
}

// Sway, sprint and the view's melee timer keep their defaults here because the actor does not hold
// them; `pose_view_model` fills them in, and the kick too.
ViewModelInput ViewModel::input_of(const Actor& a, bool pistol, float sight_y) {
  ViewModelInput in;
  in.aim = a.ads_amt;
  in.pistol = pistol;
  in.sight_y = sight_y;
  in.on_floor = a.grounded;
  in.sliding = a.slide_t > 0.0f;
  in.anim_speed = a.anim_speed;
  in.speed = glm::length(Vec2(a.vel.x, a.vel.z));
  in.kick = 0.0f;
  in.reloading = a.reloading;
  in.reload_left = a.reload_t;
  in.reload_total = a.reload_total;
  in.switch_left = a.switch_t;
  in.lowered = a.vault_t >= 0.0f || a.diving;
  in.actor_melee = a.melee_t;
  in.land_kick = a.land_kick;
  return in;
}

// The cap at 1 prevents overshoot on long frames. At 60 frames a second the position closes half
// the gap and the rotation 0.4 of it; at 0.05 s both arrive at once.
void ViewModel::ease(Vec3& cur_pos, Vec3& cur_rot, const ViewModelPose& want, float dt) {
  cur_pos = glm::mix(cur_pos, want.pos, std::min(1.0f, 30.0f * dt));
  cur_rot = glm::mix(cur_rot, want.rot, std::min(1.0f, 24.0f * dt));
}

// --- PlayerView's view model -------------------------------------------------

void PlayerView::on_weapon_changed() {
  if (!vm_root) return;
  Actor* a = viewed();
  if (gun) {
    // The magazine and the flash quad are the old gun's children and go with it.
    gun->queue_free();
    gun->set_visible(false);
    // These pointers must be cleared before the early returns below, or `pose_view_model` would go
    // on using the discarded gun.
    gun = nullptr;
    gun_mag = nullptr;
    flash_mesh = nullptr;
  }
  if (!a || a->weapons.empty()) return;
  std::unique_ptr<GunModel> made = GunModels::build(a->cur().id, true);
  if (!made) return;
  gun = static_cast<GunModel*>(vm_root->add_child(std::move(made)));
  gun->set_position(ViewModel::ENTRY);
  gun->set_rotation(Vec3(0.0f));
  // Reset together with the node's rotation; otherwise the new gun would start easing from the old
  // one's angles.
  _gun_rot = Vec3(0.0f);
  gun_mag = dynamic_cast<Node3D*>(gun->find_child("Mag"));
  _mag_rest = gun_mag ? gun_mag->position() : Vec3(0.0f);

  auto m = std::make_shared<SurfaceMaterial>();
  m->unshaded = true;
  m->albedo = Vec4(3.0f, 2.2f, 1.0f, 1.0f);
  m->albedo_texture = Fx::flash_tex();
  m->transparency = SurfaceMaterial::Transparency::ALPHA;
  m->blend_mode = SurfaceMaterial::BlendMode::ADD;
  m->billboard = true;
  m->no_depth_test = true;
  m->cull_mode = SurfaceMaterial::CullMode::DISABLED;
  auto* quad = gun->make_child<MeshInstance3D>("MuzzleFlash", PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(0.22f))));
  quad->set_material_override(std::move(m));
  quad->set_position(gun->meta().vec3(GunMeta::MUZZLE) + Vec3(0.0f, 0.0f, -0.06f));
  quad->set_visible(false);
  flash_mesh = quad;

  // The shift gives each slot a layer bit of its own, so views can tell the local players' guns
  // apart.
  GunModels::set_layers(gun, G::VL_VM0 << slot, false);
  _make_arms();
}

// Runs on weapon changes and returns at once when arms exist, so a condition that failed earlier
// gets another try at the next change.
void PlayerView::_make_arms() {
  if (fp_arms || !vm_root || !Gfx::hd() || !FpArms::available()) return;
  const Actor* a = viewed();
  const Match* m = match();
  if (!a) return;
  const bool teams = m && m->teams;
  // The clamp keeps the index at 0 or 1 for any team number.
  const Vec3 col = teams ? G::TEAM_COLORS[static_cast<size_t>(std::clamp(a->team, 0, 1))]
                         : hsv_to_rgb(hue_of(a->actor_id), 0.75f, 1.0f);
  fp_arms = vm_root->make_child<FpArms>();
  fp_arms->setup(a->team, teams, col);
  GunModels::set_layers(fp_arms, G::VL_VM0 << slot, false);
}

void PlayerView::pose_view_model(float dt) {
  // Cleared first so that each early return reports a hidden gun. Those returns also skip the
  // pose, which leaves the bob phase and the gun's place as they were.
  _vm_shown = false;
  if (!gun) return;
  const Actor* a = viewed();
  bool show = a && a->alive && !in_br;
  if (show) {
    const WeaponData& wd = a->wd();
    if (wd.scope && a->ads_amt > ViewModel::SCOPE_HIDE) show = false;
  }
  if (vm_root) vm_root->set_visible(show);
  gun->set_visible(show);
  if (fp_arms) fp_arms->set_visible(show);
  if (!show) return;
  _vm_shown = true;

  const GunMeta& meta = gun->meta();
  ViewModelInput in = ViewModel::input_of(*a, meta.flag(GunMeta::PISTOL), static_cast<float>(meta.real(GunMeta::SIGHT_Y)));
  in.sway = sway;
  in.kick = vm_kick;
  in.sprint = _spr;
  in.view_melee = _melee_t;
  const ViewModelPose want = ViewModel::pose(in, dt, bob_t);
  Vec3 pos = gun->position();
  ViewModel::ease(pos, _gun_rot, want, dt);
  gun->set_position(pos);
  gun->set_rotation(_gun_rot);
  // The offset is taken from the stored rest point, not the current position, so drops never
  // accumulate. It is not eased.
  if (gun_mag) gun_mag->set_position(_mag_rest - Vec3(0.0f, want.mag_drop, 0.0f));
  // Comes after the gun has moved, so the arms work from this frame's pose.
  if (fp_arms) fp_arms->update(gun);
}

}  // namespace quorl
