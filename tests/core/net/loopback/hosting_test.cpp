// Hosting from the shell and the dedicated server's start-up: these open UDP
// ports, so they run inside a private network namespace.
#include "support/value_print.h"
#include "core/shell/shell_fixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorl::test {
namespace {

// Holds a UDP port the way another program would.
class PortBlocker {
 public:
  explicit PortBlocker(int port) {
    _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ok = _fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~PortBlocker() {
    if (_fd >= 0) ::close(_fd);
  }
  bool ok = false;

 private:
  int _fd = -1;
};

using Hosting = ShellTest;

TEST_F(Hosting, DedicatedServerPrintsItsLinesInOrder) {
  net->list_addresses = [] { return std::vector<std::string>{}; };  // only loopback is left
  G::parse_args({"--server", "--port=30000", "--map=ferry", "--bots=0"});
  testing::internal::CaptureStderr();
  start_shell();
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(tree->should_quit());
  ServerHost* host = net->server_host.get();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->is_started());
  std::string tel = (_dir / "quorl" / "telemetry").string();
  EXPECT_EQ(console(),
            "SERVER ready on UDP port 30000  -  map ferry, mode tdm, bots off, 60 Hz\n"
            "SERVER room code(s): " + G::encode_room("127.0.0.1", 30000) + "\n"
            "SERVER telemetry folder: " + tel + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(tel));
  // Nothing of the player's shell is made.
  EXPECT_TRUE(built == std::vector<std::string>{"ferry"});  // the server's own arena only
  EXPECT_FALSE(shell->map.get());
  EXPECT_FALSE(shell->menu_cam.get());
  EXPECT_EQ(menu, nullptr);
  Match* m = host->game.get();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->net_mode, "server");
  EXPECT_FALSE(m->fill_bots);
  EXPECT_EQ(m->room_code, host->codes.front());
  EXPECT_EQ(m->map.get(), host->map.get());
  // Pausing never reaches the server's match.
  tree->set_paused(true);
  EXPECT_TRUE(m->can_process());
}

// A dedicated server prints the summary of every match it plays, not only the
// first (the match clocks are cut short here).
TEST_F(Hosting, DedicatedServerPrintsPillarsAtEveryMatchEnd) {
  net->list_addresses = [] { return std::vector<std::string>{}; };
  G::parse_args({"--server", "--port=30005", "--min-players=0", "--bots=0"});
  testing::internal::CaptureStderr();
  start_shell();
  testing::internal::GetCapturedStderr();
  ServerHost* host = net->server_host.get();
  ASSERT_NE(host, nullptr);
  Match* m = host->game.get();
  ASSERT_NE(m, nullptr);
  const auto pillars = [this] {
    size_t n = 0;
    for (size_t at = console().find("\nPILLARS {"); at != std::string::npos; at = console().find("\nPILLARS {", at + 1)) ++n;
    return n;
  };
  for (size_t round = 1; round <= 2; ++round) {
    for (int i = 0; i < 5 && m->state != "warmup"; ++i) tree->step_lockstep();
    ASSERT_EQ(m->state, "warmup") << round;
    m->state_t = 0.0;
    tree->step_lockstep();
    ASSERT_EQ(m->state, "play") << round;
    EXPECT_EQ(pillars(), round - 1);
    m->time_left = 0.001;
    tree->step_lockstep();
    ASSERT_EQ(m->state, "end") << round;
    EXPECT_EQ(pillars(), round) << console();
    // Past the end screen the server goes back to its lobby and starts again.
    m->end_t = Match::END_SHOW;
    tree->step_lockstep();
  }
}

