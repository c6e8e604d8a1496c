// Joining a server: the connection state machine of Net against a scripted
// server end. The links run over the in-process network, so time passes only
// through the frame times the test hands to Net.
#include "core/config/g.h"
#include "core/net/memory_net.h"
#include "core/net/net.h"
#include "core/net/net_link.h"
#include "core/net/wire_values.h"
#include "engine/io/value_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl {
namespace {

using Bytes = std::vector<uint8_t>;
// Default step handed to Net. The ten frames until_joined allows add up to about 0.17 s, far below
// the eight-second join limit, so a join times out only where a test passes a large step itself.
constexpr double FRAME = 1.0 / 60.0;

// Builds the exact bytes of a message, the message byte followed by the encoded value, for tests
// that later compare a received packet byte for byte. Where only the value matters, the tests use
// send_var.
Bytes reliable(uint8_t msg, const Value& v) {
  Bytes b{msg};
  Bytes body = ValueCodec::encode(v);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A well-formed welcome. Tests compare its to_value() with what the welcomed signal passes on, so
// a new field set here is checked as well.
WelcomeData welcome() {
  WelcomeData w;
  w.mode = "ffa";
  w.map = "rooftop";
  w.you = 3;
  w.code = "1ZG0-001P";
  return w;
}

// The scripted server and the links Net makes must share one MemoryNet, or they would never meet.
// Signals are recorded rather than checked on arrival, so a test can also prove that one did not
// fire or fired just once.
class Join : public testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    G::settings.set("name", "Tess");
    mem = MemoryNet::make();
    // Net calls this whenever it needs a link. The counter lets tests show that a refused address
    // or code never got that far, and that a second join makes a second link.
    net.make_link = [this] {
      ++links_made;
      return std::make_unique<NetLink>(mem->transport());
    };
    net.welcomed.connect([this](const Value& v) { welcomes.push_back(v); });
    net.join_failed.connect([this](const std::string& r) { failures.push_back(r); });
    net.host_lost.connect([this] { ++lost; });
  }
  void TearDown() override { G::reset(); }

  // A scripted server on `port` of the in-process network.
  std::unique_ptr<NetLink> server(int port = G::PORT) {
    auto s = std::make_unique<NetLink>(mem->transport());
    EXPECT_EQ(s->start_server(port, 16), 0);
    return s;
  }
  // One frame of both ends; what the server received is kept.
  void frame(NetLink* srv, double dt = FRAME) {
    // The server end is polled first, so what a test has just sent from it can take effect in the
    // net.update of the same frame. A null server means nobody is polled and only Net's clock
    // advances.
    if (srv)
      for (NetLink::Packet& p : srv->poll()) at_server.push_back(std::move(p));
    net.update(dt);
  }
  // Frames until the JoinRequest went out and reached the server.
  int until_joined(NetLink* srv) {
    // Bounded, so a join that never completes fails the test instead of hanging it.
    for (int i = 0; i < 10; ++i) {
      frame(srv);
      // The newest peer is the one returned, as an earlier connection may still be listed. 0
      // stands for no peer.
      if (net.join_sent() && joins() > 0) return srv->peers().empty() ? 0 : srv->peers().back();
    }
    ADD_FAILURE() << "no JoinRequest arrived";
    return 0;
  }
  // Counts over everything received since the test began, because at_server is never emptied. The
  // empty check has to come before reading the first byte.
  int joins() const {
    int n = 0;
    for (const NetLink::Packet& p : at_server) n += !p.second.empty() && p.second[0] == NetLink::C_JOIN;
    return n;
  }

  std::shared_ptr<MemoryNet> mem;
  Net net;
  int links_made = 0;
  std::vector<NetLink::Packet> at_server;
  std::vector<Value> welcomes;
  std::vector<std::string> failures;
  int lost = 0;
};

