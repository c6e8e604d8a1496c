// The UPnP client on miniupnpc. Discovery sends SSDP multicast with a
// time-to-live of 2 and waits up to the given time for an answer; miniupnpc
// waits about a second at the least, whatever shorter time it is given.
#pragma once

#include "engine/net/upnp_client.h"

#include <memory>
#include <string>

namespace quorl {

class MiniupnpcClient : public UpnpClient {
 public:
  MiniupnpcClient();
  ~MiniupnpcClient() override;

  static std::unique_ptr<UpnpClient> make();

  bool discover(int timeout_ms = DEFAULT_DISCOVER_MS) override;
  bool add_udp_mapping(int external_port, int internal_port, const std::string& description) override;
  std::string external_address() override;
  bool delete_udp_mapping(int external_port) override;

  // This device's address as the gateway sees it, "" before a discovery.
  const std::string& lan_address() const { return _lan; }

 private:
  struct Gateway;
  void _forget();
  std::unique_ptr<Gateway> _gw;
  std::string _lan;
};

}  // namespace quorl
