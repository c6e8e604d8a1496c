// RingBuffer: the newest N values, oldest first. A push when full drops the
// oldest without moving the others, so a history written every step costs
// one slot's write however long it is.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

namespace quorl {

template <class T, size_t N>
class RingBuffer {
  static_assert(N > 0);

 public:
  RingBuffer() = default;
  // Keeps the newest N of the values.
  RingBuffer(std::initializer_list<T> values) {
    for (const T& v : values) push_back(v);
  }

  static constexpr size_t capacity() { return N; }
  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  void clear() { _head = _size = 0; }

  void push_back(const T& v) {
    if (_size < N) {
      _slots[(_head + _size) % N] = v;
      ++_size;
    } else {
      _slots[_head] = v;
      _head = (_head + 1) % N;
    }
  }

  // 0 is the oldest.
  const T& operator[](size_t i) const { return _slots[(_head + i) % N]; }
  T& operator[](size_t i) { return _slots[(_head + i) % N]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[_size - 1]; }

 private:
  // The counts first: every access reads them, next to whatever the owner
  // keeps before the buffer, and a push then reads one slot more.
  size_t _head = 0;
  size_t _size = 0;
  std::array<T, N> _slots{};
};

}  // namespace quorl
