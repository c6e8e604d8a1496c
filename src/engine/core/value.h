// Value: the game's record type for anything serialised or stored (settings,
// network values, telemetry). Null, bool, whole number (int64), real (double),
// text, Vec3, array, or a text-keyed map that iterates in byte order of its keys.
//
// Getters never fail: a getter of the wrong kind returns its default, and map or
// array access out of range returns a shared null.
#pragma once

#include "engine/math/math.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorl {

class Value {
 public:
  enum class Type : uint8_t { NIL, BOOL, INT, FLOAT, STRING, VEC3, ARRAY, MAP };
  using Array = std::vector<Value>;
  using Map = std::map<std::string, Value, std::less<>>;

  // construction
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : _v(b) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T i) : _v(from_integral(i)) {}
  Value(double d) : _v(d) {}
  Value(float f) : _v(static_cast<double>(f)) {}
  Value(const char* s) : _v(std::string(s ? s : "")) {}
  Value(std::string_view s) : _v(std::string(s)) {}
  Value(std::string s) : _v(std::move(s)) {}
  Value(const Vec3& v) : _v(v) {}
  Value(Array a) : _v(std::move(a)) {}
  Value(Map m) : _v(std::move(m)) {}

  static Value array(std::initializer_list<Value> items = {}) { return Value(Array(items)); }
  static Value map(std::initializer_list<std::pair<const std::string, Value>> items = {}) { return Value(Map(items)); }

  // kind
  Type type() const { return static_cast<Type>(_v.index()); }
  bool is_null() const { return type() == Type::NIL; }
  bool is_bool() const { return type() == Type::BOOL; }
  bool is_int() const { return type() == Type::INT; }
  bool is_float() const { return type() == Type::FLOAT; }
  bool is_number() const { return is_int() || is_float(); }
  bool is_string() const { return type() == Type::STRING; }
  bool is_vec3() const { return type() == Type::VEC3; }
  bool is_array() const { return type() == Type::ARRAY; }
  bool is_map() const { return type() == Type::MAP; }
  static const char* type_name(Type t);

  // typed reads; whole numbers and reals stand for each other (real to whole
  // truncates toward zero and saturates, NaN gives 0)
  bool as_bool(bool def = false) const;
  int64_t as_int(int64_t def = 0) const;
  double as_float(double def = 0.0) const;
  std::string as_string(std::string_view def = "") const;
  Vec3 as_vec3(const Vec3& def = Vec3(0.0f)) const;
  // The array or map itself, or a shared empty one for other kinds.
  const Array& as_array() const;
  const Map& as_map() const;
  // In-place access, or nullptr for other kinds.
  Array* array_ptr() { return std::get_if<Array>(&_v); }
  Map* map_ptr() { return std::get_if<Map>(&_v); }

  // map access
  const Value& get(std::string_view key) const;
  bool has(std::string_view key) const;
  // Makes this value a map first when it is of another kind.
  void set(std::string_view key, Value v);
  bool erase(std::string_view key);

  // array access; size() also counts map entries
  size_t size() const;
  const Value& at(size_t i) const;
  // False (and no change) when i is out of range or this is not an array.
  bool set_at(size_t i, Value v);
  // Makes this value an array first when it is of another kind.
  void push_back(Value v);

  // Same kind and same contents; a whole number never equals a real.
  friend bool operator==(const Value& a, const Value& b) { return a._v == b._v; }

  static const Value& null_value();

 private:
  template <std::integral T>
  static int64_t from_integral(T i) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
      return i > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(i);
    } else {
      return static_cast<int64_t>(i);
    }
  }

  // Order matches Type.
  std::variant<std::monostate, bool, int64_t, double, std::string, Vec3, Array, Map> _v;
};

}  // namespace quorl
