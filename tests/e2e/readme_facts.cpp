// e2e_readme_facts: what the README check asks of the program's own tables.
//   e2e_readme_facts keys          the settings keys, one per line
//   e2e_readme_facts room CODE     "ROOM <address> <port> local=<yes|no>" for a
//                                  valid code (local: an address of this
//                                  machine), else "ROOM invalid" and exit 1
#include "core/config/g.h"
#include "engine/net/local_addresses.h"

#include <algorithm>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  using namespace quorl;
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "keys" && argc == 2) {
    for (const auto& [key, value] : G::default_settings().as_map()) std::cout << key << "\n";
    return 0;
  }
  if (cmd == "room" && argc == 3) {
    const Value v = G::decode_room(argv[2]);
    if (v.size() != 2) {
      std::cout << "ROOM invalid" << std::endl;
      return 1;
    }
    const std::string ip = v.at(0).as_string();
    const auto mine = LocalAddresses::ipv4(true);
    const bool local = std::find(mine.begin(), mine.end(), ip) != mine.end();
    std::cout << "ROOM " << ip << " " << v.at(1).as_int() << " local=" << (local ? "yes" : "no") << std::endl;
    return 0;
  }
  std::cerr << "usage: e2e_readme_facts keys | room CODE" << std::endl;
  return 2;
}
