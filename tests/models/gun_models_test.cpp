#include "models/gun_models.h"

#include "arena/gfx.h"
#include "core/config/g.h"
#include "models/mesh_sanity.h"
#include "models/model_pieces.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorl {
namespace {

// The box whose centre lies at `pos` (within half a millimetre), or null.
const Piece* piece_at(const std::vector<Piece>& ps, Vec3 pos) {
  for (const Piece& p : ps)
    if (glm::length(p.xf.origin - pos) < 5e-4f) return &p;
  return nullptr;
}

// Smallest z over every box corner: the front of the model.
float front_z(const std::vector<Piece>& ps) {
  float z = 1e9f;
  for (const Piece& p : ps) {
    Aabb b = p.mi->local_aabb();
    for (int c = 0; c < 8; ++c) {
      Vec3 corner = b.position + b.size * Vec3(c & 1, (c >> 1) & 1, (c >> 2) & 1);
      z = std::min(z, p.xf.xform(corner).z);
    }
  }
  return z;
}

struct MetaRow {
  const char* wid;
  float muzzle_y, muzzle_z;
  double sight_y;
  bool pistol;
  double hg_z;
};

// muzzle z = 0.09 - recv - hg - barrel on long guns, 0.02 - recv - barrel on pistols; hg_z = 0.55 of it
const MetaRow META[] = {
    {"karn7", 0.042f, -0.79f, 0.108, false, -0.4345},    {"wasp", 0.042f, -0.41f, 0.108, false, -0.2255},
    {"tern", 0.042f, -0.89f, 0.108, false, -0.4895},     {"bulwark", 0.042f, -0.99f, 0.09, false, -0.5445},
    {"longreach", 0.042f, -1.05f, 0.105, false, -0.5775}, {"breaker", 0.042f, -0.82f, 0.09, false, -0.451},
    {"halberd", 0.042f, -0.74f, 0.09, false, -0.407},    {"sabre", 0.042f, -0.93f, 0.108, false, -0.5115},
    {"moth", 0.042f, -0.28f, 0.108, false, -0.154},      {"badger", 0.042f, -0.45f, 0.09, false, -0.2475},
    {"ox", 0.042f, -1.05f, 0.09, false, -0.5775},        {"vigil", 0.042f, -1.07f, 0.105, false, -0.5885},
    {"rivet", 0.042f, -0.81f, 0.09, false, -0.4455},     {"p5", 0.04f, -0.17f, 0.066, true, -0.0935},
    {"anvil", 0.04f, -0.24f, 0.066, true, -0.132},       {"hornet", 0.04f, -0.22f, 0.066, true, -0.121},
};

TEST(GunModels, LowDetailMetaPerWeapon) {
  ASSERT_EQ(std::size(META), G::WEAPON_IDS.size());
  for (const MetaRow& r : META) {
    SCOPED_TRACE(r.wid);
    auto g = GunModels::build(r.wid, false);
    ASSERT_TRUE(g);
    const GunMeta& m = g->meta();
    ASSERT_TRUE(m.get(GunMeta::MUZZLE).is_vec3());
    Vec3 mz = m.vec3(GunMeta::MUZZLE);
    EXPECT_FLOAT_EQ(mz.x, 0.0f);
    EXPECT_FLOAT_EQ(mz.y, r.muzzle_y);
    EXPECT_NEAR(mz.z, r.muzzle_z, 1e-6);
    EXPECT_NEAR(m.real(GunMeta::SIGHT_Y, -1), r.sight_y, 1e-9);
    ASSERT_TRUE(m.get(GunMeta::PISTOL).is_bool());
    EXPECT_EQ(m.flag(GunMeta::PISTOL, !r.pistol), r.pistol);
    EXPECT_NEAR(m.real(GunMeta::HG_Z, 1), r.hg_z, 1e-6);
    // low-detail models set these four and nothing else
    EXPECT_EQ(m.size(), 4u);
    EXPECT_FALSE(m.has(GunMeta::GRIP_DOWN));
    EXPECT_EQ(m.real(GunMeta::HG_Y, 0.5), 0.5);

    // the muzzle point sits at the front of the geometry
    std::vector<Piece> ps = pieces(*g);
    EXPECT_NEAR(front_z(ps), r.muzzle_z, 0.0101);
    for (const Piece& p : ps) {
      ASSERT_TRUE(p.mi->mesh());
      EXPECT_TRUE(test::mesh_sane(*p.mi->mesh()));
      EXPECT_TRUE(p.mi->material_override());
    }
  }
}

TEST(GunModels, EveryModelHasItsMagChild) {
  for (const std::string& wid : G::WEAPON_IDS) {
    SCOPED_TRACE(wid);
    auto g = GunModels::build(wid, false);
    Node* mag = g->find_child("Mag");
    ASSERT_NE(mag, nullptr);
    EXPECT_EQ(mag->parent(), g.get());
    ASSERT_NE(dynamic_cast<Node3D*>(mag), nullptr);
    EXPECT_EQ(static_cast<Node3D*>(mag)->transform(), Transform());
    bool pump_gun = G::wdata(wid).model == "shotgun";
    EXPECT_EQ(mag->child_count(), pump_gun ? 0u : 1u);
    EXPECT_EQ(g->find_child("Pump") != nullptr, pump_gun);
  }
}

TEST(GunModels, PumpShotgunParts) {
  auto g = GunModels::build("breaker", false);
  std::vector<Piece> ps = pieces(*g);
  const GunSpec& s = GunModels::SPECS.at("shotgun");
  const double F = 0.08 - s.recv;
  auto steel = GunModels::mat("steel", Vec4(0.3f, 0.31f, 0.33f, 1.0f));
  // handguard in steel, the magazine tube, the fore-end under Pump, no muzzle device
  const Piece* hg = piece_at(ps, Vec3(0, 0.034f, float(F - s.hg / 2)));
  ASSERT_NE(hg, nullptr);
  EXPECT_EQ(hg->mi->material_override(), steel);
  EXPECT_NE(piece_at(ps, Vec3(0, 0.012f, float(F - (s.hg + s.barrel) / 2))), nullptr);
  const Piece* fore = piece_at(ps, Vec3(0, 0.014f, float(F - s.hg / 2 - 0.1)));
  ASSERT_NE(fore, nullptr);
  EXPECT_EQ(fore->parent, "Pump");
  EXPECT_EQ(piece_at(ps, Vec3(0, 0.042f, float(F - s.hg - s.barrel + 0.03))), nullptr);
  // a rifle has its muzzle device there, and a polymer handguard
  auto r = GunModels::build("karn7", false);
  const GunSpec& rs = GunModels::SPECS.at("rifle");
  const double rF = 0.08 - rs.recv;
  std::vector<Piece> rps = pieces(*r);
  EXPECT_NE(piece_at(rps, Vec3(0, 0.042f, float(rF - rs.hg - rs.barrel + 0.03))), nullptr);
  const Piece* rhg = piece_at(rps, Vec3(0, 0.034f, float(rF - rs.hg / 2)));
  ASSERT_NE(rhg, nullptr);
  EXPECT_NE(rhg->mi->material_override(), steel);
}

TEST(GunModels, BoxCounts) {
  // the pistol has no barrel (barrel 0); the machine pistol has one
  struct Row {
    const char* wid;
    size_t boxes;
  };
  const Row rows[] = {
      {"p5", 8},      {"hornet", 9},  {"anvil", 9},
      // long guns: 12 common boxes (tube guns: 11, no magazine), then 5 for a red dot,
      // 4 for a scope, 3 for irons, 2 for a bipod, 1 for a top rail
      {"karn7", 17},  {"halberd", 15}, {"longreach", 16}, {"tern", 18}, {"bulwark", 17},
      {"breaker", 15}, {"wasp", 17},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.wid);
    EXPECT_EQ(pieces(*GunModels::build(r.wid, false)).size(), r.boxes);
  }
}

