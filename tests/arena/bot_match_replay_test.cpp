// A seeded twelve-bot match on freight replays exactly: the scores every
// actor ends with and the kills in the order they happened (from the
// telemetry file) match the ones recorded from an earlier build. Any change
// to what a step computes (movement, physics queries, bot paths, aim,
// damage) shows up here as a different match.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace quorl {
namespace {

// "name kills deaths score", one per actor in roster order
using Scores = std::vector<std::string>;
// "t killer_id victim_id weapon head", in the order of the file
using Kills = std::vector<std::string>;

// What one match leaves behind, copied into plain strings so that it outlives the scene tree,
// which play() destroys before it returns. The scores and kills are compared with the recorded
// lists, while the state is only printed.
struct Replay {
  Scores scores;
  Kills kills;
  // The match state when stepping stopped: "end" if the match finished by itself, otherwise
  // whatever it was in when the step limit ran out.
  std::string state;
};

// The step count is an upper limit, since a match that reaches "end" sooner stops there. The kills
// are read back from the telemetry file, so they can only be collected once the match has stopped
// and the file is closed.
Replay play(const std::string& mode, int steps) {
  // The globals outlive a match, so whatever an earlier test left in them has to go first. The
  // seed and the test mode are set after the reset and before the arena and match exist, so a draw
  // from G::rng during setup already follows the seed.
  G::reset();
  // The recorded lists belong to this seed. Another value plays other matches, and every case
  // would have to be recorded again.
  G::rng.set_seed(2027);
  G::test_mode = "spectate";
  Replay r;
  {
    // The inner block destroys the tree before the last G::reset(), so no node is torn down after
    // the globals were cleared. The raw arena and match pointers must not be used past its end.
    SceneTree tree;
    ArenaMap* arena = build_arena(tree, "freight");
    // Eleven bots and the one local player make the twelve rows of each recorded score list.
    Match* match = start_match(*arena, Value::map({{"mode", mode}, {"bots", 11}, {"local_players", 1}, {"net", "off"}}));
    // At sixty steps a second, 6000 steps cover 100 seconds, which is why the last recorded kills
    // fall just short of that, such as 99.4 in tdm.
    for (int i = 0; i < steps && match->state != "end"; ++i) tree.step_lockstep();
    r.state = match->state;
    for (const Actor* a : match->actor_list)
      r.scores.push_back(a->actor_name + " " + std::to_string(a->kills) + " " + std::to_string(a->deaths) + " " +
                         std::to_string(a->score));
    // Held as a copy, because the path is still needed after the close, both to read the file and
    // to delete it.
    const std::filesystem::path tele = match->telemetry.path();
    // Closing comes before reading: lines still in the writer's buffer would be absent from the
    // file, and the kill list would come out short.
    match->telemetry.close();
    std::ifstream in(tele);
    std::string line;
    while (std::getline(in, line)) {
      // With exceptions turned off, a line that does not parse gives a discarded value, which is
      // not an object and is skipped below. The object check must come first because value()
      // throws on anything else. Its defaults stand in for a missing key, not for one of the wrong
      // type.
      const auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_object() || j.value("ev", "") != "kill") continue;
      // The stream's default format is part of the recording: it keeps six significant digits and
      // drops trailing zeros, so a time of 48.0 is written "48" and 11.1333 becomes "11.133".
      // Changing the precision would break the comparison without any change in play.
      std::ostringstream k;
      k << j.value("t", 0.0) << " " << j.value("killer_id", -1) << " " << j.value("victim_id", -1) << " "
        << j.value("weapon", "") << " " << (j.value("head", false) ? 1 : 0);
      r.kills.push_back(k.str());
    }
    // The error code overload keeps a failed delete from throwing, and the result is ignored
    // because it says nothing about the replay.
    std::error_code ec;
    if (!tele.empty()) std::filesystem::remove(tele, ec);
  }
  G::reset();
  return r;
}

// Prints each entry quoted, indented and followed by a comma, so that the lists can be pasted into
// recorded() after an intended change.
void print(const Replay& r) {
  std::printf("state %s\nscores:\n", r.state.c_str());
  for (const auto& s : r.scores) std::printf("      \"%s\",\n", s.c_str());
  std::printf("kills:\n");
  for (const auto& k : r.kills) std::printf("      \"%s\",\n", k.c_str());
}

struct Recorded {
  const char* mode;
  // Must stay the limit the lists were recorded with, as a longer run adds kills and changes
  // scores.
  int steps;
  Scores scores;
  Kills kills;
};

