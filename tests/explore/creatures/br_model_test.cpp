/*
 * Builds creature models from their kinds and checks their parts, materials and motion. A kind's
 * spec and a seeded generator go into br_build_model or br_build_figure, which fill the creature's
 * rig, limbs and mats; br_animate then advances the phase and poses those same nodes. The tests
 * read the result back from the node tree, in local or world space. Limb order is a contract
 * between building and animating, since the poses are set by index.
 */
#include "explore/creatures/br_model.h"

#include "core/config/g.h"
#include "engine/physics/character_body.h"
#include "engine/scene/mesh_instance_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace quorl::test {
namespace {

// A creature of one kind with its model built under a bare body.
struct Built {
  // Builds without an atlas. The fixed default seed gives repeatable colours, and two creatures
  // built with it come out alike.
  explicit Built(std::string_view kind, uint64_t seed = 7) : rng(seed) {
    e.type = std::string(kind);
    e.spec = br_kind(kind);
    e.node = root->make_child<CharacterBody>();
    BrModelContext ctx;
    ctx.rng = &rng;
    br_build_model(e, ctx);
  }
  // Declared before e, so it exists when the constructor adds the body, and is destroyed after e,
  // whose references point into its tree.
  std::unique_ptr<Node3D> root = std::make_unique<Node3D>();
  Rng rng;
  BrCreature e;
};

// Visits n itself and then its children depth first, so a limb that is a mesh itself is counted
// too.
void each_part(Node* n, const std::function<void(MeshInstance3D&)>& f) {
  if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) f(*mi);
  for (size_t i = 0; i < n->child_count(); ++i) each_part(n->child(i), f);
}

// Lowest point of every part under n, in world space.
float lowest(Node* n) {
  // Stays at 1e9 when there are no parts under n, which fails a comparison with the floor.
  float lo = 1e9f;
  each_part(n, [&](MeshInstance3D& mi) {
    const Aabb b = mi.local_aabb();
    const Transform t = mi.global_transform();
    // The three bits of c choose the corner: 5 is binary 101, the end in x and z and the start in
    // y. All eight are needed, because under a rotation any of them can be the lowest.
    for (int c = 0; c < 8; ++c) {
      const Vec3 p(c & 1 ? b.end().x : b.position.x, c & 2 ? b.end().y : b.position.y,
                   c & 4 ? b.end().z : b.position.z);
      lo = std::min(lo, t.xform(p).y);
    }
  });
  return lo;
}

float pitch(const NodeRef<Node3D>& n) { return n->rotation().x; }

TEST(BrModel, LimbCountsByModel) {
  struct Case {
    const char* kind;
    size_t limbs;
  };
  // limbs holds whatever the model animates, not only arms and legs: for the rat they are eight
  // parts that move about.
  for (const Case& c : {Case{"hound", 4}, Case{"faceling", 4}, Case{"bacteria", 4}, Case{"toy", 4},
                        Case{"stitched", 6}, Case{"moth", 2}, Case{"mothm", 2}, Case{"clump", 11}, Case{"rat", 8},
                        Case{"spider", 8}, Case{"smiler", 0}}) {
    Built b(c.kind);
    EXPECT_EQ(b.e.limbs.size(), c.limbs) << c.kind;
    for (const auto& l : b.e.limbs) EXPECT_TRUE(l) << c.kind;
    ASSERT_TRUE(b.e.rig) << c.kind;
    EXPECT_EQ(b.e.rig->parent(), b.e.node.get()) << c.kind;
  }
}

TEST(BrModel, FigureLimbOrderIsArmsThenLegs) {
  // The stitched figure has the extra pair of arms, which come after the legs at 4 and 5, so the
  // first four indices mean the same as on other figures.
  Built b("stitched");
  const auto& l = b.e.limbs;
  // arms and the extra arms hang from the torso, the legs from the rig
  for (int i : {0, 1, 4, 5}) EXPECT_EQ(l[i]->parent(), b.e.body.get()) << i;
  for (int i : {2, 3}) EXPECT_EQ(l[i]->parent(), b.e.rig.get()) << i;
  // left before right
  EXPECT_LT(l[0]->position().x, 0.0f);
  EXPECT_GT(l[1]->position().x, 0.0f);
  EXPECT_LT(l[2]->position().x, 0.0f);
  EXPECT_GT(l[3]->position().x, 0.0f);
}

// The length a limb hangs: the lowest point of its parts below its pivot.
float hang(const NodeRef<Node3D>& limb) {
  // Measured straight down from box corners, so it gives the true length only for a limb that
  // hangs upright.
  const float lo = lowest(limb.get());
  return limb->global_position().y - lo;
}

