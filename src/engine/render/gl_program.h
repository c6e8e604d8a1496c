// GlProgram: one linked vertex + fragment program with its uniform
// locations looked up once by name. Needs the GL context current for every
// call; destroy it while that context lives.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorl {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; false with `log()` set on failure.
  bool build(const std::string& vertex, const std::string& fragment, std::string_view label);
  bool ok() const { return _id != 0; }
  const std::string& log() const { return _log; }
  uint32_t id() const { return _id; }
  void use() const;

  // -1 for names the program does not use (setting them is then a no-op).
  int location(std::string_view name);
  void set(std::string_view name, int v);
  void set(std::string_view name, uint32_t v);
  void set(std::string_view name, float v);
  void set(std::string_view name, const Vec2& v);
  void set(std::string_view name, const Vec3& v);
  void set(std::string_view name, const Vec4& v);
  void set(std::string_view name, const Mat3& v);
  void set(std::string_view name, const Mat4& v);
  void set_array(std::string_view name, const Mat4* v, int count);
  void set_array(std::string_view name, const Vec4* v, int count);

  // Per-frame stamp: lets the renderer set frame-wide uniforms once per program.
  uint64_t frame_stamp = 0;

 private:
  uint32_t _id = 0;
  std::string _log;
  std::unordered_map<std::string, int> _locations;
};

}  // namespace quorl
