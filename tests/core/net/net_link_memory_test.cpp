// The in-memory network, and NetLink's rules that need no sockets: peer ids,
// the delay queues on a test clock, loss, the packet cap, the run options.
#include "core/config/g.h"
#include "core/net/memory_net.h"
#include "core/net/memory_transport.h"
#include "core/net/net_link.h"
#include "engine/io/value_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorl {
namespace {

using Bytes = std::vector<uint8_t>;
using Event = NetTransport::Event;
using State = NetTransport::State;

constexpr int PORT = 24565;

// One call is one turn for that end: the list holds only what that turn handed over.
std::vector<Event> service(NetTransport& t) {
  std::vector<Event> out;
  t.service(out);
  return out;
}

// --- the transport alone --------------------------------------------------

TEST(MemoryTransport, AConnectionComesUpOnlyOnceBothEndsServiced) {
  auto net = MemoryNet::make();
  auto srv = net->transport(), cli = net->transport();
  ASSERT_EQ(srv->listen(PORT, 4), 0);
  uint32_t c = 0;
  // A 0 here only means the request is on its way. The server's turn must follow, which accepts
  // it, and then the client's, which picks up the answer.
  ASSERT_EQ(cli->connect("127.0.0.1", PORT, &c), 0);
  EXPECT_EQ(cli->state(c), State::CONNECTING);
  EXPECT_FALSE(cli->send(c, {1}, true));  // lost: not up yet

  std::vector<Event> s = service(*srv);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].type, Event::Type::CONNECT);
  uint32_t sc = s[0].conn;
  EXPECT_EQ(cli->state(c), State::CONNECTING);
  ASSERT_TRUE(srv->send(sc, {2}, false));  // the server may talk at once
  // The answer and the early packet wait in one queue, so a single turn gives CONNECT first and
  // the data behind it.
  std::vector<Event> e = service(*cli);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].type, Event::Type::CONNECT);
  EXPECT_EQ(e[1].type, Event::Type::RECEIVE);
  EXPECT_EQ(e[1].data, Bytes{2});
  EXPECT_FALSE(e[1].reliable);
  EXPECT_EQ(cli->state(c), State::CONNECTED);

  // Packets 0, 2 and 4 are reliable, 1 and 3 are not. Both kinds must come out in the one order
  // they were sent, each with its own flag.
  for (uint8_t i = 0; i < 5; ++i) ASSERT_TRUE(cli->send(c, {i}, i % 2 == 0));
  s = service(*srv);
  ASSERT_EQ(s.size(), 5u);
  for (uint8_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s[i].conn, sc);
    EXPECT_EQ(s[i].data, Bytes{i});
    EXPECT_EQ(s[i].reliable, i % 2 == 0);
  }
}

TEST(MemoryTransport, AFullServerNeverAnswers) {
  auto net = MemoryNet::make();
  auto srv = net->transport();
  ASSERT_EQ(srv->listen(PORT, 2), 0);
  std::vector<std::unique_ptr<NetTransport>> cl;
  std::vector<uint32_t> ids;
  for (int i = 0; i < 3; ++i) {
    cl.push_back(net->transport());
    ids.push_back(0);
    // This succeeds for the third client too, which then simply stays CONNECTING: connect() does
    // not report that the server is full.
    ASSERT_EQ(cl.back()->connect("10.0.0.1", PORT, &ids.back()), 0);
  }
  service(*srv);
  for (int i = 0; i < 3; ++i) service(*cl[i]);
  EXPECT_EQ(cl[0]->state(ids[0]), State::CONNECTED);
  EXPECT_EQ(cl[1]->state(ids[1]), State::CONNECTED);
  EXPECT_EQ(cl[2]->state(ids[2]), State::CONNECTING);
  service(*srv);
  EXPECT_EQ(cl[2]->state(ids[2]), State::CONNECTING);  // refused, not queued
}

