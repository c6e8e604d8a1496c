// The grid level model: for any integer cell of a level made of square
// cells, whether it exists, its zone, floor and ceiling, what stands on its
// edges and where its lamp hangs, and the queries other code asks of it
// (steps between cells, line of sight, wall spots, the arrival point).
//
// Everything is a pure function of the level record, its light map, the
// epoch table and the cell: no random numbers, only hashes of integer
// coordinates with fixed salts. One instance per chunk task (and one
// long-lived probe on the main thread); an instance is used by one thread,
// owns its caches, its epoch copy and its noise, and never changes the
// record or the light map it shares with others.
#pragma once

#include "engine/math/math.h"
#include "engine/mesh/simplex_noise.h"
#include "explore/grid/br_cell_light.h"
#include "explore/grid/br_cell_map.h"
#include "explore/grid/br_chunk_data.h"
#include "explore/grid/br_edge.h"
#include "explore/grid/br_zone.h"
#include "explore/levels/br_level.h"
#include "explore/levels/br_light_map.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl {

// A chunk: (floor(x / size), floor(z / size)).
using BrKey = std::pair<int, int>;

// Chunk key -> epoch: a chunk that unloads on a shifting level raises its own.
using BrEpochs = std::map<std::pair<int, int>, int>;

struct BrWallSpot {
  Vec3 pos{0.0f};
  Vec3 normal{0.0f};  // points into the cell
};

class BrBuild {
 public:
  static constexpr double BASE_Y = -500.0;
  static constexpr int CH = 8;   // cells per chunk edge
  static constexpr int LT = 64;  // the light map repeats every LT cells

  enum class Layout : uint8_t { REGIONS, ROOMS, MAZE, CAVE, HALLS, CORRIDOR, OUT };
  enum class Decor : uint8_t { NONE, LOBBY, PARTY, GARAGE, PIPES, STATION, OFFICE, HOTEL, BOILER, CAVE, POOL, HOSPITAL };

  // set-up
  BrBuild(std::shared_ptr<const BrLevel> level, std::shared_ptr<const BrLightMap> lmap, BrEpochs eps = {});
  virtual ~BrBuild() = default;
  BrBuild(const BrBuild&) = default;
  BrBuild(BrBuild&&) = default;
  BrBuild& operator=(const BrBuild&) = delete;

  // fields read from the record
  const BrLevel& L() const { return *_level; }
  double cell = 3.2;
  double H = 2.75;
  Layout layout = Layout::REGIONS;
  Decor decor = Decor::NONE;
  double bake = 5.0;
  Vec3 lcol{1.0f};
  Vec3 lcol2{1.0f};
  Vec3 amb{0.03f};
  bool has_lights = false;
  bool displace = false;
  bool shift = false;
  bool sunk = false;
  BrCell entry_cell{3, 3};
  int length = 100;
  const SimplexNoise& noise() const { return _noise; }

  // hashes and the light map
  static double h01(int64_t a, int64_t b, int64_t c);
  double hl(int gi, int gj, int64_t salt) const { return h01(gi, gj, salt + ep(gi, gj)); }
  int64_t ep(int gi, int gj) const;
  int lit(int gi, int gj) const;
  int lvar(int gi, int gj) const;

  // the model (cached queries fill their cache on first use)
  bool _in_clear(int gi, int gj) const;
  bool used(int gi, int gj);
  int _region(int gi, int gj) const;
  BrZone zone(int gi, int gj);
  double fy(int gi, int gj);
  double chh(int gi, int gj);
  BrEdge wall_e(int gi, int gj);
  BrEdge wall_s(int gi, int gj);
  BrCellLight cell_light(int gi, int gj);  // a copy: the cache may grow under a held reference
  std::optional<int> tag_exit(std::string_view tag) const;

  // queries
  Vec3 entry_pos() const;
  // One step to a 4-neighbour (exactly one of dx, dy is +1 or -1).
  bool passable(int gi, int gj, int dx, int dy);
  // Line of sight on the grid between two world points; only edges count.
  bool vis(double lx, double ly, double lz, double px, double py, double pz);
  // A spot on one of the cell's solid walls: (pick mod count) of S, N, E, W.
  std::optional<BrWallSpot> wall_spot(int gi, int gj, int pick = 0);

  // chunk building: one chunk per builder; gen hands its containers over
  BrChunkData gen(BrKey k);
  double chunk_size() const;
  // Baked light at p for the normal n: ambient, then the explicit lights
  // added so far, then the visible lamps of nearby cells. Alpha is summed
  // like the other channels (each source's colour has alpha 1 before its
  // scale); only decals keep it, the other emitters store alpha 1.
  virtual Vec4 irr(const Vec3& p, const Vec3& n);
  // What one explicit light at q adds at p for the normal n (nothing beyond 30 m).
  static Vec4 _point_light(const Vec3& p, const Vec3& n, const Vec3& q, const Vec4& col);