TEST_F(Join, SendsOneJoinRequestOnceConnected) {
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  EXPECT_EQ(net.mode, "connecting");
  EXPECT_EQ(net.status, "Connecting…");
  EXPECT_FALSE(net.join_sent());
  until_joined(srv.get());
  EXPECT_EQ(net.status, "Joining…");
  // Further frames while the server stays silent: a request repeated on each frame would raise the
  // count above one.
  for (int i = 0; i < 5; ++i) frame(srv.get());
  ASSERT_EQ(joins(), 1);
  std::optional<Value> v = reliable_value(at_server[0].second);
  ASSERT_TRUE(v);
  std::optional<JoinRequest> req = JoinRequest::from_value(*v);
  ASSERT_TRUE(req);
  EXPECT_EQ(req->version, G::VERSION);
  EXPECT_EQ(req->name, "Tess");
  EXPECT_EQ(req->loadout, G::clean_loadout(G::loadout()));
  EXPECT_EQ(net.mode, "connecting");  // still waiting for the welcome
}

TEST_F(Join, WelcomeHandsOverAndCarriesWhatCameWithIt) {
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  int peer = until_joined(srv.get());
  Bytes spawn = reliable(NetLink::S_EVENT, Value::array({1, Value::array()}));
  Bytes scores = reliable(NetLink::S_EVENT, Value::array({2, Value::array()}));
  Bytes junk{NetLink::S_SNAP, 1, 2};
  srv->send(peer, junk, true);  // before the welcome: dropped
  srv->send_var(peer, NetLink::S_WELCOME, welcome().to_value());
  srv->send(peer, spawn, true);
  srv->send(peer, scores, true);
  // All four packets are queued before this single frame, so the two events arrive behind the
  // welcome in one poll. Net has to keep them for poll_client, or the client would lose its first
  // events.
  frame(srv.get());
  EXPECT_EQ(net.mode, "client");
  EXPECT_EQ(net.status, "In game");
  ASSERT_EQ(welcomes.size(), 1u);
  EXPECT_EQ(welcomes[0], welcome().to_value());
  EXPECT_TRUE(failures.empty());

  // The packets of the welcome's poll come first, then the later ones.
  Bytes later = reliable(NetLink::S_EVENT, Value::array({3, Value::array()}));
  srv->send(peer, later, true);
  // Polls the server link directly and leaves out net.update, so the later packet can reach the
  // test only through poll_client.
  srv->poll();
  std::vector<NetLink::Packet> got = net.poll_client();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].second, spawn);
  EXPECT_EQ(got[1].second, scores);
  // The later packet may come with the first poll or a following one. An empty poll ends the loop,
  // so a lost packet fails the size check below.
  while (got.size() < 3) {
    std::vector<NetLink::Packet> more = net.poll_client();
    if (more.empty()) break;
    got.insert(got.end(), more.begin(), more.end());
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].second, later);
  EXPECT_TRUE(net.poll_client().empty());  // nothing is handed out twice
}

TEST_F(Join, MalformedWelcomesAndRejectsAreDropped) {
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  int peer = until_joined(srv.get());
  srv->send(peer, Bytes{NetLink::S_WELCOME}, true);                               // no value
  srv->send(peer, Bytes{NetLink::S_WELCOME, 0xFF, 0xFF}, true);                   // not a value
  srv->send_var(peer, NetLink::S_WELCOME, Value::array({"not", "a", "welcome"}));  // wrong shape
  srv->send_var(peer, NetLink::S_REJECT, Value::array({"not a text"}));
  // A packet without even a message byte, which must be dropped before its first byte is looked
  // at.
  srv->send(peer, Bytes{}, true);
  for (int i = 0; i < 3; ++i) frame(srv.get());
  EXPECT_EQ(net.mode, "connecting");
  EXPECT_TRUE(welcomes.empty());
  EXPECT_TRUE(failures.empty());
}

