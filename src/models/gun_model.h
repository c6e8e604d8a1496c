// GunModel: the root object of a gun model. A plain 3D object whose children
// hold the geometry (the child "Mag" on every model, "Pump" on pump guns) and
// which carries the model's GunMeta.
#pragma once

#include "engine/scene/node3d.h"
#include "models/gun_meta.h"

namespace quorl {

class GunModel : public Node3D {
 public:
  explicit GunModel(std::string name = "GunModel") : Node3D(std::move(name)) {}

  GunMeta& meta() { return _meta; }
  const GunMeta& meta() const { return _meta; }

 private:
  GunMeta _meta;
};

}  // namespace quorl
