// Hosting from the shell and the dedicated server's start-up: these open UDP
// ports, so they run inside a private network namespace.
#include "core/value_print.h"
#include "core/shell_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorl::test {
namespace {

// Holds a UDP port the way another program would.
class PortBlocker {
 public:
  // Binding to every local address makes a later plain bind of the same port fail. If the socket
  // can't be made, bind is skipped and ok stays false.
  explicit PortBlocker(int port) {
    _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ok = _fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  // The port is free again as soon as the object leaves its scope, which HostGameFailures depends
  // on.
  ~PortBlocker() {
    if (_fd >= 0) ::close(_fd);
  }
  // Tests assert this first; without the port really held, a failure to open it would prove
  // nothing.
  bool ok = false;

 private:
  int _fd = -1;
};

using Hosting = ShellTest;

TEST_F(Hosting, DedicatedServerPrintsItsLinesInOrder) {
  // The arguments must be parsed before the shell starts, as its start chooses between server and
  // player's shell by them.
  G::parse_args({"--server", "--port=30000", "--map=ferry", "--bots=0"});
  testing::internal::CaptureStderr();
  start_shell();
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(tree->should_quit());
  ServerHost* host = net->server_host.get();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->is_started());
  std::string tel = (_dir / "quorl" / "telemetry").string();
  // The whole output is compared, so an extra line or a changed order fails too. No mode was
  // passed: tdm is the default.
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

TEST_F(Hosting, DedicatedServerOnATakenPortEndsWithCode1) {
  PortBlocker other(30001);
  ASSERT_TRUE(other.ok);
  G::parse_args({"--server", "--port=30001"});
  testing::internal::CaptureStderr();
  start_shell();
  std::string err = testing::internal::GetCapturedStderr();
  // The text is matched only up to the error number, which depends on the system.
  EXPECT_NE(err.find("Could not open UDP port 30001 (error "), std::string::npos) << err;
  EXPECT_EQ(console(), "SERVER failed to start: UDP port 30001 is not available\n");
  EXPECT_TRUE(tree->should_quit());
  EXPECT_EQ(tree->exit_code(), 1);
  EXPECT_FALSE(net->server_host.get());
  EXPECT_EQ(shell->child_count(), 0u);
}

TEST_F(Hosting, HostGameJoinsOverLoopback) {
  std::vector<std::pair<std::string, int>> joins;
  // Stands in for the real connection: it records the address and returns 0 for success, so the
  // shell goes on to "connecting" without any client traffic.
  net->link_starter = [&](const std::string& ip, int port) {
    joins.emplace_back(ip, port);
    return 0;
  };
  start_shell();
  Value cfg = Value::map({{"mode", "ffa"}, {"map", "rooftop"}, {"min_players", 1}, {"upnp", true}});
  EXPECT_EQ(shell->host_game(cfg), "");
  ServerHost* host = net->server_host.get();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->port, G::PORT);
  EXPECT_EQ(host->map_id, "rooftop");
  EXPECT_EQ(host->upnp_state, "UPnP unavailable: forward UDP 24565 on the router for internet play");
  EXPECT_EQ(joins, (std::vector<std::pair<std::string, int>>{{"127.0.0.1", 24565}}));
  EXPECT_EQ(net->mode, "connecting");
  EXPECT_EQ(shell->map_id(), "freight");  // the backdrop is not the server's arena

  // A second hosting stops the first, so the same port opens again.
  NodeRef<ServerHost> first = host;
  // An empty result means the first host gave up its port within this call. The raw host pointer
  // must not be used after this, while first reads as null once its node is gone.
  EXPECT_EQ(shell->host_game(cfg), "");
  tree->step_lockstep();
  EXPECT_FALSE(first.get());
  EXPECT_TRUE(net->server_host.get());

  // Leaving the match stops hosting.
  shell->end_match("");
  // The step lets the removal of the host finish before it is checked.
  tree->step_lockstep();
  EXPECT_FALSE(net->server_host.get());
  EXPECT_EQ(shell->host_game(cfg), "");
}

TEST_F(Hosting, HostGameFailures) {
  start_shell();
  {
    // The inner scope releases the port before the next attempt, which has to get past opening it
    // and fail at joining instead.
    PortBlocker other(G::PORT);
    ASSERT_TRUE(other.ok);
    testing::internal::CaptureStderr();
    EXPECT_EQ(shell->host_game(Value::map()),
              "Could not open UDP port 24565. Is another match already hosted on this device?");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(net->server_host.get());
  }
  // No transport to join with: the host is shut down again and the reason returned.
  EXPECT_EQ(shell->host_game(Value::map()), "Could not start a connection (error -1)");
  EXPECT_FALSE(net->server_host.get());
  tree->step_lockstep();
  // Binding the port anew shows that the socket itself was closed, not merely that the reference
  // to the host was cleared.
  PortBlocker free_again(G::PORT);
  EXPECT_TRUE(free_again.ok);
}

TEST_F(Hosting, ServerHostCodes) {
  ServerHost host;
  ASSERT_TRUE(host.start(Value::map({{"port", 30002}, {"public_ip", "203.0.113.9"}})));
  // A given public address yields a single code, made from that address and the port.
  EXPECT_EQ(host.codes, (std::vector<std::string>{G::encode_room("203.0.113.9", 30002)}));
  ServerHost bad;
  testing::internal::CaptureStderr();
  // Ports end at 65535. Cut to 16 bits, 70000 would turn into 4464, so the start has to refuse it
  // rather than open another port.
  EXPECT_FALSE(bad.start(Value::map({{"port", 70000}})));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open UDP port 70000"), std::string::npos);
  EXPECT_FALSE(bad.game.get());
}

}  // namespace
}  // namespace quorl::test
