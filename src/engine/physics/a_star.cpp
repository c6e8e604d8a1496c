/*
 * Graph edits work on an ordered map of points, each holding a sorted list of the ids it leads to,
 * and mark the packed tables stale. A path query rebuilds stale tables, turns both ids into
 * indices, runs the search over those indices and then follows came_from back from the goal. Even
 * the const path queries write the mutable tables, so two of them must not overlap on one object.
 */
#include "engine/physics/a_star.h"

#include <algorithm>
#include <functional>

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
  // Finite input keeps NaN out of the costs, which would break the heap's ordering; negative ids
  // are refused because get_closest_point answers -1 for "none".
  if (id < 0 || !is_finite(pos) || !std::isfinite(weight) || weight < 0.0f) return false;
  // Finds or creates the entry, so moving an existing point keeps its links.
  Point& p = _points[id];
  p.pos = pos;
  p.weight = weight;
  _packed_ok = false;
  return true;
}

bool AStar::remove_point(int64_t id) {
  auto it = _points.find(id);
  if (it == _points.end()) return false;
  _points.erase(it);
  // Links are stored only at their source, so any point may lead here. A leftover id would make
  // the lower_bound in _pack yield another point's index, or the end record's.
  for (auto& [other, p] : _points) erase_sorted(p.out, id);
  _packed_ok = false;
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
  _packed_ok = false;
}

void AStar::disconnect_points(int64_t a, int64_t b, bool bidirectional) {
  auto ia = _points.find(a), ib = _points.find(b);
  if (ia == _points.end() || ib == _points.end()) return;
  erase_sorted(ia->second.out, b);
  if (bidirectional) erase_sorted(ib->second.out, a);
  _packed_ok = false;
}

