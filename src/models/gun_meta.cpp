/*
 * Stores and reads back the named values of a gun; the typed readers go through get, so a missing
 * key and a value of another kind both end in the caller's default.
 */
#include "models/gun_meta.h"

namespace quorl {

void GunMeta::set(std::string_view key, Value v) {
  auto it = _values.find(key);
  if (it != _values.end())
    it->second = std::move(v);
  else
    _values.emplace(std::string(key), std::move(v));
}

const Value& GunMeta::get(std::string_view key) const {
  // One null shared by all misses, so the returned reference stays valid after the call.
  static const Value NONE;
  auto it = _values.find(key);
  return it != _values.end() ? it->second : NONE;
}

Vec3 GunMeta::vec3(std::string_view key, const Vec3& def) const {
  const Value& v = get(key);
  return v.is_vec3() ? v.as_vec3(def) : def;
}

double GunMeta::real(std::string_view key, double def) const {
  const Value& v = get(key);
  return v.is_number() ? v.as_float(def) : def;
}

bool GunMeta::flag(std::string_view key, bool def) const {
  const Value& v = get(key);
  return v.is_bool() ? v.as_bool(def) : def;
}

}  // namespace quorl
