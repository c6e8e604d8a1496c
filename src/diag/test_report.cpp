/*
 * Copies a match's state into plain rows and formats them as the runner's text lines. report_of
 * reads the live match once, and match_lines then works on the copy alone. State, actor names and
 * the net status go through Console::outside before they are printed, while collected messages are
 * inserted as they come.
 */
#include "diag/test_report.h"

#include "core/actor/actor.h"
#include "core/match/match.h"
#include "engine/core/convert.h"
#include "engine/core/value.h"
#include "engine/core/value_text.h"
#include "engine/io/console.h"

#include <cstdarg>
#include <cmath>
#include <cstdio>

namespace quorl {

// Measures first, then prints. The first vsnprintf uses up `ap`, so the second pass needs its own
// copy. A failed or empty format gives an empty string.
std::string fmt(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, f, ap);
  va_end(ap);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, f, ap2);
  va_end(ap2);
  return s;
}

char control_letter(const Actor& a) {
  // Local control is tested first, so a locally controlled actor prints 'L' even if it is flagged
  // as a bot.
  if (a.ctl == Actor::Ctl::LOCAL) return 'L';
  if (a.is_bot) return 'B';
  return 'R';
}

ReportMatch report_of(const Match& m, double fps) {
  ReportMatch r;
  r.state = m.state;
  r.time_left = m.time_left;
  r.scores = m.team_scores;
  // -1 tells a match without a graph from one whose graph has 0 points.
  r.nav = m.nav ? static_cast<int>(m.nav->points.size()) : -1;
  r.fps = fps;
  for (const Actor* a : m.actor_list) {
    if (!a) continue;
    r.actors.push_back({a->actor_name, a->team, control_letter(*a), a->kills, a->deaths, a->hp, a->global_position()});
  }
  return r;
}

std::vector<std::string> match_lines(const ReportMatch& m) {
  const Value scores = Value::array({m.scores[0], m.scores[1]});
  std::vector<std::string> out;
  out.push_back("TEST state=" + Console::outside(m.state) +
                " time_left=" + std::to_string(real_to_int<int64_t>(m.time_left)) + " scores=" + to_text(scores) +
                " nav=" + std::to_string(m.nav) + " fps=" + std::to_string(real_to_int<int64_t>(std::round(m.fps))));
  std::string line = "TEST actors: ";
  bool first = true;
  for (const ReportActor& a : m.actors) {
    if (!first) line += "  ";
    first = false;
    // One entry reads like "ann[t0 L k2 d1 hp100 pos(1.0,0.0,-3.5)]", with two spaces between
    // entries. Without actors the line is just its heading.
    line += fmt("%s[t%d %c k%d d%d hp%lld pos(%.1f,%.1f,%.1f)]", Console::outside(a.name).c_str(), a.team, a.ctl,
                a.kills, a.deaths, static_cast<long long>(real_to_int<int64_t>(std::round(a.hp))),
                static_cast<double>(a.pos.x), static_cast<double>(a.pos.y), static_cast<double>(a.pos.z));
  }
  out.push_back(line);
  return out;
}

std::string no_game_line(const std::string& net_status) {
  return "TEST no game. net status: " + Console::outside(net_status);
}

// `msg` is not filtered here, so outside text has to pass Console::outside before it is put in the
// message.
std::string collected_line(double t, const std::string& msg) { return fmt("%.2f %s", t, msg.c_str()); }

}  // namespace quorl
