// GunMeta: the named values every gun model carries for its readers (the
// first-person view, the soldier, the arm rig, the diagnostic runner). All
// points are in the gun frame: metres, origin at the top front of the pistol
// grip, +x right, +y up, muzzle toward -z, before any scale of the holder.
//
// A reader asks for a key with or without a default; an absent key (or one
// of another kind) gives the default.
#pragma once

#include "engine/core/value.h"

#include <string_view>

namespace quorl {

class GunMeta {
 public:
  // keys
  static constexpr const char* MUZZLE = "muzzle";        // point: where the bullet leaves
  static constexpr const char* SIGHT_Y = "sight_y";      // real: height of the line of sight
  static constexpr const char* PISTOL = "pistol";        // bool: one-handed pistol poses
  static constexpr const char* HG_Z = "hg_z";            // real: z of the support hand's hold
  static constexpr const char* GRIP_DOWN = "grip_down";  // unit vector down the pistol grip
  static constexpr const char* HG_Y = "hg_y";            // real: height of the support hand's hold
  static constexpr const char* FORE_GRIP = "fore_grip";  // point: vertical fore grip
  static constexpr const char* HD = "hd";                // bool: set on detailed models

  void set(std::string_view key, Value v);
  bool has(std::string_view key) const { return _values.find(key) != _values.end(); }
  // The stored value, or null when absent.
  const Value& get(std::string_view key) const;
  Vec3 vec3(std::string_view key, const Vec3& def = Vec3(0.0f)) const;
  double real(std::string_view key, double def = 0.0) const;
  bool flag(std::string_view key, bool def = false) const;

  const Value::Map& values() const { return _values; }
  size_t size() const { return _values.size(); }

 private:
  Value::Map _values;
};

}  // namespace quorl
