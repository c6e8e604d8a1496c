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

  // the endless city
  // On the city, light above and below street level stays apart; elsewhere
  // the builder's light.
  Vec4 irr(const Vec3& p, const Vec3& n) override;
  void _gen_city(BrKey k);
  void _car(const Vec3& p, float yaw, const Vec3& tint);
  // A rectangle [x0, z0, x1, z1] less a hole inside it: the strips before and
  // after the hole along z, then left and right of it; thin strips dropped.
  static std::vector<std::array<double, 4>> _minus(const std::array<double, 4>& r, const std::array<double, 4>& hole);

  // the city's subway and viaduct; heights above the base height
  static constexpr double SUB_CEIL = -4.0;
  static constexpr double SUB_TOP = -8.0;
  static constexpr double SUB_BED = -9.0;
  static constexpr double DECK = 7.0;
  static constexpr double PLAT = 7.9;
  static bool sub_row(BrKey k);
  static bool el_row(BrKey k);
  static bool sub_station(BrKey k);
  static bool el_station(BrKey k);
  // e salts only the trains.
  void _transit(BrKey k, double ox, double oz, double size, int64_t e);
  void _subway(BrKey k, double ox, double oz, double size, int64_t e);
  void _elevated(BrKey k, double ox, double oz, double size, int64_t e);
  // A flight of box steps from a to b along x, each reaching down to base_y
  // (at least 0.2); visual only.
  void _steps(const Vec3& a, const Vec3& b, double w, double base_y, const std::string& mat);
  // The walkable collider of a flight along x: its top face is the line a-b.
  void _ramp(const Vec3& a, const Vec3& b, double w);
  void _rail_track(double x0, double x1, double z, double y);
  void _train(double x0, int cars, double z, double y, const Vec3& livery);
  void _railing(double x0, double z0, double x1, double z1, double y, const Vec3& col);
  void _sign(const Vec3& at, std::string_view pic);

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

 private:
  // irr runs for every vertex: decide the level's light rule once.
  bool _city = L().gen.value_or("grid") == "city";
};

}  // namespace quorl
