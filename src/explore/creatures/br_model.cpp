/*
 * Builds creature models from primitive meshes, moves their limbs and passes them the ambient
 * light. A build stores handles to the rig, limbs and materials in the BrCreature; br_animate and
 * br_set_amb later work through those handles alone, so a build has to come first. The order of
 * the limbs is a contract between the two halves: in a figure, arms are 0 and 1, legs 2 and 3, and
 * extra arms follow. Kinds with a special model use the list in their own way, for wings, spider
 * legs or whole rats.
 */
#include "explore/creatures/br_model.h"

#include "core/config/g.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/physics/character_body.h"
#include "engine/scene/mesh_instance_3d.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr float PI = 3.14159265f;
const Vec3 NO_GLOW{0.0f};
constexpr float PART_ROUGH = 0.75f;

// Atlas tiles in atlas units: x, y, width, height.
const Value GRIN_TILE = Value::array({0.0f, 4.0f / 8.0f, 2.0f / 8.0f, 1.0f / 8.0f});
const Value SMGRIN_TILE = Value::array({2.0f / 8.0f, 4.0f / 8.0f, 2.0f / 8.0f, 1.0f / 8.0f});

using MatRef = std::shared_ptr<ShaderMaterial>;

// Registers the material in e.mats, which is how br_set_amb reaches it. One made elsewhere would
// miss every relight and keep whatever ambient it began with.
MatRef _mat(const Vec3& col, BrCreature& e, const Vec3& glow = NO_GLOW) {
  auto m = std::make_shared<ShaderMaterial>(BR_ENT_SHADER);
  m->set_param("tint", Value(col));
  m->set_param("glow", Value(glow));
  m->set_param("clay", e.spec && e.spec->look.clay);
  // The program keeps the last value of a parameter a material leaves out,
  // so every material sets them all.
  m->set_param("use_tex", false);
  m->set_param("uv_rect", Value::array({0.0f, 0.0f, 1.0f, 1.0f}));
  m->set_param("rough", PART_ROUGH);
  m->set_param("amb", Value(Vec3(0.0f)));
  e.mats.push_back(m);
  return m;
}

MeshInstance3D* _part(Node3D* parent, const MeshRef& mesh, const Vec3& pos, const MatRef& mat,
                      const Vec3& rot = Vec3(0.0f), const Vec3& scl = Vec3(1.0f)) {
  auto* mi = parent->make_child<MeshInstance3D>("Part", mesh);
  mi->set_position(pos);
  mi->set_rotation(rot);
  mi->set_scale(scl);
  mi->set_material_override(mat);
  mi->set_layers(G::VL_BACKROOMS);
  mi->set_physics_interpolated(false);
  return mi;
}

Node3D* _node(Node3D* parent, const char* name, const Vec3& pos, const Vec3& rot = Vec3(0.0f)) {
  auto* n = parent->make_child<Node3D>(name);
  n->set_position(pos);
  n->set_rotation(rot);
  n->set_physics_interpolated(false);
  return n;
}

// Shows an atlas tile on a material; without an atlas (headless) the part
// keeps its plain tint.
void _tile(const MatRef& m, const ImageRef& atlas, const Value& rect) {
  if (!atlas) return;
  m->set_param("use_tex", true);
  m->set_texture("tex", atlas);
  m->set_param("uv_rect", rect);
}

