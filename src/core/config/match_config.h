// MatchConfig: the typed reading of a match's configuration dictionary. The
// dictionary itself (a Value map) is what menus, the shell and the server
// host write and what the match keeps as `cfg`; this reads it once, with the
// defaults for absent keys and the counts held to what a match can make.
#pragma once

#include "engine/core/value.h"

#include <cstdint>
#include <string>

namespace quorl {

struct MatchConfig {
  static constexpr int64_t MAX_LOCAL_PLAYERS = 4;
  // Bots never outnumber the server's roster size (its lobby fills to 12).
  static constexpr int64_t MAX_BOTS = 12;

  std::string mode = "tdm";    // a mode id; anything else reads as "tdm"
  std::string map;             // arena id or "random"; "" = the current arena
  std::string net = "off";     // "off", "server" or "client"
  int64_t difficulty = 1;
  bool fill_bots = true;
  int64_t min_players = 1;
  int64_t local_players = 1;   // 1..4
  int64_t bots = 11;           // 0..MAX_BOTS
  int64_t port = 24565;
  std::string public_ip;
  bool upnp = false;
  Value welcome;               // a client's WelcomeData, null otherwise

  static MatchConfig read(const Value& cfg);
  Value to_value() const;
};

}  // namespace quorl
