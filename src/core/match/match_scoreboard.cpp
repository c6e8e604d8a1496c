// The order of the score table: gun rank before kills in gun game, score
// otherwise, highest first.
#include "core/match/match.h"

#include <algorithm>

namespace quorl {

std::vector<Actor*> Match::scoreboard() const {
  std::vector<Actor*> order = actor_list;
  const bool gun = mode == "gun";
  const auto key = [gun](const Actor* a) {
    return gun ? static_cast<int64_t>(a->gun_rank) * 1000 + a->kills : static_cast<int64_t>(a->score);
  };
  std::stable_sort(order.begin(), order.end(), [&](const Actor* x, const Actor* y) { return key(x) > key(y); });
  return order;
}

}  // namespace quorl