TEST(GunModels, MagazineTiltFollowsItsWidth) {
  struct Row {
    const char* wid;
    float tilt;
  };
  // narrow magazines (x below 0.05) lean by -0.12 about x; the machine guns' boxes do not
  for (const Row& r : {Row{"karn7", -0.12f}, Row{"bulwark", 0.0f}, Row{"ox", 0.0f}, Row{"vigil", -0.12f}}) {
    SCOPED_TRACE(r.wid);
    auto g = GunModels::build(r.wid, false);
    Node* mag = g->find_child("Mag");
    ASSERT_EQ(mag->child_count(), 1u);
    auto* box = static_cast<Node3D*>(mag->child(0));
    Vec3 e = box->rotation();
    EXPECT_NEAR(e.x, r.tilt, 1e-5);
    EXPECT_NEAR(e.y, 0.0f, 1e-6);
    EXPECT_NEAR(e.z, 0.0f, 1e-6);
    const GunSpec& s = GunModels::spec(G::wdata(r.wid).model);
    EXPECT_NEAR(box->position().y, -0.005 - s.mag.y / 2, 1e-6);
    EXPECT_NEAR(box->position().z, -0.11, 1e-6);
  }
}

TEST(GunModels, UnknownWeaponBuildsTheRifle) {
  auto g = GunModels::build("no-such-gun", false);
  auto r = GunModels::build("karn7", false);
  EXPECT_EQ(g->meta().values(), r->meta().values());
  EXPECT_EQ(pieces(*g).size(), pieces(*r).size());
  EXPECT_EQ(&GunModels::spec("no-such-kind"), &GunModels::SPECS.at("rifle"));
}

