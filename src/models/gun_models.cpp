/*
 * Turns a weapon id into a GunModel, either the detailed one or a set of plain boxes sized from a
 * table row. build picks the route through wants_detailed; the box route looks up the weapon's
 * kind in SPECS, makes the Mag child, then lets _pistol or _long_gun place boxes along z and write
 * the meta values from the same lengths. Materials come from one process-wide cache, so guns and
 * soldiers share them. The caller owns the returned tree; raw pointers into it own nothing.
 */
#include "models/gun_models.h"

#include "arena/gfx.h"
#include "core/config/g.h"
#include "engine/mesh/primitive_mesh.h"
#include "models/color_key.h"
#include "models/gun_hd.h"

#include <filesystem>
#include <system_error>

namespace quorl {
namespace {

GunSpec row(double recv, double barrel, double hg, double stock, glm::dvec3 mag, const char* optic, Vec3 accent,
            std::initializer_list<const char*> flags = {}) {
  GunSpec s;
  s.recv = recv;
  s.barrel = barrel;
  s.hg = hg;
  s.stock = stock;
  s.mag = mag;
  s.optic = optic;
  s.accent = accent;
  for (std::string_view f : flags) {
    // Compared as string_view, so by text and not by pointer. A name that matches none of the five
    // tests is dropped without an error, and its part is simply left off the gun.
    if (f == "thin_stock") s.thin_stock = true;
    if (f == "top_rail") s.top_rail = true;
    if (f == "bipod") s.bipod = true;
    if (f == "tube") s.tube = true;
    if (f == "pistol") s.pistol = true;
  }
  return s;
}

// The four leading numbers are receiver, barrel, handguard and stock lengths. The rifle row has to
// exist, because spec falls back to it without a check. Zeros carry meaning: the shotgun's D(0.0)
// leaves its Mag child empty.
std::map<std::string, GunSpec, std::less<>> make_specs() {
  using D = glm::dvec3;
  std::map<std::string, GunSpec, std::less<>> t;
  t["rifle"] = row(0.34, 0.3, 0.24, 0.22, D(0.03, 0.15, 0.06), "dot", {1.0f, 0.5f, 0.1f});
  t["smg"] = row(0.26, 0.1, 0.14, 0.17, D(0.026, 0.18, 0.04), "dot", {0.2f, 0.85f, 1.0f}, {"thin_stock"});
  t["burst"] = row(0.38, 0.32, 0.28, 0.2, D(0.03, 0.12, 0.075), "dot", {0.6f, 1.0f, 0.3f}, {"top_rail"});
  t["lmg"] = row(0.42, 0.4, 0.26, 0.24, D(0.1, 0.11, 0.13), "iron", {1.0f, 0.8f, 0.2f}, {"bipod"});
  t["sniper"] = row(0.36, 0.58, 0.2, 0.3, D(0.03, 0.06, 0.07), "scope", {0.9f, 0.2f, 0.2f});
  t["shotgun"] = row(0.3, 0.44, 0.17, 0.26, D(0.0), "iron", {1.0f, 0.35f, 0.15f}, {"tube"});
  t["pistol"] = row(0.19, 0.0, 0.0, 0.0, D(0.026, 0.03, 0.04), "iron", {0.8f, 0.8f, 0.85f}, {"pistol"});
  t["mpistol"] = row(0.21, 0.03, 0.0, 0.0, D(0.026, 0.1, 0.04), "iron", {0.2f, 0.85f, 1.0f}, {"pistol"});
  t["ak"] = row(0.33, 0.3, 0.2, 0.24, D(0.03, 0.17, 0.07), "iron", {0.6f, 0.32f, 0.12f});
  t["battle"] = row(0.38, 0.38, 0.26, 0.25, D(0.032, 0.11, 0.07), "dot", {0.75f, 0.7f, 0.5f}, {"top_rail"});
  t["pdw"] = row(0.22, 0.05, 0.1, 0.12, D(0.024, 0.16, 0.035), "dot", {0.9f, 0.3f, 0.9f}, {"thin_stock"});
  t["smg2"] = row(0.3, 0.1, 0.14, 0.2, D(0.034, 0.17, 0.045), "iron", {0.9f, 0.75f, 0.2f}, {"thin_stock"});
  t["lmg2"] = row(0.46, 0.44, 0.24, 0.26, D(0.12, 0.14, 0.15), "iron", {0.4f, 0.8f, 0.4f}, {"bipod"});
  t["dmr"] = row(0.38, 0.48, 0.3, 0.28, D(0.03, 0.09, 0.07), "scope", {0.3f, 0.6f, 0.9f}, {"top_rail"});
  t["autoshot"] = row(0.34, 0.34, 0.22, 0.24, D(0.04, 0.13, 0.08), "iron", {1.0f, 0.25f, 0.2f});
  t["revolver"] = row(0.2, 0.06, 0.0, 0.0, D(0.03, 0.02, 0.04), "iron", {0.6f, 0.4f, 0.2f}, {"pistol"});
  return t;
}

std::map<std::string, std::shared_ptr<SurfaceMaterial>, std::less<>>& mat_cache() {
  // A function-local static is built on first use, so a material can be requested even while other
  // static objects are still being initialised.
  static std::map<std::string, std::shared_ptr<SurfaceMaterial>, std::less<>> cache;
  return cache;
}

Vec4 opaque(Vec3 c) { return Vec4(c, 1.0f); }

// The low-detail palette.
struct Mats {
  // Only acc depends on the row. The other six have fixed colours, so all box guns hold the same
  // six objects, and changing one in place would change it on all of them.
  MaterialRef poly, steel, acc, rubber, dotg, dot, lens;
  explicit Mats(const GunSpec& s)
      : poly(GunModels::mat("poly", opaque({0.13f, 0.14f, 0.155f}), 0.0f, 0.5f)),
        steel(GunModels::mat("steel", opaque({0.3f, 0.31f, 0.33f}), 0.6f, 0.4f)),
        acc(GunModels::mat("acc", opaque(s.accent), 0.2f, 0.5f)),
        rubber(GunModels::mat("rubber", opaque({0.04f, 0.04f, 0.045f}), 0.0f, 0.9f)),
        dotg(GunModels::mat("dotg", opaque({0.3f, 1.0f, 0.4f}), 0.0f, 0.5f, 2.0f)),
        dot(GunModels::mat("dot", opaque({1.0f, 0.15f, 0.1f}), 0.0f, 0.5f, 4.0f)),
        lens(GunModels::mat("lens", opaque({0.2f, 0.5f, 0.9f}), 0.9f, 0.1f)) {}
};

Vec3 v3(double x, double y, double z) { return {float(x), float(y), float(z)}; }

}  // namespace

const std::map<std::string, GunSpec, std::less<>> GunModels::SPECS = make_specs();

const GunSpec& GunModels::spec(std::string_view kind) {
  auto it = SPECS.find(kind);
  return it != SPECS.end() ? it->second : SPECS.find("rifle")->second;
}

bool GunModels::wants_detailed(bool first_person, const GfxInputs& gfx, bool gate_file) {
  return first_person || (Gfx::hd(gfx) && gate_file);
}

bool GunModels::wants_detailed(bool first_person) {
  if (first_person) return true;
  // The cheap tests come first: the disk is asked only for a third-person gun with HD on. The
  // error_code form of exists answers false on a file system error instead of throwing, which
  // selects the box model.
  if (!Gfx::hd()) return false;
  std::error_code ec;
  return std::filesystem::exists(Gfx::asset_root() / HD_GATE_FILE, ec);
}

std::unique_ptr<GunModel> GunModels::build(std::string_view wid, bool first_person) {
  if (wants_detailed(first_person)) return _build_detailed(wid);
  return build_low(wid);
}

std::unique_ptr<GunModel> GunModels::_build_detailed(std::string_view wid) {
  std::unique_ptr<GunModel> g = GunHD::build(wid);
  Gfx::dynamic(g.get());
  return g;
}

std::unique_ptr<GunModel> GunModels::build_low(std::string_view wid) {
  const GunSpec& s = spec(G::wdata(wid).model);
  auto g = std::make_unique<GunModel>();
  // Made before either builder runs, so the child exists even when the row has no magazine and no
  // box goes into it.
  Node3D* mag = g->make_child<Node3D>("Mag");
  if (s.pistol)
    _pistol(*g, *mag, s);
  else
    _long_gun(*g, *mag, s);
  return g;
}

void GunModels::_pistol(GunModel& g, Node3D& mag, const GunSpec& s) {
  const Mats m(s);
  const double R = s.recv, B = s.barrel;
  const glm::dvec3 M = s.mag;
  box(&g, v3(0, 0.04, 0.03 - R / 2), v3(0.03, 0.036, R), m.steel);
  box(&g, v3(0, 0.012, 0.035 - R / 2), v3(0.028, 0.022, R - 0.02), m.poly);
  box(&g, v3(0, -0.045, 0.02), v3(0.028, 0.1, 0.045), m.poly, v3(0.22, 0, 0));
  box(&g, v3(0, 0, -0.03), v3(0.008, 0.03, 0.05), m.poly);
  box(&g, v3(0, 0.045, 0.03 - R / 2), v3(0.031, 0.006, R / 2), m.acc);
  if (M.y > 0) box(&mag, v3(0, -0.095 - M.y / 2, 0.03), v3(M.x, M.y, M.z), m.steel, v3(0.22, 0, 0));
  box(&g, v3(0, 0.064, 0.02), v3(0.02, 0.012, 0.01), m.poly);
  box(&g, v3(0, 0.064, 0.05 - R), v3(0.006, 0.012, 0.008), m.dotg);
  // The rear of this box is buried in the slide and its front face lands on muzzle_z: for mpistol
  // (R 0.21, B 0.03) it spans z -0.16 to -0.22, and the muzzle is 0.02 - 0.21 - 0.03 = -0.22.
  if (B > 0) box(&g, v3(0, 0.04, 0.02 - R), v3(0.018, 0.018, 2 * B), m.steel);

  const double muzzle_z = 0.02 - R - B;
  g.meta().set(GunMeta::MUZZLE, v3(0, 0.04, muzzle_z));
  g.meta().set(GunMeta::SIGHT_Y, 0.066);
  g.meta().set(GunMeta::PISTOL, s.pistol);
  g.meta().set(GunMeta::HG_Z, muzzle_z * 0.55);
}

void GunModels::_long_gun(GunModel& g, Node3D& mag, const GunSpec& s) {
  const Mats m(s);
  const double R = s.recv, L = s.barrel, H = s.hg, S = s.stock;
  const glm::dvec3 M = s.mag;
  // F is the front face of the receiver, whose rear stays at z 0.08 whatever its length; handguard
  // and barrel are chained forward from F. For the rifle F = 0.08 - 0.34 = -0.26 and the handguard
  // ends at -0.50.
  const double F = 0.08 - R;

  box(&g, v3(0, 0.032, 0.08 - R / 2), v3(0.05, 0.075, R), m.poly);
  box(&g, v3(0, 0.072, 0.08 - R / 2), v3(0.036, 0.012, 0.9 * R), m.steel);
  for (double side : {1.0, -1.0}) box(&g, v3(side * 0.0255, 0.03, 0.08 - R / 2), v3(0.002, 0.02, 0.6 * R), m.acc);
  box(&g, v3(0, 0.034, F - H / 2), v3(0.044, 0.056, H), s.tube ? m.steel : m.poly);
  // The 0.02 shift sinks the barrel's rear into the handguard so that no gap shows: the rifle's
  // barrel spans -0.48 to -0.78.
  box(&g, v3(0, 0.042, F - H - L / 2 + 0.02), v3(0.02, 0.02, L), m.steel);
  // Tube guns get a tube under the barrel instead of the muzzle piece. The pump hangs on its own
  // node so that it can slide apart from the rest.
  if (s.tube) {
    box(&g, v3(0, 0.012, F - (H + L) / 2), v3(0.022, 0.022, H + L - 0.06), m.steel);
    Node3D* pump = g.make_child<Node3D>("Pump");
    box(pump, v3(0, 0.014, F - H / 2 - 0.1), v3(0.05, 0.045, 0.14), m.poly);
  } else {
    box(&g, v3(0, 0.042, F - H - L + 0.03), v3(0.03, 0.03, 0.05), m.steel);
  }
  if (s.thin_stock) {
    box(&g, v3(0, 0.055, 0.08 + S / 2), v3(0.016, 0.016, S), m.steel);
    box(&g, v3(0, 0.025, 0.08 + S), v3(0.03, 0.09, 0.02), m.poly);
  } else {
    box(&g, v3(0, 0.03, 0.08 + S / 2), v3(0.04, 0.06, S), m.poly);
    box(&g, v3(0, 0.02, 0.08 + S), v3(0.044, 0.1, 0.025), m.rubber);
  }
  box(&g, v3(0, -0.045, 0.03), v3(0.032, 0.095, 0.045), m.poly, v3(0.28, 0, 0));
  box(&g, v3(0, -0.012, -0.03), v3(0.008, 0.012, 0.06), m.poly);
  if (M.y > 0) {
    // Width decides the tilt: magazines under 5 cm are pitched a little, while the wide boxes of
    // lmg (0.1) and lmg2 (0.12) hang straight.
    Vec3 tilt = M.x < 0.05 ? v3(-0.12, 0, 0) : Vec3(0.0f);
    box(&mag, v3(0, -0.005 - M.y / 2, -0.11), v3(M.x, M.y, M.z), m.steel, tilt);
  }
  if (s.bipod) {
    // The sign of side mirrors both the offset and the roll, so the feet spread outward.
    for (double side : {1.0, -1.0})
      box(&g, v3(side * 0.02, -0.03, F - H + 0.02), v3(0.008, 0.1, 0.008), m.steel, v3(0, 0, side * 0.3));
  }
  if (s.top_rail) box(&g, v3(0, 0.082, F - H / 2), v3(0.022, 0.01, H), m.steel);

  // Each branch keeps sight_y in step with the sight it draws: 0.108 is the centre of the red dot,
  // 0.105 the axis of the scope, and 0.09 lies within the iron front bead (0.085 to 0.091). Move
  // the boxes and this value together.
  double sight_y = 0.09;
  if (s.optic == "dot") {
    sight_y = 0.108;
    box(&g, v3(0, 0.086, -0.06), v3(0.034, 0.012, 0.06), m.steel);
    for (double side : {1.0, -1.0}) box(&g, v3(side * 0.016, 0.108, -0.06), v3(0.004, 0.036, 0.05), m.poly);
    box(&g, v3(0, 0.127, -0.06), v3(0.036, 0.004, 0.05), m.poly);
    box(&g, v3(0, 0.108, -0.06), v3(0.005, 0.005, 0.002), m.dot);
  } else if (s.optic == "scope") {
    sight_y = 0.105;
    box(&g, v3(0, 0.105, -0.08), v3(0.04, 0.04, 0.26), m.poly);
    box(&g, v3(0, 0.105, -0.22), v3(0.052, 0.052, 0.05), m.poly);
    box(&g, v3(0, 0.105, 0.05), v3(0.046, 0.046, 0.04), m.poly);
    box(&g, v3(0, 0.105, -0.246), v3(0.04, 0.04, 0.002), m.lens);
  } else {
    box(&g, v3(0, 0.086, 0.02), v3(0.026, 0.016, 0.012), m.steel);
    box(&g, v3(0, 0.062, F - H - L + 0.06), v3(0.006, 0.05, 0.008), m.steel);
    box(&g, v3(0, 0.088, F - H - L + 0.06), v3(0.007, 0.006, 0.004), m.dotg);
  }

  // For the rifle this is -0.26 - 0.24 - 0.3 + 0.01 = -0.79. HG_Z then puts the support hand at
  // -0.79 * 0.55 = -0.4345, inside the handguard. HG_Y and GRIP_DOWN are not written for box guns,
  // so their readers get the default they pass.
  const double muzzle_z = F - H - L + 0.01;
  g.meta().set(GunMeta::MUZZLE, v3(0, 0.042, muzzle_z));
  g.meta().set(GunMeta::SIGHT_Y, sight_y);
  g.meta().set(GunMeta::PISTOL, s.pistol);
  g.meta().set(GunMeta::HG_Z, muzzle_z * 0.55);
}

std::shared_ptr<SurfaceMaterial> GunModels::mat(std::string_view key, const Vec4& color, float metallic, float rough,
                                                float emit) {
  auto& cache = mat_cache();
  std::string k = ColorKey::material(key, color);
  auto it = cache.find(k);
  // A hit ignores metallic, rough and emit. The cache holds its own reference, so a material
  // outlives the last model that used it.
  if (it != cache.end()) return it->second;
  auto m = std::make_shared<SurfaceMaterial>();
  m->albedo = color;
  m->metallic = metallic;
  m->roughness = rough;
  if (emit > 0.0f) {
    m->emission_enabled = true;
    m->emission = Vec3(color);
    m->emission_energy = emit;
  }
  cache.emplace(std::move(k), m);
  return m;
}

size_t GunModels::mat_cache_size() { return mat_cache().size(); }

MeshInstance3D* GunModels::box(Node* parent, const Vec3& pos, const Vec3& size, MaterialRef material,
                               const Vec3& rot) {
  if (!parent) return nullptr;
  // The size goes into the mesh and not into a node scale, so the transform holds only turn and
  // position. The parent owns the new node.
  auto* mi = parent->make_child<MeshInstance3D>("Box", PrimitiveMesh::mesh(PrimitiveMesh::box(size)));
  mi->set_material_override(std::move(material));
  mi->set_transform(Transform(Basis::from_euler(rot), pos));
  return mi;
}

void GunModels::set_layers(Node* node, uint32_t layers, bool shadows) {
  if (!node) return;
  if (auto* gi = dynamic_cast<GeometryInstance3D*>(node)) {
    gi->set_layers(layers);
    gi->set_cast_shadows(shadows);
    gi->set_gi_mode(GeometryInstance3D::GiMode::DISABLED);
  }
  // Goes on below nodes that draw nothing, such as Mag, since their children may draw. Nodes added
  // later are not covered and need another call.
  for (size_t i = 0; i < node->child_count(); ++i) set_layers(node->child(i), layers, shadows);
}

}  // namespace quorl
