// ByteReader: reads fixed little-endian fields from bytes that came from
// outside. A read past the end touches nothing, yields 0 and marks the reader
// failed for good, so a decoder can read a whole layout and test ok() once.
// The reader does not own the bytes; they must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorl {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : _data(data), _size(data ? size : 0) {}
  explicit ByteReader(const std::vector<uint8_t>& b) : ByteReader(b.data(), b.size()) {}

  // fields
  uint8_t u8();
  int8_t i8() { return static_cast<int8_t>(u8()); }
  uint16_t u16();
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32();
  float f32();  // may be NaN or infinite: the caller checks
  // Moves past n bytes; fails (and stays put) when fewer remain.
  bool skip(size_t n);
  // The next n bytes, or nothing (and failed) when fewer remain.
  std::vector<uint8_t> bytes(size_t n);

  // state
  bool ok() const { return _ok; }
  size_t pos() const { return _pos; }
  size_t remaining() const { return _size - _pos; }
  bool at_end() const { return _pos == _size; }
  // The bytes from the read position to the end.
  const uint8_t* cursor() const { return _data + _pos; }

 private:
  bool _take(size_t n);

  const uint8_t* _data;
  size_t _size;
  size_t _pos = 0;
  bool _ok = true;
};

}  // namespace quorl
