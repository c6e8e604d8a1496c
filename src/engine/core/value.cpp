/*
 * Reads and edits the variant inside a Value. Typed reads go through std::get_if, so a wrong kind
 * gives a default or a shared empty object instead of an exception, while set and push_back first
 * replace a wrong kind with an empty container.
 */
#include "engine/core/value.h"

#include "engine/core/convert.h"

namespace quorl {

const char* Value::type_name(Type t) {
  switch (t) {
    case Type::NIL: return "null";
    case Type::BOOL: return "bool";
    case Type::INT: return "int";
    case Type::FLOAT: return "float";
    case Type::STRING: return "string";
    case Type::VEC3: return "vec3";
    case Type::ARRAY: return "array";
    case Type::MAP: return "map";
  }
  return "?";
}

// One immutable null shared by get and at; being static, it outlives the Value that was asked.
const Value& Value::null_value() {
  static const Value n;
  return n;
}

bool Value::as_bool(bool def) const {
  const bool* b = std::get_if<bool>(&_v);
  return b ? *b : def;
}

int64_t Value::as_int(int64_t def) const {
  if (const int64_t* i = std::get_if<int64_t>(&_v)) return *i;
  if (const double* d = std::get_if<double>(&_v)) return real_to_int<int64_t>(*d);
  return def;
}

// Whole numbers beyond 2^53 may round, as a double has 53 bits of precision.
double Value::as_float(double def) const {
  if (const double* d = std::get_if<double>(&_v)) return *d;
  if (const int64_t* i = std::get_if<int64_t>(&_v)) return static_cast<double>(*i);
  return def;
}

// Numbers are not formatted here: any kind but a string gives def.
std::string Value::as_string(std::string_view def) const {
  const std::string* s = std::get_if<std::string>(&_v);
  return s ? *s : std::string(def);
}

Vec3 Value::as_vec3(const Vec3& def) const {
  const Vec3* v = std::get_if<Vec3>(&_v);
  return v ? *v : def;
}

const Value::Array& Value::as_array() const {
  static const Array empty;
  const Array* a = std::get_if<Array>(&_v);
  return a ? *a : empty;
}

const Value::Map& Value::as_map() const {
  static const Map empty;
  const Map* m = std::get_if<Map>(&_v);
  return m ? *m : empty;
}

// A missing key and a stored null look the same here; has tells them apart.
const Value& Value::get(std::string_view key) const {
  const Map* m = std::get_if<Map>(&_v);
  if (!m) return null_value();
  auto it = m->find(key);
  return it == m->end() ? null_value() : it->second;
}

bool Value::has(std::string_view key) const {
  const Map* m = std::get_if<Map>(&_v);
  return m && m->find(key) != m->end();
}

// Contents of another kind are discarded. An existing key keeps its map entry and only the value
// in it is replaced.
void Value::set(std::string_view key, Value v) {
  if (!is_map()) _v = Map{};
  Map& m = std::get<Map>(_v);
  auto it = m.find(key);
  if (it == m.end()) {
    m.emplace(std::string(key), std::move(v));
  } else {
    it->second = std::move(v);
  }
}

bool Value::erase(std::string_view key) {
  Map* m = std::get_if<Map>(&_v);
  if (!m) return false;
  auto it = m->find(key);
  if (it == m->end()) return false;
  m->erase(it);
  return true;
}

size_t Value::size() const {
  if (const Array* a = std::get_if<Array>(&_v)) return a->size();
  if (const Map* m = std::get_if<Map>(&_v)) return m->size();
  return 0;
}

const Value& Value::at(size_t i) const {
  const Array* a = std::get_if<Array>(&_v);
  return (a && i < a->size()) ? (*a)[i] : null_value();
}

bool Value::set_at(size_t i, Value v) {
  Array* a = std::get_if<Array>(&_v);
  if (!a || i >= a->size()) return false;
  (*a)[i] = std::move(v);
  return true;
}

// Earlier contents of another kind are lost: pushing onto the number 5 leaves an array holding
// just the new element.
void Value::push_back(Value v) {
  if (!is_array()) _v = Array{};
  std::get<Array>(_v).push_back(std::move(v));
}

}  // namespace quorl