// The pivot sits at the joint and the mesh hangs half its length below, so turning the pivot
// swings the limb from its upper end. A limb of 0.6 has its mesh centred at -0.3.
Node3D* _limb(Node3D* parent, const Vec3& at, float ln, float r, const MatRef& mat, const BrCreature& e) {
  Node3D* pivot = _node(parent, "Limb", at);
  const BrLook& look = e.spec->look;
  if (look.strands) {
    MeshRef strand = PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.018f, 0.012f, ln, 5));
    for (int q = 0; q < 3; ++q) {
      // k runs -1, 0, 1: the strands lie side by side and fan out slightly, with the middle one
      // set 0.03 off in z.
      float k = float(q - 1);
      _part(pivot, strand, Vec3(k * 0.03f, -ln / 2.0f, float(q % 2) * 0.03f), mat, Vec3(k * 0.015f, 0.0f, k * 0.02f));
    }
  } else if (look.stumps) {
    _part(pivot, PrimitiveMesh::mesh(PrimitiveMesh::cylinder(r, 0.35f * r, ln, 8)), Vec3(0.0f, -ln / 2.0f, 0.0f), mat);
  } else if (look.boxy) {
    _part(pivot, PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(2.0f * r, ln, 2.0f * r))), Vec3(0.0f, -ln / 2.0f, 0.0f),
          mat);
  } else {
    _part(pivot, br_cap(r, ln), Vec3(0.0f, -ln / 2.0f, 0.0f), mat);
  }
  return pivot;
}

Node3D* _rig(Node3D* parent) { return _node(parent, "Rig", Vec3(0.0f)); }