TEST(MemoryTransport, EndingAConnectionReachesBothEnds) {
  auto net = MemoryNet::make();
  auto srv = net->transport(), a = net->transport(), b = net->transport();
  ASSERT_EQ(srv->listen(PORT, 4), 0);
  uint32_t ca = 0, cb = 0;
  // a connects before b, so s[0] below is a's connection and s[1] is b's; the rest of the test
  // counts on that order.
  a->connect("127.0.0.1", PORT, &ca);
  b->connect("127.0.0.1", PORT, &cb);
  std::vector<Event> s = service(*srv);
  ASSERT_EQ(s.size(), 2u);
  service(*a);
  service(*b);

  // One end asks: the far end hears it, the asking end gets its own notice.
  srv->disconnect(s[0].conn);
  // The state drops at once on the asking side, although its DISCONNECT event only comes with its
  // next turn.
  EXPECT_EQ(srv->state(s[0].conn), State::DISCONNECTED);
  EXPECT_FALSE(srv->send(s[0].conn, {1}, true));
  EXPECT_FALSE(a->send(ca, {1}, true));
  EXPECT_EQ(a->state(ca), State::CONNECTED);  // until it services the notice
  std::vector<Event> ea = service(*a), es = service(*srv);
  ASSERT_EQ(ea.size(), 1u);
  EXPECT_EQ(ea[0].type, Event::Type::DISCONNECT);
  EXPECT_EQ(a->state(ca), State::DISCONNECTED);
  ASSERT_EQ(es.size(), 1u);
  EXPECT_EQ(es[0].type, Event::Type::DISCONNECT);
  EXPECT_EQ(es[0].conn, s[0].conn);

  // A packet already sent still arrives before the end of a closed peer.
  ASSERT_TRUE(b->send(cb, {9}, true));
  b.reset();  // destroyed without close(): closes itself
  es = service(*srv);
  ASSERT_EQ(es.size(), 2u);
  EXPECT_EQ(es[0].type, Event::Type::RECEIVE);
  EXPECT_EQ(es[1].type, Event::Type::DISCONNECT);
  EXPECT_EQ(es[1].conn, s[1].conn);
}

TEST(MemoryTransport, AServerThatClosesTakesBackItsAnswers) {
  auto net = MemoryNet::make();
  auto srv = net->transport(), cli = net->transport();
  ASSERT_EQ(srv->listen(PORT, 4), 0);
  uint32_t c = 0;
  cli->connect("127.0.0.1", PORT, &c);
  service(*srv);  // accepted; the answer waits in the client's inbox
  srv.reset();
  std::vector<Event> e = service(*cli);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, Event::Type::DISCONNECT);
  EXPECT_EQ(cli->state(c), State::DISCONNECTED);
  EXPECT_FALSE(net->listening(PORT));
}

TEST(MemoryTransport, RefusesBadSetUpAndOversizePackets) {
  auto net = MemoryNet::make();
  auto a = net->transport(), b = net->transport(), c = net->transport();
  ASSERT_EQ(a->listen(PORT, 4), 0);
  EXPECT_NE(a->listen(PORT + 1, 4), 0);  // opened once
  EXPECT_NE(b->listen(PORT, 4), 0);      // port taken
  EXPECT_NE(b->listen(PORT + 1, 0), 0);
  uint32_t id = 0;
  EXPECT_NE(c->connect("localhost", PORT, &id), 0);
  EXPECT_NE(c->connect("127.0.0.1", 0, &id), 0);
  ASSERT_EQ(c->connect("127.0.0.1", PORT, &id), 0);
  service(*a);
  service(*c);
  EXPECT_TRUE(c->send(id, Bytes(NetTransport::MAX_PACKET_BYTES, 1), true));
  EXPECT_FALSE(c->send(id, Bytes(NetTransport::MAX_PACKET_BYTES + 1, 1), true));
}

// --- NetLink on the memory network ------------------------------------------

