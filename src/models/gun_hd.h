// GunHD: the kit the detailed guns are made with. MeshBuild collects flat-
// shaded solids (bevelled boxes, extruded profiles, lathes, rods) per surface
// key and commits them as one mesh with one surface per key; the material
// functions keep their own process-wide cache (apart from GunModels'), with
// optional textures from "ultra/gun/"; the shared parts (grip, trigger, rail,
// magazine, optics, muzzle devices, handguard, iron sights) add their solids
// to a MeshBuild and return the heights and fronts the builder records.
//
// Every position is in the gun frame (metres, +y up, muzzle toward -z).
// Triangles face the side of their normal: counter-clockwise seen from there,
// the winding of MeshSurface.
#pragma once

#include "engine/math/transform.h"
#include "engine/mesh/image.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/mesh/surface_tool.h"
#include "engine/scene/mesh_instance_3d.h"
#include "models/gun_model.h"

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class GunHD {
 public:
  using MatRef = std::shared_ptr<SurfaceMaterial>;

  // Triangles for one mesh, filed by surface key.
  class MeshBuild {
   public:
    // A box of full extents `size` centred on the origin of `xf`, every edge
    // chamfered by `bevel` (at most 0.6 of the smallest half extent).
    void box(const Transform& xf, const Vec3& size, std::string_view key, MaterialRef m, float bevel = 0.0012f);
    // A closed outline of (z, y) points, either order, extruded across x from
    // -hw to +hw with its rims chamfered by `bevel`.
    void prof(const Transform& xf, std::span<const Vec2> pts, float hw, float bevel, std::string_view key,
              MaterialRef m);
    // (z, radius) pairs revolved about the local z axis in `segs` segments
    // starting at angle `rot`; `inner` turns the faces to the other side and
    // leaves the ends open.
    void lathe(const Transform& xf, std::span<const Vec2> pts, std::string_view key, MaterialRef m, int segs = 20,
               float rot = 0.0f, bool inner = false);
    // A capped cylinder along z from z0 to z1 through the point c.
    void rod(const Vec3& c, float z0, float z1, float r, std::string_view key, MaterialRef m, int segs = 14);

    // One mesh, one surface per key in first-use order, each with its key's
    // material; a MeshInstance3D named `node_name` holding it is added to
    // `parent` and returned (nothing without a parent).
    MeshInstance3D* commit(Node* parent, std::string_view node_name);
    // The same mesh without a node.
    MeshRef mesh() const;

    // queries
    size_t surface_count() const { return _surfaces.size(); }
    size_t triangle_count() const;
    // The material a key was first given; null for an unused key.
    MaterialRef material(std::string_view key) const;
    // The triangles filed under a key so far; null for an unused key.
    const MeshSurface* surface(std::string_view key) const;

    // Internal pieces, hinted by a normal that only picks the facing; the
    // stored normal is the geometric one. Degenerate pieces emit nothing.
    SurfaceTool& _tool(std::string_view key, const MaterialRef& m);
    void _q(SurfaceTool& st, const Transform& xf, Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Vec3& hint);
    void _t3(SurfaceTool& st, const Transform& xf, Vec3 a, Vec3 b, Vec3 c, const Vec3& hint);

   private:
    struct Surface {
      std::string key;
      MaterialRef material;
      SurfaceTool tool;
    };
    std::vector<std::unique_ptr<Surface>> _surfaces;
    std::map<std::string, size_t, std::less<>> _index;
  };

  // --- placement helpers
  // Origin `pos`, rotation from Euler angles (z first, then x, then y).
  static Transform X(const Vec3& pos, const Vec3& rot = Vec3(0.0f));
  // (z0, y0, z1, y1, ...) as 2D points.
  static std::vector<Vec2> PV(std::initializer_list<float> a);
  static std::vector<Vec2> PV(std::span<const float> a);
  static const Transform I3;

  // --- materials
  static constexpr Vec3 BLACK{0.03f, 0.03f, 0.033f};
  static constexpr Vec3 FDE{0.36f, 0.29f, 0.2f};
  static constexpr Vec3 OLIVE{0.15f, 0.17f, 0.11f};
  static constexpr Vec3 GREY{0.2f, 0.21f, 0.225f};
  static constexpr float BORE = 0.043f;

  // Cached lit material for (key, colour); `detail` names a normal map and
  // `albedo` a colour map in "ultra/gun/", each optional. The first request
  // for a key fixes the material.
  static MatRef mat(std::string_view key, const Vec4& color, float metallic, float rough,
                    std::string_view detail = "", float emit = 0.0f, std::string_view albedo = "");
  static size_t mat_cache_size();
  // The texture "ultra/gun/<name>.webp", or null; looked up once per name.
  static ImageRef _detail(std::string_view name);

  static MatRef poly(const Vec3& c = BLACK);
  static MatRef alu(const Vec3& c = Vec3(0.075f, 0.078f, 0.085f));
  static MatRef steel(const Vec3& c = Vec3(0.09f, 0.092f, 0.1f));
  static MatRef bright();
  static MatRef dark();
  static MatRef rubber();
  static MatRef wood();
  static MatRef glass();
  static MatRef brass();
  static MatRef glow(const Vec3& c, float e);

  // --- shared parts (positions as doubles: counts derive from lengths)
  static void _grip(MeshBuild& mb, const MaterialRef& m, double fat = 0.0145);
  static void _trigger(MeshBuild& mb, const MaterialRef& guard, double z0 = -0.062, bool round_guard = false);
  static void _rail(MeshBuild& mb, double y, double z0, double z1, const MaterialRef& m);
  static void _mag_curved(MeshBuild& mb, double z, double top, double length, double curve, double depth, double hw,
                          const MaterialRef& m, const MaterialRef& plate);
  static double _red_dot(MeshBuild& mb, double z, double base_y);
  static double _holo(MeshBuild& mb, double z, double base_y);
  static double _scope(MeshBuild& mb, double z_eye, double length, double base_y, double r_tube, double r_obj);
  static double _muzzle(MeshBuild& mb, double y, double z, std::string_view kind);
  static void _handguard(MeshBuild& mb, double z0, double z1, double r, const MaterialRef& m);
  static double _irons(MeshBuild& mb, double y, double z_rear, double z_front);

  // Teeth on a rail from z0 back to z1 and vent rows of a handguard: whole
  // parts of quotients taken in double precision.
  static int rail_teeth(double z0, double z1);
  static int vent_rows(double z0, double z1);

  // --- detailed guns
  // The detailed model of weapon `wid` (an unknown id builds the rifle): a
  // mesh "Body", a group "Mag" holding the magazine mesh "MagMesh" when the
  // gun has separate magazine parts, "Pump" on the pump gun, and its meta.
  static std::unique_ptr<GunModel> build(std::string_view wid);
  // Runs the family builder of a model kind into `body` and `mag` and lets it
  // set its meta on `root`; returns the pistol flag. Kinds it does not know
  // build the semi-automatic pistol.
  static bool _family(std::string_view kind, GunModel& root, MeshBuild& body, MeshBuild& mag);

  // What shapes one rifle of the modern family; `hg` and `barrel` have no
  // default, every other field does.
  struct ModernConfig {
    ModernConfig(double hg_len, double barrel_len) : hg(hg_len), barrel(barrel_len) {}
    Vec3 col = BLACK;                        // grip, stock, magazine base plate
    Vec3 recv_col{0.075f, 0.078f, 0.085f};  // receiver, its rail, stock tube or rods
    double front = -0.2;                     // receiver front face
    double hg;                               // handguard length
    double barrel;                           // barrel showing beyond the handguard
    bool big = false;                        // magazine well further forward, wider handguard
    Vec3 accent{0.8f, 0.3f, 0.05f};          // selector lever
    std::string stock = "carbine";           // "carbine", "fixed", else skeleton
    double fat = 0.0088;                     // barrel radius in front of the gas block
    Vec3 hg_col{0.075f, 0.078f, 0.085f};
    std::string muzzle = "cage";             // kind for _muzzle
    bool poly_mag = true;                    // false: a steel magazine
    Vec3 mag_col = BLACK;
    std::array<double, 4> mag{0.165, 0.02, 0.058, 0.0115};  // length, curve, depth, half width
    std::string optic = "dot";               // "dot", "holo", "scope", else iron sights
    double scope_len = 0.3;
    double scope_obj = 0.024;
    bool bipod = false;
  };
  // The configuration of a modern-family kind ("rifle", "burst", "battle",
  // "dmr", "autoshot"); null for any other kind.
  static const ModernConfig* modern_config(std::string_view kind);

  // Family builders: parts into `body`, magazine parts into `mag`, meta on `root`.
  static void _modern(GunModel& root, MeshBuild& body, MeshBuild& mag, const ModernConfig& c);
  static void _ak(GunModel& root, MeshBuild& body, MeshBuild& mag);
  static void _smg_tube(GunModel& root, MeshBuild& body, MeshBuild& mag);
  static void _pdw(GunModel& root, MeshBuild& body, MeshBuild& mag);
  static void _smg_box(GunModel& root, MeshBuild& body, MeshBuild& mag);
  static void _lmg(GunModel& root, MeshBuild& body, MeshBuild& mag, bool heavy);
  static void _bolt(GunModel& root, MeshBuild& body, MeshBuild& mag);
  static void _pump(GunModel& root, MeshBuild& body, MeshBuild& mag);
  static void _pistol(GunModel& root, MeshBuild& body, MeshBuild& mag, bool automatic);
  static void _revolver(GunModel& root, MeshBuild& body, MeshBuild& mag);

  // Small pieces the families share.
  static Vec3 V3(double x, double y, double z) { return {float(x), float(y), float(z)}; }
  // (z0, y0, z1, y1, ...) from doubles.
  static std::vector<Vec2> PD(std::initializer_list<double> a);
  // A capped cylinder of radius r standing on `base` and reaching `len` along
  // the unit direction `dir` (pins, knobs, handles).
  static void _peg(MeshBuild& mb, const Vec3& base, const Vec3& dir, double len, double r, std::string_view key,
                   const MaterialRef& m, int segs = 10);
  // A ring open at both ends about the z axis of `axis`, from z0 to z1
  // (z0 > z1): outside, bore and both end faces (ghost rings, sight hoods).
  static void _ring(MeshBuild& mb, const Transform& axis, double z0, double z1, double r_in, double r_out,
                    std::string_view key, const MaterialRef& m, int segs = 16);
  // The dark lining of a bore of radius r on the axis at height y, from the
  // muzzle face z_face back by `depth`, facing the axis.
  static void _bore(MeshBuild& mb, double y, double z_face, double r, double depth, int segs = 12);
};

}  // namespace quorl