void _figure(BrCreature& e, Node3D* parent, const BrModelContext& ctx) {
  // Used when the context brings no generator, so a model can be built without one.
  Rng fallback;
  Rng& rng = ctx.rng ? *ctx.rng : fallback;
  const BrKind& k = *e.spec;
  const BrLook& look = k.look;
  const float h = k.h, lng = look.lng;
  const Vec3 skin = k.skin.value_or(Vec3(0.5f));

  MatRef ms = _mat(skin, e);
  // Without clothes, skin, arms and legs share one material.
  MatRef mc = ms, mp = ms;
  if (look.clothes) {
    // Drawn in separate declarations because C++ leaves the order of evaluation of function
    // arguments open; this way a given seed yields the same colours.
    float u1 = rng.randf(), u2 = rng.randf(), u3 = rng.randf(), u4 = rng.randf();
    mc = _mat(hsv_to_rgb(u1, 0.35f, 0.2f + 0.5f * u2), e);
    mp = _mat(hsv_to_rgb(u3, 0.25f, 0.12f + 0.25f * u4), e);
  }

  // All proportions follow from the height: at h = 2 and thin = 1 the leg is 0.94, the torso 0.68
  // and r is 0.17.
  const float leg = 0.47f * h, tor = 0.34f * h, r = 0.085f * h * look.thin;
  // Upright figures with long legs stand their hips higher, so the feet meet the floor.
  const float hip = (!look.fours && lng > 1.0f) ? leg * lng : leg;
  Node3D* rig = _rig(parent);
  e.rig = rig;
  // Torso, head and arms hang from this node and tilt with it, while the legs hang from the rig
  // and stay upright.
  Node3D* body = _node(rig, "Body", Vec3(0.0f, hip, 0.0f));
  e.body = body;

  // torso
  if (look.strands) {
    MeshRef strand = PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.03f, 0.02f, tor, 5));
    for (int q = 0; q < 5; ++q) {
      float k2 = float(q - 2);
      _part(body, strand, Vec3(k2 * 0.05f, tor / 2.0f, 0.04f * std::sin(2.0f * float(q))), ms,
            Vec3(0.0f, 0.0f, k2 * 0.04f));
    }
  } else if (look.boxy) {
    _part(body, PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(0.4f * h, tor, 0.28f * h))), Vec3(0.0f, tor / 2.0f, 0.0f),
          ms);
    const Vec3 brass(0.8f, 0.7f, 0.3f);
    _part(body, PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.02f, 0.02f, 0.25f)), Vec3(0.0f, 0.6f * tor, 0.22f * h),
          _mat(brass, e), Vec3(PI / 2.0f, 0.0f, 0.0f));
    // Kept in e.key so that br_animate can turn it. It sits on +z, the figure's back: for a height
    // of 1.1 the rod runs from 0.117 to 0.367, starting inside the box and ending just short of
    // the key at 0.374.
    e.key = _part(body, PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(0.22f, 0.12f, 0.02f))),
                  Vec3(0.0f, 0.6f * tor, 0.34f * h), _mat(brass, e));
  } else {
    _part(body, br_cap(1.3f * r, tor + r), Vec3(0.0f, tor / 2.0f, 0.0f), mc, Vec3(0.0f), Vec3(1.0f, 1.0f, 0.68f));
  }

  // head
  Node3D* head = _node(body, "Head", Vec3(0.0f, tor + 0.075f * h, 0.0f));
  // One mesh serves as head, hair, eyes and balloon, each with its own scale.
  MeshRef ball = PrimitiveMesh::mesh(PrimitiveMesh::sphere(0.065f * h, 0.15f * h, 12, 7));
  if (look.boxy)
    _part(head, PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(0.26f * h, 0.22f * h, 0.24f * h))), Vec3(0.0f), ms);
  else
    _part(head, ball, Vec3(0.0f), ms, Vec3(0.0f), Vec3(look.strands ? 0.6f : 1.0f));
  // Shifted towards -z, the side a figure faces, and stretched to 2.3 times the height, so the
  // hair hangs over the face.
  if (look.hair)
    _part(head, ball, Vec3(0.0f, -0.06f, -0.06f), _mat(Vec3(0.01f), e), Vec3(0.0f), Vec3(1.25f, 2.3f, 1.3f));
  if (look.eyes)
    for (float sx : {-1.0f, 1.0f})
      _part(head, ball, Vec3(0.022f * h * sx, 0.008f * h, -0.057f * h), _mat(Vec3(1.0f), e, Vec3(0.3f)), Vec3(0.0f),
            Vec3(0.18f, 0.18f, 0.1f));
  if (look.grin) {
    // White, so that the tint does not colour the tile.
    MatRef mg = _mat(Vec3(1.0f), e);
    _tile(mg, ctx.atlas, GRIN_TILE);
    _part(head, PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(0.16f * h, 0.08f * h))), Vec3(0.0f, -0.01f, -0.068f * h),
          mg, Vec3(0.0f, PI, 0.0f));
  }

  // limbs: arms, then legs
  const float arm = 0.4f * h * lng;
  for (float sx : {-1.0f, 1.0f})
    e.limbs.push_back(_limb(body, Vec3(1.8f * r * sx, tor - 0.4f * r, 0.0f), arm, 0.5f * r, mc, e));
  // Figures on four legs ignore the length factor here, just as they do for the hip height.
  const float leg_len = look.fours ? leg : leg * lng;
  for (float sx : {-1.0f, 1.0f})
    e.limbs.push_back(_limb(rig, Vec3(0.75f * r * sx, hip, 0.0f), leg_len, 0.68f * r, mp, e));

  // Appended after the legs, these arms get indices 4 and 5, which the gait in br_animate does not
  // touch.
  if (look.extra) {
    e.limbs.push_back(_limb(body, Vec3(-1.5f * r, 0.5f * tor, -r), 0.8f * arm, 0.6f * r, ms, e));
    e.limbs.push_back(_limb(body, Vec3(2.4f * r, 0.9f * tor, r), 1.2f * arm, 0.6f * r, ms, e));
    Vec3 hp = head->position();
    head->set_position(Vec3(0.9f * r, hp.y, hp.z));
    head->set_rotation(Vec3(0.0f, 0.0f, -0.5f));
  }

  if (look.balloon) {
    // Hangs at the end of arm 0, so the arms must exist by now. The handle lets br_animate undo
    // the arm's tilt.
    Node3D* hand = _node(e.limbs[0].get(), "Hand", Vec3(0.0f, -arm, 0.0f));
    e.balloon = hand;
    _part(hand, PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.004f, 0.004f, 1.3f)), Vec3(0.0f, 0.65f, 0.0f),
          _mat(Vec3(0.9f), e));
    const bool red = rng.randf() < 0.6f;
    _part(hand, ball, Vec3(0.0f, 1.45f, 0.0f),
          _mat(red ? Vec3(0.9f, 0.05f, 0.05f) : Vec3(0.95f, 0.8f, 0.1f), e), Vec3(0.0f),
          Vec3(2.0f, 2.4f, 2.0f) * (0.15f / (0.065f * h)));
  }

  // Comes last because it moves limbs already made. The body pitches by -1.25 and the arms by
  // +1.25, which cancels out and leaves the front legs vertical. br_animate uses the same 1.25 as
  // its base angle, so the two must change together.
  if (look.fours) {
    body->set_position(Vec3(0.0f, 0.8f * leg, 0.15f));
    body->set_rotation(Vec3(-1.25f, 0.0f, 0.0f));
    for (int i = 0; i < 2; ++i) e.limbs[i]->set_rotation(Vec3(1.25f, 0.0f, 0.0f));
    e.limbs[2]->set_position(Vec3(-1.2f * r, 0.8f * leg, 0.25f));
    e.limbs[3]->set_position(Vec3(1.2f * r, 0.8f * leg, 0.25f));
  }
}

