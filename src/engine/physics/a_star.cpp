#include "engine/physics/a_star.h"

#include <algorithm>
#include <queue>
#include <unordered_map>

namespace quorl {

namespace {

double distance(const Vec3& a, const Vec3& b) {
  double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
         dz = static_cast<double>(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void insert_sorted(std::vector<int64_t>& v, int64_t id) {
  auto it = std::lower_bound(v.begin(), v.end(), id);
  if (it == v.end() || *it != id) v.insert(it, id);
}

void erase_sorted(std::vector<int64_t>& v, int64_t id) {
  auto it = std::lower_bound(v.begin(), v.end(), id);
  if (it != v.end() && *it == id) v.erase(it);
}

}  // namespace

bool AStar::add_point(int64_t id, const Vec3& pos, float weight) {
  if (id < 0 || !is_finite(pos) || !std::isfinite(weight) || weight < 0.0f) return false;
  Point& p = _points[id];
  p.pos = pos;
  p.weight = weight;
  return true;
}

bool AStar::remove_point(int64_t id) {
  auto it = _points.find(id);
  if (it == _points.end()) return false;
  _points.erase(it);
  for (auto& [other, p] : _points) erase_sorted(p.out, id);
  return true;
}

Vec3 AStar::get_point_position(int64_t id) const {
  auto it = _points.find(id);
  return it == _points.end() ? Vec3(0.0f) : it->second.pos;
}

float AStar::get_point_weight(int64_t id) const {
  auto it = _points.find(id);
  return it == _points.end() ? 0.0f : it->second.weight;
}

std::vector<int64_t> AStar::get_point_ids() const {
  std::vector<int64_t> ids;
  ids.reserve(_points.size());
  for (const auto& [id, p] : _points) ids.push_back(id);
  return ids;
}

void AStar::connect_points(int64_t a, int64_t b, bool bidirectional) {
  if (a == b) return;
  auto ia = _points.find(a), ib = _points.find(b);
  if (ia == _points.end() || ib == _points.end()) return;
  insert_sorted(ia->second.out, b);
  if (bidirectional) insert_sorted(ib->second.out, a);
}

void AStar::disconnect_points(int64_t a, int64_t b, bool bidirectional) {
  auto ia = _points.find(a), ib = _points.find(b);
  if (ia == _points.end() || ib == _points.end()) return;
  erase_sorted(ia->second.out, b);
  if (bidirectional) erase_sorted(ib->second.out, a);
}

bool AStar::are_points_connected(int64_t a, int64_t b, bool bidirectional) const {
  auto ia = _points.find(a), ib = _points.find(b);
  if (ia == _points.end() || ib == _points.end()) return false;
  bool ab = std::binary_search(ia->second.out.begin(), ia->second.out.end(), b);
  if (ab || bidirectional) return ab;
  return std::binary_search(ib->second.out.begin(), ib->second.out.end(), a);
}

std::vector<int64_t> AStar::get_point_connections(int64_t id) const {
  auto it = _points.find(id);
  return it == _points.end() ? std::vector<int64_t>{} : it->second.out;
}

int64_t AStar::get_closest_point(const Vec3& pos) const {
  int64_t best = -1;
  double best_d = 0.0;
  for (const auto& [id, p] : _points) {
    double d = distance(pos, p.pos);
    if (best < 0 || d < best_d) {
      best = id;
      best_d = d;
    }
  }
  return best;
}

std::vector<int64_t> AStar::get_id_path(int64_t from, int64_t to) const {
  auto start = _points.find(from), goal = _points.find(to);
  if (start == _points.end() || goal == _points.end()) return {};
  if (from == to) return {from};

  struct Open {
    double f;
    int64_t id;
    bool operator>(const Open& o) const { return f != o.f ? f > o.f : id > o.id; }
  };
  struct Visit {
    double g = 0.0;
    int64_t came_from = -1;
    bool closed = false;
  };
  const Vec3 goal_pos = goal->second.pos;
  std::unordered_map<int64_t, Visit> seen;  // looked up only, never iterated
  std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
  seen[from] = {};
  open.push({distance(start->second.pos, goal_pos), from});
  while (!open.empty()) {
    Open cur = open.top();
    open.pop();
    Visit& cv = seen[cur.id];
    if (cv.closed) continue;
    cv.closed = true;
    if (cur.id == to) break;
    const Point& cp = _points.at(cur.id);
    double g_here = cv.g;
    for (int64_t next : cp.out) {
      const Point& np = _points.at(next);
      double g = g_here + distance(cp.pos, np.pos) * static_cast<double>(np.weight);
      auto [it, fresh] = seen.try_emplace(next);
      Visit& nv = it->second;
      if (nv.closed) continue;
      if (!fresh && g >= nv.g) continue;
      nv.g = g;
      nv.came_from = cur.id;
      open.push({g + distance(np.pos, goal_pos), next});
    }
  }
  auto reached = seen.find(to);
  if (reached == seen.end() || !reached->second.closed) return {};
  std::vector<int64_t> path;
  for (int64_t id = to; id != -1; id = seen.at(id).came_from) path.push_back(id);
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<Vec3> AStar::get_point_path(int64_t from, int64_t to) const {
  std::vector<Vec3> out;
  for (int64_t id : get_id_path(from, to)) out.push_back(_points.at(id).pos);
  return out;
}

}  // namespace quorl