// In the third case the escape, carriage return and line feed go while printable text stays, so
// "[2J" survives and "away" runs straight into "SERVER".
TEST_F(Join, RefusalsEndTheJoinWithTheirCleanedReason) {
  struct Case {
    std::string sent;
    std::string shown;
  };
  const Case cases[] = {
      {"That match is full", "That match is full"},
      {"Version mismatch: server is v9.9.9", "Version mismatch: server is v9.9.9"},
      {"Go\x1b[2J away\r\nSERVER ready", "Go[2J awaySERVER ready"},  // no escape, no second line
  };
  for (const Case& c : cases) {
    failures.clear();
    auto srv = server();
    ASSERT_TRUE(net.join("127.0.0.1"));
    int peer = until_joined(srv.get());
    srv->send_var(peer, NetLink::S_REJECT, Value(c.sent));
    frame(srv.get());
    EXPECT_EQ(net.mode, "off");
    EXPECT_EQ(net.link, nullptr);
    EXPECT_EQ(net.status, c.shown);
    EXPECT_EQ(failures, std::vector<std::string>{c.shown});
    frame(srv.get());
    EXPECT_EQ(failures.size(), 1u);  // reported once
    srv->close();
  }
}

TEST_F(Join, WelcomeJustInsideTheTimeLimitIsTaken) {
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  int peer = until_joined(srv.get());
  // Steps to 7.9 s in total whatever the handshake took: after two frames, about 0.033 s, the step
  // is about 7.867.
  frame(srv.get(), 7.9 - net.connect_time());
  EXPECT_EQ(net.mode, "connecting");
  srv->send_var(peer, NetLink::S_WELCOME, welcome().to_value());
  // A zero step lets Net read the welcome with its clock still at 7.9 s.
  frame(srv.get(), 0.0);
  EXPECT_EQ(net.mode, "client");
  EXPECT_EQ(welcomes.size(), 1u);
}

TEST_F(Join, NoWelcomeWithinEightSecondsFails) {
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  until_joined(srv.get());
  frame(srv.get(), 7.99 - net.connect_time());
  EXPECT_EQ(net.mode, "connecting");
  // 7.99 + 0.02 = 8.01, just past the limit.
  frame(srv.get(), 0.02);
  EXPECT_EQ(net.mode, "off");
  EXPECT_EQ(net.status, "Could not reach that server");
  EXPECT_EQ(failures, std::vector<std::string>{"Could not reach that server"});
}

TEST_F(Join, NoServerOrAFullOneIsNotReached) {
  // Nobody listens: the in-process network never answers, like a silent address.
  ASSERT_TRUE(net.join("127.0.0.1", 30999));
  for (int i = 0; i < 3; ++i) frame(nullptr);
  EXPECT_EQ(net.status, "Connecting…");
  frame(nullptr, 8.0);
  EXPECT_EQ(failures, std::vector<std::string>{"Could not reach that server"});

  // A server that goes away while the join waits.
  failures.clear();
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  until_joined(srv.get());
  srv->close();
  // These frames add at most 0.05 s, so the failure comes from the lost connection and not from
  // the time limit.
  for (int i = 0; i < 3 && failures.empty(); ++i) frame(nullptr);
  EXPECT_EQ(failures, std::vector<std::string>{"Could not reach that server"});
  EXPECT_EQ(net.mode, "off");
}

TEST_F(Join, OnlyDottedAddressesAreDialled) {
  struct Case {
    const char* ip;
    int port;
  };
  const Case cases[] = {{"localhost", 24565}, {"example.org", 24565}, {"::1", 24565},    {"1.2.3", 24565},
                        {"256.0.0.1", 24565}, {"127.0.0.1", 0},       {"127.0.0.1", 65536}, {"", 24565}};
  for (const Case& c : cases) {
    EXPECT_FALSE(net.join(c.ip, c.port)) << c.ip << ":" << c.port;
    EXPECT_EQ(net.status, "Could not start a connection (error 22)");
    EXPECT_EQ(net.mode, "off");
  }
  // The address and port are checked before make_link is called.
  EXPECT_EQ(links_made, 0);
  EXPECT_TRUE(failures.empty());  // a false result, no signal
}

