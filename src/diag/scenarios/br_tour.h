// What the exploration runs decide without the world: the viewpoint table of
// the level tour, the grid and point searches over a fake or live query, the
// Level "!" steering, the run arguments "levels" and "only", and the
// screenshot names. Pure: no tree, no match, no driver.
#pragma once

#include "engine/math/math.h"
#include "explore/grid/br_chunk_data.h"
#include "explore/grid/br_zone.h"
#include "explore/levels/br_exit_def.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl {

// A tour viewpoint; y is relative to the exploration floor.
struct BrView {
  std::optional<Vec3> pos;   // none: keep the arrival point
  std::optional<float> yaw;  // none: the most open direction
  float pitch = 0.0f;
  std::string tag;
};

// A viewpoint on the first cell of a zone in square rings 1..rings around
// cell (0, 0), at the cell centre, y 0.1. `every` > 1 keeps cells whose gi
// and gj are its multiples.
struct BrViewSearch {
  BrZone zone;
  int rings;
  int every;
  std::optional<float> yaw;
  const char* tag;
};

struct BrViewRow {
  const char* level;
  bool replace;  // the row's views stand instead of the default one
  std::vector<BrView> views;
  std::vector<BrViewSearch> searches;  // after the fixed views
};

extern const std::vector<BrViewRow> BR_VIEWS;

// The first cell of square rings 1..rings around (0, 0) for which `hit`
// holds: r from 1 up, gi from -r in the outer loop, gj from -r in the inner.
std::optional<std::pair<int, int>> br_ring_find(int rings, const std::function<bool(int, int)>& hit);

using BrZoneAt = std::function<BrZone(int, int)>;

// The viewpoints of level `id`. `zone` answers the searches (empty: every
// search finds nothing); each search that finds nothing is left out and its
// tag added to `missing`.
std::vector<BrView> br_views(std::string_view id, double cell, const BrZoneAt& zone,
                             std::vector<std::string>* missing = nullptr);

// The first placed point whose exit entry has `tag`, or with an empty tag
// that `kind` and no tag; chunks in the order given.
std::optional<Vec3> br_find_point(std::span<const std::vector<BrExitPoint>* const> chunks,
                                  const std::vector<BrExitDef>& exits, std::string_view tag,
                                  std::string_view kind = "");

// The Level "!" run: the wish (x sideways toward +z, y forward along +x)
// at (x, z) of the 3 m corridor; `side(gi)` is the hash that puts a cell's
// obstacle on one side.
constexpr double BR_RUN_CELL = 3.0;
double br_run_target(double x, const std::function<double(int64_t)>& side);
Vec2 br_run_wish(double x, double z, const std::function<double(int64_t)>& side);

// Run argument "levels": comma list, trimmed, kept to catalogue ids; absent
// means `order`. Each empty or unknown id becomes one error line.
struct BrLevelList {
  std::vector<std::string> ids;
  std::vector<std::string> errors;
};
BrLevelList br_parse_levels(const std::optional<std::string>& text, const std::vector<std::string>& order);

// Run argument "only" of the mechanics run: a whole number 2..18, or
// nothing with a line saying why.
struct BrOnly {
  std::optional<int> step;
  std::string error;
};
BrOnly br_parse_only(const std::optional<std::string>& text);

// Where a run begun at `step` starts and what it travels through first;
// `short_run` sets the short Level "!" before.
struct BrOnlyStart {
  int step = 2;
  std::vector<std::string> travel;
  bool short_run = false;
};
BrOnlyStart br_only_start(int step);

// "lv_" + level id ("!" written "run") + "_" + view tag when there is one.
std::string br_shot_name(std::string_view level, std::string_view tag);

// The creature line-up: three rows of six kinds. Kind `k` (0..5) of a row
// stands from `pos` looking along `yaw` (0 faces -z) in a shallow arc; the
// row number plays no part, each row is posed alone.
extern const std::vector<std::vector<const char*>> BR_ENT_ROWS;
Vec3 br_lineup_pos(const Vec3& pos, float yaw, int k);

}  // namespace quorl
