// The hazard keywords a level may list: those with a rule of their own, and
// "dark" and "calm", which only survival reads. The driver and the catalogue
// checks share this one list.
#pragma once

#include <array>
#include <string_view>

namespace quorl {

namespace BrHazards {
inline constexpr std::array<std::string_view, 27> KNOWN = {
    "transit", "hum",   "red",   "blackout", "fogwave", "crates", "scald",  "heat",   "burst",
    "cold",    "flood", "tilt",  "thin",     "whisper", "dig",    "rain",   "pitch",  "glass",
    "daynight", "chase", "muffle", "hotel",   "knocks",  "pound",  "chitter", "dark", "calm"};

inline bool is_known(std::string_view k) {
  for (auto h : KNOWN)
    if (h == k) return true;
  return false;
}
}  // namespace BrHazards

}  // namespace quorl
