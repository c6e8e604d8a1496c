// The render and asset checks that run in a match: fixed viewpoints on the
// freight arena with posed soldiers and effects, overview shots of any arena
// and the spawn, navigation and bot check.
#include "arena/gfx.h"
#include "core/actor/actor.h"
#include "core/api/fx_api.h"
#include "core/bots/nav_grid.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/shell/main.h"
#include "diag/scenarios/render_checks.h"
#include "diag/test_report.h"
#include "diag/tester.h"
#include "engine/core/convert.h"
#include "engine/core/value_text.h"
#include "engine/io/console.h"
#include "engine/physics/convex_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera_3d.h"
#include "frontend/hud/hud.h"
#include "frontend/view/player_view.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

const char* renderer_name() {
  // Without a display the answer is "none", whatever renderer is set.
  if (!Gfx::inputs().has_display) return "none";
  switch (Gfx::renderer()) {
    case RendererKind::FORWARD_PLUS:
      return "clustered";
    case RendererKind::MOBILE:
      return "mobile";
    case RendererKind::COMPATIBILITY:
      return "compatibility";
  }
  return "none";
}

// Frames per view before its screenshot; a value that is no positive
// number keeps the mode's default.
int wait_frames(int mode_default) {
  const auto it = G::test_args.find("wait");
  const int64_t n = it != G::test_args.end() ? text_to_int(it->second) : 0;
  // The cap is applied while the value is still 64 bits wide, so the cast to int cannot overflow.
  return static_cast<int>(n > 0 ? std::min<int64_t>(n, 100000) : mode_default);
}

// A missing argument gives an empty list, which listed() takes as every name.
std::vector<std::string> only_list() {
  const auto it = G::test_args.find("only");
  return it != G::test_args.end() ? split_list(it->second) : std::vector<std::string>{};
}

// Returns null when the match has no player view, so callers test the result before using it.
PlayerView* view_of(Match& m) {
  for (const NodeRef<Node>& v : m.views)
    if (auto* pv = dynamic_cast<PlayerView*>(v.get())) return pv;
  return nullptr;
}

}  // namespace

void Tester::_hide_front(Match& m) {
  if (PlayerView* v = view_of(m); v && v->hud) v->hud->shown = false;
  // In memory only: a diagnostic run never writes the settings file.
  G::settings.set("pc_buttons", false);
}

// Leaves the set-up step and restarts both counters, so frames counted during set-up do not
// shorten the first view's wait.
void Tester::_first_view() {
  _vi = 0;
  _aframes = 0;
  sc.next(1);
}

// Must run before _vi is used as an index. A selection that matched nothing has n = 0 and finishes
// the run at once.
bool Tester::_views_done(size_t n) {
  if (_vi < static_cast<int>(n)) return false;
  _finish();
  return true;
}