class NetLinkMemory : public testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<NetLink>(net->transport());
    server->set_clock([this] { return now; });
    ASSERT_EQ(server->start_server(PORT, 16), 0);
  }
  void TearDown() override { G::reset(); }

  // lag is the round trip in milliseconds, loss a chance from 0 to 1. Both are simulated by this
  // client alone; the fixed seed makes the loss draws repeatable.
  std::unique_ptr<NetLink> client(double lag = 0, double loss = 0) {
    auto c = std::make_unique<NetLink>(net->transport());
    c->set_clock([this] { return now; });
    c->set_seed(7);
    c->set_lag_ms(lag);
    c->set_loss(loss);
    EXPECT_EQ(c->start_client("127.0.0.1", PORT), 0);
    return c;
  }
  // Polls each link once, in the order given, keeping what they return.
  void round(std::initializer_list<NetLink*> links) {
    // The order matters: what an earlier link sends can reach a later one within the same round,
    // but not the other way about.
    for (NetLink* l : links)
      for (auto& p : l->poll()) got[l].push_back(std::move(p));
  }
  // The server goes first because it must accept before the client can find an answer; the other
  // order would leave the client CONNECTING after one round.
  void connect(NetLink* c) {
    round({server.get(), c});
    ASSERT_EQ(c->status(), NetLink::Status::CONNECTED);
  }

  std::shared_ptr<MemoryNet> net = MemoryNet::make();
  // In milliseconds, moved by hand. Declared ahead of server, so it is still alive while the
  // server link and its clock are destroyed.
  double now = 1000.0;
  std::unique_ptr<NetLink> server;
  std::map<NetLink*, std::vector<NetLink::Packet>> got;
};

TEST_F(NetLinkMemory, PeerIdsComeFromOneCounterThatNeverRepeats) {
  // Peeking does not use the id up. Say it is 7: the first client gets 7, the one on the other
  // server 8, and the client that comes back 9, not 7 again.
  int next = NetLink::peek_next_peer_id();
  ASSERT_GT(next, 1);
  auto a = client();
  connect(a.get());
  ASSERT_EQ(server->peers(), std::vector<int>{next});
  // A second server in the same process continues the count.
  NetLink other(net->transport());
  ASSERT_EQ(other.start_server(PORT + 1, 16), 0);
  NetLink b(net->transport());
  ASSERT_EQ(b.start_client("127.0.0.1", PORT + 1), 0);
  other.poll();
  b.poll();
  EXPECT_EQ(other.peers(), std::vector<int>{next + 1});

  a->close();
  round({server.get()});
  EXPECT_EQ(server->disconnected, std::vector<int>{next});
  a = client();
  connect(a.get());
  EXPECT_EQ(server->peers(), std::vector<int>{next + 2});
}

TEST_F(NetLinkMemory, LagDelaysEachLegByHalf) {
  auto c = client(200);
  connect(c.get());
  int id = server->peers().front();

  c->send(NetLink::SERVER_PEER, {NetLink::C_INPUT, 1}, false);
  // Half of 200 ms is 100 ms: sent at 1000, due at 1100. At 1099 nothing moves; at 1100 the
  // client's poll lets it go and the server, polled second, has it in the same round.
  now += 99;
  round({c.get(), server.get()});
  EXPECT_TRUE(got[server.get()].empty());  // still in the client's out queue
  now += 1;
  round({c.get(), server.get()});
  ASSERT_EQ(got[server.get()].size(), 1u);
  EXPECT_EQ(got[server.get()][0].first, id);

  // The server adds no delay; the client holds what arrives for half the lag,
  // and never hands it out in the poll it arrived in.
  server->send(id, {NetLink::S_SNAP, 2}, false);
  // This poll at 1100 takes the packet in and makes it due at 1200. At 1199.5 it is still held, at
  // exactly 1200 it comes out.
  round({c.get()});
  EXPECT_TRUE(got[c.get()].empty());
  now += 99.5;
  round({c.get()});
  EXPECT_TRUE(got[c.get()].empty());
  now += 0.5;
  round({c.get()});
  ASSERT_EQ(got[c.get()].size(), 1u);
  EXPECT_EQ(got[c.get()][0], (NetLink::Packet{NetLink::SERVER_PEER, {NetLink::S_SNAP, 2}}));
}

