/*
 * Sets up a match from `cfg` when it enters the scene: rules from the mode table, then the
 * command-line limit, role and bot strength.
 */
#include "core/match.h"

#include "core/g.h"
#include "engine/core/convert.h"

namespace quorl {

void Match::_ready() {
  set_physics_priority(-5);
  mode = cfg.get("mode").as_string("tdm");
  if (!G::is_mode(mode)) mode = "tdm";
  // The fallback above keeps find() from missing, as long as the table has "tdm".
  const G::Mode& m = G::MODES.find(mode)->second;
  teams = m.teams;
  limit = m.limit;
  time_left = m.time;
  if (G::has_arg("limit")) limit = text_to_int(G::arg("limit"));
  net_mode = cfg.has("net") ? cfg.get("net").as_string("off") : "off";
  authority = net_mode != "client";
  difficulty = cfg.has("difficulty") ? cfg.get("difficulty").as_int(1) : 1;
  fill_bots = cfg.has("fill_bots") ? cfg.get("fill_bots").as_bool(true) : true;
  min_players = cfg.has("min_players") ? cfg.get("min_players").as_int(1) : 1;
  // Clamps only the damage choice: difficulty 5 gives 0.9, while the field stays 5.
  int64_t d = difficulty < 0 ? 0 : (difficulty > 2 ? 2 : difficulty);
  bot_dmg = d == 0 ? 0.5f : (d == 1 ? 0.7f : 0.9f);
  _set_up = true;
}

}  // namespace quorl
