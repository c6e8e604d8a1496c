/*
 * Runs one local player's view: it polls the input, turns and places the camera, feeds commands to
 * the viewed actor and draws the overlay. Two clocks drive it. frame() handles looking, the camera
 * and the prompt for a rendered picture, while fixed_step() hands movement and button presses to
 * the actor and then clears the presses. Match events come in through the callbacks, which raise
 * timers and strengths that _age() wears down again and place_camera() turns into shake and muzzle
 * light. setup() must run before the node enters the tree, since the masks, HUD and input are
 * built from its slot and match.
 */
#include "frontend/view/player_view.h"

#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/shell/main.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/spot_light_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/ui/canvas.h"
#include "frontend/hud/hud.h"
#include "frontend/sound/sfx.h"
#include "frontend/touch/touch_controls.h"
#include "models/gun_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quorl {
namespace {

// A stored NaN or infinity is replaced by the default too, so it cannot spread into the camera or
// look angles.
float setting_f(const char* key, double def) {
  const double v = G::settings.get(key).as_float(def);
  return std::isfinite(v) ? static_cast<float>(v) : static_cast<float>(def);
}
bool setting_b(const char* key, bool def = false) { return G::settings.get(key).as_bool(def); }

// Flat at both ends, so the zoom starts and settles softly: 0.25 gives about 0.16, 0.5 gives 0.5.
float smoothstep01(float x) {
  x = clampf(x, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

// ASCII letters only: names come from players and may hold any text.
std::string upper_ascii(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// An empty list, an index out of range or a missing data pointer leads to the fallback entry, so
// callers can read zoom, mode and range without checks of their own.
const WeaponData& weapon_of(const Actor& a) {
  if (a.weapons.empty() || a.widx < 0 || a.widx >= static_cast<int>(a.weapons.size()) || !a.cur().d)
    return G::wdata("");
  return a.wd();
}

// Tests the world layer alone, so other actors do not block the line. Without a physics world it
// reports no hit, which find_target() takes as a clear view.
std::optional<RayHit> world_ray(const Node& n, const Vec3& from, const Vec3& to) {
  const PhysicsWorld* pw = PhysicsWorld::find(n.world());
  if (!pw) return std::nullopt;
  return pw->intersect_ray(from, to, G::L_WORLD);
}

}  // namespace

PlayerView::PlayerView() : Node("PlayerView") {}

// The target is given back here and not in _exit_tree(), which merely hides it, so it survives the
// node leaving the tree.
PlayerView::~PlayerView() {
  if (sv && platform.remove_target) platform.remove_target(sv);
}

void PlayerView::setup(Match* g, Actor* a, int s, int n) {
  game_ref = g;
  actor_ref = a;
  spectator = a == nullptr;
  // The slot is used as a shift for the layer masks, so it has to stay within the four reserved
  // bits.
  slot = std::clamp(s, 0, 3);
  n_local = std::max(n, 1);
  // Seeding by slot gives the local views different but repeatable shake.
  _rng.set_seed(0x7a11u + static_cast<uint64_t>(slot));
}

// Looked up and cast at each use; the result is null when the reference is empty or of another
// type, so callers must check it.
Match* PlayerView::match() const { return dynamic_cast<Match*>(game_ref.get()); }
Actor* PlayerView::viewed() const { return dynamic_cast<Actor*>(actor_ref.get()); }
Main* PlayerView::_main() const {
  Match* m = match();
  return m ? dynamic_cast<Main*>(m->main.get()) : nullptr;
}

// One body layer per slot lets a camera hide its own player's body while other views still show
// it.
uint32_t PlayerView::_body_layer() const { return G::VL_BODY0 << slot; }

uint64_t PlayerView::fixed_steps() const { return tree() ? tree()->tick() : 0; }

void PlayerView::place(const ViewRect& r) {
  if (!sv) return;
  // The rectangle is in fractions of the window: draw_overlay() multiplies it by the screen size,
  // so a left of 0.5 on a 1920 wide screen starts at 960.
  sv->rect = TargetRect{r.left, r.top, r.width, r.height};
}

// --- creation ----------------------------------------------------------------

void PlayerView::_enter_tree() {
  // The node may enter a tree more than once; the children must be built a single time.
  if (_built) return;
  _built = true;
  add_to_group("views");
  add_to_group(GROUP);
  set_physics_priority(-10);

  // Without a platform hook, or when the hook returns nothing, a plain target stands in, so the
  // code below can use sv without checks.
  sv = platform.add_target ? platform.add_target(world()) : std::make_shared<RenderTarget>();
  if (!sv) sv = std::make_shared<RenderTarget>();
  sv->set_world(world());

  cam = make_child<Camera3D>("Camera");
  CameraData& c = cam->edit();
  c.near = CAM_NEAR;
  c.far = CAM_FAR;
  c.fov = setting_f("fov", 75.0);
  _cull = ALL_LAYERS;
  // Drops the weapon layers of the other slots: for slot 1 the bits of 0, 2 and 3 are cleared, so
  // this camera shows its own weapon model and not theirs.
  for (int k = 0; k < 4; ++k)
    if (k != slot) _cull &= ~(G::VL_VM0 << k);
  c.cull_mask = _cull;
  sv->set_camera(cam);

  vm_root = cam->make_child<Node3D>("ViewModel");
  vm_root->set_scale(Vec3(VM_SCALE));
  flash_light = cam->make_child<OmniLight3D>("MuzzleLight");
  LightData& l = flash_light->edit();
  l.color = Vec3(1.0f, 0.8f, 0.5f);
  l.range = 9.0f;
  // Dark until on_shot() raises it; place_camera() puts it back to zero once flash_t has run out.
  l.energy = 0.0f;
  l.shadow_enabled = false;
  flash_light->set_position(Vec3(0.1f, -0.05f, -1.0f));

  hud = make_child<Hud>();
  hud->setup(this, match());
  input = make_child<InputSource>();
  input->setup(slot, n_local);
  // Touch controls belong to the first slot alone, so in the other slots touch stays null and is
  // tested before use.
  if (slot == 0) {
    touch = make_child<TouchControls>();
    touch->view = this;
    touch->set_visible(G::mobile);
    input->set_touch(touch);
  }
  // The arena door's hum, silent and stopped until the door is near.
  if (Sfx* sfx = Sfx::get()) hum = static_cast<SoundLoop*>(add_child(sfx->make_loop("hum", -80.0f)));
  flash = cam->make_child<SpotLight3D>("Torch");
  LightData& tl = flash->edit();
  tl.color = Vec3(1.0f, 0.96f, 0.86f);
  tl.energy = 4.5f;
  tl.range = 26.0f;
  tl.spot_angle = 30.0f;
  tl.spot_attenuation = 0.7f;
  tl.attenuation = 1.2f;
  tl.shadow_enabled = true;
  tl.cull_mask = G::VL_BACKROOMS;
  flash->set_position(Vec3(0.18f, -0.12f, 0.0f));
  // Stays hidden in the arena; br_frame() decides its visibility while exploring.
  flash->set_visible(false);
  on_weapon_changed();
}

void PlayerView::_ready() { apply_graphics(); }

void PlayerView::_exit_tree() {
  if (sv) sv->visible = false;
}

void PlayerView::apply_graphics() {
  if (touch) touch->_layout();
  if (!sv) return;
  if (platform.apply_global) platform.apply_global();
  if (platform.setup_target) platform.setup_target(*sv);
  // Written after the platform hook, so the player's resolution scale has the last word. It is
  // held between half and full size.
  sv->settings().scale_3d = clampf(setting_f("res_scale", 1.0), 0.5f, 1.0f);
  apply_torch_quality();
  if (Match* m = match())
    if (auto* arena = dynamic_cast<ArenaMap*>(m->map.get())) arena->apply_quality();
  if (BackroomsApi* b = _br()) b->apply_quality();
}

// --- queries -----------------------------------------------------------------

float PlayerView::base_fov() const {
  const float f = setting_f("fov", 75.0);
  // With two local players the angle is narrowed: a setting of 75 becomes 54.
  return n_local == 2 ? f * 0.72f : f;
}

Vec3 PlayerView::muzzle_world() const {
  if (!cam) return Vec3(0.0f);
  // The model's own muzzle point is used only while the model is shown.
  if (gun && _vm_shown) return gun->global_transform().xform(gun->meta().vec3(GunMeta::MUZZLE));
  // No view model yet: the point just below and ahead of the eye.
  const Transform t = cam->global_transform();
  return t.origin + t.basis.xform(Vec3(0.12f, -0.12f, -0.6f));
}

float PlayerView::angle_to(const Actor& t) const {
  const Actor* a = viewed();
  // With nobody to aim from, the widest possible angle keeps the target outside the aim cones.
  if (!a) return PI;
  const Vec3 aim = Basis::from_euler(Vec3(a->pitch, a->yaw, 0.0f)).xform(Vec3(0.0f, 0.0f, -1.0f));
  const Vec3 to = safe_normalized(t.chest_pos() - a->eye_pos());
  if (to == Vec3(0.0f)) return 0.0f;
  // Rounding can push the dot product slightly past 1, for which acos would return NaN.
  return std::acos(clampf(glm::dot(aim, to), -1.0f, 1.0f));
}

// Turning runs at half speed right on the target, three quarters at half the cone and full speed
// from its edge on.
float PlayerView::assist_slowdown(float angle) {
  return angle < ASSIST_CONE ? lerp(0.5f, 1.0f, angle / ASSIST_CONE) : 1.0f;
}

// Picks the visible enemy closest to the aim direction, not the nearest one. The cheap tests come
// first, so the ray is cast just for candidates that would beat the best so far.
Actor* PlayerView::find_target() const {
  const Actor* a = viewed();
  const Match* m = match();
  if (!a || !m) return nullptr;
  const Vec3 eye = a->eye_pos();
  Actor* best = nullptr;
  float best_ang = ASSIST_SEARCH;
  for (Actor* o : m->actor_list) {
    if (o == a || !o->alive || o->in_backrooms || !m->are_enemies(*a, *o)) continue;
    if (glm::length(o->feet() - eye) > ASSIST_RANGE) continue;
    const float ang = angle_to(*o);
    if (!(ang < best_ang)) continue;
    if (world_ray(*this, eye, o->chest_pos())) continue;
    best = o;
    best_ang = ang;
  }
  return best;
}

// The target is kept as an id and looked up again, so an actor that has left or died since the
// search yields null and not a stale pointer.
Actor* PlayerView::aim_target() const {
  const Match* m = match();
  if (!m || _aim_target < 0) return nullptr;
  Actor* t = m->actor_by_id(_aim_target);
  return t && t->alive ? t : nullptr;
}

// --- per rendered frame --------------------------------------------------------

void PlayerView::_age(float dt) {
  hit_t = std::max(0.0f, hit_t - dt);
  dmg_flash = std::max(0.0f, dmg_flash - 2.5f * dt);
  shake = std::max(0.0f, shake - 3.5f * dt);
  flash_t = std::max(0.0f, flash_t - dt);
  _melee_t = std::max(0.0f, _melee_t - dt);
  // The share is capped at 1 because a long frame would otherwise overshoot zero: at 0.1 seconds
  // 14 * dt is already 1.4.
  vm_kick += (0.0f - vm_kick) * std::min(1.0f, 14.0f * dt);
  for (DamageDir& d : dmg_dirs) d.t -= dt;
  std::erase_if(dmg_dirs, [](const DamageDir& d) { return !(d.t > 0.0f); });
  for (PopupEntry& p : popups) p.t -= dt;
  std::erase_if(popups, [](const PopupEntry& p) { return !(p.t > 0.0f); });
}

// Order matters here: input is polled first, the timers age, the look is applied, and then the
// camera is placed from the new angles, so a turn shows in the same picture.
void PlayerView::frame(double dt_d) {
  const float dt = static_cast<float>(dt_d);
  Main* main = _main();
  Match* m = match();
  if (input) {
    input->enabled = !(main && main->menu_open());
    input->poll(dt_d);
    // The pause request is cleared before it is acted on, so one press toggles the menu once.
    if (input->pause) {
      input->pause = false;
      if (main) main->toggle_pause();
    }
  }
  _age(dt);

  Actor* a = viewed();
  if (spectator || !a) {
    _camera_spectator();
    if (hud) hud->redraw();
    return;
  }

  const Vec2 look = input ? input->take_look() : Vec2(0.0f);
  // While a strike is being aimed, the look input moves the map cursor and leaves the actor's
  // angles alone.
  if (targeting) {
    targeting_frame(look);
  } else if (a->alive && m && m->state != "end") {
    apply_look(look, dt);
  }
  if (input) {
    // Stored after targeting_frame(), which compares against the previous frame to find a fresh
    // press.
    _prev_fire = input->fire;
    _prev_ads = input->ads;
  }
  place_camera(dt);
  if (in_br)
    br_frame(dt);
  else
    arena_frame(dt);

  // Also a gate: fixed_step() ignores the interact button while this text is empty.
  prompt = m ? m->interact_prompt(a) : std::string();
  _update_touch();
  if (Net* net = Net::get(); net && input) net->set_talk(input->talk);
  if (hud) hud->redraw();
}

void PlayerView::apply_look(Vec2 look, float dt) {
  Actor* a = viewed();
  if (!a) return;
  float scale = 1.0f;
  const WeaponData& wd = weapon_of(*a);
  // The slowdown follows the zoom: with a sensitivity of 1, a zoom of 2.7 halves the turn speed
  // when fully aimed. Zooms under 1.35 count as 1.35, so they do not speed it up.
  if (a->ads_amt > 0.01f)
    scale = lerp(1.0f, setting_f("ads_sens", 1.0) * (1.35f / std::max(wd.zoom, 1.35f)), a->ads_amt);
  const bool assist = setting_b("aim_assist") && input && input->last_device != "kbm" && !in_br;

  // The search casts rays, so it runs at intervals. The result in _aim_target and on_enemy is also
  // what _auto_fire() relies on until the next search.
  _assist_t -= dt;
  if (_assist_t <= 0.0f) {
    _assist_t = ASSIST_REFRESH;
    Actor* t = (assist || setting_b("auto_fire")) ? find_target() : nullptr;
    _aim_target = t ? t->actor_id : -1;
    on_enemy = t && angle_to(*t) < ON_ENEMY;
  }

  // A target that is gone or dead since the last refresh counts as none.
  Actor* t = aim_target();
  if (!t) on_enemy = false;
  if (assist && t) {
    const float ang = angle_to(*t);
    if (ang < ASSIST_CONE) {
      scale *= assist_slowdown(ang);
      // The pull needs the player to be turning or moving, so an idle view does not drift after a
      // target.
      if (glm::length(look) > 0.0005f || glm::length(a->c_move) > 0.2f) {
        const Vec3 v = t->chest_pos() - a->eye_pos();
        // Yaw 0 looks along -Z, hence the two minus signs: a target at -Z gives 0, one at -X gives
        // a quarter turn.
        const float ty = std::atan2(-v.x, -v.z);
        const float tp = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
        const float pull = std::min(1.0f, dt * (a->ads_amt > 0.5f ? 2.4f : 1.3f));
        // The difference is wrapped to take the short way round: from 3.1 to -3.1 the turn is
        // about 0.08, not 6.2.
        a->yaw = wrap_angle(a->yaw + wrap_angle(ty - a->yaw) * pull);
        a->pitch = clampf(a->pitch + (tp - a->pitch) * pull * 0.6f, -ActorCommands::PITCH_LIMIT,
                          ActorCommands::PITCH_LIMIT);
      }
    }
  }

  float dp = look.y * scale;
  if (setting_b("invert_y")) dp = -dp;
  a->yaw = wrap_angle(a->yaw + look.x * scale);
  a->pitch = clampf(a->pitch + dp, -ActorCommands::PITCH_LIMIT, ActorCommands::PITCH_LIMIT);
  sway += (look * 6.0f - sway) * std::min(1.0f, 10.0f * dt);
}

// The two camera functions change the cull mask in _cull, so it is written to the camera after
// them. The view model is posed once the camera stands.
void PlayerView::place_camera(float dt) {
  Actor* a = viewed();
  if (!a || !cam) return;
  if (a->alive)
    _camera_alive(*a, dt);
  else
    _camera_dead(*a, dt);
  cam->edit().cull_mask = _cull;
  pose_view_model(dt);
  if (flash_t <= 0.0f) {
    if (flash_light) flash_light->edit().energy = 0.0f;
    if (flash_mesh) flash_mesh->set_visible(false);
  }
  if (slot == 0 && platform.move_listener) platform.move_listener(cam->global_transform());
}

void PlayerView::_camera_alive(Actor& a, float dt) {
  const float frac = tree() ? tree()->physics_fraction() : 1.0f;
  // Physics moves in fixed steps; blending between them by the fraction keeps the camera smooth at
  // other frame rates.
  const Transform at = a.interpolated_global_transform(frac);
  // The eye height is eased, so a change of stance glides; on_spawn() sets it directly to avoid a
  // glide from the last life.
  cam_eye += (a.eye_h - cam_eye) * std::min(1.0f, 18.0f * dt);
  _cull &= ~_body_layer();
  _death_t = 0.0f;

  const float sy = _rng.randf_range(-1.0f, 1.0f) * shake * 0.012f;
  const float sp = _rng.randf_range(-1.0f, 1.0f) * shake * 0.012f;
  const Vec4 br = in_br ? _br_sway(a, dt) : Vec4(0.0f);
  const float roll = (a.slide_t > 0.0f ? 0.07f : 0.0f) + br.z;
  const float pitch = a.pitch + deg_to_rad(a.recoil.x) - a.land_kick * 0.05f + sp + br.x;
  const float yaw = a.yaw + deg_to_rad(a.recoil.y) + sy + br.y;
  Transform t(Basis::from_euler(Vec3(pitch, yaw, roll)),
              at.origin + Vec3(0.0f, cam_eye - a.land_kick * 0.08f - br.w, 0.0f));
  cam->set_global_transform(t);

  const WeaponData& wd = weapon_of(a);
  const float zoom = lerp(1.0f, wd.zoom, smoothstep01(a.ads_amt));
  _spr += ((a.sprinting ? 1.0f : 0.0f) - _spr) * std::min(1.0f, 8.0f * dt);
  const float b = deg_to_rad(base_fov() + 4.0f * _spr);
  // The zoom divides the tangent, not the angle, so it magnifies the picture truly: 90 degrees at
  // zoom 2 becomes about 53, not 45.
  cam->edit().fov = rad_to_deg(2.0f * std::atan(std::tan(b * 0.5f) / std::max(zoom, 1e-3f)));
}

void PlayerView::_camera_dead(Actor& a, float dt) {
  _death_t += dt;
  // The player's own body is shown while dead; _camera_alive() hides it again.
  _cull |= _body_layer();
  const float k = std::min(_death_t / 0.8f, 1.0f);
  const Vec3 o = a.feet();
  const Vec3 back = Basis::from_euler(Vec3(0.0f, a.yaw, 0.0f)).xform(Vec3(0.0f, 0.0f, 1.0f));
  const Vec3 from = o + Vec3(0.0f, 0.6f, 0.0f);
  // Over 0.8 seconds the camera moves from 0.5 to 3.1 behind the body and from 0.6 to 2.8 above
  // its feet, then stays.
  Vec3 want = o + Vec3(0.0f, 0.6f + 2.2f * k, 0.0f) + back * (0.5f + 2.6f * k);
  // Against a wall the camera stops short of it, so it never shows its inside.
  if (auto hit = world_ray(*this, from, want)) want = hit->position + (from - hit->position) * 0.15f;
  const Vec3 look = o + Vec3(0.0f, 0.3f, 0.0f);
  Basis basis = Basis::looking_at(safe_normalized(look - want));
  cam->set_global_transform(Transform(basis, want));
  cam->edit().fov = base_fov();
}

void PlayerView::_camera_spectator() {
  const Match* m = match();
  if (!m || !cam) return;
  // Follows the first living actor in the list. When nobody lives, the camera keeps its last pose.
  for (const Actor* o : m->actor_list) {
    if (!o->alive) continue;
    const float frac = tree() ? tree()->physics_fraction() : 1.0f;
    const Vec3 p = o->interpolated_global_transform(frac).origin;
    const Basis yb = Basis::from_euler(Vec3(0.0f, o->yaw, 0.0f));
    const Vec3 at = p + Vec3(0.0f, 2.3f, 0.0f) + yb.xform(Vec3(0.9f, 0.0f, 3.4f));
    const Vec3 look = p + Vec3(0.0f, 1.3f, 0.0f) + yb.xform(Vec3(0.0f, 0.0f, -4.0f));
    cam->set_global_transform(Transform(Basis::looking_at(safe_normalized(look - at)), at));
    return;
  }
}

void PlayerView::_update_touch() {
  if (!touch || !input) return;
  const std::string& dev = input->last_device;
  bool want = dev == "touch" || (G::mobile && dev != "pad");
  if (!G::mobile && setting_b("pc_buttons") && input->use_kbm && dev != "pad") want = true;
  if (touch->editor_open()) want = true;
  // The reset is tied to the change of visibility, so it does not disturb controls that stay on
  // screen.
  if (touch->visible() != want) {
    touch->set_visible(want);
    touch->reset();
  }
  touch->show_interact = !prompt.empty();
  const Net* net = Net::get();
  touch->show_mic = net && net->voice_active() && setting_b("voice_ptt");
}

// --- targeting ------------------------------------------------------------------

void PlayerView::targeting_frame(Vec2 look) {
  Actor* a = viewed();
  Match* m = match();
  if (!a || !m || !input) return;
  // A positive look.x turns the actor left, so it is subtracted to move the cursor the same way on
  // the map.
  target_cursor.x = clampf(target_cursor.x - look.x * 0.45f, 0.0f, 1.0f);
  target_cursor.y = clampf(target_cursor.y - look.y * 0.6f, 0.0f, 1.0f);
  target_cursor += Vec2(input->move.x, -input->move.y) * 0.012f;
  target_cursor = glm::clamp(target_cursor, Vec2(0.0f), Vec2(1.0f));
  bool confirm = input->fire && !_prev_fire;
  bool cancel = input->ads && !_prev_ads;
  Vec2 tap;
  if (touch && touch->visible() && touch->take_tap(tap)) {
    // A tap inside the map both places the cursor and confirms; one outside cancels.
    if (target_rect.has_point(tap)) {
      target_cursor = glm::clamp((tap - target_rect.pos) / target_rect.size, Vec2(0.0f), Vec2(1.0f));
      confirm = true;
    } else {
      cancel = true;
    }
  }
  if (!a->alive || !a->streak_ready(1)) cancel = true;
  if (confirm) {
    const Vec3 bp = m->arena.bounds_pos, bs = m->arena.bounds_size;
    // Maps the cursor onto the arena floor: with bounds starting at -20 and 40 wide, a cursor of
    // 0.25 lands at -10.
    const Vec3 at(bp.x + target_cursor.x * bs.x, 0.0f, bp.z + target_cursor.y * bs.z);
    m->use_streak(*a, 1, at);
    _end_targeting();
  } else if (cancel) {
    _end_targeting();
  }
}

void PlayerView::_end_targeting() {
  targeting = false;
  if (touch) touch->aim_off();
}

void PlayerView::_streak_press() {
  Actor* a = viewed();
  Match* m = match();
  if (!a || !m || !input) return;
  int pick = m->ready_streak(*a);
  // A streak asked for by number replaces the automatic choice, and gives nothing if that one is
  // not ready.
  if (input->streak_idx >= 0) pick = a->streak_ready(input->streak_idx) ? input->streak_idx : -1;
  if (pick < 0) return;
  if (pick == 1) {
    const Vec3 bp = m->arena.bounds_pos, bs = m->arena.bounds_size;
    // A match without a measured arena has nothing to aim on.
    if (!(bs.x > 0.0f) || !(bs.z > 0.0f)) return;
    const Vec3 p = a->feet();
    // Aiming starts at the player's own position, clamped in case they stand outside the bounds.
    target_cursor = glm::clamp(Vec2((p.x - bp.x) / bs.x, (p.z - bp.z) / bs.z), Vec2(0.0f), Vec2(1.0f));
    targeting = true;
    if (touch) touch->reset();
    SoundService::play_flat("ui", -6.0f);
    return;
  }
  m->use_streak(*a, pick, a->feet());
}

// Steps through the variants of a class and then on to the next class: with three primaries,
// variant 2 leads to variant 0 of the class after it, and the last class wraps to the first.
void PlayerView::_cycle_class() {
  Actor* a = viewed();
  Match* m = match();
  if (!a) return;
  const int n_cls = static_cast<int>(G::CLASSES.size());
  // A stored class outside the table is clamped first, because it is used as an index below.
  int64_t cls = std::clamp<int64_t>(G::settings.get("cls").as_int(), 0, n_cls - 1);
  int64_t variant = std::max<int64_t>(G::settings.get("variant").as_int(), 0) + 1;
  // A class without primaries (custom) moves on at once instead of growing its variant.
  if (variant >= static_cast<int64_t>(G::CLASSES[static_cast<size_t>(cls)].primaries.size())) {
    variant = 0;
    cls = (cls + 1) % n_cls;
  }
  G::settings.set("cls", cls);
  G::settings.set("variant", variant);
  a->loadout = G::loadout();
  // On a client the new loadout must also be sent over the net, as the line above changes the
  // local actor alone.
  if (m && m->net_mode == "client")
    if (Net* net = Net::get()) net->send_client_event(static_cast<int>(Match::Ev::LOADOUT), Value::array({a->loadout}));
  SoundService::play_flat("ui", -8.0f);
}

// --- fixed step -------------------------------------------------------------------

bool PlayerView::_auto_fire(const Actor& a) const {
  // Requires the last input to be touch, so a pad or mouse in use keeps its trigger to itself.
  if (!setting_b("auto_fire") || !input || input->last_device != "touch" || !on_enemy || in_br) return false;
  const Actor* t = aim_target();
  if (!t) return false;
  const WeaponData& wd = weapon_of(a);
  return glm::length(t->feet() - a.eye_pos()) < 1.2f * wd.rng[1];
}

// Turns the polled input into commands for one physics step. Choices such as weapon slot, class
// and streak are handled first, because a dead player may still change class although the block
// after them stops all movement and fire.
void PlayerView::fixed_step(double) {
  Actor* a = viewed();
  Match* m = match();
  if (spectator || !a || !m || !input) return;

  if (input->slot_req >= 0) {
    // A slot number is reduced to a plain weapon switch, and a request for the weapon in hand is
    // dropped.
    if (a->alive && input->slot_req < static_cast<int>(a->weapons.size()) && input->slot_req != a->widx)
      input->switch_w = true;
    input->slot_req = -1;
  }
  if (!a->alive && input->switch_w && m->state != "end") _cycle_class();
  if (input->streak && a->alive && !a->in_backrooms && m->state == "play") _streak_press();

  // Held commands are zeroed, or the actor would go on walking or firing with the last values. The
  // presses are cleared too, so one made here does not act later.
  if (m->state == "end" || m->state == "lobby" || !a->alive || !input->enabled || targeting) {
    a->c_move = Vec2(0.0f);
    a->c_fire = a->c_ads = a->c_sprint = false;
    input->clear_edges();
    return;
  }
  a->c_move = input->move;
  bool fire = input->fire;
  if (_auto_fire(*a)) {
    const std::string& mode = weapon_of(*a).mode;
    if (mode == "auto" || mode == "burst")
      fire = true;
    else
      fire = fire || fixed_steps() % AUTO_FIRE_PERIOD < AUTO_FIRE_STEPS;
  }
  a->c_fire = fire && m->state == "play";
  a->c_ads = input->ads;
  a->c_sprint = input->sprint;
  // The press commands are set here and not reset, so a step without a press does not wipe one
  // that is still waiting on the actor.
  if (input->jump) a->c_jump = true;
  if (input->stance_tap) a->c_stance_tap = true;
  if (input->stance_hold) a->c_stance_hold = true;
  if (input->reload) a->c_reload = true;
  if (input->switch_w) a->c_switch = true;
  if (input->melee) a->c_melee = true;
  if (input->grenade) a->c_grenade = true;
  if (input->interact && !prompt.empty()) m->try_interact(*a);
  // Several physics steps can follow one poll; without this a single press would act in each of
  // them.
  input->clear_edges();
}

// --- callbacks ----------------------------------------------------------------------

void PlayerView::on_shot(const WeaponData& d) {
  const float k = d.kick[0];
  // With a kick of 1 a shot adds 0.95 here and 0.37 to the shake. The caps stop fast weapons from
  // piling them up without end.
  vm_kick = std::min(vm_kick + 0.5f + 0.45f * k, 3.0f);
  shake = std::min(shake + 0.25f + 0.12f * k, 1.5f);
  flash_t = 0.045f;
  // A scoped weapon shows no flash sprite, but still gets the light below. Random size and roll
  // keep repeated flashes from looking alike.
  if (!d.scope && flash_mesh) {
    const float s = _rng.randf_range(0.8f, 1.4f);
    const float r = _rng.randf_range(0.0f, TAU);
    flash_mesh->set_visible(true);
    flash_mesh->set_transform(Transform(Basis::from_euler(Vec3(0.0f, 0.0f, r)).scaled(Vec3(s)), flash_mesh->position()));
  }
  if (flash_light) flash_light->edit().energy = 2.2f;
  rumble(16 + static_cast<int>(6.0f * k), clampf(0.25f + 0.15f * k, 0.2f, 1.0f));
}

void PlayerView::on_damage(const Vec3& from, float dmg) {
  if (spectator) return;
  // The source position is stored, not a screen direction, and the entry lives 1.1 seconds before
  // _age() removes it.
  dmg_dirs.push_back({from, 1.1f});
  dmg_flash = 1.0f;
  shake = std::min(shake + 0.02f * dmg, 1.6f);
  const float pitch = _rng.randf_range(0.9f, 1.1f);
  SoundService::play_flat("hurt", -5.0f, pitch);
  rumble(70, 0.85f);
}

void PlayerView::on_hit_confirm(bool kill, bool head) {
  if (spectator) return;
  hit_t = 0.22f;
  hit_kill = kill;
  SoundService::play_flat("hit", -3.0f, head ? 1.15f : 1.0f);
  if (kill) {
    SoundService::play_flat("kill", -4.0f);
    rumble(45, 0.6f);
  }
}

void PlayerView::_add_popup(std::string text, float t, float size, Vec3 c) {
  popups.push_back(PopupEntry{std::move(text), t, size, c});
}

void PlayerView::on_kill(const Actor& victim, bool head, int wi) {
  if (spectator) return;
  const Match* m = match();
  const double now = m ? m->now : 0.0;
  hit_t = 0.3f;
  hit_kill = true;
  _add_popup("+100", 1.6f, 26.0f, Vec3(1.0f, 0.95f, 0.6f));
  _add_popup("ELIMINATED  " + upper_ascii(victim.actor_name), 1.9f, 14.0f, Vec3(1.0f));
  if (head) {
    _add_popup("HEADSHOT", 1.9f, 16.0f, G::ACCENT);
    SoundService::play_flat("headshot", -6.0f);
  }
  if (wi == Match::W_KNIFE) _add_popup("CLOSE SHAVE", 1.9f, 16.0f, G::ACCENT);
  // _multi counts the kills after the first in a chain: the second kill makes it 1 and shows the
  // first text, and from the fourth on the last text repeats.
  if (now - _last_kill_t < CHAIN_TIME) {
    ++_multi;
    static const char* const CHAIN[] = {"DOUBLE DOWN", "TRIPLE THREAT", "ONSLAUGHT"};
    _add_popup(CHAIN[std::min(_multi, 3) - 1], 2.2f, 18.0f, G::ACCENT2);
  } else {
    _multi = 0;
  }
  _last_kill_t = now;
  ++_life_kills;
  // Tested for equality, so it appears once in a life; on_death() starts the count over.
  if (_life_kills == 5) _add_popup("UNTOUCHABLE  x5", 2.4f, 18.0f, G::ACCENT2);
  while (popups.size() > static_cast<size_t>(MAX_POPUPS)) popups.erase(popups.begin());
}

void PlayerView::on_explosion(const Vec3& pos) {
  const Actor* a = viewed();
  if (spectator || !a) return;
  const float d = glm::length(a->feet() - pos);
  if (!(d < EXPLOSION_RANGE)) return;
  // Falls off in a straight line: at half the range k is 0.5, which adds 0.9 shake and rumbles for
  // 130 ms at 0.8.
  const float k = 1.0f - d / EXPLOSION_RANGE;
  shake = std::min(shake + 1.8f * k, 2.2f);
  rumble(static_cast<int>(60.0f + 140.0f * k), clampf(0.3f + k, 0.0f, 1.0f));
}

void PlayerView::on_death() {
  if (spectator) return;
  // Dying closes the strike map, so the player does not respawn still steering its cursor.
  _end_targeting();
  _life_kills = 0;
  _multi = 0;
  rumble(180, 1.0f);
}

void PlayerView::on_spawn() {
  const Actor* a = viewed();
  if (spectator || !a) return;
  killed_by.clear();
  dmg_dirs.clear();
  dmg_flash = 0.0f;
  cam_eye = a->eye_h;
  // A respawn during exploration returns the view to the arena; this also raises the fade, so the
  // new life opens from black.
  if (in_br) set_backrooms(false);
}

void PlayerView::on_match_end() {
  const Actor* a = viewed();
  const Match* m = match();
  if (spectator || !a) return;
  SoundService::play_flat(m && m->won_by(a) ? "win" : "lose", -3.0f);
  if (touch) touch->reset();
}

void PlayerView::draw_overlay(Canvas& c, Vec2 screen) {
  if (!sv || !sv->visible) return;
  const TargetRect& r = sv->rect;
  // The fade is drawn before the HUD and touch controls so that they stay readable over the black,
  // and it covers this view's rectangle alone.
  if (fade > 0.0f) c.rect_filled(Rect2(Vec2(r.x, r.y) * screen, Vec2(r.w, r.h) * screen), Color(0.0f, 0.0f, 0.0f, fade));
  if (hud && hud->shown) hud->draw(c, Rect2(Vec2(r.x, r.y) * screen, Vec2(r.w, r.h) * screen));
  if (touch && touch->visible()) touch->draw(c, screen);
}

void PlayerView::rumble(int ms, float amp) {
  if (input) input->rumble(ms, amp);
}

}  // namespace quorl
