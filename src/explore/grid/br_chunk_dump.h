// A look at one built chunk for people: counts per material and instance
// key, boxes, exits, lamps and fallers as text, and a top-down picture of its
// collision boxes and points. The level dump tool calls it for --chunk.
#pragma once

#include "engine/mesh/image.h"
#include "explore/grid/br_chunk_data.h"

#include <iosfwd>

namespace quorl {

class BrChunkDump {
 public:
  static constexpr int PX = 10;  // image pixels per metre

  static void summary(const BrChunkData& d, std::ostream& out);
  // The square (ox, oz) .. (ox + size, oz + size) seen from above: slabs
  // faint, other boxes by height, exits green, fallers red, lamps yellow.
  static Image image(const BrChunkData& d, double ox, double oz, double size);
};

}  // namespace quorl
