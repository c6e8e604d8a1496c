// The LAN beacon: what a server writes, what a listener takes from anyone on
// the network, the list of servers heard, and a real broadcast heard through
// the namespace's own interface.
#include "core/config/g.h"
#include "core/net/lan_beacon.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/net/server_host.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quorl {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters as they are and adds no terminator, so text("") is an empty packet, the
// first case that decode must refuse.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The aggregate is filled in wire order: name, mode, players, port, map. encode() puts the magic
// in front and joins the parts with "|".
TEST(LanBeacon, WritesItsFieldsApart) {
  LanBeacon b{"Tess", "ffa", 3, 30000, "ferry"};
  EXPECT_EQ(as_text(b.encode()), "QUORL2|Tess|ffa|3|30000|ferry");
  // A "|" in the name would shift every later field.
  b.name = "a|b||c";
  // Each "|" turns into one "/", so "a|b||c" keeps its length as "a/b//c" and the port is still
  // the fifth field. The change is one-way: decode returns the slashes.
  EXPECT_EQ(as_text(b.encode()), "QUORL2|a/b//c|ffa|3|30000|ferry");
  std::optional<LanBeacon> back = LanBeacon::decode(b.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "a/b//c");
  EXPECT_EQ(back->port, 30000);
}

// Only the name is repaired; the other fields must be right as sent. Control characters go (ESC
// and newline, while the printable "[31m" stays), outer spaces are trimmed, an empty name becomes
// "Player", and a long one is cut to 16 characters. A missing map means freight, and fields after
// the sixth are ignored.
TEST(LanBeacon, ReadsGoodBeacons) {
  struct Case {
    std::string sent;
    std::string name;
    std::string mode;
    int players;
    int port;
    std::string map;
  };
  const Case cases[] = {
      {"QUORL2|Tess|tdm|0|24565|junction", "Tess", "tdm", 0, 24565, "junction"},
      {"QUORL2|Dedicated server|gun|12|1|freight", "Dedicated server", "gun", 12, 1, "freight"},
      {"QUORL2|Tess|ffa|2|65535", "Tess", "ffa", 2, 65535, "freight"},  // five fields: freight
      {"QUORL2|Tess|ffa|2|30000|ferry|later|fields", "Tess", "ffa", 2, 30000, "ferry"},
      {"QUORL2|  Tess\x1b[31m\n |tdm|1|24565|ferry", "Tess[31m", "tdm", 1, 24565, "ferry"},
      {"QUORL2||tdm|1|24565|ferry", "Player", "tdm", 1, 24565, "ferry"},
      {"QUORL2|An overly long player name|tdm|1|24565", "An overly long p", "tdm", 1, 24565, "freight"},
  };
  for (const Case& c : cases) {
    std::optional<LanBeacon> b = LanBeacon::decode(text(c.sent));
    // Stops here on an empty optional, because the lines below dereference it.
    ASSERT_TRUE(b) << c.sent;
    EXPECT_EQ(b->name, c.name) << c.sent;
    EXPECT_EQ(b->mode, c.mode);
    EXPECT_EQ(b->players, c.players);
    EXPECT_EQ(b->port, c.port);
    EXPECT_EQ(b->map, c.map);
  }
}

