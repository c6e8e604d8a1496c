// What stands on the edge between a cell and its east or south neighbour.
#pragma once

#include <cstdint>

namespace quorl {

enum BrEdge : uint8_t {
  E_OPEN = 0,
  E_WALL = 1,
  E_DOOR = 2,   // doorway 1.1 m wide, 2.1 m high, centred on the edge
  E_CRAWL = 3,  // crawl hole 0.9 m wide, 1.3 m high, centred
};

}  // namespace quorl
