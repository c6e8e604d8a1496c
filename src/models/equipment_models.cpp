/*
 * Builds small node trees for match equipment and hands each one to the caller as the owner of its
 * root. `make` picks the builder by kind and returns null for a server match, so callers must cope
 * with null. The builders hang mesh children under a root, through `piece` or the gun models' box
 * helper, and take their lit materials from GunModels. Ammunition boxes also share one set of
 * meshes that lives until the program ends.
 */
#include "models/equipment_models.h"

#include "core/match/match.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"
#include "models/gun_models.h"

namespace quorl {
namespace {

Vec4 opaque(const Vec3& c) { return Vec4(c, 1.0f); }

// grenade
constexpr float NADE_RADIUS = 0.07f;
constexpr int NADE_SEGMENTS = 8;
constexpr int NADE_RINGS = 4;

// ammunition box
const Vec3 BOX_SIZE{0.46f, 0.24f, 0.3f};
constexpr float BOX_LIFT = 0.2f;
// 1 cm wider and deeper than the box, so the band stands 5 mm proud on each side. Equal sizes
// would put the faces in one plane and make them flicker.
const Vec3 BAND_SIZE{0.47f, 0.05f, 0.31f};
constexpr float BAND_ABOVE = 0.07f;
const Vec3 BAND_COLOUR{1.0f, 0.82f, 0.25f};

// turret
constexpr float STAND_BOTTOM = 0.28f;
constexpr float STAND_TOP = 0.06f;
constexpr float STAND_HEIGHT = 0.55f;
constexpr float STAND_LIFT = 0.28f;
constexpr int STAND_SIDES = 10;
const Vec3 HEAD_BOX{0.3f, 0.24f, 0.42f};
const Vec3 BARREL_SIZE{0.06f, 0.06f, 0.5f};
constexpr float BARREL_AHEAD = 0.42f;
const Vec3 LAMP_SIZE{0.1f, 0.04f, 0.1f};
// Relative to the head: the lamp's lower face is at 0.14 - 0.02 = 0.12, exactly the housing's top
// (half of 0.24).
const Vec3 LAMP_POS{0.0f, 0.14f, 0.05f};
constexpr float LAMP_GLOW = 3.0f;

MaterialRef tur_mat() { return GunModels::mat("tur", opaque({0.14f, 0.15f, 0.17f}), 0.5f, 0.45f); }

// Boxes stand on every dead soldier's spot, so their meshes and the band's
// unshaded material are made once and shared by every box.
struct BoxShared {
  MeshRef box = PrimitiveMesh::mesh(PrimitiveMesh::box(BOX_SIZE));
  MeshRef band = PrimitiveMesh::mesh(PrimitiveMesh::box(BAND_SIZE));
  std::shared_ptr<SurfaceMaterial> band_mat = [] {
    auto m = std::make_shared<SurfaceMaterial>();
    m->albedo = opaque(BAND_COLOUR);
    m->unshaded = true;
    return m;
  }();
};

// Built on the first call, not at program start. The material behind the pointer is still mutable,
// so changing it on one box would change the band of every box.
const BoxShared& box_shared() {
  static const BoxShared shared;
  return shared;
}

MeshInstance3D* piece(Node3D& parent, const char* name, MeshRef mesh, MaterialRef material, const Vec3& pos) {
  auto* mi = parent.make_child<MeshInstance3D>(name, std::move(mesh));
  mi->set_material_override(std::move(material));
  mi->set_position(pos);
  return mi;
}

}  // namespace

std::unique_ptr<Node3D> EquipmentModels::grenade() {
  auto root = std::make_unique<Node3D>("Grenade");
  // Drawn where the fixed step left it: no interpolation between steps.
  root->set_physics_interpolated(false);
  // The height passed is twice the radius (0.14), which keeps the sphere round.
  piece(*root, "Body",
        PrimitiveMesh::mesh(PrimitiveMesh::sphere(NADE_RADIUS, 2.0f * NADE_RADIUS, NADE_SEGMENTS, NADE_RINGS)),
        GunModels::mat("nade", opaque({0.16f, 0.22f, 0.14f}), 0.2f, 0.6f), Vec3(0.0f));
  return root;
}

std::unique_ptr<Node3D> EquipmentModels::ammo_box() {
  const BoxShared& s = box_shared();
  auto root = std::make_unique<Node3D>("AmmoBox");
  const Vec3 centre(0.0f, BOX_LIFT, 0.0f);
  piece(*root, "Box", s.box, GunModels::mat("ammo", opaque({0.28f, 0.32f, 0.18f}), 0.15f, 0.7f), centre);
  piece(*root, "Band", s.band, s.band_mat, centre + Vec3(0.0f, BAND_ABOVE, 0.0f));
  return root;
}

std::unique_ptr<Node3D> EquipmentModels::turret(const Vec3& colour) {
  auto root = std::make_unique<Node3D>("Turret");
  piece(*root, "Stand",
        PrimitiveMesh::mesh(PrimitiveMesh::cylinder(STAND_TOP, STAND_BOTTOM, STAND_HEIGHT, STAND_SIDES)), tur_mat(),
        Vec3(0.0f, STAND_LIFT, 0.0f));
  // The housing, barrel and lamp are children of this node, placed relative to it, so turning the
  // head carries all three while the stand stays still.
  auto* head = root->make_child<Node3D>("Head");
  head->set_position(Vec3(0.0f, HEAD_HEIGHT, 0.0f));
  GunModels::box(head, Vec3(0.0f), HEAD_BOX, tur_mat())->set_name("Housing");
  GunModels::box(head, Vec3(0.0f, 0.0f, -BARREL_AHEAD), BARREL_SIZE,
                 GunModels::mat("steel2", opaque({0.3f, 0.31f, 0.33f}), 0.7f, 0.35f))
      ->set_name("Barrel");
  GunModels::box(head, LAMP_POS, LAMP_SIZE, GunModels::mat("turc", opaque(colour), 0.0f, 0.5f, LAMP_GLOW))
      ->set_name("Lamp");
  return root;
}

std::unique_ptr<Node3D> EquipmentModels::make(const Match& match, MatchHooks::Equipment kind, const Vec3& colour) {
  // Tested before anything is built, so a server match creates no meshes or materials here.
  if (match.is_server()) return nullptr;
  switch (kind) {
    case MatchHooks::Equipment::GRENADE: return grenade();
    case MatchHooks::Equipment::AMMO_BOX: return ammo_box();
    case MatchHooks::Equipment::TURRET: return turret(colour);
  }
  // Reached only when `kind` holds a value outside the three enumerators.
  return nullptr;
}

}  // namespace quorl