TEST_F(Join, JoinByRoomCode) {
  auto srv = server(30000);
  EXPECT_FALSE(net.join_code("30AG-08MY"));
  EXPECT_EQ(net.status, "That room code is not valid");
  EXPECT_EQ(links_made, 0);
  // The server listens on 30000 and not the default port, so reaching it proves that the port was
  // taken from the code.
  ASSERT_TRUE(net.join_code(G::encode_room("127.0.0.1", 30000)));
  until_joined(srv.get());
  EXPECT_EQ(net.status, "Joining…");
}

TEST_F(Join, ANewJoinClosesTheOldConnection) {
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  int first = until_joined(srv.get());
  ASSERT_TRUE(net.join("127.0.0.1"));
  EXPECT_EQ(links_made, 2);
  int second = 0;
  for (int i = 0; i < 10 && (srv->disconnected.empty() || second == 0); ++i) {
    frame(srv.get());
    // Read only after two requests have arrived; before that the last peer could still be the
    // first connection.
    if (joins() >= 2 && !srv->peers().empty()) second = srv->peers().back();
  }
  EXPECT_EQ(srv->disconnected, std::vector<int>{first});
  EXPECT_NE(second, first);
  EXPECT_EQ(joins(), 2);
}

TEST_F(Join, LosingTheServerAfterTheWelcome) {
  auto srv = server();
  ASSERT_TRUE(net.join("127.0.0.1"));
  int peer = until_joined(srv.get());
  srv->send_var(peer, NetLink::S_WELCOME, welcome().to_value());
  frame(srv.get());
  ASSERT_EQ(net.mode, "client");
  srv->close();
  // Once welcomed, the loss is noticed by poll_client, with no net.update involved.
  std::vector<NetLink::Packet> got = net.poll_client();
  for (int i = 0; i < 3 && lost == 0; ++i) got = net.poll_client();
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(net.mode, "off");
  EXPECT_EQ(net.link, nullptr);
  EXPECT_EQ(net.status, "In game");  // leaving does not change the status
  EXPECT_TRUE(net.poll_client().empty());
  EXPECT_EQ(lost, 1);
}

TEST_F(Join, ClientTrafficGoesOutOnlyAfterTheWelcome) {
  auto srv = server();
  // No link exists yet, so both sends must do nothing.
  net.send_client_event(15, Value::array({true}));  // offline
  net.send_input(Bytes{NetLink::C_INPUT, 0});
  ASSERT_TRUE(net.join("127.0.0.1"));
  int peer = until_joined(srv.get());
  net.send_client_event(15, Value::array({true}));  // connecting
  net.send_input(Bytes{NetLink::C_INPUT, 0});
  frame(srv.get());
  EXPECT_EQ(at_server.size(), 1u);  // the JoinRequest only
  EXPECT_TRUE(net.poll_client().empty());  // nothing is read off the join's link

  srv->send_var(peer, NetLink::S_WELCOME, welcome().to_value());
  frame(srv.get());
  ASSERT_EQ(net.mode, "client");
  net.send_client_event(15, Value::array({true}));
  net.send_input(Bytes{NetLink::C_INPUT, 7});
  net.poll_client();
  // The event and the input may arrive in different frames, hence the wait for both.
  for (int i = 0; i < 3 && at_server.size() < 3; ++i) frame(srv.get());
  ASSERT_EQ(at_server.size(), 3u);
  EXPECT_EQ(reliable_value(at_server[1].second), Value::array({15, Value::array({true})}));
  EXPECT_EQ(at_server[1].second[0], NetLink::C_EVENT);
  EXPECT_EQ(at_server[2].second, (Bytes{NetLink::C_INPUT, 7}));

  net.stop();
  EXPECT_EQ(net.mode, "off");
  EXPECT_EQ(net.link, nullptr);
}

}  // namespace
}  // namespace quorl
