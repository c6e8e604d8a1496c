// Room codes: the written form, the forgiving reading of typed codes, and the
// addresses and ports that must never get a code.
#include "core/config/g.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl {
namespace {

TEST(RoomCode, KnownCodesRoundTrip) {
  struct Case {
    const char* ip;
    int port;
    const char* code;
  };
  const Case cases[] = {
      {"192.168.1.20", 24565, "30AG-08MX"},
      {"192.168.1.20", 30000, "60N0-0H8X9GW"},
      {"127.0.0.1", 24565, "1ZG0-001P"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G::encode_room(c.ip, c.port), c.code) << c.ip << ":" << c.port;
    EXPECT_EQ(G::decode_room(c.code), Value::array({c.ip, c.port})) << c.code;
  }
}

TEST(RoomCode, EdgesOfTheRangesRoundTrip) {
  struct Case {
    const char* ip;
    int port;
  };
  const Case cases[] = {
      {"0.0.0.0", 1}, {"255.255.255.255", 65535}, {"10.0.0.7", 24564}, {"10.0.0.7", 24566}, {"172.18.0.5", 24565},
  };
  for (const Case& c : cases) {
    std::string code = G::encode_room(c.ip, c.port);
    EXPECT_EQ(code.size(), c.port == G::PORT ? 9u : 12u) << code;
    EXPECT_EQ(code[4], '-');
    EXPECT_EQ(G::decode_room(code), Value::array({c.ip, c.port})) << code;
  }
}

TEST(RoomCode, TypedCodesAreReadForgivingly) {
  const Value home = Value::array({"192.168.1.20", 24565});
  for (const char* typed : {"30ag-08mx", "30AG08MX", " 30AG - 08MX ", "30ag 08mx", "3OAG-O8MX"})
    EXPECT_EQ(G::decode_room(typed), home) << typed;
  const Value loop = Value::array({"127.0.0.1", 24565});
  for (const char* typed : {"1ZG0-00LP", "1ZG0-00IP", "lzgo-ooip"}) EXPECT_EQ(G::decode_room(typed), loop) << typed;
}

TEST(RoomCode, BadCodesDecodeToNothing) {
  for (const char* bad : {
           "",                 // nothing
           "30AG-08M",         // 7 symbols
           "30AG-08MXX",       // 9 symbols
           "60N0-0H8X9G",      // 10 symbols
           "30AU-08MX",        // U is not in the alphabet
           "30AG-08M!",        // nor punctuation
           "30AG-08M\x01",     // nor control characters
           "30AG-08MY",        // wrong check symbol
           "40AG-08MX",        // first symbol changed, check no longer fits
       })
    EXPECT_EQ(G::decode_room(bad), Value::array()) << bad;
  EXPECT_EQ(G::decode_room(std::string(5000, '0')), Value::array());
}

// A well-formed 11-symbol code for port 0 can be typed but never joined.
TEST(RoomCode, PortZeroCodeIsRefused) {
  // value = (addr << 16) | 0 for 10.0.0.7, symbols and check built by hand.
  const char* alphabet = G::CODE_ALPHABET;
  uint64_t value = ((uint64_t{10} << 24) | 7u) << 16;
  std::string sym;
  int sum = 0;
  for (int i = 0; i < 10; ++i) {
    int d = static_cast<int>((value >> (5 * (9 - i))) & 31);
    sym += alphabet[d];
    sum += d * (i + 1);
  }
  sym += alphabet[sum % 32];
  EXPECT_EQ(G::decode_room(sym), Value::array()) << sym;
  // The same address with port 1 decodes.
  EXPECT_EQ(G::decode_room(G::encode_room("10.0.0.7", 1)), Value::array({"10.0.0.7", 1}));
}

TEST(RoomCode, OnlyDottedAddressesAndRealPortsGetACode) {
  for (const char* ip : {
           "localhost", "example.org", "::1", "fe80::1", "", "1.2.3", "1.2.3.4.5", "1..3.4", ".1.2.3", "1.2.3.",
           "a.b.c.d", "256.1.1.1", "1.2.3.300", "192.168.1.276",  // 276 would read as 20
           "1.2.3.-4", "1.2.3.+4", " 1.2.3.4", "1.2.3.4 ", "0001.2.3.4", "1.2.3.4:24565",
       })
    EXPECT_EQ(G::encode_room(ip), "") << ip;
  for (int port : {0, -1, 65536, 24565 + 65536}) EXPECT_EQ(G::encode_room("192.168.1.20", port), "") << port;
}

}  // namespace
}  // namespace quorl
