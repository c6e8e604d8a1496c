// The device's own IPv4 addresses, in the order the system lists them. The
// game picks the ones worth showing (room codes, LAN play) from these.
#pragma once

#include <string>
#include <vector>

namespace quorl {

class LocalAddresses {
 public:
  // Dotted addresses of every interface that is up; loopback addresses
  // (127.x.x.x) only when asked. Empty when the system cannot list them.
  static std::vector<std::string> ipv4(bool include_loopback = false);
};

}  // namespace quorl
