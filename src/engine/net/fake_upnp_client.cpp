/*
 * Plays a UPnP gateway from a script and keeps the mappings in memory. A discovery sets the found
 * flag that the mapping and address calls depend on, and calls and live mappings are written to a
 * record that several clients may share.
 */
#include "engine/net/fake_upnp_client.h"

#include <algorithm>

namespace quorl {

FakeUpnpClient::FakeUpnpClient() : FakeUpnpClient(Script{}) {}

FakeUpnpClient::FakeUpnpClient(Script script, std::shared_ptr<Record> record)
    : _script(std::move(script)), _record(record ? std::move(record) : std::make_shared<Record>()) {}

// The script is copied into the factory, so later changes to the caller's script have no effect.
// With a null record, each client makes its own.
UpnpClientFactory FakeUpnpClient::factory(Script script, std::shared_ptr<Record> record) {
  return [script, record]() -> std::unique_ptr<UpnpClient> { return std::make_unique<FakeUpnpClient>(script, record); };
}

bool FakeUpnpClient::discover(int timeout_ms) {
  ++_record->discover_calls;
  _record->last_timeout_ms = timeout_ms;
  _found = _script.gateway;
  return _found;
}

bool FakeUpnpClient::add_udp_mapping(int external_port, int internal_port, const std::string& description) {
  if (!_found || !_script.accept_mapping || external_port < 1 || external_port > 65535 || internal_port < 1 ||
      internal_port > 65535)
    return false;
  // A second mapping of the same external port replaces the first: 7000 to 7000, then 7000 to
  // 7001, leaves only the latter.
  auto& m = _record->mappings;
  m.erase(std::remove_if(m.begin(), m.end(), [&](const Mapping& x) { return x.external_port == external_port; }),
          m.end());
  m.push_back(Mapping{external_port, internal_port, description});
  return true;
}

std::string FakeUpnpClient::external_address() {
  ++_record->address_calls;
  return _found ? _script.address : "";
}

bool FakeUpnpClient::delete_udp_mapping(int external_port) {
  if (!_found) return false;
  auto& m = _record->mappings;
  auto it = std::find_if(m.begin(), m.end(), [&](const Mapping& x) { return x.external_port == external_port; });
  if (it == m.end()) return false;
  m.erase(it);
  return true;
}

}  // namespace quorl
