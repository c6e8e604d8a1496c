/*
 * Checks how a test mode's name and its text arguments become a run: its length, match config,
 * join target and role, then the timed queue of screenshots and the end. Bad numbers do not stop
 * the reading; they leave the default in place and add an error. The last test guards the tables
 * of modes and argument keys against duplicates.
 */
#include "diag/test_modes.h"

#include <gtest/gtest.h>

#include <set>

namespace quorl {
namespace {

using Args = std::map<std::string, std::string, std::less<>>;

TEST(TestRun, RunArgumentsToConfig) {
  struct Case {
    const char* what;
    Args args;
    double dur;
    size_t errors;
  };
  // A length must be a number above zero. Text, -5 and 0 each fall back to 20 s with one error,
  // while a missing argument gives the same 20 s with none.
  const Case cases[] = {
      {"default", {}, 20.0, 0},
      {"a number", {{"dur", "3"}}, 3.0, 0},
      {"a real", {{"dur", "2.5"}}, 2.5, 0},
      {"not a number", {{"dur", "abc"}}, 20.0, 1},
      {"negative", {{"dur", "-5"}}, 20.0, 1},
      {"zero", {{"dur", "0"}}, 20.0, 1},
  };
  for (const Case& c : cases) {
    const TestRun r = read_test_run("play", c.args);
    EXPECT_DOUBLE_EQ(r.dur, c.dur) << c.what;
    EXPECT_EQ(r.errors.size(), c.errors) << c.what;
  }
}

TEST(TestRun, MatchConfigFromArguments) {
  const TestRun d = read_test_run("play", {});
  EXPECT_EQ(d.cfg.get("mode").as_string(), "tdm");
  EXPECT_EQ(d.cfg.get("bots").as_int(), 9);
  EXPECT_EQ(d.cfg.get("difficulty").as_int(), 1);
  EXPECT_EQ(d.cfg.get("local_players").as_int(), 1);
  EXPECT_EQ(d.cfg.get("net").as_string(), "off");

  const TestRun f = read_test_run("full", {{"mode", "ffa"}, {"bots", "3"}});
  EXPECT_EQ(f.cfg.get("mode").as_string(), "ffa");
  EXPECT_EQ(f.cfg.get("bots").as_int(), 3);

  // Only "split" takes its local players from "players".
  EXPECT_EQ(read_test_run("split", {}).cfg.get("local_players").as_int(), 2);
  EXPECT_EQ(read_test_run("split", {{"players", "3"}}).cfg.get("local_players").as_int(), 3);
  // The same argument is ignored here: "play" keeps one local player even with players=3.
  EXPECT_EQ(read_test_run("play", {{"players", "3"}}).cfg.get("local_players").as_int(), 1);

  // A bot count that is not a number keeps the default 9 and is reported once.
  const TestRun bad = read_test_run("play", {{"bots", "many"}});
  EXPECT_EQ(bad.cfg.get("bots").as_int(), 9);
  EXPECT_EQ(bad.errors.size(), 1u);
}

TEST(TestRun, JoinIsAnAddressOnlyWithThreeDots) {
  struct Case {
    const char* join;
    bool address;
  };
  const Case cases[] = {
      {"127.0.0.1", true}, {"1.2.3.999", true}, {"30AG-08MX", false}, {"1.2.3", false}, {"1.2.3.4.5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read_test_run("client", {{"join", c.join}}).join_is_address, c.address) << c.join;
  EXPECT_EQ(read_test_run("client", {}).join, "127.0.0.1");
  EXPECT_EQ(read_test_run("client", {}).port, 24565);
  EXPECT_EQ(read_test_run("client", {{"port", "30000"}}).port, 30000);
}

TEST(TestRun, RolesOutsideTheTwoPlayAsPlay) {
  EXPECT_EQ(read_test_run("client", {{"role", "shooter"}}).role, "shooter");
  EXPECT_EQ(read_test_run("client", {{"role", "runner"}}).role, "runner");
  // An unknown role becomes "play", the same as when none is given.
  EXPECT_EQ(read_test_run("client", {{"role", "sniper"}}).role, "play");
  EXPECT_EQ(read_test_run("client", {}).role, "play");
}

// Reduces each entry to its time and name, in queue order, so that a whole queue can be compared
// with one literal and a wrong order fails too.
std::vector<std::pair<double, std::string>> flat(const std::vector<QueueEntry>& q) {
  std::vector<std::pair<double, std::string>> out;
  for (const QueueEntry& e : q) out.emplace_back(e.at, e.name);
  return out;
}

TEST(TestQueue, EndsInTimeOrder) {
  using Q = std::vector<std::pair<double, std::string>>;
  // The end entry is sorted in by its time, not put last: at 20 s it follows play3, at 3 s it
  // comes before play1. Entries later than the end stay in the queue.
  EXPECT_EQ(flat(test_queue("play", 20.0)), (Q{{5.0, "play1"}, {9.0, "play2"}, {14.0, "play3"}, {20.0, "end"}}));
  // A short run ends at its length, before the later screenshots.
  EXPECT_EQ(flat(test_queue("play", 3.0)), (Q{{3.0, "end"}, {5.0, "play1"}, {9.0, "play2"}, {14.0, "play3"}}));
  EXPECT_EQ(flat(test_queue("hostapp", 20.0)), (Q{{12.0, "hostapp"}, {20.0, "end"}}));
  EXPECT_EQ(flat(test_queue("spectate", 3.0)), (Q{{3.0, "end"}, {6.0, "spec1"}, {10.0, "spec2"}}));
  // The menu run ends at 1.3 s, although a length of 3 s is passed in.
  EXPECT_EQ(flat(test_queue("menu", 3.0)), (Q{{1.0, "menu_main"}, {1.3, "end"}}));
  EXPECT_EQ(flat(test_queue("weapons", 80.0)), (Q{{80.0, "end"}}));
  // An empty queue has no end entry either, for "rig" as for a name that is no mode.
  EXPECT_TRUE(test_queue("rig", 20.0).empty());
  EXPECT_TRUE(test_queue("nonesuch", 20.0).empty());
}

TEST(TestModes, EveryModeOnceAndEveryKeyOnce) {
  std::set<std::string> modes;
  // insert gives false in second when the name is already in the set, so a repeated row fails
  // under its own name.
  for (const TestModeRow& r : TEST_MODES) EXPECT_TRUE(modes.insert(r.name).second) << r.name;
  // Adding or removing a mode means changing this count, and the one for the keys below works the
  // same way.
  EXPECT_EQ(modes.size(), 27u);
  std::set<std::string> keys;
  for (const TestArgKey& k : TEST_ARG_KEYS) EXPECT_TRUE(keys.insert(k.key).second) << k.key;
  EXPECT_EQ(keys.size(), 17u);
}

}  // namespace
}  // namespace quorl