// One bad field drops the whole beacon. An absent map is fine but an empty one after a trailing
// "|" is not. Numbers must be plain digits: "+80" and " 80" fail although common parsers take
// them, and the twenty-digit port would overflow 64 bits. A 26-character name is cut, but one of
// 200 is refused.
TEST(LanBeacon, DropsAnythingElse) {
  const std::string bad[] = {
      "",
      "QUORL2",
      "QUORL2|Tess|tdm|1",            // four fields
      "QUORL1|Tess|tdm|1|24565",      // another magic
      "quorl2|Tess|tdm|1|24565",
      "QUORL2|Tess|ctf|1|24565",      // unknown mode
      "QUORL2|Tess|tdm|1|24565|moon", // unknown arena
      "QUORL2|Tess|tdm|1|24565|",
      "QUORL2|Tess|tdm|1|0",          // port out of range
      "QUORL2|Tess|tdm|1|65536",
      "QUORL2|Tess|tdm|1|-1",
      "QUORL2|Tess|tdm|1|+80",
      "QUORL2|Tess|tdm|1| 80",
      "QUORL2|Tess|tdm|1|99999999999999999999",
      "QUORL2|Tess|tdm|1|",
      "QUORL2|Tess|tdm|13|24565",     // more humans than a match holds
      "QUORL2|Tess|tdm|-1|24565",
      "QUORL2|Tess|tdm|x|24565",
      "QUORL2|Tess|tdm||24565",
      "QUORL2|" + std::string(200, 'n') + "|tdm|1|24565",  // a field past its length
      "QUORL2|Tess|tdm|1|24565|ferry|" + std::string(600, 'x'),  // past the datagram size
  };
  for (const std::string& s : bad) EXPECT_FALSE(LanBeacon::decode(text(s))) << s.substr(0, 60);
  EXPECT_FALSE(LanBeacon::decode(nullptr, 0));
}

class Found : public testing::Test {
 protected:
  // G is static state shared by the tests in this process, so it is reset before and after each
  // one.
  void SetUp() override {
    G::reset();
    // Net reads time through this hook, so a test ages entries by adding to `now` instead of
    // sleeping.
    net.clock = [this] { return now; };
  }
  void TearDown() override { G::reset(); }
  Net net;
  // In milliseconds: the four-second limit is tested below as 4000.
  double now = 10000.0;
};

TEST_F(Found, KeepsOneEntryPerAddress) {
  net.read_beacon("192.168.1.20", text("QUORL2|Tess|tdm|1|24565"));
  // The beacon named no map, so the entry stores the default, and `t` is the clock at the moment
  // of receipt.
  EXPECT_EQ(net.found.get("192.168.1.20"),
            Value::map({{"name", "Tess"}, {"mode", "tdm"}, {"players", 1}, {"port", 24565}, {"t", 10000.0},
                        {"map", "freight"}}));
  // Two servers on one address overwrite each other, whatever their ports.
  now += 300;
  net.read_beacon("192.168.1.20", text("QUORL2|Other|ffa|0|30000|ferry"));
  ASSERT_EQ(net.found.size(), 1u);
  EXPECT_EQ(net.found.get("192.168.1.20").get("port").as_int(), 30000);
  EXPECT_EQ(net.found.get("192.168.1.20").get("t").as_float(), 10300.0);
  // Not a beacon, or not from a dotted address: ignored.
  net.read_beacon("192.168.1.21", text("hello"));
  net.read_beacon("", text("QUORL2|Tess|tdm|1|24565"));
  net.read_beacon("host.lan", text("QUORL2|Tess|tdm|1|24565"));
  EXPECT_EQ(net.found.size(), 1u);
  // Starting discovery empties the list, so servers from an earlier search don't linger.
  net.start_discovery();
  EXPECT_EQ(net.found.size(), 0u);
  net.stop_discovery();
}

TEST_F(Found, ListsWhatWasHeardInTheLastFourSeconds) {
  net.read_beacon("10.0.0.1", text("QUORL2|A|tdm|1|24565"));
  now += 2000;
  net.read_beacon("10.0.0.2", text("QUORL2|B|tdm|1|24565"));
  // A is now 3999 ms old and B 1999 ms, so both are still listed.
  now += 1999;
  EXPECT_EQ(net.current_found().size(), 2u);
  // At exactly 4000 ms an entry is out: the limit itself is not included.
  now += 1;  // A was heard 4 s ago
  Value cur = net.current_found();
  EXPECT_EQ(cur.size(), 1u);
  EXPECT_TRUE(cur.has("10.0.0.2"));
  EXPECT_EQ(net.found.size(), 2u);  // entries go only with start_discovery
}

