/*
 * Converts a match's configuration between a loose Value map and the typed MatchConfig. Reading
 * starts from the struct's defaults, replaces unknown modes and roles, and clamps the player and
 * bot counts. Writing produces a map that read() accepts again.
 */
#include "core/config/match_config.h"

#include "core/config/g.h"

namespace quorl {

namespace {

int64_t clamp_i(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

MatchConfig MatchConfig::read(const Value& cfg) {
  MatchConfig c;
  // Anything but a map, null included, yields the plain defaults.
  if (!cfg.is_map()) return c;
  c.mode = cfg.get("mode").as_string("tdm");
  if (!G::is_mode(c.mode)) c.mode = "tdm";
  c.map = cfg.get("map").as_string("");
  std::string net = cfg.get("net").as_string("off");
  // An unknown role falls back to "off", so a misspelt one gives an offline match.
  c.net = (net == "server" || net == "client") ? net : "off";
  c.difficulty = cfg.has("difficulty") ? cfg.get("difficulty").as_int(1) : 1;
  c.fill_bots = cfg.has("fill_bots") ? cfg.get("fill_bots").as_bool(true) : true;
  c.min_players = cfg.has("min_players") ? cfg.get("min_players").as_int(1) : 1;
  // 0 becomes 1 and 9 becomes 4; bots may be 0, and 20 becomes 12.
  c.local_players = clamp_i(cfg.has("local_players") ? cfg.get("local_players").as_int(1) : 1, 1, MAX_LOCAL_PLAYERS);
  c.bots = clamp_i(cfg.has("bots") ? cfg.get("bots").as_int(11) : 11, 0, MAX_BOTS);
  c.port = cfg.has("port") ? cfg.get("port").as_int(G::PORT) : G::PORT;
  c.public_ip = cfg.get("public_ip").as_string("");
  c.upnp = cfg.get("upnp").as_bool(false);
  c.welcome = cfg.get("welcome");
  return c;
}

Value MatchConfig::to_value() const {
  Value v = Value::map({{"mode", mode},
                        {"net", net},
                        {"difficulty", difficulty},
                        {"fill_bots", fill_bots},
                        {"min_players", min_players},
                        {"local_players", local_players},
                        {"bots", bots},
                        {"port", port},
                        {"public_ip", public_ip},
                        {"upnp", upnp}});
  // Left out when empty; read() turns the absent key back into "".
  if (!map.empty()) v.set("map", map);
  if (!welcome.is_null()) v.set("welcome", welcome);
  return v;
}

}  // namespace quorl
