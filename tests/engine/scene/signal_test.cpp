/*
 * Checks the order in which a signal calls its slots, the ways a connection can end, and what
 * happens when slots change the connections in the middle of an emit. Slots record their calls in
 * local lists or counters, which the tests compare after each emit. A connection ends by an
 * explicit disconnect, or with its listener node, its lifetime token or the signal itself.
 */
#include "engine/scene/node.h"
#include "engine/scene/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl {
namespace {

TEST(SignalConnect, EmitsInConnectionOrderWithArguments) {
  Signal<int, const std::string&> s;
  std::vector<std::string> got;
  s.connect([&](int n, const std::string& t) { got.push_back("a" + std::to_string(n) + t); });
  s.connect([&](int n, const std::string& t) { got.push_back("b" + std::to_string(n) + t); });
  s.emit(1, "x");
  EXPECT_EQ(got, (std::vector<std::string>{"a1x", "b1x"}));
}

TEST(SignalConnect, EndsWithTheListenerNode) {
  Signal<> s;
  int hits = 0;
  auto listener = std::make_unique<Node>("l");
  Connection c = s.connect(*listener, [&] { ++hits; });
  s.emit();
  EXPECT_TRUE(c.connected());
  listener.reset();
  s.emit();
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(c.connected());
  EXPECT_EQ(s.connection_count(), 0u);
}

TEST(SignalConnect, EndsWithAnyLifetimeToken) {
  Signal<> s;
  int hits = 0;
  auto owner = std::make_shared<int>(0);
  // The signal gets only a weak reference, so the connection does not keep the owner alive and
  // resetting it ends the connection.
  s.connect(std::weak_ptr<const void>(owner), [&] { ++hits; });
  s.emit();
  owner.reset();
  s.emit();
  EXPECT_EQ(hits, 1);
}

TEST(SignalConnect, ExplicitDisconnectAndSignalGone) {
  int hits = 0;
  Connection c;
  {
    Signal<> s;
    c = s.connect([&] { ++hits; });
    // Copies of a Connection refer to the same link: ending it through one shows in the other.
    Connection copy = c;
    copy.disconnect();
    s.emit();
    EXPECT_FALSE(c.connected());
    c = s.connect([&] { ++hits; });
    EXPECT_TRUE(c.connected());
  }
  EXPECT_FALSE(c.connected()) << "signal destroyed";
  c.disconnect();  // harmless
  EXPECT_EQ(hits, 0);
}

TEST(SignalEmit, DisconnectDuringEmitIsSafe) {
  Signal<> s;
  std::vector<int> got;
  // Declared ahead of the slots, which capture them by reference, and assigned before the first
  // emit reads them.
  Connection second, self;
  s.connect([&] {
    got.push_back(1);
    second.disconnect();
  });
  second = s.connect([&] { got.push_back(2); });
  self = s.connect([&] {
    got.push_back(3);
    self.disconnect();  // the running slot ends itself
  });
  s.connect([&] {
    got.push_back(4);
    s.connect([&] { got.push_back(5); });  // waits for the next emit
  });
  s.emit();
  EXPECT_EQ(got, (std::vector<int>{1, 3, 4}));
  got.clear();
  s.emit();
  // The second emit adds another 5-slot, but that one waits too, so a single 5 appears.
  EXPECT_EQ(got, (std::vector<int>{1, 4, 5}));
}

TEST(SignalEmit, SlotFreeingALaterListenerSkipsIt) {
  Signal<> s;
  auto victim = std::make_unique<Node>("v");
  bool victim_called = false;
  s.connect([&] { victim.reset(); });
  s.connect(*victim, [&] { victim_called = true; });
  s.emit();
  EXPECT_FALSE(victim_called);
}

TEST(SignalEmit, SlotDestroyingTheSignalStopsTheEmit) {
  auto s = std::make_unique<Signal<>>();
  int later = 0;
  // The signal dies while its own emit is still on the stack, so emit has to notice this and stop
  // before the next slot.
  s->connect([&] { s.reset(); });
  s->connect([&] { ++later; });
  s->emit();
  EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace quorl
