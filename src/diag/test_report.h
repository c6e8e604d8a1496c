// The runner's report lines, built from plain rows so that a match, a fake
// match in a test and a client mirror all print the same way. Names and
// statuses come from outside (other players, servers) and are made safe here.
#pragma once

#include "engine/math/math.h"

#include <array>
#include <string>
#include <vector>

namespace quorl {

class Actor;
class Match;

struct ReportActor {
  std::string name;
  int team = 0;
  char ctl = 'B';  // 'L' local control, 'B' bot, 'R' remote
  int kills = 0;
  int deaths = 0;
  float hp = 0.0f;
  Vec3 pos{0.0f};
};

struct ReportMatch {
  std::string state;
  double time_left = 0.0;
  std::array<int, 2> scores{0, 0};
  int nav = -1;  // navigation points, -1 without a graph
  double fps = 0.0;
  std::vector<ReportActor> actors;  // creation order
};

char control_letter(const Actor& a);
ReportMatch report_of(const Match& m, double fps);

// The two match lines.
std::vector<std::string> match_lines(const ReportMatch& m);
std::string no_game_line(const std::string& net_status);
// "%.2f %s" of the runner time and a collected message.
std::string collected_line(double t, const std::string& msg);

// printf into a std::string.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorl
