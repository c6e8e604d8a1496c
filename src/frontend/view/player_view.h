// PlayerView: one local player's share of the screen. It owns the slot's
// render target and camera, applies the look input to the actor's aim (aim
// scale, inversion, aim assist), places the camera while alive, dead or for
// an actor-less spectator, writes the actor's commands in its fixed step
// (priority -10, before the diagnostic runner and the match) and turns the
// match's callbacks into feedback (kick, shake, flashes, markers, popups,
// sounds, rumble) for the HUD to draw.
//
// The match makes one per local player through its hooks and discards it
// with itself. A client front end installs `platform` so the view's target is
// one of the renderer's; headless, the view keeps a plain target of its own.
#pragma once

#include "core/api/player_view_api.h"
#include "core/match/match_hooks.h"
#include "frontend/overlay_item.h"
#include "engine/math/math.h"
#include "engine/math/rng.h"
#include "engine/math/transform.h"
#include "engine/core/value.h"
#include "engine/mesh/image.h"
#include "engine/render/render_target.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl {

class Actor;
class Camera3D;
class FpArms;
class GunModel;
class Hud;
class InputSource;
class Main;
class Match;
class Node3D;
class OmniLight3D;
class SoundLoop;
class SpotLight3D;
class BackroomsApi;
class TouchControls;
class World3D;

class PlayerView : public Node, public PlayerViewApi, public OverlayItem {
 public:
  static constexpr float VM_SCALE = 0.5f;
  static constexpr float CAM_NEAR = 0.03f;
  static constexpr float CAM_FAR = 400.0f;
  static constexpr uint32_t ALL_LAYERS = 1048575u;  // render layers 1 to 20
  static constexpr float ASSIST_REFRESH = 0.07f;
  static constexpr float ASSIST_SEARCH = 0.16f;  // rad: widest target angle
  static constexpr float ASSIST_CONE = 0.11f;    // rad: slow-down and pull
  static constexpr float ON_ENEMY = 0.03f;       // rad
  static constexpr float ASSIST_RANGE = 60.0f;   // m
  static constexpr int MAX_POPUPS = 5;
  static constexpr double CHAIN_TIME = 3.5;
  static constexpr float EXPLOSION_RANGE = 22.0f;
  static constexpr int AUTO_FIRE_PERIOD = 14;
  static constexpr int AUTO_FIRE_STEPS = 2;

  // What the client platform gives views: render targets from the renderer
  // and the audio listener. Empty hooks: plain targets, no listener.
  struct Platform {
    std::function<std::shared_ptr<RenderTarget>(const World3D* world)> add_target;
    std::function<void(const std::shared_ptr<RenderTarget>&)> remove_target;
    std::function<void(const Transform&)> move_listener;
    std::function<void()> apply_global;                   // renderer-wide quality
    std::function<void(RenderTarget&)> setup_target;      // per-target quality
  };
  inline static Platform platform;

  PlayerView();
  ~PlayerView() override;

  // --- set-up (before the view enters the tree)
  void setup(Match* g, Actor* a, int s, int n);
  // Gives the view its part of the window.
  void place(const ViewRect& r);

  // --- queries
  float base_fov() const;
  Vec3 muzzle_world() const override;
  // Angle between the aim line (no recoil) and the eye-to-chest vector of `t`.
  float angle_to(const Actor& t) const;
  // The look scale factor of assist for a target `angle` radians off the
  // aim line: half at the centre, 1 from the cone's edge on.
  static float assist_slowdown(float angle);
  // The best aim-assist target now, or none.
  Actor* find_target() const;
  Actor* aim_target() const;  // the held target, looked up (none when gone or dead)
  Match* match() const;
  Actor* viewed() const;

  // --- PlayerViewApi
  void on_match_end() override;
  void apply_graphics() override;
  void on_spawn() override;
  void on_death() override;
  void on_shot(const WeaponData& d) override;
  void on_reload() override {}
  void on_weapon_changed() override;
  void on_melee() override { _melee_t = 0.3f; }
  void on_damage(const Vec3& from, float dmg) override;
  void on_hit_confirm(bool kill, bool head) override;
  void on_kill(const Actor& victim, bool head, int wi) override;
  void on_explosion(const Vec3& pos) override;
  void rumble(int ms, float amp) override;
  void set_backrooms(bool on) override;
  // A new exploration level begins (also on entering the mode).
  void on_level();

  // --- OverlayItem: the HUD and the on-screen controls, in the view's rectangle
  int overlay_layer() const override { return VIEWS_LAYER; }
  void draw_overlay(Canvas& c, Vec2 screen) override;

