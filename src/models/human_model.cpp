/*
 * Builds a soldier out of boxes on a tree of pivots and poses it on each call of animate; when a
 * skinned scene is at hand, the boxes are removed and the same pivots drive its skeleton. Setup
 * comes first, since set_gun and animate return early until the pivots exist. animate turns pivots
 * through _rot, which also records the angles in _euler, and _sync_hd reads that record to turn
 * the bones and bring the hands to the gun. A death_t of zero or more switches animate from
 * walking to the fall.
 */
#include "models/human_model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "arena/gfx.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/skeleton_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"
#include "models/color_key.h"
#include "models/gun_models.h"

namespace quorl {
namespace {

constexpr double TAU_D = 6.283185307179586476925;

Vec4 opaque(const Vec3& c) { return Vec4(c, 1.0f); }

float lerpf(float a, float b, float t) { return a + (b - a) * t; }

void remove_meshes(Node* n) {
  // Counts down because remove_child shortens the list; counting up would skip the sibling that
  // moves into the freed slot. A removed mesh takes its children with it, while plain pivots are
  // kept and searched.
  for (size_t i = n->child_count(); i-- > 0;) {
    Node* c = n->child(i);
    if (dynamic_cast<MeshInstance3D*>(c)) {
      n->remove_child(c);
      continue;
    }
    remove_meshes(c);
  }
}

}  // namespace

// palette() falls back to index 2, so "ffa" has to keep the third place.
const std::array<HumanModel::Palette, 3> HumanModel::PALETTES = {{
    {"cobalt",
     {Vec3(0.36f, 0.385f, 0.39f), Vec3(0.25f, 0.275f, 0.295f), Vec3(0.12f, 0.13f, 0.15f), Vec3(0.5f, 0.52f, 0.53f)},
     Vec3(0.17f, 0.19f, 0.21f),
     Vec3(0.2f, 0.22f, 0.24f)},
    {"ember",
     {Vec3(0.55f, 0.48f, 0.36f), Vec3(0.43f, 0.35f, 0.25f), Vec3(0.24f, 0.19f, 0.13f), Vec3(0.67f, 0.61f, 0.49f)},
     Vec3(0.44f, 0.37f, 0.27f),
     Vec3(0.47f, 0.41f, 0.31f)},
    {"ffa",
     {Vec3(0.36f, 0.38f, 0.3f), Vec3(0.25f, 0.29f, 0.21f), Vec3(0.12f, 0.13f, 0.1f), Vec3(0.5f, 0.46f, 0.36f)},
     Vec3(0.23f, 0.26f, 0.2f),
     Vec3(0.27f, 0.3f, 0.24f)},
}};

// The position in this list is the part number: part_index returns it, part_base_colour switches
// on it and the shader receives it as "part". Reordering the names means changing all of these.
const std::array<const char*, 10> HumanModel::PARTS = {"uniform", "gloves", "boots",  "balaclava", "skin",
                                                       "vest",    "gear",   "helmet", "goggles",   "team"};

// Each parent stands before the rows that name it. The pose code finds bones by these same names,
// so a renamed bone has to change in _sync_hd and _arms_from_rig too.
const std::array<SkinnedModel::BoneRule, 17> HumanModel::HD_BONES = {{
    {"hips", "", 0.0f},
    {"spine", "hips", 0.0f},
    {"chest", "spine", 0.0f},
    {"neck", "chest", 0.0f},
    {"head", "neck", 0.0f},
    {"thigh_l", "hips", 0.0f},
    {"thigh_r", "hips", 0.0f},
    {"shin_l", "thigh_l", 0.0f},
    {"shin_r", "thigh_r", 0.0f},
    {"foot_l", "shin_l", 0.0f},
    {"foot_r", "shin_r", 0.0f},
    {"upperarm_l", "chest", 0.0f},
    {"upperarm_r", "chest", 0.0f},
    {"forearm_l", "upperarm_l", ArmRig::MIN_SEGMENT},
    {"forearm_r", "upperarm_r", ArmRig::MIN_SEGMENT},
    {"hand_l", "forearm_l", ArmRig::MIN_SEGMENT},
    {"hand_r", "forearm_r", ArmRig::MIN_SEGMENT},
}};

// --- tables

const char* HumanModel::palette_name(int team, bool teams_mode) {
  // Without teams the number is ignored; with teams any value other than 0 gives "ember".
  if (!teams_mode) return "ffa";
  return team == 0 ? "cobalt" : "ember";
}

const HumanModel::Palette& HumanModel::palette(std::string_view name) {
  for (const Palette& p : PALETTES)
    if (name == p.name) return p;
  return PALETTES[2];
}

int HumanModel::part_index(std::string_view part_name) {
  for (size_t i = 0; i < PARTS.size(); ++i)
    if (part_name == PARTS[i]) return int(i);
  // An unknown or empty name counts as the uniform, so a surface without a known name still gets a
  // valid part number.
  return 0;
}

Vec3 HumanModel::part_base_colour(std::string_view part_name, std::string_view pal) {
  const Palette& p = palette(pal);
  const Vec3 grey(0.3f);
  // The cases are positions in PARTS. Uniform, goggles and team have no case and take the grey.
  switch (part_index(part_name)) {
    case 1:
      return Vec3(0.085f, 0.085f, 0.09f);
    case 2:
      // Wrapped in string_view to compare the text; two const char pointers would compare
      // addresses.
      return std::string_view(p.name) == "ember" ? Vec3(0.12f, 0.1f, 0.085f) : Vec3(0.07f, 0.07f, 0.075f);
    case 3:
      return Vec3(0.07f, 0.07f, 0.075f);
    case 4:
      return Vec3(0.62f, 0.45f, 0.36f);
    case 5:
    case 6:
      return p.vest;
    case 7:
      return p.helmet;
    default:
      return grey;
  }
}

std::shared_ptr<ShaderMaterial> HumanModel::_soldier_mat(std::string_view part_name, std::string_view pal,
                                                         const Vec3& col) {
  // Part, palette and team colour together decide all parameters, so soldiers of one team share
  // their materials. Anything new that changes a parameter has to join this key.
  std::string key = std::string(part_name) + "|" + std::string(pal) + "|" + ColorKey::hex(opaque(col));
  auto it = _hd_mats.find(key);
  if (it != _hd_mats.end()) return it->second;

  // The textures come with the soldier files; one that is missing leaves
  // its parameter empty.
  static const ImageRef camo = Gfx::load_tex(CAMO_TEX);
  // These statics load once per process. They survive _reset_caches_for_test, and a texture that
  // failed to load is not tried again.
  static const ImageRef fabric = Gfx::load_tex(FABRIC_TEX);
  static const ImageRef leather = Gfx::load_tex(LEATHER_TEX);

  auto m = std::make_shared<ShaderMaterial>(SHADER);
  const int part = part_index(part_name);
  const Palette& p = palette(pal);
  m->set_param("part", part);
  if (camo) m->set_texture("camo_tex", camo);
  if (fabric) m->set_texture("fabric_tex", fabric);
  if (leather) m->set_texture("leather_tex", leather);
  for (int i = 0; i < 4; ++i) m->set_param("camo" + std::to_string(i), p.camo[size_t(i)]);
  m->set_param("base_col", part_base_colour(part_name, pal));
  m->set_param("team_col", col);
  // Only part 9, "team", glows in the team colour.
  m->set_param("team_glow", part == 9 ? 0.9 : 0.0);
  _hd_mats.emplace(std::move(key), m);
  return m;
}

bool HumanModel::_load_hd() {
  if (!_hd_tried) {
    // Set before the load, so a missing or broken scene costs one attempt and not one for each
    // soldier.
    _hd_tried = true;
    _hd_scene = SkinnedModel::load(Gfx::asset_root() / HD_SCENE, HD_BONES);
  }
  return _hd_scene != nullptr;
}

void HumanModel::_reset_caches_for_test() {
  _hd_scene.reset();
  _hd_tried = false;
  _hd_mats.clear();
}

// --- building

HumanModel::HumanModel() : Node3D("HumanModel") {}
HumanModel::~HumanModel() = default;

void HumanModel::setup(int team, bool teams_mode, const Vec3& col) {
  // With HD off the && stops first and the scene file is not touched.
  const bool hd = Gfx::hd() && _load_hd();
  setup_as(team, teams_mode, col, hd ? _hd_scene.get() : nullptr);
}

Node3D* HumanModel::_pivot(Node3D* parent, const char* name, const Vec3& pos) {
  auto* p = parent->make_child<Node3D>(name);
  p->set_position(pos);
  // Registers the pivot with zero angles, matching its fresh transform, so pivot_rotation and the
  // transform agree from the start.
  _euler[p] = Vec3(0.0f);
  return p;
}

Node3D* HumanModel::_limb(Node3D* parent, const Vec3& pos, float length, float thick, const MaterialRef& m) {
  auto* p = parent->make_child<Node3D>("Limb");
  p->set_position(pos);
  _euler[p] = Vec3(0.0f);
  // The pivot sits at the joint and the box hangs below it, so turning the pivot swings the limb
  // from its upper end. An upper arm of 0.3 has its box centred at -0.15, and the forearm's pivot
  // goes to -0.3.
  GunModels::box(p, Vec3(0.0f, -length / 2.0f, 0.0f), Vec3(thick, length, thick), m);
  return p;
}

void HumanModel::setup_as(int team, bool teams_mode, const Vec3& col, const SkinnedModel* hd) {
  // A later call with another team or colour therefore changes nothing.
  if (body) return;  // once
  const MaterialRef cloth = GunModels::mat("cloth", opaque({0.34f, 0.36f, 0.37f}), 0.0f, 0.9f);
  const MaterialRef armor = GunModels::mat("armor", opaque({0.2f, 0.22f, 0.24f}), 0.1f, 0.6f);
  const MaterialRef boots = GunModels::mat("boots", opaque({0.05f, 0.05f, 0.055f}), 0.0f, 0.8f);
  const MaterialRef teamm = GunModels::mat("team", opaque(col), 0.1f, 0.5f, 0.6f);
  const MaterialRef visor = GunModels::mat("visor", opaque(col), 0.3f, 0.2f, 2.2f);
  auto box = [](Node3D* parent, const Vec3& pos, const Vec3& size, const MaterialRef& m) {
    GunModels::box(parent, pos, size, m);
  };

  body = _pivot(this, "Body", {0.0f, RIG_HIP, 0.0f});
  torso = _pivot(body, "Torso", {0.0f, 0.0f, 0.0f});
  head = _pivot(torso, "Head", {0.0f, 0.58f, 0.0f});
  arm_r = _limb(torso, {0.27f, 0.48f, 0.0f}, 0.3f, 0.1f, cloth);
  arm_r->set_name("ArmR");
  fore_r = _limb(arm_r, {0.0f, -0.3f, 0.0f}, 0.28f, 0.085f, cloth);
  fore_r->set_name("ForeR");
  arm_l = _limb(torso, {-0.27f, 0.48f, 0.0f}, 0.3f, 0.1f, cloth);
  arm_l->set_name("ArmL");
  fore_l = _limb(arm_l, {0.0f, -0.3f, 0.0f}, 0.28f, 0.085f, cloth);
  fore_l->set_name("ForeL");
  // Thigh and shin are 0.46 each, together 0.92, which is the standing hip height in animate;
  // straight legs thus just reach the ground.
  leg_r = _limb(body, {0.11f, 0.0f, 0.0f}, 0.46f, 0.14f, cloth);
  leg_r->set_name("LegR");
  shin_r = _limb(leg_r, {0.0f, -0.46f, 0.0f}, 0.46f, 0.12f, cloth);
  shin_r->set_name("ShinR");
  leg_l = _limb(body, {-0.11f, 0.0f, 0.0f}, 0.46f, 0.14f, cloth);
  leg_l->set_name("LegL");
  shin_l = _limb(leg_l, {0.0f, -0.46f, 0.0f}, 0.46f, 0.12f, cloth);
  shin_l->set_name("ShinL");
  gun_mount = _pivot(torso, "GunMount", {0.14f, 0.34f, -0.36f});

  box(torso, {0.0f, 0.12f, 0.0f}, {0.36f, 0.26f, 0.22f}, cloth);  // abdomen
  box(torso, {0.0f, 0.39f, 0.0f}, {0.44f, 0.32f, 0.26f}, armor);  // chest armour
  box(torso, {0.0f, 0.4f, -0.135f}, {0.3f, 0.2f, 0.03f}, teamm);  // chest plate
  box(torso, {0.0f, 0.36f, 0.16f}, {0.3f, 0.3f, 0.1f}, armor);    // back pack
  box(torso, {0.24f, 0.52f, 0.0f}, {0.1f, 0.06f, 0.2f}, teamm);   // shoulder pads
  box(torso, {-0.24f, 0.52f, 0.0f}, {0.1f, 0.06f, 0.2f}, teamm);
  box(torso, {0.0f, 0.4f, 0.215f}, {0.22f, 0.14f, 0.02f}, teamm);                                       // back patch
  box(head, {0.0f, 0.11f, 0.0f}, {0.2f, 0.22f, 0.22f}, cloth);                                          // head
  box(head, {0.0f, 0.19f, 0.01f}, {0.24f, 0.12f, 0.27f}, armor);                                        // helmet
  box(head, {0.0f, 0.12f, -0.115f}, {0.18f, 0.06f, 0.02f}, visor);                                      // visor
  box(head, {0.0f, 0.255f, 0.01f}, {0.08f, 0.02f, 0.27f}, teamm);                                       // helmet stripe
  for (Node3D* fore : {fore_r, fore_l}) box(fore, {0.0f, -0.28f, 0.0f}, {0.09f, 0.09f, 0.09f}, boots);  // hands
  for (Node3D* arm : {arm_r, arm_l}) box(arm, {0.0f, -0.12f, 0.0f}, {0.115f, 0.07f, 0.115f}, teamm);    // arm bands
  for (Node3D* shin : {shin_r, shin_l}) box(shin, {0.0f, -0.42f, -0.04f}, {0.13f, 0.1f, 0.24f}, boots);  // boots
  for (Node3D* leg : {leg_r, leg_l}) box(leg, {0.0f, -0.44f, -0.07f}, {0.12f, 0.12f, 0.04f}, armor);     // knee pads

  // Comes last because the skinned soldier still needs the pivots: they hold the pose that
  // _sync_hd copies to the bones.
  if (hd) _setup_hd(team, teams_mode, col, *hd);
}

void HumanModel::_setup_hd(int team, bool teams_mode, const Vec3& col, const SkinnedModel& scene) {
  std::unique_ptr<Node3D> inst = scene.instantiate();
  auto* sk = dynamic_cast<Skeleton3D*>(inst->find_child("Skeleton"));
  auto* mi = sk ? dynamic_cast<SkinnedMeshInstance3D*>(sk->find_child("Mesh")) : nullptr;
  // Nothing has been changed yet at this point, and inst frees the unused copy on return.
  if (!sk || !mi) return;  // keeps the box soldier rather than half of each
  // Runs before the skinned scene is attached, so that only box parts can be swept away. No gun is
  // at risk, because gun_mount was created earlier in this same setup.
  remove_meshes(this);
  inst->set_name("HdRoot");
  // The move hands over ownership but does not relocate the nodes, so sk and mi stay valid.
  hd_root = static_cast<Node3D*>(add_child(std::move(inst)));
  skel = sk;
  hd_mesh = mi;
  rig = std::make_unique<ArmRig>(*skel);
  _b = rig->b;
  _rest_pos = rig->rest_pos;
  const char* pal = palette_name(team, teams_mode);
  const MeshRef& mesh = hd_mesh->mesh();
  // A null mesh skips the loop. A surface beyond the list of names gets an empty name and so the
  // uniform's material.
  for (size_t i = 0; mesh && i < mesh->surface_count(); ++i) {
    std::string_view name = i < hd_mesh->source_material_names.size()
                                ? std::string_view(hd_mesh->source_material_names[i])
                                : std::string_view();
    hd_mesh->set_surface_override_material(i, _soldier_mat(name, pal, col));
  }
  // Bones carry vertices far from their rest place, for instance when the body lies prone, so
  // culling gets extra room.
  hd_mesh->set_extra_cull_margin(1.5f);
  Gfx::dynamic(hd_root);
}

// --- gun and layers

void HumanModel::set_gun(std::string_view wid) {
  if (!gun_mount) return;
  if (GunModel* old = gun.get()) {
    if (Node* p = old->parent()) p->remove_child(old);  // discarded here
  }
  std::unique_ptr<GunModel> g = GunModels::build(wid, false);
  // The scale sits on the node while the meta points stay in the unscaled gun frame. Readers have
  // to go through the gun's transform, as muzzle_world does: a muzzle at z -0.79 ends up 0.9875 in
  // front of the mount.
  g->set_scale(Vec3(1.25f));
  GunModel* raw = g.get();
  gun_mount->add_child(std::move(g));
  // A new gun knows nothing of the layers chosen earlier, so the remembered ones are applied here.
  GunModels::set_layers(raw, _layers, true);
  gun = raw;
}

void HumanModel::set_vis_layers(uint32_t l) {
  _layers = l;
  GunModels::set_layers(this, l, true);
}

Vec3 HumanModel::muzzle_world() const {
  if (const GunModel* g = gun.get()) return g->global_transform().xform(g->meta().vec3(GunMeta::MUZZLE));
  // Without a gun, a point 1.4 above the soldier's origin stands in.
  return global_position() + Vec3(0.0f, 1.4f, 0.0f);
}

// --- pose

Vec3 HumanModel::pivot_rotation(const Node3D* pivot) const {
  auto it = _euler.find(pivot);
  return it == _euler.end() ? Vec3(0.0f) : it->second;
}

// All pose turns have to go through here. A pivot turned directly would leave its old angles in
// _euler, and the bones and the death fall would work from those.
void HumanModel::_rot(Node3D* pivot, const Vec3& euler) {
  _euler[pivot] = euler;
  pivot->set_rotation(euler);
}

void HumanModel::reset_pose() {
  // Negative means alive. Only the body's turn is cleared here; its height, the arms and the rest
  // are set again by the next animate.
  death_t = -1.0;
  if (body) _rot(body, Vec3(0.0f));
}

void HumanModel::animate(float delta, G::Stance stance, float speed, float aim_pitch, bool sprinting, bool sliding,
                         bool on_floor) {
  if (!body) return;
  // A NaN let through would stay for good, since phase and stance_blend are carried from one call
  // to the next.
  if (!std::isfinite(delta) || delta < 0.0f) delta = 0.0f;
  if (!std::isfinite(speed)) speed = 0.0f;
  if (!std::isfinite(aim_pitch)) aim_pitch = 0.0f;

  // 1. stance weights, eased (also while dead)
  const float k = std::min(1.0f, delta * 12.0f);
  auto& [c, p] = stance_blend;
  // k is the share of the remaining way covered in this call: 0.2 at 60 calls a second. Its cap of
  // 1 makes a step longer than 1/12 s land on the target instead of overshooting.
  c += ((stance == G::Stance::CROUCH ? 1.0f : 0.0f) - c) * k;
  p += ((stance == G::Stance::PRONE ? 1.0f : 0.0f) - p) * k;

  // 2. the death fall: onto the back, reaching its end pose after 0.45 s
  if (death_t >= 0.0) {
    death_t += delta;
    // Grows as the square of the time: 0.25 after 0.225 s, 1 from 0.45 s on. Each lerp below
    // starts from the current value, so the fall continues from whatever pose the soldier had, and
    // d = 1 puts it on the end pose. Legs, torso and head keep their last angles.
    const float d = float(std::pow(std::min(death_t / 0.45, 1.0), 2.0));
    Vec3 br = pivot_rotation(body);
    br.x = lerpf(br.x, 1.45f, d);
    _rot(body, br);
    Vec3 bp = body->position();
    bp.y = lerpf(bp.y, 0.2f, d);
    body->set_position(bp);
    Vec3 al = pivot_rotation(arm_l);
    al.x = lerpf(al.x, 0.5f, d);
    _rot(arm_l, al);
    Vec3 ar = pivot_rotation(arm_r);
    ar.x = lerpf(ar.x, -0.3f, d);
    _rot(arm_r, ar);
    if (has_hd()) _sync_hd();
    return;
  }

  // 3. gait; the phase stays small so a long match keeps its precision
  const double step = double(delta) * std::clamp(double(speed), 0.0, 8.0) * 2.1;
  // At speed 5 the phase gains 10.5 radians a second, one full stride in about 0.6 s; speeds above
  // 8 step no faster.
  phase = std::fmod(phase + step, TAU_D);
  if (phase < 0.0) phase += TAU_D;
  // The swing lies between -1.2 and 1.2 and is 0 when standing still. In the air it is a fixed
  // 0.6, which holds the legs apart.
  const float sw = on_floor ? float(std::sin(phase)) * std::clamp(speed / 5.0f, 0.0f, 1.2f) : 0.6f;

  // 4. hips
  const float bob = float(std::fabs(std::cos(phase))) * 0.03f * std::clamp(speed / 5.0f, 0.0f, 1.0f);
  // The bob is highest when the sine is 0, as the legs pass each other, so it peaks twice a
  // stride. The prone height is blended last and wins over the crouch. The negative body pitch
  // lays the soldier face down; the death fall uses a positive one.
  body->set_position({0.0f, lerpf(lerpf(0.92f, 0.52f, c), 0.2f, p) + bob, 0.0f});
  _rot(body, {-1.42f * p, 0.0f, 0.0f});

  // 5. torso and head
  const float lean = sprinting ? 0.12f : 0.0f;
  // The head hangs on the torso, so the shares add up: an aim of 0.4 gives 0.22 here and 0.14 at
  // the head, 0.36 in all. Prone drops the torso's share, and its 0.25 plus the head's 1.1 lift
  // the view against the body's -1.42.
  float torso_pitch = aim_pitch * 0.55f * (1.0f - p) - lean - c * 0.12f + p * 0.25f;
  _rot(head, {aim_pitch * 0.35f + p * 1.1f, 0.0f, 0.0f});

  // 6. legs: crouch kneels (right knee up), prone crawls nearly straight
  const float amp = sprinting ? 0.75f : 0.55f;
  float tr, tl, sr, sl;
  // Fixed angles without easing, so the legs change at once when a slide starts or ends.
  if (sliding) {
    tr = 1.35f;
    tl = 0.9f;
    sr = -0.2f;
    sl = -1.2f;
    torso_pitch += 0.5f;
  } else {
    // Positive thigh angles swing the leg forward, negative shin angles bend the knee. The crouch
    // angles fit a hip height of 0.52: the right leg reaches 0.46 * cos(1.25) + 0.46 * cos(0.65) =
    // 0.51 down, the left about 0.53. Change height and angles together, or the feet float or
    // sink.
    tr = lerpf(sw * amp, 1.25f + sw * 0.2f, c) * (1.0f - p) + p * (0.05f + sw * 0.25f);
    tl = lerpf(-sw * amp, 0.4375f - sw * 0.2f, c) * (1.0f - p) + p * (0.05f - sw * 0.25f);
    // The knee bends only while its own leg is behind, with 0.05 left at all times so that it is
    // never quite straight when upright.
    sr = lerpf(-std::max(0.0f, -sw) * 0.9f - 0.05f, -1.9f, c) * (1.0f - p);
    sl = lerpf(-std::max(0.0f, sw) * 0.9f - 0.05f, -1.75f, c) * (1.0f - p);
  }
  // Applied only now because the slide adds to torso_pitch above.
  _rot(torso, {torso_pitch, 0.0f, 0.0f});
  _rot(leg_r, {tr, 0.0f, 0.0f});
  _rot(leg_l, {tl, 0.0f, 0.0f});
  _rot(shin_r, {sr, 0.0f, 0.0f});
  _rot(shin_l, {sl, 0.0f, 0.0f});

  // 7. arms and gun mount: ready position, or the port position in a sprint
  if (sprinting) {
    _rot(arm_r, {0.5f + sw * 0.25f, 0.0f, -0.1f});
    _rot(fore_r, {1.3f, 0.0f, 0.0f});
    _rot(arm_l, {0.7f - sw * 0.25f, 0.0f, 0.5f});
    _rot(fore_l, {1.1f, 0.0f, 0.0f});
    _rot(gun_mount, {0.5f, 0.5f, 0.0f});
    gun_mount->set_position({0.1f, 0.22f, -0.3f});
  } else {
    _rot(arm_r, {0.75f, 0.0f, -0.12f});
    _rot(fore_r, {0.95f, 0.0f, 0.0f});
    _rot(arm_l, {1.25f, 0.0f, 0.42f});
    _rot(fore_l, {0.35f, 0.0f, 0.0f});
    _rot(gun_mount, {0.0f, 0.0f, 0.0f});
    // The same place setup_as gives the mount; it is set on every call because the sprint moves
    // it.
    gun_mount->set_position({0.14f, 0.34f, -0.36f});
  }

  // 8.
  if (has_hd()) _sync_hd();
}

// --- skinned soldier

void HumanModel::_arms_from_rig() {
  auto q = [this](const Node3D* pivot) { return Basis::from_euler(pivot_rotation(pivot)).to_quat(); };
  auto set = [this](const char* bone, const Quat& r) {
    auto it = _b.find(bone);
    if (it != _b.end()) skel->set_bone_pose_rotation(it->second, r);
  };
  // glm takes w first, so this is the identity: the hands stay in line with the forearms.
  const Quat none(1.0f, 0.0f, 0.0f, 0.0f);
  set("upperarm_l", q(arm_l));
  set("upperarm_r", q(arm_r));
  set("forearm_l", q(fore_l));
  set("forearm_r", q(fore_r));
  set("hand_l", none);
  set("hand_r", none);
}

void HumanModel::_sync_hd() {
  if (!skel || !rig) return;
  auto bone = [this](const char* name) {
    auto it = _b.find(name);
    // The callers pass -1 on for a bone the skeleton lacks, except for the hips, where it would
    // also be used as an index.
    return it == _b.end() ? -1 : it->second;
  };
  auto q = [this](const Node3D* pivot) { return Basis::from_euler(pivot_rotation(pivot)).to_quat(); };
  auto part = [](const Quat& r, float t) {
    const Quat id(1.0f, 0.0f, 0.0f, 0.0f);
    // r and -r are the same turn; the one with w of at least 0 is the short way round from the
    // identity, so a fraction of it does not swing the long way.
    return glm::slerp(id, r.w < 0.0f ? -r : r, t);
  };

  // 1. hips follow the rig's height and turn
  if (int h = bone("hips"); h >= 0) {
    // Only the difference from RIG_HIP is added, so a body pivot at that height leaves the bone at
    // its rest place and a crouch lowers it by the same distance as the boxes.
    skel->set_bone_pose_position(h, _rest_pos[size_t(h)] + body->position() - Vec3(0.0f, RIG_HIP, 0.0f));
    skel->set_bone_pose_rotation(h, q(body));
  }
  // 2., 3. the torso's turn shared by spine and chest, the head's by neck and head
  const Quat tq = q(torso), hq = q(head);
  // Each pair is a chain, so the fractions have to add up to 1: a torso pitch of 0.2 becomes 0.1
  // in the spine and 0.1 more in the chest. Without the split the whole bend would sit in one
  // joint.
  skel->set_bone_pose_rotation(bone("spine"), part(tq, 0.5f));
  skel->set_bone_pose_rotation(bone("chest"), part(tq, 0.5f));
  skel->set_bone_pose_rotation(bone("neck"), part(hq, 0.4f));
  skel->set_bone_pose_rotation(bone("head"), part(hq, 0.6f));
  // 4. legs; the feet stay near level
  const float body_pitch = pivot_rotation(body).x;
  const std::array<std::array<const Node3D*, 2>, 2> legs = {{{leg_l, shin_l}, {leg_r, shin_r}}};
  const std::array<std::array<const char*, 3>, 2> names = {
      {{"thigh_l", "shin_l", "foot_l"}, {"thigh_r", "shin_r", "foot_r"}}};
  for (size_t s = 0; s < 2; ++s) {
    skel->set_bone_pose_rotation(bone(names[s][0]), q(legs[s][0]));
    skel->set_bone_pose_rotation(bone(names[s][1]), q(legs[s][1]));
    // The foot inherits the pitch of body, thigh and shin, and three quarters of it are turned
    // back. In a full crouch at rest the right leg gives 1.25 - 1.9 = -0.65, so the foot turns by
    // 0.4875 and keeps -0.1625.
    const float pitch = pivot_rotation(legs[s][0]).x + pivot_rotation(legs[s][1]).x + body_pitch;
    skel->set_bone_pose_rotation(bone(names[s][2]), glm::angleAxis(-0.75f * pitch, Vec3(1.0f, 0.0f, 0.0f)));
  }

  // 5. without a gun, or dead, the arms copy the pivots
  const GunModel* g = gun.get();
  // A dead soldier may still have a gun mounted, but the hands let go so that the arms can follow
  // the fall.
  if (!g || death_t >= 0.0) {
    _arms_from_rig();
    return;
  }

  // 6. hands onto the gun, right arm first
  const Transform to_skel = skel->global_transform().inverse() * g->global_transform();
  // to_skel carries the gun's 1.25 scale, which the grip points need; hand directions must not be
  // stretched, so they use this cleaned basis.
  const Basis gb = to_skel.basis.orthonormalized();
  // Read after the spine and chest were posed above, so the arm directions below turn with the
  // torso of this call and not the last one.
  const Quat chest = skel->bone_global_pose(bone("chest")).basis.to_quat();
  const ArmRig::GripTargets gt = ArmRig::grip_targets(*g);
  const bool pistol = g->meta().flag(GunMeta::PISTOL, false);
  // Points go through the full transform, directions through gb. The third argument is fixed in
  // the chest's frame, pointing down and to the arm's own side; for a pistol the left one points
  // further out.
  rig->ik(ArmRig::R, to_skel.xform(gt.r), chest * Vec3(0.75f, -0.8f, 0.35f),
          {gb.xform(gt.r_hand[0]), gb.xform(gt.r_hand[1])});
  rig->ik(ArmRig::L, to_skel.xform(gt.l), chest * (pistol ? Vec3(-0.6f, -1.0f, 0.2f) : Vec3(-0.35f, -1.0f, 0.1f)),
          {gb.xform(gt.l_hand[0]), gb.xform(gt.l_hand[1])});
}

}  // namespace quorl
