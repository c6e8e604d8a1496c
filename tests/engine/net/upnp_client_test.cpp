// The fake that hosting tests inject, and the real client in the test's
// private network namespace, where no gateway exists.
#include "engine/net/fake_upnp_client.h"
#include "engine/net/miniupnpc_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace quorl {
namespace {

TEST(FakeUpnpClient, MapsQueriesAndDeletesLikeAGateway) {
  // The test keeps its own reference to the record, so it can inspect what the client did through
  // the factory-made object.
  auto rec = std::make_shared<FakeUpnpClient::Record>();
  UpnpClientFactory make = FakeUpnpClient::factory({}, rec);
  std::unique_ptr<UpnpClient> c = make();
  EXPECT_FALSE(c->add_udp_mapping(24565, 24565, "Quorl"));  // nothing discovered yet
  // A worker thread makes the calls, as in hosting.
  std::thread worker([&] {
    // A failed ASSERT here returns from the lambda only; the test body still carries on after the
    // join.
    ASSERT_TRUE(c->discover(1500));
    EXPECT_TRUE(c->add_udp_mapping(24565, 24565, "Quorl"));
    EXPECT_EQ(c->external_address(), "203.0.113.7");
  });
  // The join also orders the worker's writes before the reads of rec below, which take no lock.
  worker.join();
  EXPECT_EQ(rec->discover_calls, 1);
  EXPECT_EQ(rec->last_timeout_ms, 1500);
  ASSERT_EQ(rec->mappings.size(), 1u);
  EXPECT_EQ(rec->mappings[0].external_port, 24565);
  EXPECT_EQ(rec->mappings[0].description, "Quorl");
  EXPECT_FALSE(c->add_udp_mapping(0, 24565, "Quorl"));
  EXPECT_TRUE(c->delete_udp_mapping(24565));
  // The first delete removed the entry, so a repeat finds nothing and reports failure.
  EXPECT_FALSE(c->delete_udp_mapping(24565));
  EXPECT_TRUE(rec->mappings.empty());
}

TEST(FakeUpnpClient, ScriptedFailures) {
  struct Case {
    const char* name;
    FakeUpnpClient::Script script;
    bool found, mapped;
    std::string address;
  };
  // Each row breaks one thing. In the first, the script would grant the mapping and has an
  // address, yet both must fail because discovery did.
  const Case cases[] = {
      {"no gateway", {false, true, "203.0.113.7"}, false, false, ""},
      {"mapping refused", {true, false, "203.0.113.7"}, true, false, "203.0.113.7"},
      {"address withheld", {true, true, ""}, true, true, ""},
  };
  for (const Case& k : cases) {
    FakeUpnpClient c(k.script);
    EXPECT_EQ(c.discover(), k.found) << k.name;
    EXPECT_EQ(c.add_udp_mapping(24565, 24565, "Quorl"), k.mapped) << k.name;
    EXPECT_EQ(c.external_address(), k.address) << k.name;
  }
}

TEST(MiniupnpcClient, FindsNoGatewayInTheNamespaceAndFailsQuickly) {
  // Never search a real network: only inside the namespace helper.
  const char* ns = std::getenv("QUORL_NETNS");
  // getenv gives null for an unset variable, so that is tested before the std::string is built.
  // GTEST_SKIP returns from the test, so no search starts.
  if (!ns || std::string(ns) != "1") GTEST_SKIP() << "not inside the private network namespace";
  MiniupnpcClient c;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.discover(300));
  // Ten times the 300 ms asked for, which leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_EQ(c.lan_address(), "");
  EXPECT_FALSE(c.add_udp_mapping(24565, 24565, "Quorl"));
  EXPECT_EQ(c.external_address(), "");
  EXPECT_FALSE(c.delete_udp_mapping(24565));
}

}  // namespace
}  // namespace quorl
