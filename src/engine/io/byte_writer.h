// ByteWriter: builds a packet of fixed little-endian fields. Reals are
// written as IEEE 754 single precision, whole numbers in the width asked for
// (the caller has already brought them into range).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorl {

class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(size_t reserve) { _bytes.reserve(reserve); }

  // fields
  void u8(uint8_t v) { _bytes.push_back(v); }
  void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
  void u16(uint16_t v);
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v);
  void f32(float v);
  void bytes(const uint8_t* data, size_t size);
  void bytes(const std::vector<uint8_t>& b) { bytes(b.data(), b.size()); }

  // result
  size_t size() const { return _bytes.size(); }
  const std::vector<uint8_t>& data() const { return _bytes; }
  std::vector<uint8_t> take() { return std::move(_bytes); }

 private:
  std::vector<uint8_t> _bytes;
};

}  // namespace quorl
