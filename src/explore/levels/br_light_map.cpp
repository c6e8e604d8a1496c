/*
 * Draws each lamp of a level from coordinate hashes, so the same level, order index and switch
 * count give the same bytes.
 */
#include "explore/levels/br_light_map.h"

#include "explore/levels/br_grid_math.h"

namespace quorl {

std::shared_ptr<const BrLightMap> BrLightMap::make(const BrLevel& level, int order_index, int switch_count) {
  auto map = std::make_shared<BrLightMap>();
  const int64_t salt = int64_t(order_index) * 13 + (level.id == "1" ? switch_count : 0);
  const int sp = level.space > 0 ? level.space : 1;
  const double p_lit = level.p_lit.value_or(0.0);
  for (int j = 0; j < SIDE; ++j) {
    for (int i = 0; i < SIDE; ++i) {
      uint8_t st = NONE;
      if (p_lit > 0.0 && i % sp == 0 && j % sp == 0) {
        // The dead test hashes the 4 x 4 block, so whole patches go dark together, while the p_lit
        // test hashes the single cell.
        if (h01(i / 4, j / 4, 91 + salt) >= level.dead && h01(i, j, 3 + salt) < p_lit)
          st = h01(i, j, 4 + salt) < level.p_flick ? FLICKER : LIT;
      }
      map->bytes[(j * SIDE + i) * 2] = st;
      map->bytes[(j * SIDE + i) * 2 + 1] = h01(i, j, 5 + salt) < level.p_var ? 255 : 0;
    }
  }
  return map;
}

}  // namespace quorl
