/*
 * Turns a server's details into one text datagram and back, and into the entry a list of found
 * servers can hold. Encoding replaces separators inside text fields, so decoding can split on
 * every bar. Decoding checks size, field count and magic before it reads values, and returns
 * nothing at the first bad field.
 */
#include "core/net/lan_beacon.h"

#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/wire_values.h"

namespace quorl {

namespace {

// Plain decimal digits worth lo..hi, or -1.
int whole_in(std::string_view s, int lo, int hi) {
  // Five digits are enough for 65535 and keep v far from overflow. "00080" reads as 80, while
  // "+80" and "123456" give -1.
  if (s.empty() || s.size() > 5) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v >= lo && v <= hi ? v : -1;
}

// A field may not carry the separator; a "|" in a name becomes "/".
std::string field(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '|') c = '/';
  return out;
}

}  // namespace

std::vector<uint8_t> LanBeacon::encode() const {
  std::string text = std::string(MAGIC) + "|" + field(clean_player_name(name)) + "|" + field(mode) + "|" +
                     std::to_string(players) + "|" + std::to_string(port) + "|" + field(map);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<LanBeacon> LanBeacon::decode(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0 || size > MAX_BYTES) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Fields after the sixth are left to later versions.
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The last field has no bar after it, so the rest of the text becomes the last part. Five fields
  // leave parts at size 5, and b.map then keeps its default.
  while (parts.size() < 6) {
    size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  if (parts.size() < 5 || parts[0] != MAGIC) return std::nullopt;
  for (std::string_view p : parts)
    if (p.size() > MAX_FIELD_BYTES) return std::nullopt;
  LanBeacon b;
  b.name = clean_player_name(parts[1]);
  b.mode = std::string(parts[2]);
  if (!G::is_mode(b.mode)) return std::nullopt;
  // Zero players is a valid count, so failure is tested below as less than zero.
  b.players = whole_in(parts[3], 0, Match::MAX_HUMANS);
  b.port = whole_in(parts[4], 1, 65535);
  if (b.players < 0 || b.port < 0) return std::nullopt;
  if (parts.size() >= 6) {
    b.map = std::string(parts[5]);
    if (!G::is_map(b.map)) return std::nullopt;
  }
  return b;
}

Value LanBeacon::to_entry(double t_ms) const {
  return Value::map({{"name", name},
                     {"mode", mode},
                     {"players", static_cast<int64_t>(players)},
                     {"port", static_cast<int64_t>(port)},
                     {"t", t_ms},
                     {"map", map}});
}

}  // namespace quorl
