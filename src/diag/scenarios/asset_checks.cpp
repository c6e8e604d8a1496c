/*
 * Builds scripted picture checks for first-person arms, weapon models and a third-person body.
 * Each builder only queues steps; frame() later runs them in order, each after its wait in frames.
 * Since steps run after the builder has returned, they share scene pointers through shared_ptr and
 * reach the check itself by reference, so the check must stay alive while its queue runs. Suns,
 * cameras and the body are listed in _owned and released by the destructor, while gallery pages
 * are released by their own last step.
 */
#include "diag/scenarios/asset_checks.h"

#include "arena/arena_map.h"
#include "core/config/g.h"
#include "core/shell/main.h"
#include "diag/scenarios/render_checks.h"
#include "diag/test_report.h"
#include "engine/core/convert.h"
#include "engine/io/console.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/label_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/skeleton_3d.h"
#include "engine/scene/world_environment.h"
#include "frontend/overlay_item.h"
#include "models/arm_rig.h"
#include "models/fp_arms.h"
#include "models/gun_meta.h"
#include "models/gun_models.h"
#include "models/human_model.h"

#include <cmath>

namespace quorl {
namespace {

std::string arg(const char* key, const char* def) {
  const auto it = G::test_args.find(key);
  return it != G::test_args.end() ? it->second : def;
}
// Only presence counts; the value given with the key is ignored.
bool present(const char* key) { return G::test_args.count(key) != 0; }

// Keeps the known ids and says which were not.
std::vector<std::string> weapons_from(const std::string& list, const char* tag, const AssetCheck::Context& ctx) {
  std::vector<std::string> unknown;
  std::vector<std::string> ids = known_weapons(split_list(list), unknown);
  for (const std::string& u : unknown) ctx.print(std::string(tag) + " skipped unknown weapon id: " + Console::outside(u));
  return ids;
}

std::string dirs(const Vec3& v) { return fmt("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); }

Vec3 unit(const Vec3& v) { return safe_normalized(v); }

// Takes degrees, so -40 becomes about -0.698 radians. The node belongs to `home`; callers list it
// in _owned to have it released.
DirectionalLight3D* add_sun(Node& home, const Vec3& deg, float energy, bool shadows) {
  auto* sun = home.make_child<DirectionalLight3D>("CheckSun");
  sun->set_rotation(Vec3(deg_to_rad(deg.x), deg_to_rad(deg.y), deg_to_rad(deg.z)));
  sun->edit().energy = energy;
  sun->edit().shadow_enabled = shadows;
  return sun;
}

// `from` and `at` must differ, since the direction is their normalised difference.
void look(Camera3D& cam, const Vec3& from, const Vec3& at) {
  cam.set_global_transform(Transform(Basis::looking_at(unit(at - from)), from));
}

}  // namespace

AssetCheck::~AssetCheck() {
  // A reference whose node has already gone gives null and is skipped.
  for (NodeRef<Node>& n : _owned)
    if (Node* p = n.get()) p->queue_free();
}

// A wait counts from the frame in which the step reaches the head of the queue, not from when it
// was queued. A step with wait 2 that arrives in frame 10 runs in frame 12, and steps with wait 0
// behind it run in that same frame.
void AssetCheck::frame(SceneTree& tree) {
  while (_i < _queue.size()) {
    if (!_armed) {
      // A negative wait is raised to 0 first; cast to unsigned it would become an enormous frame
      // number.
      _due = tree.frame() + static_cast<uint64_t>(std::max(0, _queue[_i].wait));
      _armed = true;
    }
    if (tree.frame() < _due) return;
    _armed = false;
    const size_t i = _i++;
    _queue[i].run();
  }
}

void AssetCheck::hide_backdrop(bool and_light) {
  Main* m = _ctx.main;
  if (!m) return;
  if (auto* map = dynamic_cast<ArenaMap*>(m->map.get())) {
    map->set_visible(false);
    if (and_light) {
      if (DirectionalLight3D* s = map->sun()) s->set_visible(false);
      // The environment is released, not hidden, so it does not come back when the check ends.
      if (WorldEnvironment* we = map->world_environment()) we->queue_free();
    }
  }
  // The menu node stays in the tree and only leaves the group of overlay items.
  if (Node* menu = m->menu_node.get()) menu->remove_from_group(OverlayItem::GROUP);
}

Camera3D* AssetCheck::add_camera(const std::string& name) {
  auto* cam = _ctx.home->make_child<Camera3D>(name);
  _owned.emplace_back(cam);
  return cam;
}

std::unique_ptr<AssetCheck> AssetCheck::rig(Context ctx) {
  auto c = std::make_unique<AssetCheck>(std::move(ctx));
  AssetCheck& k = *c;
  // Still returns a usable check, whose only step reports the skip.
  if (!FpArms::available()) {
    k.then(0, [&k] {
      k._ctx.print("RIG skipped: first-person arms model not available");
    });
    return c;
  }
  const std::vector<std::string> ids = weapons_from(arg("guns", "karn7,p5"), "RIG", k._ctx);
  const bool sidecam = present("sidecam");
  // The pointers are filled by the first steps and read by later ones, so they live on the heap,
  // shared by the lambdas. `gun` stays null until the first weapon step.
  struct Scene {
    Camera3D* cam = nullptr;
    Camera3D* side = nullptr;
    Camera3D* top = nullptr;
    Node3D* vm = nullptr;
    FpArms* arms = nullptr;
    GunModel* gun = nullptr;
  };
  auto s = std::make_shared<Scene>();
  k.then(0, [&k, s] {
    k.hide_backdrop(false);
    Node& home = *k._ctx.home;
    k._owned.emplace_back(add_sun(home, Vec3(-40.0f, -150.0f, 0.0f), 1.6f, true));
    s->cam = k.add_camera("RigCam");
    s->cam->edit().fov = 62.0f;
    s->cam->edit().near = 0.03f;
    s->cam->edit().current = true;
    auto env = std::make_shared<Environment>();
    env->background = Environment::Background::COLOR;
    env->background_color = Vec3(0.45f, 0.5f, 0.56f);
    env->ambient.source = Environment::AmbientSource::COLOR;
    env->ambient.color = Vec3(0.55f, 0.58f, 0.62f);
    env->ambient.energy = 0.8f;
    s->cam->set_environment(env);
    s->cam->set_global_transform(Transform(Basis(), Vec3(0.0f, 1.6f, 0.0f)));
    s->vm = s->cam->make_child<Node3D>("ViewModel");
    // Guns hang below this node, so their offsets are halved as well: x 0.19 in the hip pose ends
    // up 0.095 from the camera.
    s->vm->set_scale(Vec3(0.5f));
    s->arms = s->vm->make_child<FpArms>();
    s->arms->setup(0, true, G::TEAM_COLORS[0]);
    s->side = k.add_camera("RigSide");
    s->top = k.add_camera("RigTop");
    for (Camera3D* x : {s->side, s->top}) x->set_environment(env);
    if (k._ctx.show_camera) k._ctx.show_camera(s->cam);
  });
  for (const std::string& wid : ids) {
    // Queued ahead of this weapon's poses, which use s->gun without checking it.
    k.then(0, [s, wid] {
      if (s->gun) s->gun->queue_free();
      s->gun = static_cast<GunModel*>(s->vm->add_child(GunModels::build(wid, true)));
    });
    for (const char* pose : {"hip", "ads", "sprint"}) {
      k.then(0, [s, pose] {
        const bool pistol = s->gun->meta().flag(GunMeta::PISTOL, false);
        const float sight = static_cast<float>(s->gun->meta().real(GunMeta::SIGHT_Y, 0.0));
        const std::string p = pose;
        Vec3 at(0.19f, -0.19f, -0.48f), rot(0.0f);
        if (p == "hip" && pistol) at = Vec3(0.17f, -0.165f, -0.5f);
        // Lowering the gun by its sight height brings the sight onto the camera's axis: a height
        // of 0.1 gives y -0.1, with x at 0.
        if (p == "ads") at = Vec3(0.0f, -sight, pistol ? -0.42f : -0.4f);
        if (p == "sprint") {
          at = Vec3(0.12f, -0.24f, -0.43f);
          rot = Vec3(-0.25f, 0.75f, 0.2f);
        }
        s->gun->set_transform(Transform(Basis::from_euler(rot), at));
      });
      // the view model grips the gun every frame
      for (int f = 0; f < 3; ++f) k.then(f == 0 ? 0 : 1, [s] { s->arms->update(s->gun); });
      // Runs two frames after the pose was set, because the three grip updates before it wait 0, 1
      // and 1 frames.
      k.then(0, [&k, s, wid, pose, sidecam] {
        Skeleton3D* sk = s->arms->skel;
        const ArmRig::GripTargets gt = ArmRig::grip_targets(*s->gun);
        // The rotation from skeleton space to gun space. Orthonormalising removes the view model's
        // scale, so only the direction is left to compare with the grip targets.
        const Basis to_gun = (sk->global_transform().inverse() * s->gun->global_transform()).basis.orthonormalized().inverse();
        for (const auto& [side, letter] : {std::pair{ArmRig::L, "l"}, std::pair{ArmRig::R, "r"}}) {
          const int h = s->arms->rig->b.at(std::string("hand_") + letter);
          const Basis hb = sk->bone_global_pose(h).basis;
          const ArmRig::HandDirs& rest = ArmRig::HAND_REST[side];
          const ArmRig::HandDirs& want = side == ArmRig::L ? gt.l_hand : gt.r_hand;
          // The hand's rest direction goes through the bone's pose into skeleton space and from
          // there into gun space, where the wanted direction is given.
          const Vec3 kn = unit(to_gun.xform(hb.xform(rest[0])));
          const Vec3 pa = unit(to_gun.xform(hb.xform(rest[1])));
          // Prints the measured directions beside the wanted ones and passes no judgement on them.
          k._ctx.print(fmt("RIG %s %s %s: knuckles=%s (want %s) palm=%s (want %s)", wid.c_str(), pose, letter,
                           dirs(kn).c_str(), dirs(unit(want[0])).c_str(), dirs(pa).c_str(),
                           dirs(unit(want[1])).c_str()));
        }
        k._ctx.shot("rig_" + wid + "_" + pose);
        // The extra cameras are aimed here, after the main shot and before the steps below show
        // them.
        if (!sidecam) return;
        const Vec3 g = s->gun->global_position();
        look(*s->side, g + Vec3(0.9f, 0.05f, 0.0f), g);
        // The 0.01 along z keeps the view from being exactly vertical, where a vertical up vector
        // would leave the sideways direction undefined.
        look(*s->top, g + Vec3(0.0f, 0.9f, 0.01f), g);
      });
      if (sidecam) {
        for (const auto& [which, suffix] : {std::pair{0, "_side"}, std::pair{1, "_top"}}) {
          k.then(0, [&k, s, which] {
            if (k._ctx.show_camera) k._ctx.show_camera(which == 0 ? s->side : s->top);
          });
          // Gives the newly shown camera two frames before its picture is taken.
          k.then(2, [&k, wid, pose, suffix] { k._ctx.shot("rig_" + wid + "_" + pose + suffix); });
        }
        // Back to the first-person camera, or the next pose would be shot from above.
        k.then(0, [&k, s] {
          if (k._ctx.show_camera) k._ctx.show_camera(s->cam);
        });
      }
    }
  }
  if (!ids.empty()) {
    auto body = std::make_shared<NodeRef<Node>>();
    // `first` is a copy, because the id list is local to this function and gone when the step
    // runs.
    k.then(0, [&k, s, body, first = ids.front()] {
      s->arms->set_visible(false);
      if (s->gun) s->gun->set_visible(false);
      auto* hm = k._ctx.home->make_child<HumanModel>();
      k._owned.emplace_back(hm);
      *body = NodeRef<Node>(hm);
      hm->setup(1, true, G::TEAM_COLORS[1]);
      hm->set_gun(first);
      hm->set_global_transform(Transform(Basis(), Vec3(0.0f, 0.0f, 0.0f)));
    });
    for (int f = 0; f < 3; ++f)
      k.then(f == 0 ? 0 : 1, [body] {
        // Looked up through the reference each time; a body that has gone gives null and the step
        // does nothing.
        if (auto* hm = dynamic_cast<HumanModel*>(body->get()))
          hm->animate(1.0f / 60.0f, G::Stance::STAND, 0.0f, 0.0f, false, false, true);
      });
    for (const auto& [name, from] : {std::pair{"front", Vec3(0.0f, 1.3f, -2.6f)}, std::pair{"side", Vec3(2.6f, 1.3f, 0.0f)},
                                     std::pair{"back", Vec3(0.0f, 1.3f, 2.6f)}}) {
      k.then(0, [&k, s, name = name, from = from] {
        // The camera stands 2.6 away at height 1.3 and aims at height 1.0. It still carries the
        // view model, whose arms and gun were hidden above.
        look(*s->cam, from, Vec3(0.0f, 1.0f, 0.0f));
        if (k._ctx.show_camera) k._ctx.show_camera(s->cam);
      });
      k.then(2, [&k, name = name] { k._ctx.shot(std::string("rig_tp_") + name); });
    }
  }
  return c;
}

std::unique_ptr<AssetCheck> AssetCheck::guns(Context ctx) {
  auto c = std::make_unique<AssetCheck>(std::move(ctx));
  AssetCheck& k = *c;
  const auto only = G::test_args.find("only");
  const std::vector<std::string> ids =
      only != G::test_args.end() ? weapons_from(only->second, "GUN", k._ctx) : G::WEAPON_IDS;
  const bool fp = present("fp");
  const bool front = arg("view", "side") == "front";
  // A shared slot for the camera: the page steps are queued before it exists and read it once the
  // camera step has filled it.
  auto cam = std::make_shared<Camera3D*>(nullptr);
  k.then(0, [&k] { k.hide_backdrop(true); });
  // Waits a frame, so the arena's environment, queued for release in the step before, can go
  // before the new one is set.
  k.then(1, [&k, cam, front] {
    Node& home = *k._ctx.home;
    k._owned.emplace_back(add_sun(home, Vec3(-38.0f, 62.0f, 0.0f), 1.5f, false));
    Camera3D* cm = k.add_camera("GalleryCam");
    auto env = std::make_shared<Environment>();
    env->background = Environment::Background::COLOR;
    env->background_color = Vec3(0.62f, 0.63f, 0.64f);
    env->ambient.source = Environment::AmbientSource::SKY;
    env->reflection_source = Environment::ReflectionSource::SKY;
    env->tonemap.mapper = Environment::ToneMapper::FILMIC;
    cm->set_environment(env);
    cm->edit().current = true;
    if (front) {
      cm->edit().fov = 30.0f;
      look(*cm, Vec3(-2.6f, 0.9f, -1.9f), Vec3(0.0f));
    } else {
      // Without perspective the guns on a page appear at one scale wherever they sit; the page
      // sets the view's size.
      cm->edit().projection = CameraData::Projection::ORTHOGONAL;
      look(*cm, Vec3(3.0f, 0.0f, 0.0f), Vec3(0.0f));
    }
    *cam = cm;
    if (k._ctx.show_camera) k._ctx.show_camera(cm);
  });
  const std::vector<GalleryPage> pages = gallery_pages(static_cast<int>(ids.size()));
  for (size_t pi = 0; pi < pages.size(); ++pi) {
    const GalleryPage pg = pages[pi];
    auto shelf = std::make_shared<NodeRef<Node>>();
    k.then(0, [&k, cam, shelf, pg, ids, fp] {
      auto* root = k._ctx.home->make_child<Node3D>("GalleryPage");
      *shelf = NodeRef<Node>(root);
      (*cam)->edit().size = pg.ortho_size;
      for (int i = 0; i < pg.count; ++i) {
        // Slots count from 0 on each page: slot 2 of a page whose first is 12 shows id 14.
        const std::string& wid = ids[static_cast<size_t>(pg.first + i)];
        std::unique_ptr<GunModel> g = GunModels::build(wid, fp);
        k._ctx.print(fmt("GUN %s tris=%lld", wid.c_str(), static_cast<long long>(tree_triangles(*g))));
        const Vec3 at = gallery_slot(i, pg.rows);
        g->set_position(at);
        root->add_child(std::move(g));
        auto* lb = root->make_child<Label3D>("Name");
        LabelData& d = lb->edit();
        d.text = G::wdata(wid).name;
        d.font_size = 28;
        d.pixel_size = 0.0022f;
        d.color = Vec4(0.08f, 0.08f, 0.1f, 1.0f);
        d.outline_size = 0;
        d.billboard = LabelData::Billboard::ENABLED;
        lb->set_position(at + Vec3(0.0f, 0.18f, 0.0f));
      }
    });
    // Three frames after the page is built it is shot and queued for release. The next page's step
    // has wait 0 and so builds in this same frame, right after the shot.
    k.then(3, [&k, shelf, pi, front] {
      k._ctx.shot(fmt("guns_%s_%d", front ? "front" : "side", static_cast<int>(pi)));
      if (Node* n = shelf->get()) n->queue_free();
    });
  }
  return c;
}

}  // namespace quorl