TEST_F(Hosting, DedicatedServerOnATakenPortEndsWithCode1) {
  PortBlocker other(30001);
  ASSERT_TRUE(other.ok);
  G::parse_args({"--server", "--port=30001"});
  testing::internal::CaptureStderr();
  start_shell();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not open UDP port 30001 (error "), std::string::npos) << err;
  EXPECT_NE(err.find(")\nSERVER failed to start: UDP port 30001 is not available\n"), std::string::npos) << err;
  EXPECT_EQ(console(), "");
  EXPECT_TRUE(tree->should_quit());
  EXPECT_EQ(tree->exit_code(), 1);
  EXPECT_FALSE(net->server_host.get());
  EXPECT_EQ(shell->child_count(), 0u);
}

TEST_F(Hosting, HostGameJoinsOverLoopback) {
  start_shell();
  Value cfg = Value::map({{"mode", "ffa"}, {"map", "rooftop"}, {"min_players", 1}});
  EXPECT_EQ(shell->host_game(cfg), "");
  ServerHost* host = net->server_host.get();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->port, G::PORT);
  EXPECT_EQ(host->map_id, "rooftop");
  EXPECT_EQ(host->upnp_state, "");  // no mapping asked for
  EXPECT_EQ(net->mode, "connecting");
  EXPECT_EQ(net->status, "Connecting…");
  EXPECT_EQ(shell->map_id(), "freight");  // the backdrop is not the server's arena

  // The loopback join reaches the host's own link. Nothing services that link
  // yet but the match networking to come, so the test does it here.
  std::vector<NetLink::Packet> got;
  for (int i = 0; i < 400 && got.empty(); ++i) {
    for (NetLink::Packet& p : host->link->poll()) got.push_back(std::move(p));
    net->update(0.005);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(net->status, "Joining…");
  ASSERT_FALSE(got[0].second.empty());
  EXPECT_EQ(got[0].second[0], NetLink::C_JOIN);

  // A second hosting stops the first, so the same port opens again.
  NodeRef<ServerHost> first = host;
  EXPECT_EQ(shell->host_game(cfg), "");
  tree->step_lockstep();
  EXPECT_FALSE(first.get());
  EXPECT_TRUE(net->server_host.get());

  // Leaving the match stops hosting.
  shell->end_match("");
  tree->step_lockstep();
  EXPECT_FALSE(net->server_host.get());
  EXPECT_EQ(net->link, nullptr);
  EXPECT_EQ(shell->host_game(cfg), "");
}

TEST_F(Hosting, HostGameFailures) {
  start_shell();
  {
    PortBlocker other(G::PORT);
    ASSERT_TRUE(other.ok);
    testing::internal::CaptureStderr();
    EXPECT_EQ(shell->host_game(Value::map()),
              "Could not open UDP port 24565. Is another match already hosted on this device?");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(net->server_host.get());
  }
  // The loopback join cannot start: the host is shut down again and the reason returned.
  net->make_link = [] { return std::unique_ptr<NetLink>(); };
  EXPECT_EQ(shell->host_game(Value::map()), "Could not start a connection (error " + std::to_string(ENOTCONN) + ")");
  EXPECT_FALSE(net->server_host.get());
  tree->step_lockstep();
  PortBlocker free_again(G::PORT);
  EXPECT_TRUE(free_again.ok);
}

TEST_F(Hosting, ServerHostCodes) {
  net->list_addresses = [] { return std::vector<std::string>{"127.0.0.1", "192.168.1.20", "172.17.0.1", "10.0.0.7"}; };
  {
    ServerHost host;
    ASSERT_TRUE(host.start(Value::map({{"port", 30002}, {"public_ip", "203.0.113.9"}})));
    EXPECT_EQ(host.codes, (std::vector<std::string>{G::encode_room("203.0.113.9", 30002),
                                                    G::encode_room("192.168.1.20", 30002),
                                                    G::encode_room("10.0.0.7", 30002)}));
    EXPECT_EQ(host.game->room_code, host.codes.front());
  }
  // A public address that is no dotted IPv4 address adds no code.
  for (const char* pub : {"", "example.org", "203.0.113.256"}) {
    ServerHost host;
    ASSERT_TRUE(host.start(Value::map({{"port", 30003}, {"public_ip", pub}}))) << pub;
    EXPECT_EQ(host.codes, (std::vector<std::string>{G::encode_room("192.168.1.20", 30003),
                                                    G::encode_room("10.0.0.7", 30003)}))
        << pub;
  }
  // No address worth a code: the loopback one.
  net->list_addresses = [] { return std::vector<std::string>{"127.0.0.1", "169.254.3.4"}; };
  {
    ServerHost host;
    ASSERT_TRUE(host.start(Value::map({{"port", 30004}})));
    EXPECT_EQ(host.codes, (std::vector<std::string>{G::encode_room("127.0.0.1", 30004)}));
  }
  // Out of range, also where cutting to 32 bits would land on a free port.
  for (int64_t port : {int64_t{70000}, int64_t{0}, int64_t{-1}, (int64_t{1} << 32) + 30006}) {
    SCOPED_TRACE(port);
    ServerHost bad;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad.start(Value::map({{"port", port}})));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open UDP port " + std::to_string(port) + " "),
              std::string::npos);
    EXPECT_FALSE(bad.game.get());
    EXPECT_FALSE(bad.is_started());
  }
}

TEST_F(Hosting, LocalAddressesWorthACode) {
  EXPECT_EQ(Net::lan_ips({"127.0.0.1", "192.168.1.20", "169.254.3.4", "172.17.0.1", "172.18.0.5", "10.0.0.7",
                          "100.64.0.1", "8.8.8.8", "fe80::1"}),
            (std::vector<std::string>{"192.168.1.20", "172.18.0.5", "10.0.0.7"}));
  // The namespace's own interface is the one the system lists.
  net->list_addresses = nullptr;
  EXPECT_EQ(net->local_ips(), std::vector<std::string>{"10.254.0.1"});
}

}  // namespace
}  // namespace quorl::test
