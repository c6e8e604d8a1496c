// GunSpec: one row of the low-detail proportions table (GunModels::SPECS),
// keyed by the `model` kind of a weapon. Lengths in metres along z, kept in
// double because the icons derive pixel counts from them by truncation.
#pragma once

#include "engine/math/math.h"

#include <string>

namespace quorl {

struct GunSpec {
  double recv = 0.0;    // receiver length
  double barrel = 0.0;  // exposed barrel
  double hg = 0.0;      // handguard
  double stock = 0.0;   // stock behind the receiver
  glm::dvec3 mag{0.0};  // magazine box size; zero for none
  std::string optic;    // "dot", "scope" or "iron"
  Vec3 accent{1.0f};
  bool thin_stock = false;
  bool top_rail = false;
  bool bipod = false;
  bool tube = false;
  bool pistol = false;
};

}  // namespace quorl
