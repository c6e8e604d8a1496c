// The zone kind of a grid cell.
#pragma once

#include <cstdint>

namespace quorl {

enum BrZone : uint8_t {
  Z_NONE = 0,
  Z_PILLAR = 1,  // hall of pillars
  Z_RED = 2,     // red room
  Z_MANILA = 3,  // single lamp-lit room
  Z_WHITE = 4,   // white-walled block
  Z_HEAT = 5,    // hot block of pipes
  Z_GEN = 6,     // generator block
  Z_FACT = 7,    // conveyor block
  Z_BEV = 8,     // hotel ballroom
  Z_BRICK = 9,   // brick block
  Z_STORE = 10,  // single store room
  Z_DEEP = 11,   // deep pool
  Z_PIT = 12,    // pit
};

}  // namespace quorl
