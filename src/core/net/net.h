// core/net: wire records and values, quantisers, NetLink and its transports,
// Net, the LAN beacon, ServerHost, and the match's server and client steps.
//
// Net: the process-wide client service of online play. It joins a server by
// address, by room code or over loopback (the hosting player joins its own
// server like anyone else), runs the connection state machine up to the
// welcome, hands the welcome to the shell and every later packet to the
// client match, notices a lost server, listens for LAN beacons and holds the
// ServerHost while this device hosts. Main thread only; keeps running while
// the game is paused.
#pragma once

#include "core/config/g.h"
#include "core/net/net_link.h"
#include "core/net/server_host.h"
#include "core/net/voice_chat.h"
#include "engine/core/value.h"
#include "engine/net/udp_socket.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"
#include "engine/scene/signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorl {

class Match;

class Net : public Node {
 public:
  // A join that has no welcome this long after it started fails.
  static constexpr double JOIN_TIMEOUT_S = 8.0;
  // A server heard within this long is listed.
  static constexpr double FOUND_FRESH_MS = 4000.0;
  // Servers kept at most; a new one beyond it replaces the one heard longest ago.
  static constexpr size_t MAX_FOUND = 64;

  using LinkFactory = std::function<std::unique_ptr<NetLink>()>;
  using Clock = std::function<double()>;

  Net();
  ~Net() override;
  // The service while one exists.
  static Net* get();

  // state
  std::unique_ptr<NetLink> link;  // the client link, or none
  std::string mode = "off";       // "off", "connecting", "client"
  std::string status;
  NodeRef<ServerHost> server_host;
  NodeRef<Match> game;
  // sender's address -> FoundEntry {"name", "mode", "players", "port", "t", "map"}
  Value found = Value::map();

  // signals
  Signal<const Value&> welcomed;  // the WelcomeData, its texts cleaned
  Signal<const std::string&> join_failed;
  Signal<> host_lost;
  // After every stop(): whoever waits to start a match for this connection gives up.
  Signal<> stopped;

  // joining
  // Numeric dotted IPv4 only: no name is ever looked up.
  bool join(const std::string& ip, int port = G::PORT);
  bool join_code(const std::string& code);
  void stop_client();
  void stop();

  // traffic of the client match (mode "client" only)
  std::vector<NetLink::Packet> poll_client();
  void send_input(const std::vector<uint8_t>& bytes);
  void send_client_event(int kind, const Value& data);

  // voice chat: runs in mode "client" while the "voice" setting is on
  static std::vector<uint8_t> encode_voice(std::span<const float> samples, int rate) {
    return VoiceChat::encode_voice(samples, rate);
  }
  std::vector<float> decode_voice(std::span<const uint8_t> bytes) const { return _voice.decode_voice(bytes); }
  // C_VOICE and the packet, unreliably, to the server (mode "client" with a link).
  void send_voice(const std::vector<uint8_t>& bytes);
  // One relayed packet of speaker `aid` (the id byte of S_VOICE).
  void play_voice(int aid, std::span<const uint8_t> bytes);
  // The HUD's line of who is speaking.
  std::string speakers_text() const;
  // Starts or stops voice to match the "voice" setting (mode "client" only).
  void refresh_voice();
  bool voice_active() const;
  void set_talk(bool t) { _voice.set_talk(t); }
  const VoiceChat& voice() const { return _voice; }

  // addresses and discovery
  std::vector<std::string> local_ips() const;
  // The addresses worth a room code or a LAN listing, in the given order.
  static std::vector<std::string> lan_ips(const std::vector<std::string>& all);
  void start_discovery();
  void stop_discovery();
  bool discovering() const { return _listener.is_open(); }
  // Takes one datagram heard on the beacon port; anything but a valid beacon
  // is ignored.
  void read_beacon(const std::string& from, const std::vector<uint8_t>& data);
  // The entries of `found` heard within FOUND_FRESH_MS, by address.
  Value current_found() const;

  // The per-frame update (the tree calls it; tests may call it directly).
  void update(double dt);

  // test seams
  // Makes the link of each join; empty: a link over ENet.
  LinkFactory make_link;
  // The millisecond clock of `found`; empty: the process clock.
  Clock clock;
  // The device's addresses before filtering; empty: the system's list.
  std::function<std::vector<std::string>()> list_addresses;
  bool join_sent() const { return _join_sent; }
  double connect_time() const { return _connect_t; }

 protected:
  void _process(double dt) override { update(dt); }

 private:
  double _now_ms() const { return clock ? clock() : NetLink::now_ms(); }
  void _update_connecting(double dt);
  void _read_beacons();
  void _fail_join(const std::string& reason);
  void _voice_start();
  void _voice_stop();
  void _voice_step();

  UdpSocket _listener;
  bool _join_sent = false;
  double _connect_t = 0.0;
  std::vector<NetLink::Packet> _carry;
  VoiceChat _voice;
};

}  // namespace quorl
