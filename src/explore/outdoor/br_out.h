// The builder every caller instantiates (chunk tasks, synchronous builds,
// the query probe): the grid builder plus a dispatch on the level's
// generator, the landmark of levels that have one, and the pieces the
// outdoor generators share (flat ground, slabs, oriented boxes, height-field
// terrain, walls with openings, the seabed and its depth tint).
#pragma once

#include "explore/grid/br_build.h"

#include <array>
#include <functional>
#include <vector>

namespace quorl {

class BrOut : public BrBuild {
 public:
  using BrBuild::BrBuild;

  // A height (absolute) at world (x, z); a colour factor at a point.
  using HeightFn = std::function<double(double, double)>;
  using ColourFn = std::function<Vec3(const Vec3&)>;
  using Gap = std::array<double, 2>;

  // The landmark of the level, built once per entry; all keys empty on a
  // level without one.
  BrChunkData landmark();

  // shared outdoor pieces
  // A horizontal rectangle at y, n x n subdivisions for the baked light; no collision.
  void _ground(const std::string& mat, double x0, double z0, double x1, double z1, double y, int n = 1);
  // A collision box size x 0.5 x size whose top lies at y, covering the square from (ox, oz).
  void _slab(double ox, double oz, double size, double y = BASE_Y);
  // A box of full size s centred on the rigid transform t.
  void xbox(const std::string& mat, const Transform& t, const Vec3& s, bool collide = true,
            const Vec3& tint = Vec3(1.0f));
  // A height-field mesh of n x n quads and its collision height map at 1 m;
  // size must be a whole number of metres.
  void terrain(const std::string& mat, double ox, double oz, double size, int n, const HeightFn& hf,
               const ColourFn& cf = {});
  // A wall from (x0, z0) to (x1, z1) between y0 and y1 with door openings at
  // gaps (ascending [start, end] on the running axis).
  void wseg(const std::string& mat, double x0, double z0, double x1, double z1, double y0, double y1,
            const std::vector<Gap>& gaps = {}, double th = 0.16, double door_h = 2.05);
  // The ocean level's seabed height and the tint of depth.
  double sea_h(double x, double z) const;
  static Vec3 _deep(const Vec3& pos);

  // per-chunk generators and landmarks of the other outdoor levels
  void _gen_ocean(BrKey k);
  void _gen_suburb(BrKey k);
  void _gen_field(BrKey k);
  void _gen_motion(BrKey k);
  void _castle();
  void _atrium();
  void _apartment();

  // pieces of the ocean, suburb, field and clay-village levels
  // The clay village's ground: flat at BASE_Y within 44 m of the origin,
  // full hills beyond 100 m.
  double hill_h(double x, double z) const;
  // A quad a, b, c, d (a ring) emitted so that it faces `out`.
  void _quad(const std::string& mat, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& out,
             const Vec3& tint = Vec3(1.0f), int n = 1);
  // A suburb house of centre c at street level, its front facing `face` (+1 or -1) in z.
  void _house(const Vec3& c, double hw, double hd, double hh, int face, const std::string& mat, const Vec3& tint,
              bool open, int64_t seed);
  void _dead_tree(const Vec3& p, int64_t seed, const Vec3& col = Vec3(0.12f, 0.1f, 0.09f));
  void _bubble_car(const Vec3& p, double yaw, const Vec3& col, bool van = false);
  void _round_house(const Vec3& p, int64_t seed);
  void _plush(const Vec3& p, double s, const Vec3& col);

 protected:
  void _gen(BrKey k) override;
};

}  // namespace quorl
