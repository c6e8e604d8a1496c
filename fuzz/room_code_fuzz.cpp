// Room codes typed or pasted by a player. A code that decodes names a dotted
// address and a port that can be joined, and the code made for them decodes
// to the same place.
#include "core/config/g.h"
#include "wire_fuzz_check.h"

#include <string_view>

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const Value place = G::decode_room(code);
  fuzz::check(place.is_array(), "not an array");
  if (place.size() == 0) return 0;
  fuzz::check(place.size() == 2 && place.at(0).is_string() && place.at(1).is_int(), "not [address, port]");
  const std::string ip = place.at(0).as_string();
  const int64_t port = place.at(1).as_int();
  fuzz::check(port >= 1 && port <= 65535, "port out of range");
  const std::string again = G::encode_room(ip, static_cast<int>(port));
  fuzz::check(!again.empty(), "a decoded place has no code");
  fuzz::check(G::decode_room(again) == place, "code changed on the way round");
  fuzz::tally(port == G::PORT ? "code" : "code with port");
  return 0;
}