TEST(BrModel, FoursKeepsLegsShortWhileForelegsFollowTheLengthFactor) {
  // A hound with long limbs: the hind legs stay at 0.47 h, the forelegs grow.
  BrKind k = *br_kind("hound");
  k.look.lng = 1.5f;
  Rng rng(1);
  Node3D root;
  BrCreature e;
  e.spec = &k;
  br_build_figure(e, &root, BrModelContext{&rng, nullptr});
  ASSERT_EQ(e.limbs.size(), 4u);
  const float h = k.h, r = 0.085f * h;
  for (int i : {2, 3}) EXPECT_NEAR(hang(e.limbs[i]), 0.47f * h, 1e-3f) << i;
  // the forelegs are turned by the torso's pitch and their own; measure along the limb
  for (int i : {0, 1}) {
    // The tallest part's own box is used, as it ignores the rotations above it. With the factor
    // 1.5 a foreleg is 0.6 h long against 0.47 h for a hind leg.
    float extent = 0.0f;
    each_part(e.limbs[i].get(), [&](MeshInstance3D& mi) { extent = std::max(extent, mi.local_aabb().size.y); });
    EXPECT_NEAR(extent, 0.4f * h * 1.5f, 1e-3f) << i;
  }
  EXPECT_NEAR(e.limbs[2]->position().x, -1.2f * r, 1e-4f);
  EXPECT_NEAR(e.limbs[3]->position().y, 0.8f * 0.47f * h, 1e-4f);
  // The foreleg's pitch cancels the torso's, so it hangs straight although the torso is tipped
  // forward.
  EXPECT_NEAR(pitch(e.limbs[0]), 1.25f, 1e-4f);
  EXPECT_NEAR(e.body->rotation().x, -1.25f, 1e-4f);
}

TEST(BrModel, CapsuleShorterThanItsWidthIsASphere) {
  // ten sides: the width across is a little under the diameter
  const Aabb ball = br_cap(0.2f, 0.1f)->aabb();
  EXPECT_NEAR(ball.size.y, 0.4f, 1e-4f);
  EXPECT_NEAR(ball.size.x, 0.4f, 0.02f);
  EXPECT_NEAR(ball.size.z, 0.4f, 0.02f);
  const Aabb tall = br_cap(0.2f, 1.0f)->aabb();
  EXPECT_NEAR(tall.size.y, 1.0f, 1e-4f);
  EXPECT_NEAR(tall.size.x, 0.4f, 0.02f);
}

TEST(BrModel, UprightFiguresStandOnTheFloor) {
  for (const BrKind& k : br_kinds()) {
    // Special models and figures on fours are built differently and need not touch the floor at 0.
    if (!k.look.special.empty() || k.look.fours) continue;
    Built b(k.id);
    EXPECT_NEAR(lowest(b.e.rig.get()), 0.0f, 0.05f) << k.id;
    // a standing step keeps them there
    br_animate(b.e, 1.0f / 60.0f, 0.0f);
    EXPECT_NEAR(lowest(b.e.rig.get()), 0.0f, 0.05f) << k.id;
  }
}

TEST(BrModel, StillKindsKittyResetsToRestStatueKeepsItsPose) {
  Built kitty("kitty");
  // A pose the kitty must lose in the first step, even though it is animated at 3 m/s.
  for (const auto& l : kitty.e.limbs) l->set_rotation(Vec3(0.7f, 0.0f, 0.0f));
  for (int s = 0; s < 30; ++s) {
    br_animate(kitty.e, 1.0f / 60.0f, 3.0f);
    for (size_t i = 0; i < 4; ++i) ASSERT_NEAR(pitch(kitty.e.limbs[i]), 0.0f, 1e-5f) << "step " << s << " limb " << i;
  }
  Built statue("statue");
  std::vector<Transform> built;
  for (const auto& l : statue.e.limbs) built.push_back(l->transform());
  for (int s = 0; s < 30; ++s) br_animate(statue.e, 1.0f / 60.0f, 4.0f);
  for (size_t i = 0; i < built.size(); ++i) {
    // Compared exactly: the statue's limbs must not be written at all, not even with nearly the
    // same pose.
    EXPECT_EQ(statue.e.limbs[i]->transform().basis.m, built[i].basis.m) << i;
    EXPECT_EQ(statue.e.limbs[i]->transform().origin, built[i].origin) << i;
  }
}

TEST(BrModel, WalkersSwingArmsAgainstLegs) {
  Built w("wretch");
  w.e.phase = 0.0f;
  br_animate(w.e, 0.25f, 2.0f);  // full swing from 2 m/s
  // The phase advances by dt times (2 + 2.2 speed), here 0.25 * 6.4 = 1.6. The swing uses the new
  // phase: sin(2.56) * 0.6, about 0.33.
  EXPECT_NEAR(w.e.phase, 0.25f * (2.0f + 2.2f * 2.0f), 1e-5f);
  const float sw = std::sin(1.6f * w.e.phase) * 0.6f;
  const auto& l = w.e.limbs;
  // Each arm moves with the opposite leg: 0 with 3, and 1 with 2.
  EXPECT_NEAR(pitch(l[0]), sw, 1e-4f);
  EXPECT_NEAR(pitch(l[1]), -sw, 1e-4f);
  EXPECT_NEAR(pitch(l[2]), -sw, 1e-4f);
  EXPECT_NEAR(pitch(l[3]), sw, 1e-4f);
}

