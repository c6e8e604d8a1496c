// Client of a router's UPnP Internet Gateway Device: find the gateway, map a
// UDP port on it to this device, ask for its external address. Every call
// blocks (network round trips and time-outs), so a worker thread makes them;
// one client object belongs to one thread. Tests inject a fake.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quorl {

class UpnpClient {
 public:
  static constexpr int DEFAULT_DISCOVER_MS = 2000;
  static constexpr size_t MAX_DESCRIPTION = 64;

  virtual ~UpnpClient() = default;

  // Looks for a gateway for up to `timeout_ms`; true when a valid one answered.
  virtual bool discover(int timeout_ms = DEFAULT_DISCOVER_MS) = 0;
  // Maps UDP `external_port` of the gateway to `internal_port` of this device
  // with no expiry. Needs a discovered gateway; true when it reports success.
  virtual bool add_udp_mapping(int external_port, int internal_port, const std::string& description) = 0;
  // The gateway's external IPv4 address, or "" when unknown.
  virtual std::string external_address() = 0;
  virtual bool delete_udp_mapping(int external_port) = 0;
};

// Makes the client a worker uses; hosts take one so tests can swap in a fake.
using UpnpClientFactory = std::function<std::unique_ptr<UpnpClient>()>;

}  // namespace quorl
