// Facts of the family builders seen in their mesh builders: where the modern
// rifles' handguard, barrel and magazine end up, which surface wears which
// material, and what goes into the magazine group.
#include "models/gun_hd.h"

#include "core/config/g.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quorl {
namespace {

using MB = GunHD::MeshBuild;

// Runs one family builder and keeps what it fills: the meta on root, and the surfaces of body and
// magazine under their keys. It takes a model kind such as "ak", not a weapon id. An unknown kind
// builds the semi-automatic pistol without an error, so a misspelt kind in a table would quietly
// test that gun.
struct Built {
  GunModel root;
  MB body, mag;
  bool pistol = false;
  explicit Built(std::string_view kind) { pistol = GunHD::_family(kind, root, body, mag); }
};

// Starts inverted, with lo above hi, so the first vertex sets both ends. A range that saw no
// vertex stays inverted.
struct Range {
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
};

// Extent of a surface along axis 0, 1 or 2 for x, y or z. A null surface gives the inverted range,
// so a missing key fails the caller's comparison by a huge margin instead of crashing.
Range range(const MeshSurface* s, int axis) {
  Range r;
  if (!s) return r;
  for (const Vec3& p : s->positions) {
    r.lo = std::min(r.lo, p[axis]);
    r.hi = std::max(r.hi, p[axis]);
  }
  return r;
}

// Centre of a surface's vertices at its greatest height, along z.
double top_centre_z(const MeshSurface& s) {
  // The small tolerance gathers all vertices of the top edge despite rounding. Taking the middle
  // of their extremes, not their mean, keeps unevenly spread vertices from shifting the result.
  const float top = range(&s, 1).hi;
  Range z;
  for (const Vec3& p : s.positions)
    if (p.y > top - 1e-6f) {
      z.lo = std::min(z.lo, p.z);
      z.hi = std::max(z.hi, p.z);
    }
  return (double(z.lo) + z.hi) / 2;
}

TEST(GunHDModern, ConfigurationsShapeTheRifles) {
  struct Row {
    const char* kind;
    double hg_front, barrel_end, mag_z, hg_radius;
    bool reticle;  // red dot or holographic: the sight line runs through the reticle
  };
  const Row rows[] = {
      {"rifle", -0.44, -0.54, -0.119, 0.0232, true},     {"burst", -0.51, -0.58, -0.119, 0.0232, true},
      {"battle", -0.52, -0.72, -0.1255, 0.0245, true},   {"dmr", -0.6, -0.72, -0.1255, 0.0245, false},
      {"autoshot", -0.49, -0.63, -0.1255, 0.0245, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    ASSERT_NE(GunHD::modern_config(r.kind), nullptr);
    Built b(r.kind);
    EXPECT_FALSE(b.pistol);
    // Forward is -z, so the lowest z of a part is its front end. For the rifle the handguard stops
    // at -0.44 and the barrel runs on to -0.54.
    EXPECT_NEAR(range(b.body.surface("hg"), 2).lo, r.hg_front, 1e-5);
    EXPECT_NEAR(range(b.body.surface("barrel"), 2).lo, r.barrel_end, 1e-5);
    // the rear collar is the handguard's widest part, 0.002 over its radius
    EXPECT_NEAR(range(b.body.surface("hg"), 1).hi - GunHD::BORE, r.hg_radius + 0.002, 1e-5);
    // top_centre_z() takes a reference, so unlike range() it cannot be handed a missing surface;
    // the test has to stop here if there is none.
    ASSERT_NE(b.mag.surface("mag"), nullptr);
    EXPECT_NEAR(top_centre_z(*b.mag.surface("mag")), r.mag_z, 1e-5);
    // The top of the magazine sits at the same height on each of these rifles, whatever its
    // position along z.
    EXPECT_NEAR(range(b.mag.surface("mag"), 1).hi, -0.028, 1e-6);
    if (r.reticle) {
      // The middle of the reticle must lie at the height the meta gives for aiming, or the dot
      // would sit off the sight line.
      Range y = range(b.body.surface("dot"), 1);
      EXPECT_NEAR((y.lo + y.hi) / 2, b.root.meta().real(GunMeta::SIGHT_Y), 1e-5);
    } else {
      EXPECT_EQ(b.body.surface("dot"), nullptr);
    }
  }
  EXPECT_EQ(GunHD::modern_config("ak"), nullptr);
  EXPECT_EQ(GunHD::modern_config("pistol"), nullptr);
}

TEST(GunHDModern, DefaultsStandWhereAConfigurationIsSilent) {
  // The front of -0.2 is a default and only happens to match the first argument: the configuration
  // built with 0.24 below starts from -0.2 too.
  const GunHD::ModernConfig c(0.2, 0.1);
  EXPECT_EQ(c.front, -0.2);
  EXPECT_EQ(c.stock, "carbine");
  EXPECT_EQ(c.optic, "dot");
  EXPECT_EQ(c.muzzle, "cage");
  EXPECT_TRUE(c.poly_mag);
  EXPECT_FALSE(c.big);
  EXPECT_FALSE(c.bipod);
  // an unknown stock, optic or muzzle kind builds the skeleton stock, the irons and the cage
  GunHD::ModernConfig odd(0.24, 0.1);
  odd.stock = "no-such-stock";
  odd.optic = "no-such-optic";
  odd.muzzle = "no-such-device";
  // Copied before the three names are set, so the two configurations differ in nothing else and a
  // difference in the results can only come from those names.
  GunHD::ModernConfig named = odd;
  named.stock = "skeleton";
  named.optic = "irons";
  named.muzzle = "cage";
  GunModel ra, rb;
  MB ba, ma, bb, mb;
  GunHD::_modern(ra, ba, ma, odd);
  GunHD::_modern(rb, bb, mb, named);
  EXPECT_EQ(ba.triangle_count(), bb.triangle_count());
  EXPECT_EQ(ra.meta().values(), rb.meta().values());
  // Starting from the default front at -0.2, the handguard takes 0.24, the barrel 0.1 more and the
  // cage 0.05, which puts the muzzle at -0.59. The rifle row above has the same -0.44 and -0.54 on
  // the way.
  EXPECT_NEAR(ra.meta().vec3(GunMeta::MUZZLE).z, -0.2 - 0.24 - 0.1 - 0.05, 1e-6);
  EXPECT_NEAR(ra.meta().real(GunMeta::SIGHT_Y), 0.1002, 1e-9);
}

// Surfaces that must wear one particular material: the shared parts' keys
// keep their presets on every gun, and each family's own keys their colours.
TEST(GunHDFamilies, EverySurfaceKeyWearsItsMaterial) {
  using M = GunHD::MatRef;
  // The selector materials share a name, metallic and roughness and differ only in colour, so the
  // colour must count when materials are told apart.
  auto sel = [](Vec3 c) { return GunHD::mat("sel", Vec4(c, 1.0f), 0.2f, 0.5f); };
  // The tables work only because GunHD returns an equal reference each time it is asked for the
  // same material; the builders ask for theirs separately.
  const M steel = GunHD::steel(), alu = GunHD::alu();
  const struct Shared {
    const char* key;
    M mat;
  } shared[] = {
      {"steel", steel},
      {"alu", alu},
      {"dark", GunHD::dark()},
      {"glass", GunHD::glass()},
      {"barrel", steel},
      {"rubber", GunHD::rubber()},
      {"brass", GunHD::brass()},
      {"bright", GunHD::bright()},
      {"scope", GunHD::alu({0.05f, 0.052f, 0.056f})},
      {"dot", GunHD::glow({1.0f, 0.1f, 0.06f}, 7.0f)},
      {"dotg", GunHD::glow({0.3f, 1.0f, 0.4f}, 2.2f)},
      {"can", GunHD::mat("can", Vec4(0.07f, 0.07f, 0.075f, 1.0f), 0.6f, 0.55f, "gun_metal_n")},
  };
  // in_mag chooses the builder to look in, since a key belongs to either the body or the magazine
  // group.
  struct Own {
    const char* kind;
    bool in_mag;
    const char* key;
    M mat;
  };
  const M recv_grey = GunHD::alu(GunHD::GREY);
  const Own own[] = {
      {"rifle", false, "recv", alu},
      {"rifle", false, "grip", GunHD::poly()},
      {"rifle", false, "guard", alu},
      {"rifle", false, "sel", sel({0.9f, 0.4f, 0.05f})},
      {"rifle", true, "mag", GunHD::poly()},
      {"burst", false, "recv", recv_grey},
      {"burst", false, "hg", recv_grey},
      {"burst", false, "rail", recv_grey},
      {"burst", false, "sel", sel({0.5f, 0.9f, 0.2f})},
      {"battle", false, "grip", GunHD::poly(GunHD::FDE)},
      {"battle", false, "furn", GunHD::poly(GunHD::FDE)},
      {"battle", true, "mag", GunHD::poly(GunHD::FDE)},
      {"battle", true, "magplate", GunHD::poly(GunHD::FDE)},
      {"dmr", false, "furn", GunHD::poly(GunHD::OLIVE)},
      {"dmr", false, "sel", sel({0.3f, 0.6f, 0.9f})},
      {"autoshot", true, "mag", GunHD::steel({0.09f, 0.09f, 0.095f})},
      {"autoshot", true, "magplate", GunHD::poly()},
      {"autoshot", false, "sel", sel({0.9f, 0.15f, 0.1f})},
      {"ak", false, "recv", GunHD::steel({0.075f, 0.078f, 0.086f})},
      {"ak", false, "cover", GunHD::steel({0.06f, 0.062f, 0.07f})},
      {"ak", false, "wood", GunHD::wood()},
      {"ak", true, "mag", GunHD::steel({0.07f, 0.072f, 0.078f})},
      {"ak", true, "magplate", GunHD::steel({0.07f, 0.072f, 0.078f})},
      {"smg", false, "recv", GunHD::steel({0.05f, 0.052f, 0.056f})},
      {"smg", false, "rail", GunHD::steel({0.05f, 0.052f, 0.056f})},
      {"smg", false, "furn", GunHD::poly()},
      {"smg", true, "mag", GunHD::steel({0.08f, 0.082f, 0.088f})},
      {"pdw", false, "furn", GunHD::poly({0.05f, 0.05f, 0.056f})},
      {"pdw", false, "rail", alu},
      {"pdw", false, "sel", sel({0.6f, 0.2f, 0.7f})},
      {"pdw", true, "mag", GunHD::steel({0.08f, 0.082f, 0.088f})},
      {"smg2", false, "furn", GunHD::poly(GunHD::GREY)},
      {"smg2", false, "grip", GunHD::poly(GunHD::GREY)},
      {"smg2", false, "sel", sel({0.85f, 0.7f, 0.1f})},
      {"smg2", true, "mag", GunHD::poly({0.07f, 0.07f, 0.075f})},
      {"lmg", false, "furn", GunHD::poly()},
      {"lmg", false, "recv", GunHD::steel({0.055f, 0.057f, 0.062f})},
      {"lmg", false, "cover", GunHD::steel({0.045f, 0.047f, 0.052f})},
      {"lmg", true, "pouch", GunHD::mat("pouch", {0.12f, 0.13f, 0.1f, 1.0f}, 0.0f, 0.85f, "gun_poly_n")},
      {"lmg2", false, "furn", GunHD::poly(GunHD::FDE)},
      {"lmg2", true, "ammo", GunHD::mat("ammo", {0.2f, 0.22f, 0.14f, 1.0f}, 0.3f, 0.6f, "gun_metal_n")},
      {"sniper", false, "chassis", GunHD::mat("chassis", {0.17f, 0.19f, 0.13f, 1.0f}, 0.35f, 0.5f, "gun_metal_n")},
      {"sniper", false, "guard", GunHD::mat("chassis", {0.17f, 0.19f, 0.13f, 1.0f}, 0.35f, 0.5f, "gun_metal_n")},
      {"sniper", false, "grip", GunHD::poly(GunHD::OLIVE)},
      {"sniper", false, "cheek", GunHD::poly(GunHD::OLIVE)},
      {"sniper", true, "mag", GunHD::poly({0.06f, 0.06f, 0.065f})},
      {"shotgun", false, "recv", alu},
      {"shotgun", false, "guard", alu},
      {"shotgun", false, "shell", GunHD::mat("shell", {0.55f, 0.06f, 0.05f, 1.0f}, 0.0f, 0.45f)},
      {"pistol", false, "slide", steel},
      {"pistol", false, "frame", GunHD::poly()},
      {"pistol", false, "panel", GunHD::poly({0.035f, 0.035f, 0.04f})},
      {"pistol", false, "dotw", GunHD::glow({0.9f, 0.95f, 1.0f}, 1.2f)},
      {"mpistol", false, "slide", GunHD::mat("slide2", {0.42f, 0.43f, 0.45f, 1.0f}, 0.9f, 0.34f, "gun_metal_n")},
      {"mpistol", false, "frame", GunHD::poly({0.06f, 0.06f, 0.066f})},
      {"mpistol", false, "sel", sel({0.8f, 0.15f, 0.1f})},
      {"mpistol", true, "mag", GunHD::steel({0.08f, 0.082f, 0.088f})},
      {"mpistol", true, "magplate", GunHD::poly({0.06f, 0.06f, 0.066f})},
      {"revolver", false, "stainless",
       GunHD::mat("stainless", {0.55f, 0.56f, 0.58f, 1.0f}, 0.75f, 0.36f, "gun_metal_n")},
      {"revolver", false, "flute", GunHD::mat("flute", {0.3f, 0.31f, 0.33f, 1.0f}, 0.95f, 0.4f)},
      {"revolver", false, "rib", GunHD::mat("rib", {0.16f, 0.16f, 0.17f, 1.0f}, 0.8f, 0.5f)},
      {"revolver", false, "doto", GunHD::glow({1.0f, 0.35f, 0.1f}, 2.0f)},
      {"revolver", false, "wood", GunHD::wood()},
  };

  // Going through the weapon ids builds the kind of each weapon in the game's own list, so the
  // shared keys are checked on a new weapon without a change here.
  for (const std::string& wid : G::WEAPON_IDS) {
    const std::string kind = G::wdata(wid).model;
    SCOPED_TRACE(kind);
    Built b(kind);
    for (const Shared& s : shared) {
      // A gun need not use each shared key, so a key is compared only where the builder has it.
      for (const MB* mb : {&b.body, &b.mag})
        if (mb->material(s.key)) {
          EXPECT_EQ(mb->material(s.key), s.mat) << s.key;
        }
    }
    for (const Own& o : own) {
      if (kind != o.kind) continue;
      const MB& mb = o.in_mag ? b.mag : b.body;
      // No test for presence here: a key the builder lacks gives an empty material, which does not
      // equal the expected one. Each row thus also proves that its surface exists.
      EXPECT_EQ(mb.material(o.key), o.mat) << o.key;
    }
  }
}

TEST(GunHDFamilies, MagazineGroupHoldsTheMagazineAndNothingElse) {
  struct Row {
    const char* kind;
    std::vector<const char*> keys;  // the magazine builder's surfaces, in order
  };
  const Row rows[] = {
      {"rifle", {"mag", "magplate"}}, {"ak", {"mag", "magplate"}},   {"smg", {"mag", "magplate"}},
      {"pdw", {"mag", "magplate"}},   {"smg2", {"mag", "magplate"}}, {"lmg", {"pouch", "steel"}},
      {"lmg2", {"ammo"}},             {"sniper", {"mag"}},           {"shotgun", {}},
      {"pistol", {"magplate"}},       {"mpistol", {"mag", "magplate"}}, {"revolver", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    Built b(r.kind);
    // The count and the presence of each key together rule out any further surface. The order of
    // the keys is not compared.
    EXPECT_EQ(b.mag.surface_count(), r.keys.size());
    for (const char* k : r.keys) EXPECT_NE(b.mag.surface(k), nullptr) << k;
    // nothing of a magazine stays in the body, where lowering could not reach it
    for (const char* k : {"mag", "magplate", "ammo", "pouch"}) EXPECT_EQ(b.body.surface(k), nullptr) << k;
  }
  // the pistol's flush magazine shows just its base plate, one bevelled box
  Built p5("pistol");
  // A box with flat bevels has 12 triangles on its six faces, 24 on its twelve edges and 8 at its
  // corners, 44 in all.
  EXPECT_EQ(p5.mag.triangle_count(), 44u);
  // the machine pistol's extended magazine hangs from the grip to y -0.206
  Built hornet("mpistol");
  // From -0.092 down to -0.206 the magazine is 0.114 long.
  EXPECT_NEAR(range(hornet.mag.surface("mag"), 1).lo, -0.206, 1e-6);
  EXPECT_NEAR(range(hornet.mag.surface("mag"), 1).hi, -0.092, 1e-6);
}

TEST(GunHDFamilies, PumpForeEndIsItsOwnGroup) {
  // build() takes a weapon id, unlike Built, which takes a kind; breaker is the weapon of kind
  // "shotgun". The finished model is needed because the fore-end is looked up as a node.
  auto g = GunHD::build("breaker");
  Node* pump = g->find_child("Pump");
  ASSERT_NE(pump, nullptr);
  auto* mi = dynamic_cast<MeshInstance3D*>(pump->child(0));
  ASSERT_NE(mi, nullptr);
  Range z, y;
  for (const MeshSurface& s : mi->mesh()->surfaces()) {
    // sleeve in the black polymer, action bars in steel
    EXPECT_TRUE(s.material == GunHD::poly() || s.material == GunHD::steel());
    // Sleeve and bars are separate surfaces, so their ranges are merged before the ends of the
    // whole fore-end are compared.
    Range sz = range(&s, 2), sy = range(&s, 1);
    z.lo = std::min(z.lo, sz.lo), z.hi = std::max(z.hi, sz.hi);
    y.lo = std::min(y.lo, sy.lo), y.hi = std::max(y.hi, sy.hi);
  }
  // the action bars start at the receiver, the sleeve ends at z -0.47; its grip rings reach 0.0256 about y 0.024
  EXPECT_NEAR(z.hi, -0.2, 1e-5);
  EXPECT_NEAR(z.lo, -0.47, 1e-5);
  EXPECT_NEAR(y.hi, 0.024 + 0.0256, 1e-5);
  // the support hand's hold lies on the sleeve
  const double hg_z = g->meta().real(GunMeta::HG_Z);
  // The bounds are narrower than the fore-end's full extent: it reaches back to -0.2, but there
  // only the action bars are left, and a hand placed on them would miss the sleeve.
  EXPECT_GT(hg_z, -0.47);
  EXPECT_LT(hg_z, -0.31);
}

TEST(GunHDFamilies, MachineGunsShareSightsAndRail) {
  Built light("lmg"), heavy("lmg2");
  // the rail on the feed cover is the same piece on both
  for (int axis : {0, 1, 2}) {
    // Equal extents on all three axes, together with the equal triangle count below, stand for the
    // same piece without comparing single vertices.
    EXPECT_FLOAT_EQ(range(light.body.surface("rail"), axis).lo, range(heavy.body.surface("rail"), axis).lo);
    EXPECT_FLOAT_EQ(range(light.body.surface("rail"), axis).hi, range(heavy.body.surface("rail"), axis).hi);
  }
  EXPECT_EQ(light.body.surface("rail")->triangle_count(), heavy.body.surface("rail")->triangle_count());
  // With the rail at the same height on both guns, the sight line must agree exactly too, so no
  // tolerance is given.
  EXPECT_EQ(light.root.meta().real(GunMeta::SIGHT_Y), heavy.root.meta().real(GunMeta::SIGHT_Y));
  // the heavy gun's furniture and container differ
  EXPECT_NE(light.body.material("furn"), heavy.body.material("furn"));
  // The light gun feeds from a pouch and the heavy one from an ammo container; neither may carry
  // the other's surface.
  EXPECT_EQ(light.mag.surface("ammo"), nullptr);
  EXPECT_EQ(heavy.mag.surface("pouch"), nullptr);
}

}  // namespace
}  // namespace quorl