TEST_F(NetLinkMemory, DelayQueuesKeepTheirOrder) {
  auto c = client(100);
  connect(c.get());
  // With 50 ms a leg, the packets sent at 1000 to 1009 fall due at 1050 to 1059. The next poll is
  // at 1110, so all ten are due together and must still leave in the order sent, reliable (0, 3,
  // 6, 9) or not.
  for (uint8_t i = 0; i < 10; ++i) {
    c->send(NetLink::SERVER_PEER, {NetLink::C_EVENT, i}, i % 3 == 0);
    now += 1;
  }
  now += 100;
  round({c.get(), server.get()});
  ASSERT_EQ(got[server.get()].size(), 10u);
  for (uint8_t i = 0; i < 10; ++i) EXPECT_EQ(got[server.get()][i].second[1], i);
}

TEST_F(NetLinkMemory, LossDropsOnlyUnreliablePacketsOnBothLegs) {
  // Full loss, yet the connection comes up: the handshake is not subject to it. Only the client
  // simulates, so it has to drop on its sends and again on what it receives.
  auto c = client(0, 1.0);
  connect(c.get());
  int id = server->peers().front();
  for (uint8_t i = 0; i < 10; ++i) {
    c->send(NetLink::SERVER_PEER, {NetLink::C_INPUT, i}, false);
    c->send(NetLink::SERVER_PEER, {NetLink::C_EVENT, i}, true);
    server->send(id, {NetLink::S_SNAP, i}, false);
    server->send(id, {NetLink::S_EVENT, i}, true);
  }
  // With no lag the survivors come out in the poll they arrived in; the
  // client's own sends leave at its poll.
  round({c.get(), server.get()});
  for (NetLink* l : {server.get(), c.get()}) {
    ASSERT_EQ(got[l].size(), 10u);
    for (uint8_t i = 0; i < 10; ++i) {
      EXPECT_EQ(got[l][i].second[1], i);
      EXPECT_TRUE(got[l][i].second[0] == NetLink::C_EVENT || got[l][i].second[0] == NetLink::S_EVENT);
    }
  }
}

TEST_F(NetLinkMemory, PartialLossDropsSomeAndKeepsTheRest) {
  auto c = client(0, 0.5);
  connect(c.get());
  // 400 draws at 0.5 give 200 on average with a spread of about 10, so the bounds of 100 and 300
  // catch a wrong probability, not bad luck.
  for (int i = 0; i < 400; ++i) c->send(NetLink::SERVER_PEER, {NetLink::C_INPUT}, false);
  round({c.get(), server.get()});
  size_t n = got[server.get()].size();
  EXPECT_GT(n, 100u);  // about 200 survive the one leg this side simulates
  EXPECT_LT(n, 300u);
}

TEST_F(NetLinkMemory, SendingNeedsAnUpConnectionAndAKnownPeer) {
  auto c = client();
  c->send(NetLink::SERVER_PEER, {NetLink::C_JOIN}, true);  // still connecting: lost
  connect(c.get());
  int id = server->peers().front();
  c->send(5, {NetLink::C_EVENT}, true);  // a client talks only to the server
  server->send(id + 100, {NetLink::S_EVENT}, true);
  round({server.get(), c.get()});
  EXPECT_TRUE(got[server.get()].empty());
  EXPECT_TRUE(got[c.get()].empty());

  // A packet lost to the cap does not block the ones behind it.
  c->send(NetLink::SERVER_PEER, Bytes(NetLink::MAX_PACKET_BYTES + 1, NetLink::C_EVENT), true);
  c->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, Value::array({Value("0.2.0"), Value("Ann")}));
  c->send_var(NetLink::SERVER_PEER, NetLink::C_EVENT, Value(std::nan("")));  // no peer would take it
  // The client needs no poll here: with neither lag nor loss its sends are already on their way.
  // got is never cleared, so the 1 below also shows that nothing refused earlier turned up late.
  round({server.get()});
  ASSERT_EQ(got[server.get()].size(), 1u);
  const Bytes& b = got[server.get()][0].second;
  EXPECT_EQ(b[0], NetLink::C_JOIN);
  std::optional<Value> v = ValueCodec::decode(b.data() + 1, b.size() - 1);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->at(1).as_string(), "Ann");
}

