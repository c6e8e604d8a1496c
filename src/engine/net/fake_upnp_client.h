// A scripted UPnP client for tests: a gateway that is there or not, accepts
// mappings or not, and reports a chosen external address. It records what it
// was asked. Read its records only after the worker that used it has ended.
#pragma once

#include "engine/net/upnp_client.h"

#include <memory>
#include <string>
#include <vector>

namespace quorl {

class FakeUpnpClient : public UpnpClient {
 public:
  struct Script {
    bool gateway = true;          // discovery finds one
    bool accept_mapping = true;   // the gateway accepts port mappings
    std::string address = "203.0.113.7";  // "" = the gateway does not tell
  };
  struct Mapping {
    int external_port = 0;
    int internal_port = 0;
    std::string description;
  };
  // What the client was asked, shared with the test that made it.
  struct Record {
    int discover_calls = 0;
    int last_timeout_ms = 0;
    int address_calls = 0;
    std::vector<Mapping> mappings;  // live mappings
  };

  FakeUpnpClient();
  explicit FakeUpnpClient(Script script, std::shared_ptr<Record> record = nullptr);

  // A factory that hands out fakes sharing `record`.
  static UpnpClientFactory factory(Script script, std::shared_ptr<Record> record);

  bool discover(int timeout_ms = DEFAULT_DISCOVER_MS) override;
  bool add_udp_mapping(int external_port, int internal_port, const std::string& description) override;
  std::string external_address() override;
  bool delete_udp_mapping(int external_port) override;

  const Record& record() const { return *_record; }

 private:
  Script _script;
  std::shared_ptr<Record> _record;
  bool _found = false;
};

}  // namespace quorl