void _special(BrCreature& e, Node3D* parent, const BrModelContext& ctx) {
  Rng fallback;
  Rng& rng = ctx.rng ? *ctx.rng : fallback;
  const BrLook& look = e.spec->look;
  Node3D* rig = _rig(parent);
  e.rig = rig;
  if (look.special == "smiler") {
    MatRef m = _mat(Vec3(1.0f), e, Vec3(1.6f, 1.7f, 1.8f));
    _tile(m, ctx.atlas, SMGRIN_TILE);
    m->render_priority = 2;
    _part(rig, PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(0.9f, 0.45f))), Vec3(0.0f, 1.95f, 0.0f), m,
          Vec3(0.0f, PI, 0.0f));
  } else if (look.special == "moth") {
    rig->set_scale(Vec3(look.scale));
    _part(rig, br_cap(0.07f, 0.5f), Vec3(0.0f), _mat(Vec3(0.3f, 0.25f, 0.2f), e), Vec3(PI / 2.0f, 0.0f, 0.0f));
    MeshRef wing = PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(0.5f, 0.42f)));
    // The hinge lies on the body's axis, and a shift of 0.25, half the wing's width, puts the
    // inner edge on it.
    for (float sx : {-1.0f, 1.0f}) {
      Node3D* pivot = _node(rig, "Wing", Vec3(0.0f));
      MatRef m = _mat(Vec3(0.5f, 0.42f, 0.3f), e);
      m->set_param("rough", 1.0f);
      _part(pivot, wing, Vec3(0.25f * sx, 0.0f, 0.0f), m, Vec3(-PI / 2.0f, 0.0f, 0.0f))->set_cast_shadows(false);
      e.limbs.push_back(pivot);
    }
  } else if (look.special == "clump") {
    MatRef m = _mat(Vec3(0.75f, 0.6f, 0.52f), e);
    MeshRef arm = br_cap(0.055f, 0.75f);
    for (int i = 0; i < 11; ++i) {
      // Separate draws in a fixed order, as for the clothes. The arms share one centre at a height
      // of 0.6 and point in random directions.
      float x = rng.randf() * 2.0f * PI, y = rng.randf() * 2.0f * PI, z = rng.randf() * 2.0f * PI;
      Node3D* pivot = _node(rig, "Arm", Vec3(0.0f, 0.6f, 0.0f), Vec3(x, y, z));
      _part(pivot, arm, Vec3(0.0f, 0.42f, 0.0f), m);
      e.limbs.push_back(pivot);
    }
  } else if (look.special == "rat") {
    MatRef m = _mat(Vec3(0.12f, 0.1f, 0.09f), e);
    MeshRef rat = br_cap(0.05f, 0.26f);
    for (int i = 0; i < 8; ++i) {
      float x = rng.randf_range(-0.6f, 0.6f);
      float z = rng.randf_range(-0.6f, 0.6f);
      // Here the limbs are the rats themselves rather than pivots, and br_animate changes their
      // positions instead of their angles.
      e.limbs.push_back(_part(rig, rat, Vec3(x, 0.06f, z), m, Vec3(PI / 2.0f, 0.0f, 0.0f)));
    }
  } else if (look.special == "spider") {
    MatRef m = _mat(Vec3(0.05f, 0.045f, 0.04f), e);
    MeshRef ball = PrimitiveMesh::mesh(PrimitiveMesh::sphere(0.5f, 1.0f, 12, 7));
    _part(rig, ball, Vec3(0.0f, 0.42f, 0.18f), m, Vec3(0.0f), Vec3(0.5f, 0.4f, 0.62f));
    _part(rig, ball, Vec3(0.0f, 0.4f, -0.2f), m, Vec3(0.0f), Vec3(0.3f, 0.26f, 0.3f));
    MeshRef seg = PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.018f, 0.018f, 0.55f, 6));
    // Legs 0 to 3 are on -x and 4 to 7 on +x. Front to back the yaw is 0.9, 0.35, -0.2 and -0.75,
    // mirrored by side, which spreads them like a fan. The first segment climbs outwards to a knee
    // and the second drops from it.
    for (int q = 0; q < 8; ++q) {
      const float side = q < 4 ? -1.0f : 1.0f;
      const int j = q % 4;
      Node3D* pivot = _node(rig, "Leg", Vec3(0.12f * side, 0.42f, -0.2f + 0.1f * float(j)),
                            Vec3(0.0f, (0.9f - 0.55f * float(j)) * side, 0.0f));
      _part(pivot, seg, Vec3(0.24f * side, 0.12f, 0.0f), m, Vec3(0.0f, 0.0f, -side));
      _part(pivot, seg, Vec3(0.6f * side, 0.02f, 0.0f), m, Vec3(0.0f, 0.0f, 0.55f * side));
      e.limbs.push_back(pivot);
    }
  }
}