// Built on the first call and returned by reference. The two lists of a case can be checked
// against each other: in tdm four kill lines start with killer 1 and one has victim 1, at 53.05,
// which agrees with "Brick 4 1 975".
const std::vector<Recorded>& recorded() {
  static const std::vector<Recorded> cases = {
      {"tdm",
       6000,
       {"Brick 4 1 975",
        "Rook 5 6 600",
        "Tessa 4 4 825",
        "Pike 2 3 250",
        "Sable 3 2 600",
        "Juno 8 5 975",
        "Hale 5 5 750",
        "Moss 0 5 0",
        "Ivo 6 2 750",
        "Vex 3 5 600",
        "Nyx 7 4 750",
        "Echo 0 5 150"},
       {"10.1 2 3 MOTH 0",
        "10.65 11 10 BREAKER 0",
        "11.133 2 11 MOTH 1",
        "13.817 1 12 VIGIL 0",
        "14.65 6 7 RIVET 0",
        "14.667 9 2 BULWARK 0",
        "16.667 3 6 HALBERD 0",
        "20.817 5 4 FRAG 0",
        "22.167 5 10 VIGIL 0",
        "24.15 9 12 BULWARK 0",
        "25.183 2 11 MOTH 0",
        "26.15 9 2 BULWARK 0",
        "28.9 7 6 RIVET 0",
        "32.217 3 8 HALBERD 0",
        "32.4 10 7 BREAKER 0",
        "38.533 11 2 BREAKER 0",
        "41.517 10 9 BREAKER 0",
        "43.633 3 12 HALBERD 0",
        "43.667 1 10 VIGIL 0",
        "43.917 6 5 RIVET 1",
        "43.933 11 8 BREAKER 0",
        "46.25 7 6 RIVET 0",
        "48 1 2 KNIFE 0",
        "49.433 11 4 BREAKER 0",
        "53.05 6 1 RIVET 0",
        "55.283 10 7 BREAKER 0",
        "57.95 9 8 BULWARK 0",
        "62.9 2 11 MOTH 1",
        "63.817 4 3 VIGIL 0",
        "65.15 5 10 VIGIL 0",
        "67.033 7 12 RIVET 0",
        "67.85 9 6 BULWARK 0",
        "69.017 7 2 RIVET 0",
        "71.967 3 8 HALBERD 0",
        "73.25 4 7 VIGIL 1",
        "75.333 6 9 RIVET 0",
        "79.633 6 5 RIVET 0",
        "83.067 11 2 BREAKER 0",
        "85.5 1 12 VIGIL 0",
        "86.15 11 4 BREAKER 0",
        "88.267 6 3 RIVET 0",
        "89.767 7 8 RIVET 0",
        "90.667 6 11 RIVET 0",
        "92.733 2 7 MOTH 0",
        "93.467 9 10 BULWARK 0",
        "98.683 6 3 RIVET 0",
        "99.4 11 6 BREAKER 0"}},
      {"ffa",
       6000,
       {"Brick 3 6 450",
        "Rook 10 5 1250",
        "Tessa 8 1 975",
        "Pike 4 4 700",
        "Sable 3 5 500",
        "Juno 6 6 750",
        "Hale 7 7 850",
        "Moss 1 4 150",
        "Ivo 6 5 700",
        "Vex 5 7 750",
        "Nyx 6 7 700",
        "Echo 5 7 700"},
       {"5.2 1 12 VIGIL 0",
        "7.017 8 2 LONGREACH 0",
        "8.967 9 8 BULWARK 0",
        "10.233 3 11 HALBERD 1",
        "12.017 7 1 RIVET 0",
        "13.85 7 6 RIVET 0",
        "14.767 10 4 BREAKER 0",
        "19 2 10 MOTH 0",
        "19.617 7 2 RIVET 0",
        "22.1 3 11 HALBERD 0",
        "22.317 5 12 VIGIL 0",
        "22.55 6 7 RIVET 0",
        "23.533 4 5 VIGIL 0",
        "26.267 10 3 BREAKER 0",
        "26.717 2 6 MOTH 1",
        "29.283 9 1 BULWARK 0",
        "31.017 9 7 BULWARK 1",
        "31.1 11 12 BREAKER 1",
        "31.533 2 11 MOTH 0",
        "34.8 10 9 BREAKER 0",
        "36.983 6 2 RIVET 0",
        "37.15 5 10 VIGIL 0",
        "40.75 12 6 BREAKER 0",
        "41.333 4 11 VIGIL 1",
        "42.467 4 5 VIGIL 1",
        "44.8 3 7 HALBERD 0",
        "46.783 12 10 BREAKER 0",
        "47.433 9 12 BULWARK 0",
        "52.467 2 11 MOTH 1",
        "52.533 6 1 RIVET 0",
        "56.25 9 7 BULWARK 1",
        "56.6 6 9 RIVET 0",
        "58.833 10 2 BREAKER 0",
        "59.7 3 5 HALBERD 0",
        "60.217 10 4 BREAKER 0",
        "62.25 11 6 BREAKER 0",
        "63.05 3 10 HALBERD 0",
        "64.933 11 12 BREAKER 0",
        "65.5 7 9 RIVET 0",
        "66.5 2 11 MOTH 0",
        "68.05 2 8 MOTH 0",
        "70.067 6 1 RIVET 0",
        "70.3 9 4 BULWARK 0",
        "72.967 5 7 VIGIL 0",
        "73.55 2 10 MOTH 0",
        "74.617 12 2 BREAKER 1",
        "74.85 11 9 BREAKER 0",
        "76.55 6 12 RIVET 0",
        "80.25 1 6 VIGIL 0",
        "80.917 7 5 RIVET 0",
        "81.783 2 11 MOTH 0",
        "83.45 3 1 HALBERD 0",
        "84.083 4 9 VIGIL 0",
        "85.183 12 7 BREAKER 0",
        "85.433 2 8 MOTH 0",
        "87.55 3 12 KNIFE 0",
        "88.117 3 6 ARTILLERY 0",
        "89.317 1 10 VIGIL 0",
        "92.333 7 4 RIVET 0",
        "92.467 11 5 BREAKER 0",
        "93.95 7 1 RIVET 0",
        "97.783 2 8 MOTH 0",
        "97.917 12 7 BREAKER 0",
        "98.35 11 10 BREAKER 0"}},
      {"gun",
       6000,
       {"Brick 4 6 800",
        "Rook 6 7 800",
        "Tessa 4 6 550",
        "Pike 6 6 850",
        "Sable 6 6 1100",
        "Juno 2 8 550",
        "Hale 9 5 1150",
        "Moss 7 6 950",
        "Ivo 8 4 900",
        "Vex 4 4 750",
        "Nyx 8 4 1050",
        "Echo 3 5 750"},
       {"6.333 4 12 HORNET 0",
        "8.45 5 8 HORNET 1",
        "9.25 11 3 HORNET 0",
        "10.267 6 4 HORNET 0",
        "10.433 7 1 HORNET 0",
        "11.617 10 2 HORNET 0",
        "12.783 9 5 HORNET 0",
        "14 7 6 MOTH 0",
        "15.567 7 8 BADGER 0",
        "15.917 12 9 HORNET 0",
        "16.133 10 12 MOTH 0",
        "17.083 1 7 HORNET 0",
        "19.75 11 3 MOTH 0",
        "19.783 10 4 BADGER 0",
        "22.567 2 6 HORNET 0",
        "23.017 9 10 MOTH 1",
        "23.383 8 1 HORNET 0",
        "23.533 7 11 KARN-7 0",
        "24.383 9 2 BADGER 0",
        "27.567 12 5 MOTH 0",
        "28.55 4 9 MOTH 0",
        "28.817 7 8 TERN-3 0",
        "29.4 4 12 BADGER 1",
        "30.2 1 7 MOTH 0",
        "30.867 6 4 MOTH 0",
        "36.95 8 2 MOTH 0",
        "38.8 5 3 MOTH 0",
        "38.9 11 4 BADGER 0",
        "39.433 12 6 BADGER 0",
        "40.017 9 5 KARN-7 0",
        "40.35 11 1 KARN-7 0",
        "43.267 2 11 MOTH 0",
        "43.65 7 10 HALBERD 0",
        "46.983 5 7 BADGER 0",
        "48.167 11 5 TERN-3 0",
        "48.25 8 2 BADGER 1",
        "49.983 3 6 HORNET 1",
        "49.983 11 1 HALBERD 0",
        "53.583 9 12 TERN-3 0",
        "53.8 3 8 MOTH 0",
        "55.083 10 9 KARN-7 0",
        "55.133 5 3 KARN-7 1",
        "60.517 5 7 TERN-3 1",
        "61.25 2 10 BADGER 0",
        "62.117 8 6 KARN-7 0",
        "62.667 3 1 BADGER 0",
        "67.2 2 3 KARN-7 0",
        "68.083 1 5 BADGER 1",
        "70.833 7 2 OX-9 0",
        "71.05 4 8 KARN-7 0",
        "73.117 9 11 HALBERD 1",
        "74.9 5 4 HALBERD 0",
        "76.1 1 6 KARN-7 0",
        "76.65 8 5 TERN-3 1",
        "78.35 9 2 OX-9 0",
        "78.8 11 8 OX-9 0",
        "82.15 7 3 RIVET 0",
        "84.983 2 1 TERN-3 0",
        "86.45 7 6 VIGIL 0",
        "87.733 4 12 TERN-3 0",
        "89.1 8 9 HALBERD 0",
        "90.8 4 11 HALBERD 0",
        "92.383 3 2 KARN-7 0",
        "95.917 9 7 RIVET 0",
        "97.617 8 4 OX-9 0",
        "98.1 11 10 RIVET 0",
        "98.433 2 6 HALBERD 0"}},
  };
  return cases;
}

TEST(BotMatchReplay, SeededMatchesEndWithTheRecordedScoresAndKills) {
  for (const Recorded& c : recorded()) {
    SCOPED_TRACE(c.mode);
    const Replay r = play(c.mode, c.steps);
    // These are expectations, not assertions, so a mismatch in one mode still lets the remaining
    // modes run.
    EXPECT_EQ(r.scores, c.scores);
    // Order and times count here, so this catches matches that differ yet end with equal totals.
    // The first differing line is the one to look into, since later ones may merely follow from
    // it.
    EXPECT_EQ(r.kills, c.kills);
    if (r.scores != c.scores || r.kills != c.kills) print(r);
  }
}

}  // namespace
}  // namespace quorl
