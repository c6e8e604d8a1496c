// Process-unique node identity. Ids start at 1, are never reused, and 0 means
// "no node"; code that must outlive a node keeps its id, not its address.
#pragma once

#include <cstdint>

namespace quorl {

using NodeId = uint64_t;
inline constexpr NodeId NO_NODE = 0;

}  // namespace quorl