// Step 0 picks the views once; after that each call is one frame of view _vi. The pose of every
// living actor is set again each frame, so nothing drifts before the shot, and then the next view
// begins.
void Tester::_arena(Actor& a, Match& m) {
  if (m.state != "play") return;
  sc.tick();
  a.spawn_protect = 5.0f;
  a.c_move = Vec2(0.0f);
  a.c_fire = false;
  ++_aframes;
  if (sc.step == 0) {
    if (!sc.after(1.0)) return;
    const std::vector<std::string> only = only_list();
    _views.clear();
    // Holds indices into ARENA_VIEWS, so views run in table order whatever order the argument
    // gave.
    for (size_t i = 0; i < ARENA_VIEWS.size(); ++i)
      if (listed(only, ARENA_VIEWS[i].name)) _views.push_back(static_cast<int>(i));
    _say(fmt("renderer=%s quality=%d ultra=%s", renderer_name(), static_cast<int>(Gfx::level()),
             Gfx::ultra() ? "true" : "false"));
    const auto clean = G::test_args.find("clean");
    if (clean != G::test_args.end()) _hide_front(m);
    _first_view();
    return;
  }
  if (_views_done(_views.size())) return;
  const ArenaView& v = ARENA_VIEWS[static_cast<size_t>(_views[static_cast<size_t>(_vi)])];
  const bool first = _aframes == 1;
  _place(a, v.pos, v.yaw);
  a.pitch = v.pitch;
  a.c_ads = std::string_view(v.name) == "ads";
  int i = 0;
  for (Actor* o : m.actor_list) {
    if (!o || o == &a || !o->alive) continue;
    // The brain goes so that it cannot overwrite the commands below; clearing the reference means
    // the next frame does not free it again.
    if (Node* b = o->brain.get()) b->queue_free();
    o->brain = NodeRef<Node>();
    o->c_move = Vec2(0.0f);
    o->c_fire = false;
    o->c_ads = false;
    o->c_sprint = false;
    o->spawn_protect = 5.0f;
    // i counts only living actors other than the player, so a dead one does not use up a pose.
    if (i < static_cast<int>(v.poses.size())) {
      const ArenaPose& p = v.poses[static_cast<size_t>(i)];
      o->teleport(pose_position(v.pos, v.yaw, p.off));
      o->yaw = v.yaw + p.yaw_add;
      o->stance = static_cast<G::Stance>(p.stance);
    } else {
      // Actors beyond the posed ones are parked in a line at x = 30: with three poses the first
      // spare has i = 3 and stands at z = 17.5.
      o->teleport(Vec3(30.0f, 0.1f, 22.0f - 1.5f * static_cast<float>(i)));
      o->yaw = 0.0f;
      o->stance = G::Stance::STAND;
    }
    o->pitch = 0.0f;
    o->set_velocity(Vec3(0.0f));
    // Only the first frame of a view is a real jump; without the reset the move could be blended
    // across the screen.
    if (first) o->reset_physics_interpolation();
    ++i;
  }
  if (std::string_view(v.name) == "fx") {
    // The trigger is held on frames 4, 5, 7, 8 and so on, and released on every third, so it is
    // pressed anew each time. The magazine is refilled each frame so that it does not run dry.
    a.c_fire = _aframes > 2 && _aframes % 3 != 0;
    if (!a.weapons.empty()) a.weapons[static_cast<size_t>(a.widx)].mag = 30;
    // An exact match on the frame count sets off one explosion per view.
    if (_aframes == 4)
      if (FxApi* fx = dynamic_cast<FxApi*>(m.fx.get()))
        fx->explosion(pose_position(v.pos, v.yaw, Vec2(0.0f, 7.0f)) + Vec3(2.0f, 0.1f, 0.0f));
  }
  if (_aframes >= wait_frames(40)) {
    _shot(std::string("arena_") + v.name);
    // Neither _frames nor t is reset when the view changes, so this is a running average and not
    // the rate of this view alone.
    const int fps = t > 0.0 ? static_cast<int>(std::lround(static_cast<double>(_frames) / t)) : 0;
    _say(fmt("view %s fps=%d", v.name, fps));
    ++_vi;
    _aframes = 0;
  }
}

