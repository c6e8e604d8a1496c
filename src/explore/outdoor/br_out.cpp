#include "explore/outdoor/br_out.h"

namespace quorl {

void BrOut::_gen(BrKey k) {
  if (L().gen.value_or("grid") == "grid") _gen_grid(k);
}

BrChunkData BrOut::landmark() {
  layout = Layout::OUT;
  BrChunkData d = std::move(out);
  out = {};
  lights.clear();
  return d;
}

}  // namespace quorl
