// The level catalogue and builders of its levels for the outdoor tests.
#pragma once

#include "explore/levels/br_catalogue.h"
#include "explore/outdoor/br_out.h"

#include <memory>
#include <string>

namespace quorl::test {

inline constexpr float B = float(BrBuild::BASE_Y);

inline const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// A builder of the level with its own light map, as a chunk task gets it.
inline BrOut make(const std::string& id) {
  auto l = std::make_shared<const BrLevel>(*cat().find(id));
  return BrOut(l, BrLightMap::make(*l, cat().index_of(id), 1));
}

}  // namespace quorl::test
