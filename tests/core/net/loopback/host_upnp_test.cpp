// The host's UPnP worker: its result comes back to the main thread, a router
// that fails in any way leaves the forwarding hint, and a router that never
// answers holds up neither the shutdown nor the host's discarding.
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/net/server_host.h"
#include "engine/net/fake_upnp_client.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quorl {
namespace {

constexpr int PORT = 30500;
const std::string HINT = "UPnP unavailable: forward UDP 30500 on the router for internet play";

// A router that does not answer until the test lets it (or 10 s pass, so a
// broken test still ends).
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  bool entered = false;
  void wait() {
    std::unique_lock<std::mutex> l(m);
    entered = true;
    cv.notify_all();
    cv.wait_for(l, std::chrono::seconds(10), [this] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  }
  bool wait_entered() {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, std::chrono::seconds(5), [this] { return entered; });
  }
  bool is_open() {
    std::lock_guard<std::mutex> l(m);
    return open;
  }
};

class HangingUpnp : public FakeUpnpClient {
 public:
  HangingUpnp(std::shared_ptr<Gate> gate, std::shared_ptr<Record> rec) : FakeUpnpClient(Script{}, rec), _gate(gate) {}
  bool discover(int timeout_ms) override {
    _gate->wait();
    return FakeUpnpClient::discover(timeout_ms);
  }

 private:
  std::shared_ptr<Gate> _gate;
};

class HostUpnp : public testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    net = tree.root()->make_child<Net>();
    net->list_addresses = [] { return std::vector<std::string>{"192.168.1.20"}; };
  }
  void TearDown() override { G::reset(); }

  ServerHost* host_with(UpnpClientFactory f) {
    auto* h = tree.root()->make_child<ServerHost>();
    h->upnp_factory = std::move(f);
    EXPECT_TRUE(h->start(Value::map({{"port", PORT}, {"upnp", true}})));
    return h;
  }
  // Frames until the worker has ended and its hand-back has been drained.
  void settle(ServerHost* h) {
    for (int i = 0; i < 500 && h->upnp_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(h->upnp_running());
    tree.step_lockstep();
  }

  SceneTree tree;
  Net* net = nullptr;
};

TEST_F(HostUpnp, AMappingPutsTheInternetCodeFirst) {
  auto rec = std::make_shared<FakeUpnpClient::Record>();
  ServerHost* h = host_with(FakeUpnpClient::factory({true, true, "203.0.113.7"}, rec));
  EXPECT_EQ(h->upnp_state, "UPnP: trying…");
  std::string local = G::encode_room("192.168.1.20", PORT);
  EXPECT_EQ(h->codes, std::vector<std::string>{local});
  settle(h);
  std::string inet = G::encode_room("203.0.113.7", PORT);
  EXPECT_EQ(h->upnp_state, "Internet code: " + inet);
  EXPECT_EQ(h->codes, (std::vector<std::string>{inet, local}));
  // The match keeps the code it started with.
  EXPECT_EQ(h->game->room_code, local);
  EXPECT_EQ(rec->discover_calls, 1);
  EXPECT_EQ(rec->last_timeout_ms, 2000);
  ASSERT_EQ(rec->mappings.size(), 1u);
  EXPECT_EQ(rec->mappings[0].external_port, PORT);
  EXPECT_EQ(rec->mappings[0].internal_port, PORT);
  EXPECT_EQ(rec->mappings[0].description, "Quorl");
}

TEST_F(HostUpnp, AnyFailureLeavesTheForwardingHint) {
  struct Case {
    const char* what;
    FakeUpnpClient::Script script;
  };
  const Case cases[] = {
      {"no gateway", {false, true, "203.0.113.7"}},
      {"mapping refused", {true, false, "203.0.113.7"}},
      {"no address", {true, true, ""}},
      {"an address that is none", {true, true, "203.0.113.300"}},
      {"a name", {true, true, "router.lan"}},
  };
  for (const Case& c : cases) {
    auto rec = std::make_shared<FakeUpnpClient::Record>();
    ServerHost* h = host_with(FakeUpnpClient::factory(c.script, rec));
    settle(h);
    EXPECT_EQ(h->upnp_state, HINT) << c.what;
    EXPECT_EQ(h->codes, std::vector<std::string>{G::encode_room("192.168.1.20", PORT)}) << c.what;
    // A refused mapping still asks for the address; no gateway asks for nothing.
    EXPECT_EQ(rec->address_calls, c.script.gateway ? 1 : 0) << c.what;
    h->shutdown();
    tree.root()->remove_child(h);
  }
  // A client that cannot even be made.
  ServerHost* h = host_with([] { return std::unique_ptr<UpnpClient>(); });
  settle(h);
  EXPECT_EQ(h->upnp_state, HINT);
}

TEST_F(HostUpnp, NoMappingAskedForStartsNoWorker) {
  auto rec = std::make_shared<FakeUpnpClient::Record>();
  auto* h = tree.root()->make_child<ServerHost>();
  h->upnp_factory = FakeUpnpClient::factory({}, rec);
  ASSERT_TRUE(h->start(Value::map({{"port", PORT}})));
  EXPECT_EQ(h->upnp_state, "");
  EXPECT_FALSE(h->upnp_running());
  tree.step_lockstep();
  EXPECT_EQ(rec->discover_calls, 0);
}

TEST_F(HostUpnp, AHangingRouterHoldsUpNothing) {
  // Shut down while the router hangs: no waiting, and the late answer is
  // dropped though the host is still there.
  auto gate = std::make_shared<Gate>();
  auto rec = std::make_shared<FakeUpnpClient::Record>();
  ServerHost* h = host_with([gate, rec] { return std::make_unique<HangingUpnp>(gate, rec); });
  ASSERT_TRUE(gate->wait_entered());
  h->shutdown();
  // shutdown returned with the router still silent, the worker still inside it
  EXPECT_FALSE(gate->is_open());
  EXPECT_TRUE(h->upnp_running());
  EXPECT_FALSE(h->is_started());
  gate->release();
  settle(h);
  EXPECT_EQ(h->upnp_state, "UPnP: trying…");
  EXPECT_EQ(h->codes.size(), 1u);

  // Stopped and discarded through Net while the router hangs: the answer
  // finds no host and is dropped.
  auto gate2 = std::make_shared<Gate>();
  ServerHost* h2 = host_with([gate2, rec] { return std::make_unique<HangingUpnp>(gate2, rec); });
  net->server_host = h2;
  ASSERT_TRUE(gate2->wait_entered());
  NodeRef<ServerHost> gone = h2;
  net->stop();
  tree.step_lockstep();  // the host goes at the end of this frame
  EXPECT_FALSE(net->server_host.get());
  EXPECT_FALSE(gone.get());
  EXPECT_FALSE(gate2->is_open());
  gate2->release();
  // The worker ends on its own; its hand-back is drained with no host to reach.
  for (int i = 0; i < 500 && tree.main_queue().pending() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(tree.main_queue().pending(), 1u);
  tree.step_lockstep();
  EXPECT_EQ(tree.main_queue().pending(), 0u);
  // Let the detached worker finish its last instructions before the test ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace quorl
