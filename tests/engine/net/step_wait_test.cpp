// A server loop's sleep on 127.0.0.1 inside the test's private network
// namespace: one wake a step while idle, arrivals served by the next step.
#include "engine/net/step_wait.h"

#include "engine/net/enet_host.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quorl {
namespace {

using Clock = std::chrono::steady_clock;
using Event = EnetHost::Event;

constexpr auto STEP = std::chrono::microseconds(1000000 / 60);

// The server's loop: sleep to the step's deadline, then service. `done`
// counts finished steps for the other threads.
struct Loop {
  explicit Loop(EnetHost& h) : host(h) {}
  EnetHost& host;
  std::atomic<int> done{0};
  std::vector<Event> events;
  int first_read_step = -1;     // the step whose service first read a datagram
  int first_connect_step = -1;  // the step that raised the first CONNECT
  void run(int steps) {
    auto at = Clock::now();
    for (int i = 0; i < steps; ++i) {
      at += STEP;
      StepWait::sleep_until(at);
      const size_t before = events.size();
      host.service(events);
      if (first_read_step < 0 && host.stats().datagrams_received > 0) first_read_step = done.load() + 1;
      for (size_t e = before; e < events.size(); ++e)
        if (first_connect_step < 0 && events[e].type == Event::Type::CONNECT) first_connect_step = done.load() + 1;
      done.store(done.load() + 1);
    }
  }
};

void wait_for_step(const std::atomic<int>& done, int step) {
  while (done.load() < step) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Datagrams that no ENet peer would take, from a plain socket.
struct JunkSender {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  explicit JunkSender(int port) {
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~JunkSender() { ::close(fd); }
  bool send() const {
    const char junk[5] = {'x', 'y', 'z', 'z', 'y'};
    return ::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == sizeof junk;
  }
};

TEST(StepWait, AnIdleServerWakesOnceAStepAndLeavesEnetAlone) {
  EnetHost server;
  ASSERT_EQ(server.listen(0, 4, "127.0.0.1"), 0);
  const StepWait::Stats before = StepWait::stats();
  Loop loop(server);
  const auto start = Clock::now();
  loop.run(30);
  const StepWait::Stats after = StepWait::stats();
  EXPECT_EQ(after.wakes - before.wakes, 30u);
  EXPECT_EQ(after.early_wakes - before.early_wakes, 0u);
  // The first step arms the signal and reads the socket whatever it heard.
  EXPECT_EQ(server.stats().quiet_skips, 29u);
  // The steps kept their pace: no deadline was skipped or slept twice.
  EXPECT_GE(Clock::now() - start, 30 * STEP);
}

TEST(StepWait, AClientThatConnectsMidSleepIsAnsweredByTheNextStep) {
  EnetHost server;
  ASSERT_EQ(server.listen(0, 4, "127.0.0.1"), 0);
  const int port = server.port();
  Loop loop(server);
  std::atomic<int> sent_after{-1};
  std::atomic<bool> connected{false};
  std::thread client_thread([&] {
    EnetHost client;
    if (client.open_client() != 0) return;
    wait_for_step(loop.done, 5);
    // Mid-sleep: a third of the way into a step.
    std::this_thread::sleep_for(STEP / 3);
    const uint32_t conn = client.connect("127.0.0.1", port);
    std::vector<Event> events;
    client.service(events);  // puts the connect on the wire
    sent_after = loop.done.load();
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end && !connected) {
      client.service(events);
      connected = conn != 0 && client.state(conn) == EnetHost::PeerState::CONNECTED;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stay until the server has seen the handshake end.
    wait_for_step(loop.done, 40);
  });
  loop.run(40);
  client_thread.join();
  ASSERT_GE(sent_after.load(), 5);
  ASSERT_TRUE(connected.load());
  // The datagram lands in a step's sleep, or at worst just after its service.
  EXPECT_GE(loop.first_read_step, sent_after.load());
  EXPECT_LE(loop.first_read_step, sent_after.load() + 2);
  ASSERT_GE(loop.first_connect_step, 0);
  // The handshake's last leg waits on the client thread, which a loaded
  // machine may hold back a few steps.
  EXPECT_LE(loop.first_connect_step, loop.first_read_step + 6);
  // Only the quiet steps before the first arrival left ENet out; with a peer
  // the host is serviced every step.
  EXPECT_LE(server.stats().quiet_skips, static_cast<uint64_t>(sent_after.load() + 1));
  EXPECT_GE(server.stats().quiet_skips, static_cast<uint64_t>(sent_after.load() - 1));
}

TEST(StepWait, JunkWhileIdleIsReadByTheNextStepWithoutSpinning) {
  struct Case {
    const char* name;
    int every_ms;  // one junk datagram this often
  };
  for (const Case& c : {Case{"a datagram now and then", 40}, Case{"a flood", 1}}) {
    SCOPED_TRACE(c.name);
    EnetHost server;
    ASSERT_EQ(server.listen(0, 4, "127.0.0.1"), 0);
    JunkSender junk(server.port());
    Loop loop(server);
    constexpr int STEPS = 30;
    std::atomic<int> sent{0};
    std::thread sender([&] {
      while (loop.done.load() < STEPS - 2) {
        if (junk.send()) ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.every_ms));
      }
    });
    const StepWait::Stats before = StepWait::stats();
    const auto start = Clock::now();
    loop.run(STEPS);
    sender.join();
    const StepWait::Stats after = StepWait::stats();
    const uint64_t wakes = after.wakes - before.wakes;
    // One wake a step, and at most one more for what arrived during it.
    EXPECT_GE(wakes, static_cast<uint64_t>(STEPS));
    EXPECT_LE(wakes, static_cast<uint64_t>(STEPS) + std::min<uint64_t>(STEPS, static_cast<uint64_t>(sent.load())));
    EXPECT_GE(after.early_wakes - before.early_wakes, 1u);
    EXPECT_GE(Clock::now() - start, STEPS * STEP);
    // Everything sent was read: the last junk came at least a step before the end.
    EXPECT_EQ(server.stats().datagrams_received, static_cast<uint64_t>(sent.load()));
    EXPECT_TRUE(loop.events.empty());
  }
}

TEST(StepWait, AHostWithAPeerSleepsPlainlyAndIsServicedEveryStep) {
  EnetHost server, client;
  ASSERT_EQ(server.listen(0, 4, "127.0.0.1"), 0);
  ASSERT_EQ(client.open_client(), 0);
  const uint32_t conn = client.connect("127.0.0.1", server.port());
  ASSERT_NE(conn, 0u);
  // A client host is never watched; its connect makes it busy at once.
  std::vector<Event> events;
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end && (client.state(conn) != EnetHost::PeerState::CONNECTED || server.connections().empty())) {
    StepWait::sleep_until(Clock::now() + std::chrono::milliseconds(1));
    client.service(events);
    server.service(events);
  }
  ASSERT_FALSE(server.connections().empty());
  const uint64_t skips = server.stats().quiet_skips;
  const StepWait::Stats before = StepWait::stats();
  Loop loop(server);
  loop.run(10);
  EXPECT_EQ(server.stats().quiet_skips, skips);
  EXPECT_EQ(client.stats().quiet_skips, 0u);
  EXPECT_EQ(StepWait::stats().early_wakes, before.early_wakes);
  EXPECT_EQ(StepWait::stats().wakes - before.wakes, 10u);
}

}  // namespace
}  // namespace quorl
