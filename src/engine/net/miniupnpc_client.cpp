/*
 * Drives a router's port mappings through miniupnpc. A successful discovery stores the gateway's
 * control URLs and this device's LAN address, and every later request is addressed with them, so
 * discover must succeed first. The calls block while they wait for the network.
 */
#include "engine/net/miniupnpc_client.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <algorithm>
#include <cstring>

namespace quorl {

namespace {
bool valid_port(int p) { return p >= 1 && p <= 65535; }

bool valid_ipv4(const char* text) {
  in_addr a{};
  return ::inet_pton(AF_INET, text, &a) == 1;
}

// The router names the description back to users; keep it short and printable.
std::string clean_description(const std::string& d) {
  std::string out;
  for (char c : d) {
    if (out.size() >= UpnpClient::MAX_DESCRIPTION) break;
    // The cast keeps bytes from 0x80 up, which a signed char would make negative and so drop as
    // control codes. The limit counts kept bytes: "a", tab, "b" gives "ab".
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
  }
  return out;
}
}  // namespace

struct MiniupnpcClient::Gateway {
  UPNPUrls urls{};
  IGDdatas data{};
};

MiniupnpcClient::MiniupnpcClient() = default;

MiniupnpcClient::~MiniupnpcClient() { _forget(); }

std::unique_ptr<UpnpClient> MiniupnpcClient::make() { return std::make_unique<MiniupnpcClient>(); }

// Frees local state only: mappings stay on the router, and deleting them needs the gateway, so
// delete them before a new discover or destruction. The URLs' strings belong to miniupnpc and must
// be freed before the struct goes.
void MiniupnpcClient::_forget() {
  if (_gw) FreeUPNPUrls(&_gw->urls);
  _gw.reset();
  _lan.clear();
}

bool MiniupnpcClient::discover(int timeout_ms) {
  _forget();
  // Brings the wait into 1 to 30000 ms: 0 becomes 1, 60000 becomes 30000.
  int delay = std::clamp(timeout_ms, 1, 30000);
  int err = 0;
  // Only the gateway type is searched, so the wait is one delay rather than
  // one per device type; "" skips the system's SSDP cache daemon.
  UPNPDev* devs = upnpDiscoverDevice("urn:schemas-upnp-org:device:InternetGatewayDevice:1", delay, nullptr, "",
                                     UPNP_LOCAL_PORT_ANY, 0, 2, &err);
  if (!devs) return false;
  auto gw = std::make_unique<Gateway>();
  char lan[64] = {};
  int r = UPNP_GetValidIGD(devs, &gw->urls, &gw->data, lan, sizeof lan);
  freeUPNPDevlist(devs);
  if (r == 0) return false;
  // Here the URLs may already be filled in, and Gateway has no destructor to free them, so a
  // refused gateway is released by hand.
  if ((r != 1 && r != 2) || !gw->urls.controlURL || !gw->urls.controlURL[0]) {
    FreeUPNPUrls(&gw->urls);
    return false;
  }
  _gw = std::move(gw);
  // Without a usable LAN address discovery still succeeds and external_address works, but
  // add_udp_mapping refuses, having no target to give the router.
  _lan = valid_ipv4(lan) ? lan : "";
  return true;
}

bool MiniupnpcClient::add_udp_mapping(int external_port, int internal_port, const std::string& description) {
  if (!_gw || _lan.empty() || !valid_port(external_port) || !valid_port(internal_port)) return false;
  std::string ext = std::to_string(external_port);
  std::string in = std::to_string(internal_port);
  std::string desc = clean_description(description);
  // The null remote host admits any sender, and the lease of "0" asks for no expiry.
  int r = UPNP_AddPortMapping(_gw->urls.controlURL, _gw->data.first.servicetype, ext.c_str(), in.c_str(),
                              _lan.c_str(), desc.c_str(), "UDP", nullptr, "0");
  return r == UPNPCOMMAND_SUCCESS;
}

std::string MiniupnpcClient::external_address() {
  if (!_gw) return "";
  char ip[64] = {};
  if (UPNP_GetExternalIPAddress(_gw->urls.controlURL, _gw->data.first.servicetype, ip) != UPNPCOMMAND_SUCCESS)
    return "";
  ip[sizeof ip - 1] = 0;
  // The answer comes from the router: accept only a well-formed address.
  return valid_ipv4(ip) ? ip : "";
}

bool MiniupnpcClient::delete_udp_mapping(int external_port) {
  if (!_gw || !valid_port(external_port)) return false;
  std::string ext = std::to_string(external_port);
  return UPNP_DeletePortMapping(_gw->urls.controlURL, _gw->data.first.servicetype, ext.c_str(), "UDP", nullptr) ==
         UPNPCOMMAND_SUCCESS;
}

}  // namespace quorl