TEST_F(Found, AFloodKeepsAtMostSixtyFourServers) {
  for (int i = 0; i < 300; ++i) {
    // Gives each entry its own time, so "newest" is well defined. The whole flood spans 300 ms,
    // far below four seconds, so it is the cap and not age that removes entries.
    now += 1;
    net.read_beacon("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), text("QUORL2|x|tdm|0|24565"));
  }
  EXPECT_EQ(net.found.size(), Net::MAX_FOUND);
  // The newest are kept; a server heard again stays.
  EXPECT_TRUE(net.found.has("10.1.1.43"));  // the 300th
  EXPECT_FALSE(net.found.has("10.1.0.0"));
  // An address already in a full list is updated in place and pushes nobody out.
  net.read_beacon("10.1.1.43", text("QUORL2|x|tdm|0|24565"));
  EXPECT_EQ(net.found.size(), Net::MAX_FOUND);
}

// Frames at real time until `done` or `seconds` passed.
template <class Fn>
bool run_frames(SceneTree& tree, double seconds, Fn done) {
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  auto last = start;
  while (clock::now() - start < std::chrono::duration<double>(seconds)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto now = clock::now();
    // Passes the time really elapsed, not a fixed 10 ms, so timers in the tree keep real pace when
    // a sleep overruns.
    tree.run_frame(std::chrono::duration<double>(now - last).count());
    last = now;
    if (done()) return true;
  }
  // One last look after the time-out; with `seconds` at 0 no frame runs and this alone decides.
  return done();
}

TEST(LanBeaconLive, AHostIsHeardWithinTwoSeconds) {
  for (bool dedicated : {false, true}) {
    G::reset();
    // The "|" checks that a host's name passes through the same replacement as in encode().
    G::settings.set("name", "Tess|Two");
    G::server_mode = dedicated;
    SceneTree tree;
    Net* net = tree.root()->make_child<Net>();
    net->start_discovery();
    ASSERT_TRUE(net->discovering());
    auto* host = tree.root()->make_child<ServerHost>();
    // Each pass has its own port, and `heard` matches on it, so a late beacon from the first host
    // can't satisfy the second pass.
    const int port = dedicated ? 30401 : 30400;
    ASSERT_TRUE(host->start(Value::map({{"port", port}, {"map", "ferry"}, {"mode", "ffa"}})));
    ASSERT_TRUE(host->game.get());
    auto heard = [&] {
      Value cur = net->current_found();
      for (const auto& [ip, e] : cur.as_map())
        if (e.get("port").as_int() == port) return true;
      return false;
    };
    ASSERT_TRUE(run_frames(tree, 2.0, heard)) << "no beacon within 2 s";
    Value e = net->found.get("10.254.0.1");  // the namespace's interface
    EXPECT_EQ(e.get("name").as_string(), dedicated ? "Dedicated server" : "Tess/Two");
    EXPECT_EQ(e.get("mode").as_string(), host->game->mode);
    EXPECT_EQ(e.get("players").as_int(), host->game->humans());
    EXPECT_EQ(e.get("map").as_string(), "ferry");
    net->stop_discovery();
    EXPECT_FALSE(net->discovering());
  }
  G::reset();
}

// The host is in no tree; the test calls update() itself with chosen steps, so no real time is
// involved.
TEST(LanBeaconLive, OnceASecondFromTheFirstFrame) {
  G::reset();
  ServerHost host;
  ASSERT_TRUE(host.start(Value::map({{"port", 30402}})));
  host.update(0.0);
  EXPECT_EQ(host.beacons_sent(), 1);
  // Running totals are 0.5, 0.99, 1.01, 1.99 and 2.02 s, so beacons fall due at the third and
  // fifth steps. A timer that restarts at each beacon and one that carries the remainder both
  // pass.
  const double steps[] = {0.5, 0.49, 0.02, 0.98, 0.03};
  const int expect[] = {1, 1, 2, 2, 3};
  for (size_t i = 0; i < 5; ++i) {
    host.update(steps[i]);
    EXPECT_EQ(host.beacons_sent(), expect[i]) << i;
  }
  // A host shut down falls silent.
  host.shutdown();
  // Five seconds would be long enough for another beacon if the host were still running.
  host.update(5.0);
  EXPECT_EQ(host.beacons_sent(), 3);
}

}  // namespace
}  // namespace quorl