void Tester::_mapshots(Actor& a, Match& m) {
  if (m.state != "play") return;
  sc.tick();
  for (Actor* o : m.actor_list)
    if (o) o->spawn_protect = 5.0f;
  (void)a;
  if (sc.step == 0) {
    if (!sc.after(1.0)) return;
    _hide_front(m);
    auto cam = std::make_unique<Camera3D>("MapShotCam");
    CameraData& c = cam->edit();
    c.fov = 60.0f;
    c.far = 900.0f;
    // 15u is four set bits, so the product takes out four neighbouring layers starting at VL_VM0,
    // along with the backrooms layer.
    c.cull_mask = PlayerView::ALL_LAYERS & ~(G::VL_BACKROOMS | (G::VL_VM0 * 15u));
    c.current = true;
    // The pointer is taken before the move, which leaves `cam` empty; from then on the parent node
    // owns the camera.
    Camera3D* raw = cam.get();
    add_child(std::move(cam));
    _ms_cam = NodeRef<Node>(raw);
    if (PlayerView* v = view_of(m); v && v->sv) v->sv->set_camera(raw);
    _ms_views = mapshot_views(m.arena.bounds_size, only_list());
    _first_view();
    return;
  }
  if (_views_done(_ms_views.size())) return;
  const MapShot& s = _ms_views[static_cast<size_t>(_vi)];
  // The camera is placed once per view. Here the counter rises after this test, so the first frame
  // is 0, not 1 as in _arena.
  if (_aframes == 0)
    if (auto* cam = dynamic_cast<Camera3D*>(_ms_cam.get())) {
      cam->set_global_transform(Transform(Basis::looking_at(safe_normalized(s.at - s.from)), s.from));
      cam->reset_physics_interpolation();
    }
  if (++_aframes >= wait_frames(10)) {
    Main* sh = main();
    _shot("map_" + (sh ? sh->map_id() : m.arena.map_id) + "_" + s.name);
    ++_vi;
    _aframes = 0;
  }
}

// Works in two stages: step 0 prints the map summary and records where everyone stands, and step 1
// later compares the actors with those marks and finishes.
void Tester::_mapcheck(Actor& a, Match& m) {
  if (m.state != "play") return;
  sc.tick();
  (void)a;
  if (sc.step == 0) {
    const PhysicsWorld* pw = PhysicsWorld::find(m.world());
    const ConvexShape body = ConvexShape::capsule(0.36f, 1.8f);
    const MapSummary r = map_summary(m.nav.get(), m.arena.spawns, m.arena.secret_door_pos, [&](const Vec3& feet) {
      // Without a physics world no spawn is reported as blocked.
      return pw && pw->overlaps(body, Transform(Basis(), feet + Vec3(0.0f, 1.0f, 0.0f)), G::L_WORLD);
    });
    for (const BadSpawn& b : r.bad)
      _print(fmt("MAPCHECK bad spawn team %d %s blocked=%s nav_dist=%.2f", b.side, to_text(b.pos).c_str(),
                 b.blocked ? "true" : "false", static_cast<double>(b.nav_dist)));
    _print(fmt("MAPCHECK %s nav=%d total=%d upper=%d top=%.1f path=%d door_dist=%.2f bad_spawns=%d",
               Console::outside(m.arena.map_id).c_str(), r.nav, r.total, r.upper, static_cast<double>(r.top), r.path,
               static_cast<double>(r.door_dist), static_cast<int>(r.bad.size())));
    _mc_pos.clear();
    // Marks keep the id and not the pointer, so an actor that has left the list by the second
    // stage is simply not matched.
    for (const Actor* o : m.actor_list)
      if (o) _mc_pos.push_back({o->actor_id, o->global_position(), o->deaths});
    sc.next(1);
    return;
  }
  if (sc.step != 1 || !sc.after(dur - 9.0)) return;
  int moved = 0, bots = 0, kills = 0, fell = 0;
  for (const Actor* o : m.actor_list) {
    if (!o) continue;
    // Kills and falls are summed over all actors, whereas only bots go into the moved count.
    kills += o->kills;
    if (o->global_position().y < -1.0f) ++fell;
    if (!o->is_bot) continue;
    ++bots;
    // A death counts as movement, since a bot that respawned close to its mark would otherwise
    // look stuck.
    for (const ActorMark& mk : _mc_pos)
      if (mk.id == o->actor_id && (glm::length(o->global_position() - mk.pos) > 3.0f || o->deaths > mk.deaths)) ++moved;
  }
  _print(fmt("MAPCHECK %s after %.0fs: bots moved %d/%d kills=%d fell=%d",
                           Console::outside(m.arena.map_id).c_str(), sc._mt, moved, bots, kills, fell));
  sc.next(2);
  _finish();
}

}  // namespace quorl