  // emitters (tints are RGB with alpha 1; white leaves the baked light as it is)
  void grid(const std::string& mat, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, int nu, int nv,
            const Vec4& ao = Vec4(1.0f), const Vec3& tint = Vec3(1.0f));
  void face(const std::string& mat, const Vec3& n, const Vec3& mid, float length, float y0, float y1, int nu, int nv,
            const Vec4& ao = Vec4(1.0f, 1.0f, 0.75f, 0.82f));
  void box(const std::string& mat, const Vec3& c, const Vec3& s, bool collide = true, int nv = 1,
           const Vec3& tint = Vec3(1.0f));
  // A box in the frame of a wall spot (o, n): off is (along the wall, up, out).
  void lbox(const std::string& mat, const Vec3& o, const Vec3& n, const Vec3& off, const Vec3& s, bool collide = false,
            const Vec3& tint = Vec3(1.0f));
  void decal(std::string_view pic, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, bool glow = false,
             const Vec3& tint = Vec3(1.0f));
  void ldecal(std::string_view pic, const Vec3& o, const Vec3& n, const Vec3& off, float w, float h, bool glow = false,
              const Vec3& tint = Vec3(1.0f));
  void cyl(const std::string& key, const Vec3& a, const Vec3& b, float r, const Vec3& col = Vec3(1.0f),
           bool lit = true);
  void ball(const std::string& key, const Vec3& c, const Vec3& s, const Vec3& col = Vec3(1.0f), bool lit = true);
  void wall(bool axis_x, float fixed, float a0, float a1, float y0, float y1, float th, bool front, bool back, int nu,
            int nv, const std::string& mf = "wall", const std::string& mb = "wall");
  void _wall_edge(bool axis_x, float fixed, float start, BrEdge state, bool front, bool back, const std::string& mf,
                  const std::string& mb, float top);
  std::string _zmat(std::string_view part, BrZone z) const;
  std::string wmat(int gi, int gj);
  Vec3 _disp(const Vec3& pos, const Vec3& n) const;
  // A collision box with no geometry.
  void _shape(const Vec3& c, const Vec3& s) { out.shapes.push_back({Transform(c), s}); }

  // the grid chunk, its exits and the furniture the generators share
  void _gen_grid(BrKey k);
  void pt(std::string_view tag, const Vec3& pos, std::optional<float> r = std::nullopt);
  void _place_exits(BrKey k, double size);
  void _exit_visual(const Vec3& o, const Vec3& n, const BrExitDef& e);
  void _door(const Vec3& o, const Vec3& n, const Vec3& col, const Vec3& frame);
  void crate(const Vec3& c, float s, const Vec3& tint = Vec3(0.6f, 0.45f, 0.28f));
  void shelf(const Vec3& o, const Vec3& n, float w);
  void drum(const Vec3& c, const Vec3& tint = Vec3(0.2f, 0.35f, 0.5f));
  void table(const Vec3& c, const Vec3& s, const std::string& mat = "wood", const Vec3& tint = Vec3(0.5f, 0.36f, 0.22f));
  void sofa(const Vec3& o, const Vec3& n, float w, const Vec3& tint);

  // decor by zone, once per used cell after its walls; (x0, z0) is the
  // cell's north-west corner
  void _decor(int gi, int gj, float x0, float z0, BrZone z);
  bool hot_pipe(int gi, int gj);
  void _d_lobby(int gi, int gj, float x0, float z0, BrZone z);
  void _d_party(int gi, int gj, float x0, float z0, BrZone z);
  void _d_garage(int gi, int gj, float x0, float z0, BrZone z);
  void _d_pipes(int gi, int gj, float x0, float z0, BrZone z);
  void _d_station(int gi, int gj, float x0, float z0, BrZone z);
  void _d_office(int gi, int gj, float x0, float z0, BrZone z);
  void _d_hotel(int gi, int gj, float x0, float z0, BrZone z);
  void _d_boiler(int gi, int gj, float x0, float z0, BrZone z);
  void _d_cave(int gi, int gj, float x0, float z0, BrZone z);
  void _d_pool(int gi, int gj, float x0, float z0, BrZone z);
  void _d_hospital(int gi, int gj, float x0, float z0, BrZone z);

  // the output of the chunk being built
  BrChunkData out;
  // Explicit point lights [position, colour with alpha]: each lights only
  // what is emitted after it. Not part of the output.
  std::vector<std::pair<Vec3, Vec4>> lights;

 protected:
  virtual void _gen(BrKey k);

 private:
  BrZone _zone(int gi, int gj);
  BrEdge _edge(int gi, int gj, bool east);
  BrCellLight _cell_light(int gi, int gj);
  bool _opening(BrEdge e, double frac, double y) const;

  BrSurfBuffer& _buf(const std::string& mat) { return out.surf[mat]; }

  std::shared_ptr<const BrLevel> _level;
  std::shared_ptr<const BrLightMap> _lmap;
  BrCellMap<int> _eps;
  SimplexNoise _noise;
  std::vector<std::pair<std::string, int>> _tags;
  BrCellMap<BrZone> _zc{1024};
  BrCellMap<BrEdge> _we{1024};
  BrCellMap<BrEdge> _ws{1024};
  BrCellMap<BrCellLight> _cl{512};
};

}  // namespace quorl
