/*
 * Packs a Value into MessagePack bytes and reads such bytes back under strict limits. encode first
 * refuses a tree that holds a non-finite real, then pack walks the tree into one buffer. decode
 * goes over the input twice: Scanner checks kinds, counts and depth without building anything, and
 * only then does the library unpack objects for to_value to convert. Failure comes back as an
 * empty vector or an empty optional.
 */
#include "engine/io/value_codec.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <msgpack.hpp>

namespace quorl {

namespace {

constexpr size_t VEC3_BYTES = 12;

// Shifting puts the lowest byte first whatever the byte order of the machine. 1.0f has the bits
// 0x3F800000 and goes out as 00 00 80 3F.
void put_f32(char* out, float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

float get_f32(const char* in) {
  uint32_t u = 0;
  // The step through uint8_t matters where char is signed: 0x80 would otherwise widen to
  // 0xFFFFFF80 and set all the higher bits.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << (8 * i);
  float f = 0.0f;
  std::memcpy(&f, &u, 4);
  return f;
}

// `ext` points at the ext type byte, followed by `size - 1` data bytes.
bool read_vec3_ext(const char* ext, uint32_t size, Vec3& out) {
  // The size is tested first, so the reads at offsets 1, 5 and 9 stay within the 13 bytes.
  if (size != VEC3_BYTES + 1 || static_cast<int8_t>(ext[0]) != ValueCodec::VEC3_EXT) return false;
  out = Vec3(get_f32(ext + 1), get_f32(ext + 5), get_f32(ext + 9));
  return is_finite(out);
}

// Walks the whole tree and stops at the first bad real, so one NaN deep inside a map refuses the
// entire value.
bool all_finite(const Value& v) {
  switch (v.type()) {
    case Value::Type::FLOAT: return std::isfinite(v.as_float());
    case Value::Type::VEC3: return is_finite(v.as_vec3());
    case Value::Type::ARRAY:
      for (const Value& item : v.as_array()) {
        if (!all_finite(item)) return false;
      }
      return true;
    case Value::Type::MAP:
      for (const auto& [key, item] : v.as_map()) {
        if (!all_finite(item)) return false;
      }
      return true;
    default: return true;
  }
}

// Always float64 on the wire. The library's pack_double writes whole-valued
// reals as integers (losing the kind and the sign of -0.0), so we write the
// nine bytes ourselves.
void pack_float64(msgpack::sbuffer& buf, double d) {
  uint64_t u = 0;
  std::memcpy(&u, &d, 8);
  char b[9];
  b[0] = static_cast<char>(0xCB);
  // MessagePack wants the highest byte first, the reverse of put_f32. 1.0 has the bits
  // 0x3FF0000000000000, so b becomes CB 3F F0 and six zero bytes.
  for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<char>((u >> (8 * (7 - i))) & 0xFF);
  buf.write(b, sizeof b);
}

// pk must write into this same buf: reals are appended to buf directly and everything else goes
// through pk. The packer holds nothing back, so the bytes stay in order.
void pack(msgpack::sbuffer& buf, msgpack::packer<msgpack::sbuffer>& pk, const Value& v) {
  switch (v.type()) {
    case Value::Type::NIL: pk.pack_nil(); break;
    case Value::Type::BOOL: v.as_bool() ? pk.pack_true() : pk.pack_false(); break;
    case Value::Type::INT: pk.pack_int64(v.as_int()); break;
    case Value::Type::FLOAT: pack_float64(buf, v.as_float()); break;
    case Value::Type::STRING: {
      std::string s = v.as_string();
      pk.pack_str(static_cast<uint32_t>(s.size()));
      pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
      break;
    }
    case Value::Type::VEC3: {
      Vec3 p = v.as_vec3();
      char body[VEC3_BYTES];
      put_f32(body, p.x);
      put_f32(body + 4, p.y);
      put_f32(body + 8, p.z);
      // The header takes three bytes (ext marker, length, type), so a Vec3 costs 15 bytes in all.
      pk.pack_ext(VEC3_BYTES, ValueCodec::VEC3_EXT);
      pk.pack_ext_body(body, VEC3_BYTES);
      break;
    }
    case Value::Type::ARRAY:
      // The count goes out before the items, so exactly that many must follow. This is why a null
      // is packed as nil and not left out.
      pk.pack_array(static_cast<uint32_t>(v.size()));
      for (const Value& item : v.as_array()) pack(buf, pk, item);
      break;
    case Value::Type::MAP:
      pk.pack_map(static_cast<uint32_t>(v.size()));
      for (const auto& [key, item] : v.as_map()) {
        pk.pack_str(static_cast<uint32_t>(key.size()));
        pk.pack_str_body(key.data(), static_cast<uint32_t>(key.size()));
        pack(buf, pk, item);
      }
      break;
  }
}

// First pass over the bytes, allocating nothing: every rule of decode() except
// duplicate keys. Declared element counts are charged against the input size
// (each element takes at least one byte), so a short buffer cannot make the
// second pass reserve more than a few objects per input byte.
class Scanner : public msgpack::null_visitor {
 public:
  explicit Scanner(size_t size) : _budget(size) {}

  // A false from a visit method stops the parse and makes msgpack::parse return false.
  bool visit_nil() { return scalar(); }
  bool visit_boolean(bool) { return scalar(); }
  bool visit_positive_integer(uint64_t v) {
    // INT is signed, so 2^63 and above have no Value.
    return scalar() && v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  }
  bool visit_negative_integer(int64_t) { return scalar(); }
  bool visit_float32(float v) { return scalar() && std::isfinite(v); }
  bool visit_float64(double v) { return scalar() && std::isfinite(v); }
  bool visit_str(const char*, uint32_t size) {
    // Only a text clears the flag, so the value after the key may again be of any accepted kind.
    _in_key = false;
    return size <= ValueCodec::MAX_STRING_BYTES;
  }
  bool visit_bin(const char*, uint32_t) { return false; }
  bool visit_ext(const char* v, uint32_t size) {
    Vec3 p;
    return scalar() && v && read_vec3_ext(v, size, p);
  }
  bool start_array(uint32_t n) { return container(n, n); }
  bool end_array() { return --_depth, true; }
  bool start_map(uint32_t n) { return container(n, 2ull * n); }
  bool start_map_key() { return _in_key = true, true; }
  bool end_map() { return --_depth, true; }

 private:
  // Map keys must be texts.
  bool scalar() { return !_in_key; }
  // `cost`: the input bytes the entries need at least (a map entry is two).
  bool container(uint32_t entries, uint64_t cost) {
    if (_in_key || ++_depth > ValueCodec::MAX_DEPTH) return false;
    // The budget is shared by the whole message and not given back. In a 10-byte input, an array
    // claiming 8 entries leaves 2, and an inner array claiming 3 is refused. Comparing before
    // subtracting keeps the unsigned budget from wrapping.
    if (entries > ValueCodec::MAX_ITEMS || cost > _budget) return false;
    _budget -= cost;
    return true;
  }

  size_t _budget;
  size_t _depth = 0;
  bool _in_key = false;
};

std::optional<Value> to_value(const msgpack::object& o, size_t depth) {
  // The root is at depth 0, so a leaf inside 32 nested arrays is at depth 32 and still passes, in
  // step with Scanner.
  if (depth > ValueCodec::MAX_DEPTH) return std::nullopt;
  switch (o.type) {
    case msgpack::type::NIL: return Value();
    case msgpack::type::BOOLEAN: return Value(o.via.boolean);
    case msgpack::type::POSITIVE_INTEGER:
      if (o.via.u64 > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return Value(static_cast<int64_t>(o.via.u64));
    case msgpack::type::NEGATIVE_INTEGER: return Value(o.via.i64);
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      if (!std::isfinite(o.via.f64)) return std::nullopt;
      // The library widens a float32 into f64 as well, so one field serves both kinds.
      return Value(o.via.f64);
    case msgpack::type::STR: return Value(std::string(o.via.str.ptr, o.via.str.size));
    case msgpack::type::EXT: {
      Vec3 p;
      // ext.size leaves out the type byte although ext.ptr points at it; the + 1 gives
      // read_vec3_ext the size it expects.
      if (!o.via.ext.ptr || !read_vec3_ext(o.via.ext.ptr, o.via.ext.size + 1, p)) return std::nullopt;
      return Value(p);
    }
    case msgpack::type::ARRAY: {
      Value::Array a;
      // Scanner has already bounded this count by the input size, so the reserve stays small.
      a.reserve(o.via.array.size);
      for (uint32_t i = 0; i < o.via.array.size; ++i) {
        auto item = to_value(o.via.array.ptr[i], depth + 1);
        if (!item) return std::nullopt;
        a.push_back(std::move(*item));
      }
      return Value(std::move(a));
    }
    case msgpack::type::MAP: {
      Value::Map m;
      for (uint32_t i = 0; i < o.via.map.size; ++i) {
        const msgpack::object_kv& kv = o.via.map.ptr[i];
        if (kv.key.type != msgpack::type::STR) return std::nullopt;
        auto item = to_value(kv.val, depth + 1);
        if (!item) return std::nullopt;
        if (!m.emplace(std::string(kv.key.via.str.ptr, kv.key.via.str.size), std::move(*item)).second) {
          return std::nullopt;  // duplicate key: two readers could disagree on which one wins
        }
      }
      return Value(std::move(m));
    }
    default: return std::nullopt;  // binary strings
  }
}

}  // namespace

// An empty result cannot be mistaken for a value, since even nil packs to one byte.
std::vector<uint8_t> ValueCodec::encode(const Value& v) {
  if (!all_finite(v)) return {};
  try {
    msgpack::sbuffer buf;
    msgpack::packer<msgpack::sbuffer> pk(buf);
    pack(buf, pk, v);
    const auto* p = reinterpret_cast<const uint8_t*>(buf.data());
    return std::vector<uint8_t>(p, p + buf.size());
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<Value> ValueCodec::decode(const uint8_t* data, size_t size) {
  // The vector overload may pass a null pointer for an empty vector.
  if (!data || size == 0 || size > MAX_BYTES) return std::nullopt;
  const char* bytes = reinterpret_cast<const char*>(data);
  try {
    Scanner scanner(size);
    size_t off = 0;
    if (!msgpack::parse(bytes, size, off, scanner) || off != size) return std::nullopt;

    // The limits are for array, map, text, binary, ext and depth, in that order. The ext limit
    // counts the type byte, hence 13.
    const msgpack::unpack_limit limit(MAX_ITEMS, MAX_ITEMS, MAX_STRING_BYTES, 0, VEC3_BYTES + 1, MAX_DEPTH);
    // The scan left off at the end of the input, and unpack must start from the front again.
    off = 0;
    bool referenced = false;
    msgpack::object_handle oh = msgpack::unpack(bytes, size, off, referenced, nullptr, nullptr, limit);
    if (off != size) return std::nullopt;  // trailing bytes
    // The objects live in memory owned by oh, so they are converted before it goes out of scope.
    return to_value(oh.get(), 0);
  } catch (...) {  // every msgpack error, and allocation failure
    return std::nullopt;
  }
}

}  // namespace quorl