TEST(BrModel, HordePaceAdvancesThePhaseAt15Point2PerSecond) {
  Node3D group;
  Rng rng(3);
  BrCreature e;
  e.spec = br_kind("wretch");
  // Built straight under a group with e.node left unset, so br_animate must work without a body.
  br_build_figure(e, &group, BrModelContext{&rng, nullptr});
  EXPECT_EQ(e.rig->parent(), &group);
  e.phase = 1.0f;
  for (int s = 0; s < 60; ++s) br_animate(e, 1.0f / 60.0f, 6.0f);
  // At 6 m/s the rate is 2 + 2.2 * 6 = 15.2, and 60 steps make one second.
  EXPECT_NEAR(e.phase, 1.0f + 15.2f, 1e-3f);
}

TEST(BrModel, BalloonStaysUprightWhateverTheArmDoes) {
  Built p("partygoer");
  ASSERT_TRUE(p.e.balloon);
  EXPECT_EQ(p.e.balloon->parent(), p.e.limbs[0].get());
  p.e.rig->set_rotation(Vec3(0.0f, 0.9f, 0.0f));  // the manager turns the heading too
  for (int s = 0; s < 40; ++s) {
    br_animate(p.e, 1.0f / 60.0f, 2.5f);
    // The balloon hangs from a swinging arm, so its local rotation has to undo the arm, the torso
    // and the heading together; in world space nothing but the identity may remain.
    const Basis w = p.e.balloon->global_transform().basis;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) ASSERT_NEAR(w.m[c][r], c == r ? 1.0f : 0.0f, 1e-4f) << "step " << s;
  }
  // the balloon rides about 1.45 m above the hand, 0.6 m wide
  float top = -1e9f;
  each_part(p.e.balloon.get(), [&](MeshInstance3D& mi) {
    top = std::max(top, mi.global_transform().xform(mi.local_aabb().end()).y);
  });
  EXPECT_GT(top - p.e.balloon->global_position().y, 1.7f);
}

TEST(BrModel, ToyKeyTurns) {
  Built t("toy");
  ASSERT_TRUE(t.e.key);
  const float before = t.e.key->rotation().z;
  // The key turns at 4 radians a second even while the toy stands still.
  br_animate(t.e, 0.1f, 0.0f);
  EXPECT_NEAR(t.e.key->rotation().z - before, 0.4f, 1e-4f);
}

TEST(BrModel, SpecialsMoveTheirOwnWay) {
  Built moth("moth");
  br_animate(moth.e, 0.05f, 1.0f);
  // Read after the step, because the wings are posed from the advanced phase.
  const float ph = moth.e.phase;
  EXPECT_NEAR(moth.e.limbs[0]->rotation().z, 0.9f * std::sin(9.0f * ph), 1e-4f);
  EXPECT_NEAR(moth.e.limbs[1]->rotation().z, -0.9f * std::sin(9.0f * ph), 1e-4f);
  // The model's scale is part of the rig, and animating must not reset it to 1.
  EXPECT_NEAR(moth.e.rig->scale().x, 1.5f, 1e-4f);

  Built rats("rat");
  // Ten seconds, long enough for a rat without a bound to leave the 0.7 m square around the rig.
  for (int s = 0; s < 600; ++s) br_animate(rats.e, 1.0f / 60.0f, 4.0f);
  for (const auto& r : rats.e.limbs) {
    EXPECT_LE(std::abs(r->position().x), 0.7f + 1e-5f);
    EXPECT_LE(std::abs(r->position().z), 0.7f + 1e-5f);
  }

  Built spider("spider");
  // The yaw is set when the spider is built and spreads its legs; the step may change only the
  // roll.
  const float yaw0 = spider.e.limbs[0]->rotation().y;
  br_animate(spider.e, 0.05f, 0.5f);
  EXPECT_NEAR(spider.e.limbs[0]->rotation().z, 0.25f * std::sin(4.0f * spider.e.phase) * 0.5f, 1e-4f);
  EXPECT_NEAR(spider.e.limbs[0]->rotation().y, yaw0, 1e-4f) << "the leg keeps its spread";
}

