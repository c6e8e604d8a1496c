// A server match over loopback ENet with every human place taken, and then
// through a long run of joins and leaves of every kind.
#include "core/net/enet_transport.h"
#include "core/net/wire_values.h"
#include "online_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count; its allocator leaves malloc's figures empty.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <optional>

namespace quorl {
namespace {

using test::OnlineMatchTest;

size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::optional<std::string> reject_text(const std::vector<uint8_t>& b) {
  if (b.empty() || b[0] != NetLink::S_REJECT) return std::nullopt;
  std::optional<Value> v = reliable_value(b);
  if (!v) return std::nullopt;
  std::optional<RejectReason> r = RejectReason::from_value(*v);
  if (!r) return std::nullopt;
  return r->text;
}

class FullHouse : public OnlineMatchTest {
 protected:
  // Silent clients are given up after half a second instead of ENet's 5 to
  // 30 s, so that a run of vanishings stays short.
  void SetUp() override {
    OnlineMatchTest::SetUp();
    server_link->close();
    auto t = std::make_unique<EnetTransport>();
    t->host().set_peer_timeout_ms(250, 500);
    server_transport = &t->host();
    server_link = std::make_unique<NetLink>(std::move(t));
    ASSERT_EQ(server_link->start_server(PORT, 16), 0);
    server_link->set_clock([this] { return clock_ms(); });
  }

  struct Client {
    std::unique_ptr<NetLink> link = std::make_unique<NetLink>();
    std::vector<std::vector<uint8_t>> got;
    bool polled = true;  // a vanished client is no longer serviced
    bool welcomed() const {
      return std::any_of(got.begin(), got.end(), [](const auto& b) { return !b.empty() && b[0] == NetLink::S_WELCOME; });
    }
  };

  // Steps, servicing every live client, for `n` steps with a short real pause
  // each so that ENet's own clock moves too.
  void run(std::vector<Client*> cs, int n) {
    for (int i = 0; i < n; ++i) {
      step();
      for (Client* c : cs)
        if (c->polled)
          for (auto& p : c->link->poll()) c->got.push_back(std::move(p.second));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  bool run_until(std::vector<Client*> cs, const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) run(cs, 1);
    return done();
  }
  static void send_join(Client& c, const std::string& name) {
    c.link->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, JoinRequest{G::VERSION, name, G::loadout()}.to_value());
  }
  static bool connected(const Client& c) { return c.link->status() == NetLink::Status::CONNECTED; }

  std::vector<int64_t> actor_ids() const {
    std::vector<int64_t> ids;
    for (const Actor* a : server->actor_list) ids.push_back(a->actor_id);
    return ids;
  }

