// Beacon datagrams from anyone on the local network. An accepted beacon has
// every field within its table or range, and writes back to a datagram that
// reads as the same beacon.
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/lan_beacon.h"
#include "engine/core/utf8.h"
#include "wire_fuzz_check.h"

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<LanBeacon> b = LanBeacon::decode(data, size);
  if (!b) return 0;
  fuzz::check(size <= LanBeacon::MAX_BYTES, "an over-long datagram accepted");
  fuzz::check(G::is_mode(b->mode) && G::is_map(b->map), "mode or arena outside the tables");
  fuzz::check(b->players >= 0 && b->players <= Match::MAX_HUMANS, "player count out of range");
  fuzz::check(b->port >= 1 && b->port <= 65535, "port out of range");
  fuzz::check(utf8_valid(b->name) && b->name.find('|') == std::string::npos, "name not clean");
  for (unsigned char c : b->name) fuzz::check(c >= 0x20 && c != 0x7F, "control character in a name");
  std::optional<LanBeacon> again = LanBeacon::decode(b->encode());
  fuzz::check(again && again->name == b->name && again->mode == b->mode && again->players == b->players &&
                  again->port == b->port && again->map == b->map,
              "beacon changed on the way round");
  fuzz::tally(b->mode);
  return 0;
}