// The builders append to these lists and then index them from 0, so handles from an earlier build
// must go first. Only the handles are dropped here, not the nodes.
void _reset_model(BrCreature& e) {
  e.mats.clear();
  e.limbs.clear();
  e.rig.reset();
  e.body.reset();
  e.key.reset();
  e.balloon.reset();
}

// Changes one angle and keeps the others, so a clump's arms hold their random yaw and roll.
void _set_pitch(Node3D* n, float pitch) {
  Vec3 r = n->rotation();
  n->set_rotation(Vec3(pitch, r.y, r.z));
}

void _set_roll(Node3D* n, float roll) {
  Vec3 r = n->rotation();
  n->set_rotation(Vec3(r.x, r.y, roll));
}

}  // namespace

std::shared_ptr<Mesh> br_cap(float r, float h) {
  // A capsule cannot be shorter than its two caps: r = 0.2 with h = 0.3 becomes 0.4, a plain ball.
  return PrimitiveMesh::mesh(PrimitiveMesh::capsule(r, std::max(h, 2.0f * r), 10, 4));
}

void br_build_model(BrCreature& e, const BrModelContext& ctx) {
  Node3D* parent = e.node.get();
  if (!parent || !e.spec) return;
  _reset_model(e);
  if (!e.spec->look.special.empty())
    _special(e, parent, ctx);
  else
    _figure(e, parent, ctx);
}

// For figures without a body of their own, such as the horde's: the parent comes from the caller
// and e.node is not used. The special model is not consulted, so a kind that has one would come
// out as a plain grey figure.
void br_build_figure(BrCreature& e, Node3D* parent, const BrModelContext& ctx) {
  if (!parent || !e.spec) return;
  _reset_model(e);
  _figure(e, parent, ctx);
}

