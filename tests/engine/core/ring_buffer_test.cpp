/*
 * Pushes values through a ring of capacity three and compares what it holds, oldest first, after
 * each push. A full ring drops its oldest element to take a new one.
 */
#include "engine/core/ring_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorl {
namespace {

// Reads by index from 0, which is the oldest element wherever the ring has wrapped.
std::vector<int> contents(const RingBuffer<int, 3>& r) {
  std::vector<int> out;
  for (size_t i = 0; i < r.size(); ++i) out.push_back(r[i]);
  return out;
}

TEST(RingBuffer, KeepsTheNewestOldestFirstAcrossWraps) {
  RingBuffer<int, 3> r;
  EXPECT_TRUE(r.empty());
  struct Case {
    int pushed;
    std::vector<int> held;
  };
  // Seven pushes go round the three slots more than twice.
  const Case cases[] = {{1, {1}}, {2, {1, 2}}, {3, {1, 2, 3}}, {4, {2, 3, 4}}, {5, {3, 4, 5}},
                        {6, {4, 5, 6}}, {7, {5, 6, 7}}};
  for (const Case& c : cases) {
    r.push_back(c.pushed);
    EXPECT_EQ(contents(r), c.held) << "after " << c.pushed;
    EXPECT_EQ(r.front(), c.held.front());
    EXPECT_EQ(r.back(), c.held.back());
  }
  r.clear();
  EXPECT_TRUE(r.empty());
  r.push_back(9);
  EXPECT_EQ(contents(r), std::vector<int>{9});
}

TEST(RingBuffer, AListKeepsItsNewest) {
  EXPECT_EQ(contents(RingBuffer<int, 3>{1, 2}), (std::vector<int>{1, 2}));
  EXPECT_EQ(contents(RingBuffer<int, 3>{1, 2, 3, 4, 5}), (std::vector<int>{3, 4, 5}));
}

}  // namespace
}  // namespace quorl
