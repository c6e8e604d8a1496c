// LanBeacon: the one datagram a server broadcasts on the local network once a
// second, "QUORL2|name|mode|humans|port|arena". Writing it keeps the fields
// apart (no "|" inside a field); reading it takes bytes from anyone on the
// network, so every field is checked and a beacon with one bad field is
// dropped whole.
#pragma once

#include "engine/core/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

struct LanBeacon {
  static constexpr const char* MAGIC = "QUORL2";
  // Longer datagrams are no beacon of ours (the longest real one is ~60 bytes).
  static constexpr size_t MAX_BYTES = 512;
  // Raw bytes a field may have before it is cleaned; the name is then cut to
  // the length of a player name.
  static constexpr size_t MAX_FIELD_BYTES = 96;

  std::string name;
  std::string mode;
  int players = 0;
  int port = 0;
  std::string map = "freight";

  std::vector<uint8_t> encode() const;
  // Nothing unless: at least five fields, the magic first, a known mode, a
  // player count 0..Match::MAX_HUMANS and a port 1..65535 in plain digits, a
  // known arena when a sixth field is there. The name comes back cleaned.
  static std::optional<LanBeacon> decode(const uint8_t* data, size_t size);
  static std::optional<LanBeacon> decode(const std::vector<uint8_t>& d) { return decode(d.data(), d.size()); }

  // The FoundEntry of a beacon heard at `t_ms`.
  Value to_entry(double t_ms) const;
};

}  // namespace quorl