TEST(BrModel, PartsAndMaterials) {
  for (const BrKind& k : br_kinds()) {
    Built b(k.id);
    ASSERT_FALSE(b.e.mats.empty()) << k.id;
    each_part(b.e.rig.get(), [&](MeshInstance3D& mi) {
      EXPECT_EQ(mi.layers(), G::VL_BACKROOMS) << k.id;
      EXPECT_FALSE(mi.is_physics_interpolated()) << k.id;
      auto* m = dynamic_cast<ShaderMaterial*>(mi.material_override().get());
      ASSERT_NE(m, nullptr) << k.id;
      EXPECT_EQ(m->shader, BR_ENT_SHADER);
      EXPECT_EQ(m->param("clay").as_bool(), k.look.clay) << k.id;
      // br_set_amb reaches materials through mats alone, so a part left off the list would keep
      // its old ambient light.
      const bool listed = std::any_of(b.e.mats.begin(), b.e.mats.end(), [&](auto& x) { return x.get() == m; });
      EXPECT_TRUE(listed) << k.id << ": a part's material is missing from mats";
    });
    // a parameter left out would show the previous part's value on screen
    for (const auto& m : b.e.mats)
      for (const char* p : {"tint", "glow", "clay", "use_tex", "uv_rect", "rough", "amb"})
        EXPECT_FALSE(m->param(p).is_null()) << k.id << ": " << p;
    br_set_amb(b.e, Vec3(0.1f, 0.2f, 0.3f));
    for (const auto& m : b.e.mats) EXPECT_EQ(m->param("amb").as_vec3(), Vec3(0.1f, 0.2f, 0.3f));
  }
  // no material is shared between two creatures
  Built a("faceling"), c("faceling");
  // Both come from the same seed and look alike, so the pointers are compared. With a shared
  // material, br_set_amb on one creature would light the other as well.
  for (const auto& m : a.e.mats)
    for (const auto& n : c.e.mats) EXPECT_NE(m, n);
}

TEST(BrModel, MothWingsCastNoShadowAndTheSmilersFaceDrawsLate) {
  Built moth("moth");
  for (const auto& w : moth.e.limbs)
    each_part(w.get(), [](MeshInstance3D& mi) {
      EXPECT_FALSE(mi.cast_shadows());
      EXPECT_EQ(static_cast<ShaderMaterial*>(mi.material_override().get())->param("rough").as_float(), 1.0);
    });
  Built smiler("smiler");
  ASSERT_EQ(smiler.e.mats.size(), 1u);
  // The priority draws the face after materials of lower priority.
  EXPECT_EQ(smiler.e.mats[0]->render_priority, 2);
  EXPECT_EQ(smiler.e.mats[0]->param("glow").as_vec3(), Vec3(1.6f, 1.7f, 1.8f));
}

TEST(BrModel, PaintedPartsShowTheirAtlasTile) {
  auto atlas = std::make_shared<Image>(8, 8, Image::Format::RGBA8);
  struct Case {
    const char* kind;
    float x;
  };
  for (const Case& c : {Case{"partygoer", 0.0f}, Case{"smiler", 0.25f}}) {
    Node3D root;
    Rng rng(2);
    BrCreature e;
    e.spec = br_kind(c.kind);
    e.node = root.make_child<CharacterBody>();
    br_build_model(e, BrModelContext{&rng, atlas});
    int painted = 0;
    for (const auto& m : e.mats) {
      // Only painted parts sample the atlas; the others keep their plain tint, and exactly one
      // material per kind is expected to be painted.
      if (!m->param("use_tex").as_bool()) continue;
      ++painted;
      EXPECT_EQ(m->texture("tex"), atlas);
      const auto& r = m->param("uv_rect").as_array();
      ASSERT_EQ(r.size(), 4u);
      // The rectangle is a fraction of the atlas as x, y, width, height. On this 8 by 8 image the
      // smiler's tile starts at pixel 2, 4 and is 2 wide and 1 high.
      EXPECT_FLOAT_EQ(float(r[0].as_float()), c.x) << c.kind;
      EXPECT_FLOAT_EQ(float(r[1].as_float()), 0.5f);
      EXPECT_FLOAT_EQ(float(r[2].as_float()), 0.25f);
      EXPECT_FLOAT_EQ(float(r[3].as_float()), 0.125f);
    }
    EXPECT_EQ(painted, 1) << c.kind;
  }
}

TEST(BrModel, ClothesColoursComeFromTheGenerator) {
  Built a("faceling", 11), b("faceling", 11), c("faceling", 12);
  ASSERT_EQ(a.e.mats.size(), 3u);  // skin, shirt, trousers
  // Equal seeds must give equal colours, so the builder may draw only from the generator it is
  // handed.
  EXPECT_EQ(a.e.mats[1]->param("tint").as_vec3(), b.e.mats[1]->param("tint").as_vec3());
  EXPECT_NE(a.e.mats[1]->param("tint").as_vec3(), c.e.mats[1]->param("tint").as_vec3());
}

}  // namespace
}  // namespace quorl::test
