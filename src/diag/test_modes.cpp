/*
 * Maps a run mode's name to its start kind and timed queue, and turns the textual run arguments
 * into checked values. test_queue resolves the table's relative times against a run length, so
 * read_test_run has to supply that length first. Arguments that are not usable numbers do not stop
 * a run: a default takes their place and a message is collected in TestRun::errors for the caller
 * to print. The tables are constant, and nothing else is kept between calls.
 */
#include "diag/test_modes.h"

#include "core/config/g.h"
#include "engine/core/convert.h"

#include <algorithm>
#include <cmath>

namespace quorl {

const std::vector<TestModeRow> TEST_MODES = {
    {"menu", TestStart::NONE, {{1.0, "menu_main"}, {1.3, "end"}}},
    {"play", TestStart::MATCH, {{5.0, "play1"}, {9.0, "play2"}, {14.0, "play3"}, {-1.0, "end"}}},
    {"spectate", TestStart::MATCH, {{6.0, "spec1"}, {10.0, "spec2"}, {-1.0, "end"}}},
    {"full", TestStart::MATCH, {{99999.0, "end"}}},
    {"touch", TestStart::MATCH, {{5.0, "touch1"}, {5.5, "end"}}},
    {"split", TestStart::SPLIT, {{5.0, "split"}, {5.5, "end"}}},
    {"moves", TestStart::MATCH, {{-1.0, "end"}}},
    {"ammo", TestStart::MATCH, {{-1.0, "end"}}},
    {"hudshots", TestStart::MATCH, {{-1.0, "end"}}},
    {"weapons", TestStart::MATCH, {{-1.0, "end"}}},
    {"touchpc", TestStart::MATCH, {{-1.0, "end"}}},
    {"touchsim", TestStart::MATCH, {{-1.0, "end"}}},
    {"kbmsim", TestStart::MATCH, {{-1.0, "end"}}},
    {"padsim", TestStart::MATCH, {{-1.0, "end"}}},
    {"backrooms", TestStart::MATCH, {{-1.0, "end"}}},
    {"brlogic", TestStart::MATCH, {{-1.0, "end"}}},
    {"brents", TestStart::MATCH, {{-1.0, "end"}}},
    {"brsub", TestStart::MATCH, {{-1.0, "end"}}},
    {"arena", TestStart::MATCH, {{-1.0, "end"}}},
    {"mapcheck", TestStart::MATCH, {{-1.0, "end"}}},
    {"mapshots", TestStart::MATCH, {{-1.0, "end"}}},
    {"client", TestStart::CLIENT, {{-1.0, "end"}}},
    {"hostapp", TestStart::HOST, {{-0.6, "hostapp"}, {-1.0, "end"}}},
    {"codes", TestStart::CODES, {{0.3, "end"}}},
    {"voice", TestStart::VOICE, {{0.5, "end"}}},
    {"rig", TestStart::SELF, {}},
    {"guns", TestStart::SELF, {}},
};

// Defaults are kept as text because arg() hands them out like given values, so they pass through
// the same number checks and clamps.
const std::vector<TestArgKey> TEST_ARG_KEYS = {
    {"dur", "20"},       {"mode", "tdm"},   {"bots", "9"},    {"players", "2"},    {"join", "127.0.0.1"},
    {"port", "24565"},   {"role", "play"},  {"levels", nullptr}, {"ents", nullptr}, {"torch", nullptr},
    {"only", nullptr},   {"wait", nullptr}, {"clean", nullptr}, {"guns", "karn7,p5"}, {"sidecam", nullptr},
    {"view", "side"},    {"fp", nullptr},
};

// The result points into TEST_MODES, so it needs no freeing; nullptr means the name is not in the
// table.
const TestModeRow* test_mode_row(std::string_view mode) {
  for (const TestModeRow& r : TEST_MODES)
    if (mode == r.name) return &r;
  return nullptr;
}

std::vector<QueueEntry> test_queue(std::string_view mode, double dur) {
  std::vector<QueueEntry> q;
  const TestModeRow* row = test_mode_row(mode);
  if (!row) return q;
  // A negative time scales with the run: -0.6 at dur 20 becomes 12 s, while 5.0 stays 5 s whatever
  // the length. With "play" at dur 5, "play1" and "end" both fall on 5 s, and the stable sort
  // keeps the screenshot ahead of the end.
  for (const TestShot& s : row->shots) q.push_back({s.at < 0.0 ? -s.at * dur : s.at, s.name});
  // A short run's end comes before the later screenshots, not after them.
  std::stable_sort(q.begin(), q.end(), [](const QueueEntry& a, const QueueEntry& b) { return a.at < b.at; });
  return q;
}

namespace {

// A given value wins even when it is empty. Keys without a default, like keys outside the table,
// read as "".
std::string arg(const std::map<std::string, std::string, std::less<>>& args, std::string_view key) {
  if (auto it = args.find(key); it != args.end()) return it->second;
  for (const TestArgKey& k : TEST_ARG_KEYS)
    if (key == k.key && k.def) return k.def;
  return "";
}

bool is_number(std::string_view t) {
  // text_to_real gives 0 for anything that is not a number; "0" itself is one.
  if (text_to_real(t) != 0.0) return true;
  const size_t b = t.find_first_not_of(" \t");
  if (b == std::string_view::npos) return false;
  t.remove_prefix(b);
  // After a sign the next character decides; a lone "-" becomes a blank here, which is rejected
  // without reading past the end.
  const char c = t[0] == '-' || t[0] == '+' ? (t.size() > 1 ? t[1] : ' ') : t[0];
  return (c >= '0' && c <= '9') || c == '.';
}

// Text that is not a number gives `def` and an error, but a number out of range is clamped without
// a message: players=0 becomes 1. The clamp is done in 64 bits, before the value is narrowed to
// int.
int whole_arg(const std::map<std::string, std::string, std::less<>>& args, std::string_view key, int def, int lo, int hi,
              std::vector<std::string>& errors) {
  const std::string v = arg(args, key);
  if (!is_number(v)) {
    errors.push_back("--" + std::string(key) + "=" + v + " is not a number; using " + std::to_string(def));
    return def;
  }
  return static_cast<int>(std::clamp<int64_t>(text_to_int(v), lo, hi));
}

}  // namespace

TestRun read_test_run(std::string_view mode, const std::map<std::string, std::string, std::less<>>& args) {
  TestRun r;
  const std::string dur = arg(args, "dur");
  const double d = text_to_real(dur);
  // Written as !(d > 0.0) so that a NaN is refused too; r.dur then keeps its initial 20.
  if (!is_number(dur) || !(d > 0.0)) {
    r.errors.push_back("--dur=" + dur + " is not a positive number of seconds; using 20");
  } else {
    r.dur = d;
  }
  const int bots = whole_arg(args, "bots", 9, 0, 1000, r.errors);
  r.players = whole_arg(args, "players", 2, 1, 1000, r.errors);
  // A missing port reads the table's text default; G::PORT comes in only when the given text is
  // not a number.
  r.port = whole_arg(args, "port", G::PORT, 1, 65535, r.errors);
  r.join = arg(args, "join");
  r.join_is_address = std::count(r.join.begin(), r.join.end(), '.') == 3;
  r.role = arg(args, "role");
  if (r.role != "shooter" && r.role != "runner") r.role = "play";
  r.cfg = Value::map({{"mode", arg(args, "mode")}, {"bots", bots}, {"difficulty", 1}, {"local_players", 1},
                      {"net", "off"}});
  // Only split mode takes its local player count from "players"; the others keep the 1 set above.
  if (mode == "split") r.cfg.set("local_players", r.players);
  return r;
}

}  // namespace quorl
