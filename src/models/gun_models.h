// GunModels: builds the model of any weapon and holds the small helpers other
// model code shares (the plain material cache, one-box objects, render
// layers on a subtree). Static functions only.
//
// `build` gives a GunModel in the gun frame (see GunMeta) carrying its meta
// values and a child "Mag", attached to nothing: the caller owns it.
#pragma once

#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"
#include "models/gun_model.h"
#include "models/gun_spec.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quorl {

struct GfxInputs;

class GunModels {
 public:
  // Proportions of the low-detail guns, keyed by the weapon's `model` kind.
  static const std::map<std::string, GunSpec, std::less<>> SPECS;
  // The row of a kind; the rifle's for a kind the table lacks.
  static const GunSpec& spec(std::string_view kind);

  // The model of weapon `wid` (an unknown id builds the rifle).
  static std::unique_ptr<GunModel> build(std::string_view wid, bool first_person);
  // Whether `build` asks for the detailed model: always in first person, else
  // when the quality gate holds and the detailed-gun gate file exists.
  static bool wants_detailed(bool first_person, const GfxInputs& gfx, bool gate_file);
  static bool wants_detailed(bool first_person);
  // The box model built from SPECS.
  static std::unique_ptr<GunModel> build_low(std::string_view wid);

  // Shared plain lit material for (key, colour); the first request for a key
  // and colour fixes metallic, roughness and emission.
  static std::shared_ptr<SurfaceMaterial> mat(std::string_view key, const Vec4& color, float metallic = 0.0f,
                                              float rough = 0.6f, float emit = 0.0f);
  static size_t mat_cache_size();

  // A box of full size `size` centred on its own origin, placed at `pos`
  // turned by Euler angles `rot` (z, then x, then y), added to `parent`.
  // Nothing is made without a parent.
  static MeshInstance3D* box(Node* parent, const Vec3& pos, const Vec3& size, MaterialRef material,
                             const Vec3& rot = Vec3(0.0f));

  // Render layers, shadow casting and no global illumination for `node` and
  // every drawable object below it.
  static void set_layers(Node* node, uint32_t layers, bool shadows);

  // The file whose presence allows detailed third-person guns.
  static constexpr const char* HD_GATE_FILE = "ultra/gun/gun_poly_n.webp";

 private:
  static std::unique_ptr<GunModel> _build_detailed(std::string_view wid);
  static void _pistol(GunModel& g, Node3D& mag, const GunSpec& s);
  static void _long_gun(GunModel& g, Node3D& mag, const GunSpec& s);
};

}  // namespace quorl
