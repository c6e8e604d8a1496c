// The namespace helper gives the test loopback and 10.254.0.1 on a veth pair.
#include "engine/net/local_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorl {
namespace {

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(LocalAddresses, ListsTheNamespaceAddressAndLoopbackOnlyWhenAsked) {
  std::vector<std::string> plain = LocalAddresses::ipv4();
  EXPECT_TRUE(has(plain, "10.254.0.1"));
  EXPECT_FALSE(has(plain, "127.0.0.1"));
  for (const std::string& a : plain) EXPECT_EQ(a.find(':'), std::string::npos) << a;  // IPv4 only

  std::vector<std::string> all = LocalAddresses::ipv4(true);
  EXPECT_TRUE(has(all, "127.0.0.1"));
  EXPECT_TRUE(has(all, "10.254.0.1"));
  EXPECT_EQ(all.size(), plain.size() + 1);
}

}  // namespace
}  // namespace quorl
