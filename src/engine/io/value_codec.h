// Binary form of Value for the network (MessagePack). A Vec3 is an ext value
// of type VEC3_EXT holding three little-endian float32.
//
// decode() takes bytes from strangers: it checks sizes, counts and depth before
// anything is allocated and refuses anything it would not have written itself
// (binary strings, unknown ext types, non-finite reals, non-text map keys,
// duplicate keys, whole numbers beyond int64, bytes after the value).
#pragma once

#include "engine/core/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorl {

class ValueCodec {
 public:
  static constexpr int8_t VEC3_EXT = 1;
  static constexpr size_t MAX_BYTES = 64 * 1024;  // the transport's packet cap
  static constexpr size_t MAX_DEPTH = 32;         // nested arrays and maps
  static constexpr size_t MAX_ITEMS = 16384;      // entries of one array or map
  static constexpr size_t MAX_STRING_BYTES = MAX_BYTES;

  // Empty when `v` holds a non-finite real (no peer would accept it).
  static std::vector<uint8_t> encode(const Value& v);

  // The value, or nothing when the bytes are malformed or break a limit.
  static std::optional<Value> decode(const uint8_t* data, size_t size);
  static std::optional<Value> decode(const std::vector<uint8_t>& bytes) { return decode(bytes.data(), bytes.size()); }
};

}  // namespace quorl