TEST(GunModels, SpecsHoldOneRowPerWeaponKind) {
  EXPECT_EQ(GunModels::SPECS.size(), 16u);
  for (const auto& [wid, w] : G::WEAPONS) EXPECT_TRUE(GunModels::SPECS.count(w.model)) << wid;
  for (const auto& [kind, s] : GunModels::SPECS) {
    EXPECT_TRUE(s.optic == "dot" || s.optic == "scope" || s.optic == "iron") << kind;
    EXPECT_EQ(s.pistol, s.hg == 0.0) << kind;
  }
}

TEST(GunModels, DetailedModelChoice) {
  struct Row {
    bool first_person;
    RendererKind renderer;
    int quality;
    bool server;
    bool gate_file;
    bool detailed;
  };
  const Row rows[] = {
      // first person: always detailed, also at LOW on a phone and without the textures
      {true, RendererKind::MOBILE, 0, false, false, true},
      {true, RendererKind::FORWARD_PLUS, 3, true, false, true},
      // third person: the quality gate and the gate file both
      {false, RendererKind::FORWARD_PLUS, 3, false, true, true},
      {false, RendererKind::FORWARD_PLUS, 2, false, true, true},
      {false, RendererKind::FORWARD_PLUS, 1, false, true, false},
      {false, RendererKind::FORWARD_PLUS, 3, false, false, false},
      {false, RendererKind::MOBILE, 3, false, true, false},
      {false, RendererKind::FORWARD_PLUS, 3, true, true, false},
  };
  for (const Row& r : rows) {
    GfxInputs in;
    in.renderer = r.renderer;
    in.quality = Value(r.quality);
    in.server_process = r.server;
    EXPECT_EQ(GunModels::wants_detailed(r.first_person, in, r.gate_file), r.detailed)
        << r.first_person << " " << int(r.renderer) << " q" << r.quality << " server " << r.server << " gate "
        << r.gate_file;
  }
}

TEST(GunModels, FirstPersonModelCarriesTheSameContract) {
  // The first-person request goes to the detailed builders; the model must
  // carry the meta every reader needs and stay out of GI.
  auto g = GunModels::build("karn7", true);
  EXPECT_TRUE(g->meta().has(GunMeta::MUZZLE));
  EXPECT_TRUE(g->meta().has(GunMeta::SIGHT_Y));
  EXPECT_TRUE(g->meta().has(GunMeta::PISTOL));
  EXPECT_TRUE(g->meta().has(GunMeta::HG_Z));
  ASSERT_NE(g->find_child("Mag"), nullptr);
  for (const Piece& p : pieces(*g)) EXPECT_EQ(p.mi->gi_mode(), GeometryInstance3D::GiMode::DISABLED);
}

