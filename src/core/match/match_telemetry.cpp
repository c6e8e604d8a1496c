// Telemetry of an authoritative match: one file per match start, one line per
// notable event, and the summary of balance figures at the end, which server
// and diagnostic runs also print as a "PILLARS " console line.
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/match/telemetry.h"
#include "engine/io/console.h"
#include "engine/io/json_lines.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr double SHORT_LIFE_S = 3.0;
constexpr size_t SHORT_LIFE_MIN_LIVES = 3;

template <typename T>
T median_of(std::vector<T> v, T none) {
  // Even counts take the upper middle value, not a mean: 1, 2, 3, 4 gives 3. The vector is taken
  // by value because it gets sorted.
  if (v.empty()) return none;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int64_t Match::median(std::vector<int64_t> v) { return median_of<int64_t>(std::move(v), -1); }

double Match::median(std::vector<double> v) { return median_of<double>(std::move(v), -1.0); }

// Starts a fresh record for a match. The counters are cleared before the file is opened, so the
// closing summary is right even when no file could be made.
void Match::_tele_open() {
  _tele_close();
  if (!authority || G::test_mode == "menu") return;
  m_ttk.clear();
  m_weapon_kills.clear();
  m_contact.clear();
  m_spawn_life.clear();
  m_spawn_order.clear();
  m_streaks = {0, 0};
  // Without a folder or file the match runs without telemetry.
  if (!telemetry.open()) return;
  tele(Value::map({{"ev", "match_start"},
                   {"humans", humans()},
                   {"limit", limit},
                   {"mode", mode},
                   {"net", net_mode},
                   {"players", static_cast<int64_t>(actor_list.size())},
                   {"version", G::VERSION}}));
}

void Match::tele(Value d) {
  if (!telemetry.is_open()) return;
  // Stamped here with match time to the millisecond, so callers need not supply `t`.
  d.set("t", Telemetry::round_to(now, 0.001));
  telemetry.write(d);
}

void Match::_tele_close() { telemetry.close(); }

// Computes the figures from the counters alone and changes nothing. Medians without samples come
// out as -1.
Value Match::pillar_summary() const {
  int64_t total = 0;
  for (const auto& [label, n] : m_weapon_kills) total += n;
  Value share = Value::map();
  // Shares are percentages of all counted kills: 3 and 1 give 75.0 and 25.0. The floor of 1 avoids
  // dividing by zero.
  for (const auto& [label, n] : m_weapon_kills)
    share.set(label, Telemetry::round_to(100.0 * static_cast<double>(n) / static_cast<double>(std::max<int64_t>(total, 1)), 0.1));
  Value ttk = Value::map();
  for (const auto& [label, times] : m_ttk) ttk.set(label, median(times));
  Value short_lives = Value::array();
  for (int number : m_spawn_order) {
    auto it = m_spawn_life.find(number);
    // Spawn points with fewer than three lives are left out, so one unlucky death does not mark a
    // point as bad. This also keeps the -1 of an empty median from passing as a short life.
    if (it == m_spawn_life.end() || it->second.size() < SHORT_LIFE_MIN_LIVES) continue;
    if (median(it->second) < SHORT_LIFE_S) short_lives.push_back(number);
  }
  const double calls = static_cast<double>(m_streaks[0]);
  // The second counter is a subset of the first: 3 of 8 calls gives 37.5. No calls gives 0.
  const double below_pct = m_streaks[0] > 0 ? Telemetry::round_to(100.0 * static_cast<double>(m_streaks[1]) / calls, 0.1) : 0.0;
  auto m = G::MODES.find(mode);
  const double match_time = m == G::MODES.end() ? 0.0 : m->second.time;
  return Value::map({{"duration_s", Telemetry::round_to(match_time - time_left, 0.1)},
                     {"kill_share_pct_by_weapon", share},
                     {"median_spawn_to_contact_ms", median(m_contact)},
                     {"median_ttk_ms_by_weapon", ttk},
                     {"scores", Value::array({team_scores[0], team_scores[1]})},
                     {"spawn_points_median_life_under_3s", short_lives},
                     {"streaks_by_below_avg_killers_pct", below_pct},
                     {"streaks_total", m_streaks[0]},
                     {"winner_team", teams ? winner_team : -1}});
}

void Match::_tele_summary() {
  // Built even with the file closed, because the console line may still be wanted; that line then
  // has no `t`.
  Value line = pillar_summary();
  line.set("ev", "match_end");
  if (telemetry.is_open()) {
    line.set("t", Telemetry::round_to(now, 0.001));
    telemetry.write(line);
  }
  if (is_server() || !G::test_mode.empty()) Console::stdout_console().line("PILLARS " + JsonLines::dump(line));
}

}  // namespace quorl
