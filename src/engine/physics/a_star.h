// AStar: shortest paths over a graph of 3D points with weighted links. The
// cost of a step is its straight-line length times the weight of the point it
// enters; the estimate to the goal is the straight-line distance (exact for
// weights of at least 1). Paths of equal cost are chosen the same way every
// time: the open point with the lowest estimate wins, then the lower id.
// The navigation grid of the bots is built on it.
//
// Searches run on a packed copy of the graph, made again after a change, and
// reuse their scratch tables: one query at a time per AStar.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <map>
#include <vector>

namespace quorl {

class AStar {
 public:
  // graph; ids are any non-negative integers
  // Adds or moves a point; false for a negative id, a non-finite position or
  // a weight that is not finite or below 0.
  bool add_point(int64_t id, const Vec3& pos, float weight = 1.0f);
  bool remove_point(int64_t id);  // with its links
  bool has_point(int64_t id) const { return _points.count(id) != 0; }
  Vec3 get_point_position(int64_t id) const;  // zero for an unknown id
  float get_point_weight(int64_t id) const;   // 0 for an unknown id
  size_t get_point_count() const { return _points.size(); }
  std::vector<int64_t> get_point_ids() const;  // ascending
  void clear() {
    _points.clear();
    _packed_ok = false;
  }

  // links; connecting an unknown id or a point to itself does nothing
  void connect_points(int64_t a, int64_t b, bool bidirectional = true);
  void disconnect_points(int64_t a, int64_t b, bool bidirectional = true);
  // Whether a leads to b (or either way when `bidirectional` is false).
  bool are_points_connected(int64_t a, int64_t b, bool bidirectional = true) const;
  std::vector<int64_t> get_point_connections(int64_t id) const;  // ascending

  // queries
  // The nearest point by straight-line distance (lowest id among equals); -1
  // without points.
  int64_t get_closest_point(const Vec3& pos) const;
  // Points from `from` to `to`, both included; empty when either is unknown
  // or `to` cannot be reached.
  std::vector<int64_t> get_id_path(int64_t from, int64_t to) const;
  std::vector<Vec3> get_point_path(int64_t from, int64_t to) const;
  // Builds the search tables now rather than at the first search after a
  // change (a graph built once and searched in play).
  void pack() const {
    if (!_packed_ok) _pack();
  }

 private:
  struct Point {
    Vec3 pos{0.0f};
    float weight = 1.0f;
    std::vector<int64_t> out;  // ascending
  };
  std::map<int64_t, Point> _points;

  // The graph packed by index (ascending id), links as index ranges, and the
  // per-point search state; a point's state counts only when its stamp is
  // the current search's. What a search reads and writes of a point it
  // reaches sits in one 32-byte record, so two share a cache line and a
  // point never straddles two.
  void _pack() const;
  // Searches from `from` to `to`: the index of `to`, its way back to `from`
  // in came_from, or NONE when there is no path (or no such point).
  static constexpr uint32_t NONE = UINT32_MAX;
  uint32_t _search(int64_t from, int64_t to) const;
  uint32_t _index_of(int64_t id) const;
  template <class T, class Of>
  std::vector<T> _path(uint32_t goal, Of of) const;
  struct alignas(32) Packed {
    Vec3 pos{0.0f};
    uint32_t first = 0;  // links: _link[first .. next point's first)
    double g = 0.0;
    uint32_t came_from = 0;
    // serial * 2 of the search that last reached it, plus 1 once closed
    uint32_t stamp = 0;
  };
  static_assert(sizeof(Packed) == 32);
  mutable bool _packed_ok = false;
  mutable bool _dense = false;         // ids are 0 .. n-1: an id is its index
  mutable std::vector<int64_t> _ids;   // by index
  mutable std::vector<Packed> _node;  // one past the last point: its first ends the links
  // by index; empty when every weight is 1 (a step then costs its length)
  mutable std::vector<float> _weight;
  mutable std::vector<uint32_t> _link;
  mutable uint32_t _serial = 0;
  // Indices ascend with ids, so the lower index is the lower id.
  struct Open {
    double f;
    uint32_t at;
    bool operator>(const Open& o) const { return f != o.f ? f > o.f : at > o.at; }
  };
  mutable std::vector<Open> _open;
};

}  // namespace quorl
