// The diagnostic run modes: how each starts, its timed screenshot queue and
// the run arguments the runner reads, all as tables. Pure: no tree, no match.
#pragma once

#include "engine/core/value.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

enum class TestStart {
  NONE,    // nothing starts ("menu")
  MATCH,   // start_match(cfg)
  SPLIT,   // cfg with "local_players" from "players"
  CLIENT,  // joins a server by address or room code
  HOST,    // hosts a match and joins it
  CODES,   // room code self-check
  VOICE,   // voice codec self-check
  SELF,    // a check that ends the process itself
};

// Queue times below zero are fractions of the run length: -1 is "dur".
struct TestShot {
  double at;
  const char* name;
};

struct TestModeRow {
  const char* name;
  TestStart start;
  std::vector<TestShot> shots;
};

extern const std::vector<TestModeRow> TEST_MODES;

struct TestArgKey {
  const char* key;
  const char* def;  // nullptr: absent unless given
};

extern const std::vector<TestArgKey> TEST_ARG_KEYS;

const TestModeRow* test_mode_row(std::string_view mode);

struct QueueEntry {
  double at;
  std::string name;  // "end" finishes
};

// The mode's queue at run length `dur`, in time order (equal times keep table
// order). Empty for modes outside the table.
std::vector<QueueEntry> test_queue(std::string_view mode, double dur);

// What the runner reads of the run arguments.
struct TestRun {
  double dur = 20.0;
  Value cfg;                  // the MatchConfig of a started match
  int players = 2;
  std::string join = "127.0.0.1";
  bool join_is_address = true;  // exactly three dots
  int port = 24565;
  std::string role = "play";  // "play", "shooter" or "runner"
  std::vector<std::string> errors;  // run arguments that could not be used
};

TestRun read_test_run(std::string_view mode, const std::map<std::string, std::string, std::less<>>& args);

}  // namespace quorl