void br_animate(BrCreature& e, float delta, float hv) {
  if (!e.spec) return;
  // The phase runs on at rest and faster with speed: 2 a second when standing, 6.4 at 2 m/s.
  // Adding it up, instead of multiplying time by speed, avoids a jump in the pose when the speed
  // changes.
  e.phase += delta * (2.0f + 2.2f * hv);
  const float ph = e.phase;
  const BrKind& k = *e.spec;
  const BrLook& look = k.look;
  const std::string_view sp = look.special;
  const size_t n = e.limbs.size();
  auto limb = [&](size_t i) { return e.limbs[i].get(); };

  if (sp == "moth") {
    for (size_t i = 0; i < n; ++i)
      if (Node3D* l = limb(i)) _set_roll(l, 0.9f * std::sin(9.0f * ph) * (i == 0 ? 1.0f : -1.0f));
  } else if (sp == "clump") {
    // Adds to the current pitch, so each arm sways about the random angle it was built with; the
    // index offsets their timing.
    for (size_t i = 0; i < n; ++i)
      if (Node3D* l = limb(i)) _set_pitch(l, l->rotation().x + 1.5f * delta * std::sin(2.0f * ph + float(i)));
  } else if (sp == "rat") {
    for (size_t i = 0; i < n; ++i) {
      Node3D* l = limb(i);
      if (!l) continue;
      Vec3 p = l->position();
      // Each rat drifts on its own offset, and the clamp keeps the pack within 0.7 of the rig on
      // both axes.
      p.x = std::clamp(p.x + 1.2f * delta * std::sin(5.0f * ph + 1.7f * float(i)), -0.7f, 0.7f);
      p.z = std::clamp(p.z + 1.2f * delta * std::cos(4.0f * ph + 2.3f * float(i)), -0.7f, 0.7f);
      l->set_position(p);
    }
  } else if (sp == "spider") {
    // The swing fades with speed below 1 m/s, so a spider that stands still keeps its legs at
    // rest.
    for (size_t i = 0; i < n; ++i)
      if (Node3D* l = limb(i)) _set_roll(l, 0.25f * std::sin(4.0f * ph + 1.6f * float(i)) * std::min(1.0f, hv));
  } else if (sp.empty()) {
    // Leaves before the limbs are touched, so the built pose remains. A still kind that follows
    // goes on, but with its swing set to 0.
    if (look.still && k.ai != BrAi::FOLLOW) return;
    // The swing grows with speed up to 2 m/s: an upright figure at 1 m/s reaches 0.3 rad, half its
    // full 0.6.
    float sw = std::sin(1.6f * ph) * std::clamp(hv / 2.0f, 0.0f, 1.0f) * (look.fours ? 0.9f : 0.6f);
    if (k.ai == BrAi::FOLLOW) sw = 0.0f;
    const float base = look.fours ? 1.25f : 0.0f;
    if (n >= 4) {
      // Each arm swings with the leg on the opposite side: limbs 0 and 3 take +sw, limbs 1 and 2
      // take -sw.
      const float pitch[4] = {base + sw, base - sw, -sw, sw};
      for (size_t i = 0; i < 4; ++i)
        if (Node3D* l = limb(i)) _set_pitch(l, pitch[i]);
    }
    if (Node3D* key = e.key.get()) {
      Vec3 r = key->rotation();
      key->set_rotation(Vec3(r.x, r.y, r.z + 4.0f * delta));
    }
    // Must follow the arm's new pitch. Resetting the global rotation at the hand's current
    // position keeps the string upright while the arm swings.
    if (Node3D* b = e.balloon.get()) b->set_global_transform(Transform(Basis(), b->global_position()));
  }
}

void br_set_amb(BrCreature& e, const Vec3& amb) {
  for (auto& m : e.mats)
    if (m) m->set_param("amb", Value(amb));
}

}  // namespace quorl
