// A map from integer cells to small values, by open addressing: one flat
// array, no node per entry, so a lookup allocates nothing and a new entry
// allocates only when the table grows. One owner; not for sharing between
// threads.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quorl {

template <class V>
class BrCellMap {
 public:
  explicit BrCellMap(size_t capacity = 256) { _reset(_round(capacity)); }

  // The value stored for the cell, or null.
  const V* find(int64_t i, int64_t j) const {
    const uint64_t k = _key(i, j);
    for (size_t s = _slot(k);; s = (s + 1) & _mask) {
      const Slot& e = _slots[s];
      if (!e.used) return nullptr;
      if (e.key == k) return &e.value;
    }
  }

  // Stores the value (the cell must not be present yet).
  const V& insert(int64_t i, int64_t j, V v) {
    if ((_count + 1) * 2 > _slots.size()) _grow();
    const uint64_t k = _key(i, j);
    size_t s = _slot(k);
    while (_slots[s].used) s = (s + 1) & _mask;
    _slots[s] = Slot{k, std::move(v), true};
    ++_count;
    return _slots[s].value;
  }

  size_t size() const { return _count; }
  void clear() {
    for (auto& s : _slots) s.used = false;
    _count = 0;
  }

 private:
  struct Slot {
    uint64_t key = 0;
    V value{};
    bool used = false;
  };

  static uint64_t _key(int64_t i, int64_t j) {
    return (uint64_t(uint32_t(int32_t(i))) << 32) | uint64_t(uint32_t(int32_t(j)));
  }
  size_t _slot(uint64_t k) const {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return size_t(k) & _mask;
  }
  static size_t _round(size_t n) {
    size_t c = 16;
    while (c < n) c <<= 1;
    return c;
  }
  void _reset(size_t cap) {
    _slots.assign(cap, Slot{});
    _mask = cap - 1;
    _count = 0;
  }
  void _grow() {
    std::vector<Slot> old = std::move(_slots);
    _reset(old.size() * 2);
    for (auto& e : old)
      if (e.used) {
        size_t s = _slot(e.key);
        while (_slots[s].used) s = (s + 1) & _mask;
        _slots[s] = std::move(e);
        ++_count;
      }
  }

  std::vector<Slot> _slots;
  size_t _mask = 0;
  size_t _count = 0;
};

}  // namespace quorl
