// The detailed model: family dispatch by model kind, the two meshes, the
// "Mag" group and the meta every reader relies on; plus the small pieces
// several families share.
#include "core/config/g.h"
#include "models/gun_hd.h"

#include <cmath>

namespace quorl {
namespace {

// The constructor takes just `hg` and `barrel`, so `front` is assigned afterwards; make_modern
// then overrides what sets each kind apart.
GunHD::ModernConfig rifle_cfg(double front, double hg, double barrel) {
  GunHD::ModernConfig c(hg, barrel);
  c.front = front;
  return c;
}

// Entries are copied into the map, so later changes to a local do not reach it. The transparent
// std::less<> lets modern_config search by string_view without building a string. With emplace, a
// repeated key would leave the first entry in place.
std::map<std::string, GunHD::ModernConfig, std::less<>> make_modern() {
  std::map<std::string, GunHD::ModernConfig, std::less<>> t;

  GunHD::ModernConfig rifle = rifle_cfg(-0.2, 0.24, 0.1);
  rifle.accent = {0.9f, 0.4f, 0.05f};
  t.emplace("rifle", rifle);

  GunHD::ModernConfig burst = rifle_cfg(-0.21, 0.3, 0.07);
  burst.optic = "holo";
  burst.recv_col = burst.hg_col = GunHD::GREY;
  burst.muzzle = "brake";
  burst.mag = {0.14, 0.012, 0.062, 0.0125};
  burst.accent = {0.5f, 0.9f, 0.2f};
  t.emplace("burst", burst);

  GunHD::ModernConfig battle = rifle_cfg(-0.24, 0.28, 0.2);
  battle.stock = "fixed";
  battle.col = GunHD::FDE;
  battle.big = true;
  battle.fat = 0.0098;
  battle.muzzle = "brake";
  battle.mag = {0.115, 0.004, 0.068, 0.0135};
  battle.mag_col = GunHD::FDE;
  battle.accent = {0.75f, 0.7f, 0.5f};
  t.emplace("battle", battle);

  GunHD::ModernConfig dmr = rifle_cfg(-0.24, 0.36, 0.12);
  dmr.optic = "scope";
  dmr.scope_len = 0.27;
  dmr.scope_obj = 0.021;
  dmr.stock = "fixed";
  dmr.col = GunHD::OLIVE;
  dmr.big = true;
  dmr.fat = 0.0105;
  dmr.muzzle = "suppressor";
  dmr.mag = {0.095, 0.0, 0.068, 0.0135};
  dmr.bipod = true;
  dmr.accent = {0.3f, 0.6f, 0.9f};
  t.emplace("dmr", dmr);

  GunHD::ModernConfig autoshot = rifle_cfg(-0.23, 0.26, 0.14);
  autoshot.optic = "irons";
  autoshot.stock = "skeleton";
  autoshot.big = true;
  autoshot.fat = 0.0125;
  autoshot.muzzle = "brake";
  autoshot.mag = {0.13, 0.0, 0.085, 0.019};
  autoshot.poly_mag = false;
  autoshot.accent = {0.9f, 0.15f, 0.1f};
  t.emplace("autoshot", autoshot);
  return t;
}

}  // namespace

// The table is built on the first call and not changed after, so the returned pointer stays valid.
// Null is the ordinary answer for a kind with its own builder, and _family relies on it to go on
// to the named cases.
const GunHD::ModernConfig* GunHD::modern_config(std::string_view kind) {
  static const std::map<std::string, ModernConfig, std::less<>> table = make_modern();
  auto it = table.find(kind);
  return it != table.end() ? &it->second : nullptr;
}

// Returns whether the gun counts as a pistol, which build stores as PISTOL. The table is asked
// first, so a kind listed there never reaches the comparisons below it.
bool GunHD::_family(std::string_view kind, GunModel& root, MeshBuild& body, MeshBuild& mag) {
  if (const ModernConfig* c = modern_config(kind)) {
    _modern(root, body, mag, *c);
    return false;
  }
  if (kind == "ak") {
    _ak(root, body, mag);
  } else if (kind == "smg") {
    _smg_tube(root, body, mag);
  } else if (kind == "pdw") {
    _pdw(root, body, mag);
  } else if (kind == "smg2") {
    _smg_box(root, body, mag);
  } else if (kind == "lmg" || kind == "lmg2") {
    _lmg(root, body, mag, kind == "lmg2");
  } else if (kind == "sniper") {
    _bolt(root, body, mag);
  } else if (kind == "shotgun") {
    _pump(root, body, mag);
  } else if (kind == "revolver") {
    _revolver(root, body, mag);
    return true;
  } else {
    // "pistol", "mpistol" and anything unknown
    _pistol(root, body, mag, kind == "mpistol");
    return true;
  }
  return false;
}

// Meta set before _family is a default that a builder may replace, while PISTOL and HD are set
// afterwards and have the last word. The meshes are committed once the family has finished,
// because commit takes the geometry as it stands at that moment.
std::unique_ptr<GunModel> GunHD::build(std::string_view wid) {
  const WeaponData& w = G::wdata(wid);
  auto root = std::make_unique<GunModel>();
  GunMeta& meta = root->meta();
  // Close to unit length: down and back toward +z, about 18 degrees off vertical.
  meta.set(GunMeta::GRIP_DOWN, Vec3(0.0f, -0.949f, 0.315f));

  MeshBuild body, mag;
  const bool pistol = _family(w.model, *root, body, mag);
  body.commit(root.get(), "Body");
  // Made even when the magazine mesh is empty, so the node is there for every gun and only its
  // MagMesh child is optional.
  Node3D* group = root->make_child<Node3D>("Mag");
  if (mag.surface_count() > 0) mag.commit(group, "MagMesh");

  meta.set(GunMeta::PISTOL, pistol);
  // Fallback for builders that set none; the light _lmg, for one, stores its handguard's middle,
  // (-0.34 - 0.54) / 2 = -0.44.
  if (!meta.has(GunMeta::HG_Z)) meta.set(GunMeta::HG_Z, -0.1);
  meta.set(GunMeta::HD, true);
  return root;
}

std::vector<Vec2> GunHD::PD(std::initializer_list<double> a) {
  std::vector<Vec2> out;
  out.reserve(a.size() / 2);
  // The second test drops a last value without a partner: three numbers give one point.
  for (auto it = a.begin(); it != a.end() && it + 1 != a.end(); it += 2) out.emplace_back(float(*it), float(*(it + 1)));
  return out;
}

void GunHD::_peg(MeshBuild& mb, const Vec3& base, const Vec3& dir, double len, double r, std::string_view key,
                 const MaterialRef& m, int segs) {
  // local -z runs along dir, so the lathe's +z-to--z profile faces outward
  const Vec3 z = -safe_normalized(dir);
  if (z == Vec3(0.0f)) return;
  // A nearly vertical peg needs another helper axis, or the cross product below would shrink
  // toward zero and could not be normalized.
  const Vec3 up = std::fabs(z.y) > 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  const Vec3 x = glm::normalize(glm::cross(up, z));
  const Vec3 y = glm::cross(z, x);
  mb.lathe(Transform(Basis(x, y, z), base), PD({0.0, r, -len, r}), key, m, segs);
}

// Needs z0 > z1 and r_out > r_in; with either pair swapped, the faces would turn into the solid.
void GunHD::_ring(MeshBuild& mb, const Transform& axis, double z0, double z1, double r_in, double r_out,
                  std::string_view key, const MaterialRef& m, int segs) {
  // all four faces as linings, so no disc closes the hole; each runs the
  // way that, turned by `inner`, faces out of the ring's solid
  mb.lathe(axis, PD({z1, r_out, z0, r_out}), key, m, segs, 0.0f, true);
  mb.lathe(axis, PD({z0, r_in, z1, r_in}), key, m, segs, 0.0f, true);
  mb.lathe(axis, PD({z0, r_out, z0, r_in}), key, m, segs, 0.0f, true);
  mb.lathe(axis, PD({z1, r_in, z1, r_out}), key, m, segs, 0.0f, true);
}

// The lining starts `depth` behind the face, toward +z, and runs forward to it, which with `inner`
// set turns it toward the axis.
void GunHD::_bore(MeshBuild& mb, double y, double z_face, double r, double depth, int segs) {
  mb.lathe(X(V3(0, y, 0)), PD({z_face + depth, r, z_face, r}), "dark", dark(), segs, 0.0f, true);
}

}  // namespace quorl