TEST(GunModelsMat, FirstRequestFixesTheMaterial) {
  const Vec4 c(0.25f, 0.5f, 0.75f, 1.0f);
  size_t before = GunModels::mat_cache_size();
  auto a = GunModels::mat("test_steel", c, 0.6f, 0.4f);
  EXPECT_EQ(GunModels::mat_cache_size(), before + 1);
  EXPECT_FLOAT_EQ(a->metallic, 0.6f);
  EXPECT_FLOAT_EQ(a->roughness, 0.4f);
  EXPECT_EQ(a->albedo, c);
  EXPECT_FALSE(a->emission_enabled);
  // metallic, roughness and emission are not part of the key
  auto b = GunModels::mat("test_steel", c, 0.7f, 0.1f, 3.0f);
  EXPECT_EQ(a, b);
  EXPECT_FLOAT_EQ(b->metallic, 0.6f);
  EXPECT_FALSE(b->emission_enabled);
  EXPECT_EQ(GunModels::mat_cache_size(), before + 1);
  // another key, another colour, another alpha: new materials
  EXPECT_NE(GunModels::mat("test_steel2", c, 0.7f), a);
  EXPECT_NE(GunModels::mat("test_steel", Vec4(0.25f, 0.5f, 0.76f, 1.0f)), a);
  EXPECT_NE(GunModels::mat("test_steel", Vec4(0.25f, 0.5f, 0.75f, 0.5f)), a);
  // colours that round to the same 8-bit values share one
  EXPECT_EQ(GunModels::mat("test_steel", Vec4(0.2505f, 0.5005f, 0.7495f, 1.0f)), a);
}

TEST(GunModelsMat, EmissionUsesTheColour) {
  auto m = GunModels::mat("test_glow", Vec4(0.3f, 1.0f, 0.4f, 1.0f), 0.0f, 0.5f, 2.0f);
  EXPECT_TRUE(m->emission_enabled);
  EXPECT_EQ(m->emission, Vec3(0.3f, 1.0f, 0.4f));
  EXPECT_FLOAT_EQ(m->emission_energy, 2.0f);
}

TEST(GunModelsBox, PlacesOneBox) {
  Node3D parent;
  auto m = GunModels::mat("test_box", Vec4(1.0f));
  const Vec3 rot(0.3f, -PI / 2, -0.55f);
  MeshInstance3D* b = GunModels::box(&parent, Vec3(0.1f, 0.2f, -0.3f), Vec3(0.02f, 0.04f, 0.06f), m, rot);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parent(), &parent);
  EXPECT_EQ(b->material_override(), m);
  EXPECT_EQ(b->position(), Vec3(0.1f, 0.2f, -0.3f));
  Aabb box = b->local_aabb();
  EXPECT_NEAR(box.size.x, 0.02f, 1e-7);
  EXPECT_NEAR(box.size.y, 0.04f, 1e-7);
  EXPECT_NEAR(box.size.z, 0.06f, 1e-7);
  EXPECT_NEAR(glm::length(box.center()), 0.0f, 1e-7);
  // turned about z first, then x, then y
  Vec3 want = Basis::from_axis_angle({0, 1, 0}, rot.y).xform(
      Basis::from_axis_angle({1, 0, 0}, rot.x).xform(Basis::from_axis_angle({0, 0, 1}, rot.z).xform({1, 0, 0})));
  Vec3 got = b->basis().xform({1, 0, 0});
  EXPECT_NEAR(glm::length(got - want), 0.0f, 1e-6);
  EXPECT_TRUE(test::mesh_sane(*b->mesh()));
  EXPECT_EQ(GunModels::box(nullptr, Vec3(0), Vec3(1), m), nullptr);
}

TEST(GunModelsSetLayers, ReachesEveryDrawableAtAnyDepth) {
  auto g = GunModels::build("karn7", false);
  // geometry the caller hung below the model before the call, behind a plain node
  Node* holder = g->make_child<Node>("holder");
  auto* deep = holder->make_child<Node3D>("pivot")->make_child<MeshInstance3D>("flash");
  constexpr uint32_t LAYERS = G::VL_VM0 << 2;
  GunModels::set_layers(g.get(), LAYERS, false);
  std::vector<Piece> ps = pieces(*g);
  ASSERT_GT(ps.size(), 10u);
  bool saw_deep = false;
  for (const Piece& p : ps) {
    saw_deep |= p.mi == deep;
    EXPECT_EQ(p.mi->layers(), LAYERS);
    EXPECT_FALSE(p.mi->cast_shadows());
    EXPECT_EQ(p.mi->gi_mode(), GeometryInstance3D::GiMode::DISABLED);
  }
  EXPECT_TRUE(saw_deep);
  GunModels::set_layers(g.get(), 1, true);
  for (const Piece& p : pieces(*g)) {
    EXPECT_EQ(p.mi->layers(), 1u);
    EXPECT_TRUE(p.mi->cast_shadows());
  }
  GunModels::set_layers(nullptr, 1, true);  // nothing to do, no crash
}

}  // namespace
}  // namespace quorl