  // --- owned parts
  NodeRef<Node> game_ref;
  NodeRef<Node> actor_ref;
  bool spectator = false;
  int slot = 0;
  int n_local = 1;
  std::shared_ptr<RenderTarget> sv;
  Camera3D* cam = nullptr;
  Node3D* vm_root = nullptr;
  OmniLight3D* flash_light = nullptr;
  Node3D* flash_mesh = nullptr;  // the flash quad; none until the view model exists
  GunModel* gun = nullptr;       // the first-person gun under vm_root, or none
  Node3D* gun_mag = nullptr;     // its magazine, or none
  FpArms* fp_arms = nullptr;     // made once, when allowed and available
  Hud* hud = nullptr;
  InputSource* input = nullptr;
  TouchControls* touch = nullptr;
  SoundLoop* hum = nullptr;  // none without the sound service
  SpotLight3D* flash = nullptr;  // the exploration torch

  // --- view state
  float cam_eye = 1.62f;
  Vec2 sway{0.0f};
  float shake = 0.0f;
  float vm_kick = 0.0f, flash_t = 0.0f, _melee_t = 0.0f, bob_t = 0.0f, _spr = 0.0f;
  float hit_t = 0.0f;
  bool hit_kill = false;
  float dmg_flash = 0.0f;
  struct DamageDir {
    Vec3 pos{0.0f};
    float t = 0.0f;
  };
  std::vector<DamageDir> dmg_dirs;
  std::string prompt;
  bool on_enemy = false;
  int64_t _aim_target = -1;  // actor id
  float _assist_t = 0.0f;
  float _death_t = 0.0f;
  bool in_br = false;
  // exploration view
  float br_t = 0.0f, br_dist = 0.0f;
  Vec3 _br_last{0.0f};
  bool _prev_fire_br = false;
  float _stop_t = 0.0f;
  float fade = 0.0f;  // alpha of the view's black cover, faded out by the view
  // The post-effect parameters over the exploration picture ("rect_scale",
  // "cast", "grain" and the driver's effect keys), shown while `postfx_on`.
  Value postfx = Value::map();
  bool postfx_on = false;
  // The torch's light pattern: made once per process.
  static ImageRef torch_cookie();
  void apply_torch_quality();
  bool targeting = false;
  Vec2 target_cursor{0.5f, 0.5f};
  // The map rectangle the HUD drew for targeting (pixels); empty until it does.
  struct Rect {
    Vec2 pos{0.0f};
    Vec2 size{0.0f};
    bool has_point(const Vec2& p) const {
      return size.x > 0.0f && size.y > 0.0f && p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x &&
             p.y < pos.y + size.y;
    }
  };
  Rect target_rect;
  bool _prev_fire = false, _prev_ads = false;
  double _last_kill_t = -99.0;
  int _multi = 0;
  int _life_kills = 0;

  // Process-wide count of fixed steps; the client loop's tree sets it.
  uint64_t fixed_steps() const;

  // --- the per-frame and fixed-step work, public for lockstep tests
  void frame(double dt);
  void fixed_step(double dt);
  void apply_look(Vec2 look, float dt);
  void place_camera(float dt);
  // Poses the view model for one rendered frame (after the camera).
  void pose_view_model(float dt);
  bool view_model_shown() const { return _vm_shown; }
  // The rest of a rendered frame after the camera, in the exploration view
  // and in the arena.
  void br_frame(float dt);
  void arena_frame(float dt);
  // One rendered frame of artillery targeting with the frame's look delta.
  void targeting_frame(Vec2 look);

 protected:
  void _enter_tree() override;
  void _ready() override;
  void _exit_tree() override;
  void _process(double dt) override { frame(dt); }
  void _physics_process(double dt) override { fixed_step(dt); }

 private:
  Main* _main() const;
  void _age(float dt);
  void _camera_alive(Actor& a, float dt);
  void _camera_dead(Actor& a, float dt);
  void _camera_spectator();
  void _update_touch();
  void _end_targeting();
  void _streak_press();
  void _cycle_class();
  bool _auto_fire(const Actor& a) const;
  void _add_popup(std::string text, float t, float size, Vec3 c);
  uint32_t _body_layer() const;

  void _make_arms();
  BackroomsApi* _br() const;
  // The exploration camera's breathing and walking: pitch, yaw and roll to
  // add, and the eye's drop.
  Vec4 _br_sway(const Actor& a, float dt);
  float _br_clock = 0.0f;
  void _push_post();

  Rng _rng;
  Vec3 _gun_rot{0.0f};  // the gun's Euler angles, eased part by part
  Vec3 _mag_rest{0.0f};
  bool _vm_shown = false;
  uint32_t _cull = ALL_LAYERS;
  bool _built = false;
};

}  // namespace quorl
