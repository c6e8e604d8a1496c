// Materials as data. A surface of a mesh and a mesh instance's override hold
// a `MaterialRef`; the renderer turns the data into GPU state and caches it by
// (material, revision). Call `touch()` after editing a material that may
// already have been drawn.
#pragma once

#include "engine/mesh/revision.h"

#include <cstdint>
#include <memory>

namespace quorl {

class Material {
 public:
  enum class Kind : uint8_t { SURFACE, SHADER };

  virtual ~Material() = default;
  virtual Kind kind() const = 0;

  // Order among transparent objects and passes; higher draws later.
  int render_priority = 0;

  uint64_t revision() const { return _revision; }
  void touch() { _revision = next_revision(); }

 protected:
  Material() = default;
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

 private:
  uint64_t _revision = next_revision();
};

using MaterialRef = std::shared_ptr<Material>;

}  // namespace quorl
