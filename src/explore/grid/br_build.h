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

 private:
  BrZone _zone(int gi, int gj);
  BrEdge _edge(int gi, int gj, bool east);
  BrCellLight _cell_light(int gi, int gj);
  bool _opening(BrEdge e, double frac, double y) const;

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
