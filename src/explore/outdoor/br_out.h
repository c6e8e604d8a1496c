// The builder every caller instantiates (chunk tasks, synchronous builds,
// the query probe): the grid builder plus a dispatch on the level's
// generator and the landmark of levels that have one. Generators other than
// "grid" build nothing yet, so their chunks and landmarks come back empty.
#pragma once

#include "explore/grid/br_build.h"

namespace quorl {

class BrOut : public BrBuild {
 public:
  using BrBuild::BrBuild;

  // The landmark of the level, built once per entry; all keys empty on a
  // level without one.
  BrChunkData landmark();

 protected:
  void _gen(BrKey k) override;
};

}  // namespace quorl