bool AStar::are_points_connected(int64_t a, int64_t b, bool bidirectional) const {
  auto ia = _points.find(a), ib = _points.find(b);
  if (ia == _points.end() || ib == _points.end()) return false;
  bool ab = std::binary_search(ia->second.out.begin(), ia->second.out.end(), b);
  // With `bidirectional` true only a to b is tested; the reverse link is not required.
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

void AStar::_pack() const {
  const size_t n = _points.size();
  _ids.clear();
  _node.clear();
  _weight.clear();
  _link.clear();
  _ids.reserve(n);
  _node.reserve(n + 1);
  bool unit = true;
  for (const auto& [id, p] : _points) {
    // All ids must be listed before the second pass, because a link may lead to a higher id.
    _ids.push_back(id);
    unit = unit && p.weight == 1.0f;
  }
  if (!unit) _weight.reserve(n);
  // ids ascend in both, so a link's index is a binary search away
  for (const auto& [id, p] : _points) {
    Packed k;
    k.pos = p.pos;
    // With links 0 to 1, 0 to 2 and 2 to 0, `first` becomes 0, 2, 2 and the end record 3; point 1
    // gets the empty range 2 to 2.
    k.first = static_cast<uint32_t>(_link.size());
    _node.push_back(k);
    if (!unit) _weight.push_back(p.weight);
    for (int64_t next : p.out)
      _link.push_back(static_cast<uint32_t>(std::lower_bound(_ids.begin(), _ids.end(), next) - _ids.begin()));
  }
  Packed end;
  end.first = static_cast<uint32_t>(_link.size());
  _node.push_back(end);
  // unique, ascending and not negative: dense exactly when the last is n - 1
  _dense = n == 0 || _ids.back() == static_cast<int64_t>(n - 1);
  // Fresh records carry stamp 0, and the first search stamps with 2 and 3, so none looks visited.
  _serial = 0;
  _packed_ok = true;
}

uint32_t AStar::_index_of(int64_t id) const {
  if (_dense) return id >= 0 && static_cast<uint64_t>(id) < _ids.size() ? static_cast<uint32_t>(id) : NONE;
  const auto it = std::lower_bound(_ids.begin(), _ids.end(), id);
  return it != _ids.end() && *it == id ? static_cast<uint32_t>(it - _ids.begin()) : NONE;
}

uint32_t AStar::_search(int64_t from, int64_t to) const {
  pack();
  const uint32_t s = _index_of(from), t = _index_of(to);
  if (s == NONE || t == NONE) return NONE;
  if (s == t) {
    // This exit skips the stamping, so an old came_from must be cut here or _path would walk on
    // into an earlier search's way.
    _node[t].came_from = NONE;
    return t;
  }
  if (++_serial > UINT32_MAX / 2) {  // wrapped: no stamp may look current
    for (Packed& k : _node) k.stamp = 0;
    _serial = 1;
  }
  // Serial 3 gives 6 and 7, above every stamp left by searches before it; the limit above keeps
  // serial * 2 + 1 within 32 bits.
  const uint32_t reached = _serial * 2, closed = reached + 1;
  const Vec3 goal_pos = _node[t].pos;
  const bool unit = _weight.empty();
  _open.clear();
  Packed& start = _node[s];
  start.stamp = reached;
  start.g = 0.0;
  start.came_from = NONE;
  _open.push_back({distance(start.pos, goal_pos), s});
  while (!_open.empty()) {
    std::pop_heap(_open.begin(), _open.end(), std::greater<Open>());
    const Open cur = _open.back();
    _open.pop_back();
    const uint32_t c = cur.at;
    Packed& here = _node[c];
    // A point is pushed again when a cheaper way to it turns up, and the older entry stays in the
    // heap; this drops it once the point is closed.
    if (here.stamp == closed) continue;
    here.stamp = closed;
    // Ends when the goal is taken from the heap, not when first reached, since a cheaper way to it
    // may still be open.
    if (c == t) break;
    const Vec3 cpos = here.pos;
    const double g_here = here.g;
    const uint32_t links_begin = here.first, links_end = _node[c + 1].first;
    // A search is mostly waits on records not yet in cache: ask for all of
    // this point's neighbours at once.
    for (uint32_t k = links_begin; k < links_end; ++k) __builtin_prefetch(&_node[_link[k]]);
    for (uint32_t k = links_begin; k < links_end; ++k) {
      const uint32_t nx = _link[k];
      Packed& next = _node[nx];
      // times 1 is exact: unit weights need not be read
      const double w = unit ? 1.0 : static_cast<double>(_weight[nx]);
      // The weight is that of the point entered: a step of length 3 into weight 2 costs 6, and the
      // way back into weight 1 costs 3.
      const double g = g_here + distance(cpos, next.pos) * w;
      // The stamp is tested before `g` is read, because an unstamped record still holds the cost
      // of an older search. Closed points are never reopened.
      if (next.stamp != reached && next.stamp != closed) {
        next.stamp = reached;
      } else if (next.stamp == closed || g >= next.g) {
        continue;
      }
      next.g = g;
      next.came_from = c;
      _open.push_back({g + distance(next.pos, goal_pos), nx});
      std::push_heap(_open.begin(), _open.end(), std::greater<Open>());
    }
  }
  // If the heap ran empty first, the goal was never closed.
  return _node[t].stamp == closed ? t : NONE;
}

// The way back is walked twice, to size the path and then to fill it from
// its end: one allocation, no reversal.
template <class T, class Of>
std::vector<T> AStar::_path(uint32_t goal, Of of) const {
  // A goal of NONE leaves n at 0 and the path empty. For three points n is 3, and the second walk
  // fills slots 2, 1 and 0.
  size_t n = 0;
  for (uint32_t i = goal; i != NONE; i = _node[i].came_from) ++n;
  std::vector<T> path(n);
  for (uint32_t i = goal; i != NONE; i = _node[i].came_from) path[--n] = of(i);
  return path;
}

std::vector<int64_t> AStar::get_id_path(int64_t from, int64_t to) const {
  // The lambda reads _ids only inside _path, after _search has brought the tables up to date.
  return _path<int64_t>(_search(from, to), [this](uint32_t i) { return _ids[i]; });
}

std::vector<Vec3> AStar::get_point_path(int64_t from, int64_t to) const {
  return _path<Vec3>(_search(from, to), [this](uint32_t i) { return _node[i].pos; });
}

}  // namespace quorl
