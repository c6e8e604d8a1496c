/*
 * Appends multi-byte values lowest byte first, whatever the host's byte order, which is the layout
 * ByteReader reads back.
 */
#include "engine/io/byte_writer.h"

#include <bit>
#include <cstring>

namespace quorl {

void ByteWriter::u16(uint16_t v) {
  _bytes.push_back(static_cast<uint8_t>(v & 0xFFu));
  _bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::u32(uint32_t v) {
  // 0x01020304 goes out as 04 03 02 01.
  for (int s = 0; s < 32; s += 8) _bytes.push_back(static_cast<uint8_t>((v >> s) & 0xFFu));
}

void ByteWriter::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void ByteWriter::bytes(const uint8_t* data, size_t size) {
  if (size == 0 || data == nullptr) return;
  _bytes.insert(_bytes.end(), data, data + size);
}

}  // namespace quorl