TEST_F(NetLinkMemory, AClosedLinkDoesNothingAndLosesItsQueues) {
  // The lag keeps the packet in the out queue while the link closes. It would have been due at
  // 1100; at 1500 it must not come out.
  auto c = client(200);
  connect(c.get());
  c->send(NetLink::SERVER_PEER, {NetLink::C_EVENT}, true);
  c->close();
  c->close();  // twice is fine
  EXPECT_FALSE(c->has_peer());
  EXPECT_EQ(c->status(), NetLink::Status::DISCONNECTED);
  now += 500;
  EXPECT_TRUE(c->poll().empty());
  c->send(NetLink::SERVER_PEER, {NetLink::C_EVENT}, true);
  round({server.get()});
  EXPECT_TRUE(got[server.get()].empty());
  EXPECT_EQ(server->disconnected.size(), 1u);
  EXPECT_NE(c->start_client("127.0.0.1", PORT), 0);  // never restarted
}

TEST_F(NetLinkMemory, ServerLossOfTheClientIsNotedOnceAndKept) {
  auto c = client();
  connect(c.get());
  server->close();
  // The first poll notes the loss, the second must not add it again. The status is DISCONNECTED
  // while has_peer() stays true, unlike after the link's own close().
  round({c.get()});
  round({c.get()});
  EXPECT_EQ(c->disconnected, std::vector<int>{NetLink::SERVER_PEER});
  EXPECT_EQ(c->status(), NetLink::Status::DISCONNECTED);
  EXPECT_TRUE(c->has_peer());  // the owner closes it
}

TEST(NetLinkOptions, RunOptionsAreReadAndClamped) {
  struct Case {
    const char* lag;
    const char* loss;
    // The loss option is in percent and kept as a chance, so "25" becomes 0.25. Finite values are
    // held to 0 to 1000 ms and 0 to 1, but a "nan" lag, an "inf" loss and text that is no number
    // count as 0.
    double lag_ms, loss_p;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0, 0},  {"150", "25", 150, 0.25}, {"5000", "250", 1000, 1},
      {"-20", "-5", 0, 0},       {"abc", "x", 0, 0},       {"nan", "inf", 0, 0},
      {"1e9", "1e300", 1000, 1}, {"12.5", "0.5", 12.5, 0.005},
  };
  for (const Case& k : cases) {
    G::reset();
    if (k.lag) G::test_args["lag"] = k.lag;
    if (k.loss) G::test_args["loss"] = k.loss;
    NetLink l(MemoryNet::make()->transport());
    l.read_run_options();
    EXPECT_DOUBLE_EQ(l.lag_ms(), k.lag_ms) << (k.lag ? k.lag : "-");
    EXPECT_DOUBLE_EQ(l.loss(), k.loss_p) << (k.loss ? k.loss : "-");
  }
  G::reset();
  NetLink l(MemoryNet::make()->transport());
  // NaN fails both comparisons of a plain clamp and would pass straight through it, so the setters
  // have to turn it into 0 themselves.
  l.set_lag_ms(std::nan(""));
  l.set_loss(std::nan(""));
  EXPECT_EQ(l.lag_ms(), 0.0);
  EXPECT_EQ(l.loss(), 0.0);
}

}  // namespace
}  // namespace quorl
