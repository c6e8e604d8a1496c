/*
 * Reduces a chunk to one 64-bit number by feeding its fields, in a fixed order, through a running
 * hash. The small helpers all end in byte(), which alone changes the state, so the result depends
 * on order as well as on values. A new chunk field affects the digest only once it is fed in here.
 */
#include "explore/grid/br_chunk_data.h"

#include <cmath>

namespace quorl {

namespace {

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void byte(uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  }
  void i64(int64_t v) {
    // Bytes are taken low first by shifting, not by reading memory, so the result does not depend
    // on the machine's byte order.
    for (int k = 0; k < 8; ++k) byte(uint8_t(uint64_t(v) >> (8 * k)));
  }
  // 1.23456 becomes 12346, so differences that round away leave the digest unchanged. Infinity and
  // NaN have no integer form and share one marker value.
  void real(double v) { i64(std::isfinite(v) ? std::llround(v * 1e4) : INT64_MIN); }
  void str(const std::string& s) {
    i64(int64_t(s.size()));
    for (char c : s) byte(uint8_t(c));
  }
  template <int N>
  void vec(const glm::vec<N, float>& v) {
    for (int k = 0; k < N; ++k) real(v[k]);
  }
  void xf(const Transform& t) {
    for (int k = 0; k < 3; ++k) vec(t.basis.m[k]);
    vec(t.origin);
  }
};

}  // namespace

uint64_t br_chunk_hash(const BrChunkData& d) {
  Fnv f;
  f.i64(int64_t(d.surf.size()));
  for (const auto& [k, b] : d.surf) {
    f.str(k);
    f.i64(int64_t(b.v.size()));
    for (const Vec3& v : b.v) f.vec(v);
    for (const Vec3& v : b.n) f.vec(v);
    for (const Vec4& v : b.c) f.vec(v);
    for (uint32_t i : b.i) f.i64(i);
    for (const Vec2& v : b.uv) f.vec(v);
  }
  f.i64(int64_t(d.shapes.size()));
  for (const BrShape& s : d.shapes) {
    f.xf(s.xf);
    f.vec(s.size);
  }
  f.i64(int64_t(d.exits.size()));
  for (const BrExitPoint& e : d.exits) {
    f.vec(e.pos);
    f.i64(e.exit);
    f.real(e.r.value_or(-1.0f));
  }
  f.i64(int64_t(d.inst.size()));
  for (const auto& [k, list] : d.inst) {
    f.str(k);
    f.i64(int64_t(list.size()));
    for (const BrInstance& i : list) {
      f.xf(i.xf);
      f.vec(i.col);
    }
  }
  f.i64(int64_t(d.lamps.size()));
  for (const BrLampDef& l : d.lamps) {
    f.vec(l.pos);
    f.vec(l.col);
    f.real(l.energy);
    f.real(l.range);
    f.str(l.mode);
    f.vec(l.ext);
  }
  f.i64(int64_t(d.fallers.size()));
  for (const BrFallerDef& l : d.fallers) {
    f.vec(l.pos);
    f.vec(l.size);
  }
  f.vec(d.hmap.centre);
  f.i64(d.hmap.m);
  for (float h : d.hmap.heights) f.real(h);
  return f.h;
}

}  // namespace quorl