  EnetHost* server_transport = nullptr;
};

TEST_F(FullHouse, TheNextJoinIsRefusedAndNothingElseChanges) {
  serve(Value::map({{"mode", "tdm"}}));
  std::vector<Client> humans(Match::MAX_HUMANS);
  std::vector<Client*> all;
  for (Client& c : humans) {
    ASSERT_EQ(c.link->start_client("127.0.0.1", PORT), 0);
    all.push_back(&c);
  }
  ASSERT_TRUE(run_until(all, [&] { return std::all_of(humans.begin(), humans.end(), connected); }, 400));
  for (size_t i = 0; i < humans.size(); ++i) send_join(humans[i], "H" + std::to_string(i));
  ASSERT_TRUE(run_until(all, [&] { return std::all_of(humans.begin(), humans.end(), [](const Client& c) { return c.welcomed(); }); }, 400));
  run(all, 30);
  ASSERT_EQ(server->humans(), Match::MAX_HUMANS);
  const std::vector<int64_t> ids = actor_ids();
  const std::map<int64_t, int64_t> peers = server->peers;
  const std::string state = server->state;
  std::vector<size_t> heard;
  for (const Client& c : humans) heard.push_back(c.got.size());

  Client late;
  ASSERT_EQ(late.link->start_client("127.0.0.1", PORT), 0);
  all.push_back(&late);
  ASSERT_TRUE(run_until(all, [&] { return connected(late); }, 400));
  send_join(late, "Late");
  ASSERT_TRUE(run_until(all, [&] { return !late.got.empty(); }, 200));
  ASSERT_EQ(late.got.size(), 1u);
  EXPECT_EQ(reject_text(late.got[0]), "That match is full");

  run(all, 20);
  EXPECT_EQ(late.got.size(), 1u);  // the refusal and nothing else
  EXPECT_EQ(server->humans(), Match::MAX_HUMANS);
  EXPECT_EQ(actor_ids(), ids);
  EXPECT_EQ(server->peers, peers);
  EXPECT_EQ(server->state, state);
  for (size_t i = 0; i < humans.size(); ++i) {
    EXPECT_TRUE(connected(humans[i])) << i;
    // The others keep receiving, but no event about the refused one.
    EXPECT_GT(humans[i].got.size(), heard[i]) << i;
    for (size_t k = heard[i]; k < humans[i].got.size(); ++k) {
      const auto& b = humans[i].got[k];
      if (b.empty() || b[0] != NetLink::S_EVENT) continue;
      std::optional<Value> v = reliable_value(b);
      ASSERT_TRUE(v);
      const auto kind = static_cast<Match::Ev>(v->at(0).as_int());
      EXPECT_NE(kind, Match::Ev::ADD) << i;
      EXPECT_NE(kind, Match::Ev::REMOVE) << i;
    }
  }
}

TEST_F(FullHouse, FiveHundredJoinsAndLeavesLeaveAnIdleServer) {
  serve(Value::map({{"mode", "tdm"}}));
  run({}, 30);
  const std::vector<int64_t> idle_ids = actor_ids();
  const std::string idle_state = server->state;
  ASSERT_TRUE(server->peers.empty());

  // Each round: six clients at once, each with one fate.
  enum Fate { CLEAN_LEAVE, VANISH, CONNECT_ONLY, JOIN_THEN_GO, FATES };
  constexpr int ROUNDS = 84, PER_ROUND = 6;  // 504 joins
  size_t heap_after_warm_up = 0;
  int welcomed = 0, vanished = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    std::vector<Client> cs(PER_ROUND);
    std::vector<Client*> live;
    for (Client& c : cs) {
      ASSERT_EQ(c.link->start_client("127.0.0.1", PORT), 0);
      live.push_back(&c);
    }
    ASSERT_TRUE(run_until(live, [&] { return std::all_of(cs.begin(), cs.end(), connected); }, 400)) << round;
    for (int i = 0; i < PER_ROUND; ++i) {
      const int fate = (round + i) % FATES;
      if (fate == CLEAN_LEAVE || fate == VANISH) send_join(cs[static_cast<size_t>(i)], "C" + std::to_string(i));
      if (fate == JOIN_THEN_GO) {
        // Gone before the answer could come.
        send_join(cs[static_cast<size_t>(i)], "Gone");
        cs[static_cast<size_t>(i)].link->close();
      }
      if (fate == CONNECT_ONLY) cs[static_cast<size_t>(i)].link->close();
    }
    ASSERT_TRUE(run_until(live, [&] {
      for (int i = 0; i < PER_ROUND; ++i) {
        const int fate = (round + i) % FATES;
        if ((fate == CLEAN_LEAVE || fate == VANISH) && !cs[static_cast<size_t>(i)].welcomed()) return false;
      }
      return true;
    }, 400)) << round;
    run(live, 5);
    for (int i = 0; i < PER_ROUND; ++i) {
      Client& c = cs[static_cast<size_t>(i)];
      const int fate = (round + i) % FATES;
      if (fate == CLEAN_LEAVE) ++welcomed, c.link->close();
      if (fate == VANISH) ++welcomed, ++vanished, c.polled = false;
    }
    // Every connection of the round ends on the server, the vanished ones by
    // their time-out.
    ASSERT_TRUE(run_until(live, [&] { return server->peers.empty() && server_link->peers().empty(); }, 4000))
        << round << ": " << server->peers.size() << " peers left";
    if (round == FATES - 1) heap_after_warm_up = heap_in_use();
  }
  EXPECT_GT(welcomed, 200);
  EXPECT_GT(vanished, 100);
  run({}, 30);
  EXPECT_EQ(server->humans(), 0);
  EXPECT_TRUE(server->peers.empty());
  EXPECT_TRUE(server_link->peers().empty());
  EXPECT_TRUE(server_transport->connections().empty());
  EXPECT_EQ(server->state, idle_state);
  EXPECT_EQ(actor_ids().size(), idle_ids.size());
  for (const Actor* a : server->actor_list) EXPECT_TRUE(a->is_bot) << a->actor_id;
  // What 480 joins after the first round of each kind leave behind. The bots
  // play on meanwhile and their match's own memory moves by up to a few
  // hundred KiB with the machine's pace, so the bound is 1 KiB a join: a kept
  // peer, player or connection with its queues shows, a lone map entry not.
  const size_t heap = heap_in_use();
  EXPECT_LT(heap, heap_after_warm_up + 480 * 1024) << heap_after_warm_up << " -> " << heap;
}

}  // namespace
}  // namespace quorl
