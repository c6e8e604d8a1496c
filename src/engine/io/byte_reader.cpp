/*
 * Decodes little-endian fields by passing each read through _take, which checks the bounds before
 * _pos moves.
 */
#include "engine/io/byte_reader.h"

#include <bit>

namespace quorl {

bool ByteReader::_take(size_t n) {
  // Comparing n with remaining() instead of adding it to _pos keeps a huge n from wrapping around.
  if (!_ok || n > remaining()) {
    _ok = false;
    return false;
  }
  return true;
}

uint8_t ByteReader::u8() {
  if (!_take(1)) return 0;
  return _data[_pos++];
}

uint16_t ByteReader::u16() {
  if (!_take(2)) return 0;
  uint16_t v = static_cast<uint16_t>(_data[_pos] | (_data[_pos + 1] << 8));
  _pos += 2;
  return v;
}

uint32_t ByteReader::u32() {
  if (!_take(4)) return 0;
  uint32_t v = 0;
  // Highest byte first: 01 02 00 00 gives 0x201, 513.
  for (int k = 3; k >= 0; --k) v = (v << 8) | _data[_pos + static_cast<size_t>(k)];
  _pos += 4;
  return v;
}

float ByteReader::f32() { return std::bit_cast<float>(u32()); }

bool ByteReader::skip(size_t n) {
  if (!_take(n)) return false;
  _pos += n;
  return true;
}

std::vector<uint8_t> ByteReader::bytes(size_t n) {
  if (!_take(n)) return {};
  std::vector<uint8_t> out(_data + _pos, _data + _pos + n);
  _pos += n;
  return out;
}

}  // namespace quorl
