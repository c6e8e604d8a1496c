// e2e_beacon_listener: listens for LAN beacons the way the game's menu does
// and reports the first one from a server on the given game port.
//   e2e_beacon_listener --port=N [--within=SECONDS]
// Prints "BEACON from=... name=... mode=... players=... port=... map=..." and
// exits 0, or prints "BEACON none" and exits 1 when none came in time.
#include "core/config/g.h"
#include "core/net/net.h"
#include "engine/core/convert.h"
#include "engine/scene/scene_tree.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  using namespace quorl;
  int port = 0;
  double within = 2.0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--port=", 0) == 0) port = static_cast<int>(text_to_int(a.substr(7)));
    if (a.rfind("--within=", 0) == 0) within = text_to_real(a.substr(9));
  }
  if (port < 1 || port > 65535 || !(within > 0.0 && within <= 60.0)) {
    std::cerr << "usage: e2e_beacon_listener --port=N [--within=SECONDS]" << std::endl;
    return 2;
  }
  SceneTree tree;
  Net* net = tree.root()->make_child<Net>();
  net->start_discovery();
  if (!net->discovering()) {
    std::cout << "BEACON cannot listen on UDP port " << G::BEACON_PORT << std::endl;
    return 2;
  }
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  auto last = start;
  while (clock::now() - start < std::chrono::duration<double>(within)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto now = clock::now();
    tree.run_frame(std::chrono::duration<double>(now - last).count());
    last = now;
    Value cur = net->current_found();
    for (const auto& [ip, e] : cur.as_map()) {
      if (e.get("port").as_int() != port) continue;
      std::cout << "BEACON from=" << ip << " name=" << e.get("name").as_string()
                << " mode=" << e.get("mode").as_string() << " players=" << e.get("players").as_int()
                << " port=" << e.get("port").as_int() << " map=" << e.get("map").as_string() << std::endl;
      return 0;
    }
  }
  std::cout << "BEACON none" << std::endl;
  return 1;
}
