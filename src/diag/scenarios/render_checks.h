// The layouts of the render and asset checks as pure functions and tables:
// the arena viewpoints with their soldier poses, the overview cameras of any
// arena, the gun gallery's pages and slots, triangle counts and the filter
// that keeps command-line weapon ids to the known ones.
#pragma once

#include "engine/math/math.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class Mesh;
class NavGrid;
class Node;

struct ArenaPose {
  Vec2 off;       // (right, forward) from the view
  float yaw_add;  // added to the view's yaw
  int stance;
};

struct ArenaView {
  const char* name;
  Vec3 pos;
  float yaw;
  float pitch;
  std::vector<ArenaPose> poses;
};

extern const std::vector<ArenaView> ARENA_VIEWS;

// A comma list without empty entries.
std::vector<std::string> split_list(std::string_view text);
// Whether `name` is one of `only`; everything is when `only` is empty.
bool listed(const std::vector<std::string>& only, std::string_view name);

// Where a pose stands: view + right * x + forward * y, yaw 0 facing -z.
Vec3 pose_position(const Vec3& view, float view_yaw, const Vec2& off);

struct MapShot {
  std::string name;
  Vec3 from;
  Vec3 at;
};
// The overview cameras for an arena of bounds size (sx, _, sz), in order
// "over", "mid", "north", "south", "high", kept to `only` when it has names.
std::vector<MapShot> mapshot_views(const Vec3& bounds_size, const std::vector<std::string>& only);

struct GalleryPage {
  int first = 0;  // index of its first id
  int count = 0;
  int rows = 0;
  float ortho_size = 0.0f;
};
constexpr int GALLERY_PAGE = 8;
constexpr float GALLERY_ROW = 0.42f;
std::vector<GalleryPage> gallery_pages(int n_ids);
// Position of the `i`-th gun of a page of `rows` rows: two columns side by
// side along z, rows top down, centred on the origin in height.
Vec3 gallery_slot(int i, int rows);

// What the map check finds before the bots move. A spawn is bad when a
// body there is blocked or the nearest grid point is more than 1.6 m away
// (99 without one).
struct BadSpawn {
  int side;
  Vec3 pos;
  bool blocked;
  float nav_dist;
};
struct MapSummary {
  int nav = 0;    // main-set points
  int total = 0;  // every probed floor
  int upper = 0;  // points above 2.4 m
  float top = 0.0f;
  int path = 0;  // points on the path between spawn 3 of each side, 0 without one
  float door_dist = 99.0f;
  std::vector<BadSpawn> bad;
};
MapSummary map_summary(const NavGrid* nav, const std::array<std::vector<Vec3>, 2>& spawns, const Vec3& door_pos,
                       const std::function<bool(const Vec3& feet)>& blocked);

// Index count / 3, or vertex count / 3 without indices, over the surfaces.
int64_t mesh_triangles(const Mesh& mesh);
// The same summed over every mesh instance at or below `node`.
int64_t tree_triangles(const Node& node);

// The ids of `wanted` that are weapon ids, in the given order; the others
// go to `unknown`.
std::vector<std::string> known_weapons(const std::vector<std::string>& wanted, std::vector<std::string>& unknown);

}  // namespace quorl
