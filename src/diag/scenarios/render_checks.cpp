/*
 * Supplies the viewpoints, layouts and measurements behind the render and asset checks, working on
 * what it is handed. split_list and listed belong together: an empty list selects everything, and
 * mapshot_views filters by that rule. gallery_pages fixes the row count that gallery_slot needs to
 * centre a page. map_summary rates spawns and the door by their distance to the navigation grid,
 * and tree_triangles adds up mesh_triangles over a node and its descendants.
 */
#include "diag/scenarios/render_checks.h"

#include "core/bots/nav_grid.h"
#include "core/config/g.h"
#include "engine/mesh/mesh.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>

namespace quorl {

// A pose is an offset to the right and ahead, a yaw added to the view's, and a stance; a yaw of PI
// faces the camera. Tester::_arena compares the names "ads" and "fx", so renaming those changes
// what happens in them.
const std::vector<ArenaView> ARENA_VIEWS = {
    {"yard", {-28.0f, 0.1f, 6.0f}, -PI / 2.0f + 0.12f, 0.04f, {}},
    {"lane", {-21.0f, 0.1f, -11.6f}, -PI / 2.0f + 0.38f, 0.06f, {}},
    {"warehouse", {-8.6f, 0.1f, -3.6f}, -PI / 2.0f - 0.35f, 0.1f, {}},
    {"barrier", {-4.2f, 0.1f, -9.2f}, 0.15f, -0.12f, {}},
    {"pumphouse", {21.0f, 0.1f, -19.0f}, -0.18f, 0.02f, {}},
    {"soldiers",
     {-22.0f, 0.1f, 6.5f},
     -PI / 2.0f,
     0.0f,
     {{{-0.6f, 3.2f}, PI, 0}, {{1.6f, 5.5f}, 0.6f * PI, 0}, {{-2.2f, 7.0f}, 1.3f * PI, 1}}},
    {"cranes", {-2.0f, 0.1f, -9.0f}, 0.25f, 0.32f, {}},
    {"ads", {-28.0f, 0.1f, 6.0f}, -PI / 2.0f + 0.12f, 0.02f, {}},
    {"fx", {-20.5f, 0.1f, 6.5f}, PI / 2.0f - 0.35f, -0.05f, {}},
    {"closeup", {-22.0f, 0.1f, 6.5f}, -PI / 2.0f, -0.05f, {{{0.1f, 1.9f}, PI + 0.5f, 0}, {{-1.3f, 3.4f}, PI / 2.0f, 1}}},
};

std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> out;
  size_t b = 0;
  while (b <= text.size()) {
    size_t e = text.find(',', b);
    if (e == std::string_view::npos) e = text.size();
    // Empty pieces are dropped but spaces stay: "a,, b" gives "a" and " b".
    if (e > b) out.emplace_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

bool listed(const std::vector<std::string>& only, std::string_view name) {
  return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
}

Vec3 pose_position(const Vec3& view, float view_yaw, const Vec2& off) {
  const float c = std::cos(view_yaw), s = std::sin(view_yaw);
  const Vec3 right(c, 0.0f, -s);
  const Vec3 forward(-s, 0.0f, -c);
  // With yaw -PI / 2, forward is +x and right is +z, so offset (-0.6, 3.2) from (-22, 0.1, 6.5)
  // lands at (-18.8, 0.1, 5.9).
  return view + right * off.x + forward * off.y;
}

std::vector<MapShot> mapshot_views(const Vec3& size, const std::vector<std::string>& only) {
  const float sx = size.x, sz = size.z;
  // Positions scale with the arena; a 60 by 40 one puts "over" at (-25.2, 37.2, 30).
  const std::vector<MapShot> all = {
      {"over", {-0.42f * sx, 0.62f * std::max(sx, sz), 0.75f * sz}, {0.0f, 0.0f, 0.0f}},
      {"mid", {-0.36f * sx, 1.7f, 0.6f}, {0.0f, 1.4f, 0.0f}},
      {"north", {-0.3f * sx, 1.7f, -0.33f * sz}, {0.2f * sx, 1.4f, -0.25f * sz}},
      {"south", {-0.3f * sx, 1.7f, 0.33f * sz}, {0.2f * sx, 1.4f, 0.25f * sz}},
      {"high", {-0.18f * sx, 5.2f, -0.1f * sz}, {0.3f * sx, 0.5f, 0.1f * sz}},
  };
  std::vector<MapShot> out;
  for (const MapShot& s : all)
    if (listed(only, s.name)) out.push_back(s);
  return out;
}

std::vector<GalleryPage> gallery_pages(int n_ids) {
  std::vector<GalleryPage> pages;
  for (int first = 0; first < n_ids; first += GALLERY_PAGE) {
    GalleryPage p;
    p.first = first;
    p.count = std::min(GALLERY_PAGE, n_ids - first);
    // Two guns share a row, so an odd count rounds up: 5 guns take 3 rows.
    p.rows = (p.count + 1) / 2;
    // The lower bound is 1.5975, so a page with few rows is not framed tighter than that.
    p.ortho_size = std::max(static_cast<float>(p.rows) * GALLERY_ROW, 2.84f * 9.0f / 16.0f);
    pages.push_back(p);
  }
  return pages;
}

Vec3 gallery_slot(int i, int rows) {
  const int row = i / 2, col = i % 2;
  // Centres the rows on y = 0: three rows sit at plus one, zero and minus one GALLERY_ROW.
  const float top = 0.5f * static_cast<float>(rows - 1) * GALLERY_ROW;
  // A gun reaches further toward its muzzle (-z) than toward its stock.
  return {0.0f, top - static_cast<float>(row) * GALLERY_ROW, col == 0 ? 1.05f : -0.5f};
}

MapSummary map_summary(const NavGrid* nav, const std::array<std::vector<Vec3>, 2>& spawns, const Vec3& door_pos,
                       const std::function<bool(const Vec3& feet)>& blocked) {
  MapSummary s;
  const bool grid = nav && !nav->empty();
  // The distance to the nearest grid point, 99 when there is none.
  auto dist_to_grid = [&](const Vec3& p) {
    const int64_t id = grid ? nav->nearest(p) : -1;
    return id >= 0 ? glm::length(nav->astar.get_point_position(id) - p) : 99.0f;
  };
  for (int side = 0; side < 2; ++side) {
    for (const Vec3& sp : spawns[static_cast<size_t>(side)]) {
      const bool b = blocked && blocked(sp);
      const float d = dist_to_grid(sp);
      // With no usable grid the distance is 99, so every spawn is listed as bad.
      if (b || d > 1.6f) s.bad.push_back({side, sp, b, d});
    }
  }
  if (nav) s.total = static_cast<int>(nav->astar.get_point_count());
  if (grid) {
    s.nav = static_cast<int>(nav->points.size());
    // Starts far below any floor so that points under y = 0 still count; the grid is not empty
    // here, so a real height replaces it.
    s.top = -1e9f;
    for (const Vec3& p : nav->points) {
      if (p.y > 2.4f) ++s.upper;
      s.top = std::max(s.top, p.y);
    }
    // The path joins the fourth spawn of each side, so both lists need at least four; otherwise
    // s.path is left as it was.
    if (spawns[0].size() >= 4 && spawns[1].size() >= 4)
      s.path = static_cast<int>(nav->find_path(spawns[0][3], spawns[1][3]).size());
  }
  s.door_dist = dist_to_grid(door_pos - Vec3(0.0f, 1.1f, 0.0f));
  return s;
}

int64_t mesh_triangles(const Mesh& mesh) {
  int64_t n = 0;
  for (const MeshSurface& s : mesh.surfaces())
    n += static_cast<int64_t>(s.indices.empty() ? s.positions.size() : s.indices.size()) / 3;
  return n;
}

int64_t tree_triangles(const Node& node) {
  int64_t n = 0;
  // A mesh used by several instances is counted once for each of them.
  if (const auto* mi = dynamic_cast<const MeshInstance3D*>(&node); mi && mi->mesh()) n += mesh_triangles(*mi->mesh());
  for (size_t i = 0; i < node.child_count(); ++i) n += tree_triangles(*node.child(i));
  return n;
}

// Keeps the order and repeats of `wanted`, and appends to `unknown` without clearing it.
std::vector<std::string> known_weapons(const std::vector<std::string>& wanted, std::vector<std::string>& unknown) {
  std::vector<std::string> out;
  for (const std::string& w : wanted) {
    if (G::weapon_index(w) >= 0)
      out.push_back(w);
    else
      unknown.push_back(w);
  }
  return out;
}

}  // namespace quorl
