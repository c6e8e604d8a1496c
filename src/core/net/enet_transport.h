// NetTransport over an ENet host: UDP, one channel, packets capped at 64 KiB.
#pragma once

#include "core/net/net_transport.h"
#include "engine/net/enet_host.h"

namespace quorl {

class EnetTransport : public NetTransport {
 public:
  int listen(int port, int max_clients) override;
  int connect(const std::string& ip, int port, uint32_t* conn) override;
  void close() override { _host.close(); }
  bool is_open() const override { return _host.is_open(); }

  bool send(uint32_t conn, const std::vector<uint8_t>& data, bool reliable) override;
  void service(std::vector<Event>& out) override;

  void disconnect(uint32_t conn) override { _host.disconnect(conn); }
  State state(uint32_t conn) const override;

  // For figures (traffic counters, round trips) and for tests' settings.
  const EnetHost& host() const { return _host; }
  EnetHost& host() { return _host; }

 private:
  EnetHost _host;
  std::vector<EnetHost::Event> _events;
};

}  // namespace quorl
