/*
 * Turns level ids, run arguments and positions into viewpoints, steering and step plans, working
 * only from its arguments and two constant tables. br_views combines a row of BR_VIEWS with zone
 * searches that br_ring_find carries out over a callback. br_run_wish steers toward the z that
 * br_run_target picks, and both split x into the same cells. A bad argument comes back as text
 * beside a usable result, so nothing here prints or ends a run. No function keeps state between
 * calls, so they can be called in any order.
 */
#include "diag/scenarios/br_tour.h"

#include "engine/io/console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorl {
namespace {

constexpr float P = PI;
const BrView DEFAULT_VIEW{};

BrView at(float x, float y, float z, float yaw, float pitch, const char* tag) {
  return {Vec3(x, y, z), yaw, pitch, tag};
}
BrView here(float yaw, float pitch = 0.0f) { return {std::nullopt, yaw, pitch, ""}; }

// Casting a double outside the int64_t range is undefined, so the value is clamped first; whole
// numbers up to 9e15 are still exact in a double.
int64_t floor_to(double v) { return static_cast<int64_t>(std::floor(std::clamp(v, -9e15, 9e15))); }
// C++ keeps the sign in %, so -1 % 12 is -1; adding 12 and reducing again gives 11, which carries
// the pattern on below x = 0.
int64_t mod12(int64_t v) { return ((v % 12) + 12) % 12; }

std::string trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  // An all-blank text has to leave here, because substr throws when its start is npos.
  if (b == std::string_view::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// Yaw 0 faces -z, so -P / 2 faces +x. Each row that replaces the default view begins with an
// untagged one, so the level still gets a shot under its bare name. Tags must differ within a row,
// or br_shot_name gives two views the same name.
const std::vector<BrViewRow> BR_VIEWS = {
    {"0", false, {}, {{Z_MANILA, 39, 1, std::nullopt, "manila"},
                      {Z_RED, 39, 1, std::nullopt, "red"},
                      {Z_PILLAR, 39, 1, std::nullopt, "pillars"}}},
    {"3", false, {}, {{Z_GEN, 59, 3, -0.75f * P, "gen"}}},
    {"5", false, {at(26.5f, 0.1f, 10.6f, -0.75f, 0.2f, "beverly")}, {}},
    {"7", true, {here(-P / 2.0f), at(22.0f, -0.9f, 14.0f, 0.65f * P, 0.05f, "sea"),
                 at(55.0f, -14.7f, 6.0f, -P / 2.0f, 0.0f, "ledge")}, {}},
    {"9", true, {here(-P / 2.0f - 0.35f)}, {}},
    {"10", true, {here(P), at(40.0f, 0.2f, 20.0f, 0.6f, 0.05f, "field")}, {}},
    {"11", true, {here(-P / 2.0f - 0.2f, 0.25f),
                  at(60.0f, 0.4f, 50.0f, 0.3f, 0.2f, "city"),
                  at(5.5f, 0.2f, 173.0f, -P / 2.0f + 0.15f, -0.18f, "subway_in"),
                  at(12.2f, -0.3f, 172.0f, -P / 2.0f + 0.05f, -0.35f, "subway_stairs"),
                  at(3.0f, -7.9f, 177.5f, -P / 2.0f - 0.25f, -0.05f, "subway"),
                  at(52.0f, -7.9f, 177.0f, -P / 2.0f - 0.3f, -0.05f, "subway_line"),
                  at(4.0f, 0.2f, 53.5f, -P / 2.0f + 0.12f, 0.28f, "rail"),
                  at(45.0f, 8.0f, 52.4f, P / 2.0f - 0.22f, -0.02f, "rail_platform")}, {}},
    {"!", true, {here(-P / 2.0f), at(50.0f, 0.1f, 1.5f, -P / 2.0f, 0.0f, "pile")}, {}},
    {"94", true, {at(0.0f, 0.2f, 16.0f, 0.0f, 0.05f, ""), at(-24.0f, 1.0f, -50.0f, 0.0f, 0.3f, "ramp"),
                  at(-24.0f, 62.3f, -243.0f, 0.0f, 0.05f, "castle")}, {}},
    {"188", true, {at(8.0f, 0.1f, 14.0f, 0.6f, 0.35f, ""), at(-6.0f, 0.1f, 6.0f, P + 0.8f, 0.0f, "floor")}, {}},
    {"974", true, {at(1.0f, 0.1f, 4.0f, -P / 2.0f - 0.5f, 0.0f, ""), at(2.3f, 0.1f, 7.0f, P - 0.3f, -0.25f, "bedroom"),
                   at(9.2f, 0.1f, 6.9f, P, -0.1f, "master")}, {}},
};

std::optional<std::pair<int, int>> br_ring_find(int rings, const std::function<bool(int, int)>& hit) {
  for (int r = 1; r <= rings; ++r)
    for (int gi = -r; gi <= r; ++gi)
      for (int gj = -r; gj <= r; ++gj) {
        // Only the rim of the square is tested, since smaller rings covered the inside: ring 2
        // walks 25 cells and tests 16. Cell (0, 0) is never tested because r starts at 1.
        if (std::max(std::abs(gi), std::abs(gj)) != r) continue;
        if (hit(gi, gj)) return std::pair{gi, gj};
      }
  return std::nullopt;
}

std::vector<BrView> br_views(std::string_view id, double cell, const BrZoneAt& zone, std::vector<std::string>* missing) {
  const BrViewRow* row = nullptr;
  for (const BrViewRow& r : BR_VIEWS)
    if (id == r.level) row = &r;
  std::vector<BrView> out;
  if (!row || !row->replace) out.push_back(DEFAULT_VIEW);
  // An id without a row still gets the default view, so the result is not empty for it.
  if (!row) return out;
  out.insert(out.end(), row->views.begin(), row->views.end());
  for (const BrViewSearch& s : row->searches) {
    std::optional<std::pair<int, int>> c;
    // Calling an empty std::function throws, so without a zone query the search is skipped and
    // counts as finding nothing.
    if (zone)
      c = br_ring_find(s.rings, [&](int gi, int gj) {
        // The cheap multiple test runs before the zone query. It holds for negative cells too, as
        // -3 % 3 is 0.
        return gi % s.every == 0 && gj % s.every == 0 && zone(gi, gj) == s.zone;
      });
    if (!c) {
      if (missing) missing->push_back(s.tag);
      continue;
    }
    // Adding 0.5 moves from the cell's corner to its middle: cell 2 of size 3 gives 7.5.
    const Vec3 p(static_cast<float>((c->first + 0.5) * cell), 0.1f, static_cast<float>((c->second + 0.5) * cell));
    out.push_back({p, s.yaw, 0.0f, s.tag});
  }
  return out;
}

std::optional<Vec3> br_find_point(std::span<const std::vector<BrExitPoint>* const> chunks,
                                  const std::vector<BrExitDef>& exits, std::string_view tag, std::string_view kind) {
  for (const std::vector<BrExitPoint>* ch : chunks) {
    if (!ch) continue;
    for (const BrExitPoint& p : *ch) {
      // The exit index is checked before it is used, so a point that refers to no entry of `exits`
      // is passed over.
      if (p.exit < 0 || p.exit >= static_cast<int>(exits.size())) continue;
      const BrExitDef& d = exits[static_cast<size_t>(p.exit)];
      const bool ok = tag.empty() ? (!d.tag && d.kind == kind) : (d.tag && *d.tag == tag);
      if (ok) return p.pos;
    }
  }
  return std::nullopt;
}

double br_run_target(double x, const std::function<double(int64_t)>& side) {
  const int64_t gi = floor_to(x / BR_RUN_CELL);
  double target = 1.5;
  // Obstacles stand on one side of cells 1, 3, 9 and 10: pass on the other;
  // the cell ahead decides over the current one.
  for (const int64_t c : {gi, gi + 1}) {
    const int64_t m = mod12(c);
    // The current cell is looked at first and the next one overwrites it. At x = 7 the cells are 2
    // and 3; cell 3 has an obstacle, and side(3) = 0.2 gives 2.45.
    if (m == 1 || m == 3 || m == 9 || m == 10) target = side(c) < 0.5 ? 2.45 : 0.55;
  }
  // Cell 6 is blocked: the way round runs through the side room of cells 5
  // to 7, north of the corridor in even 36 m sections and south in odd ones.
  const int64_t m = mod12(gi);
  // This comes after the obstacle choice because the detour must win over it. At x = 52, gi is 17,
  // m is 5 and the section is 1, so the target is 4.5; at x = 16 the section is 0 and it is -1.5.
  if (m == 5 || m == 6) {
    const int64_t section = floor_to(x / (12.0 * BR_RUN_CELL));
    target = 1.5 + (section % 2 == 0 ? -3.0 : 3.0);
  }
  return target;
}

Vec2 br_run_wish(double x, double z, const std::function<double(int64_t)>& side) {
  const double target = br_run_target(x, side);
  const int64_t gi = floor_to(x / BR_RUN_CELL);
  const int64_t m = mod12(gi);
  const double off = target - z;
  // Cell 5 leads into the side room and cell 7 back out, so both need a door. Within 0.4 of the
  // target z the crossing is done and the normal run resumes.
  if ((m == 5 || m == 7) && std::abs(off) > 0.4) {
    // The side room's door sits mid-cell: line up on it before stepping through.
    const double to_centre = (static_cast<double>(gi) + 0.5) * BR_RUN_CELL - x;
    // Sideways is at full strength while forward only corrects toward the middle: at x = 16.4 in
    // cell 5 the centre is 16.5, so forward is 0.2.
    return {off > 0.0 ? 1.0f : -1.0f, static_cast<float>(std::clamp(2.0 * to_centre, -1.0, 1.0))};
  }
  // Sideways strength fades near the target to avoid weaving; it is full from about 0.83 away.
  return {static_cast<float>(std::clamp(off * 1.2, -1.0, 1.0)), 1.0f};
}

BrLevelList br_parse_levels(const std::optional<std::string>& text, const std::vector<std::string>& order) {
  BrLevelList out;
  if (!text) {
    out.ids = order;
    return out;
  }
  size_t b = 0;
  while (true) {
    const size_t e = text->find(',', b);
    const std::string id = trim(std::string_view(*text).substr(b, e == std::string::npos ? std::string::npos : e - b));
    // Ids keep the order and repeats of the text, not those of `order`. Empty pieces fail too, so
    // "0,,5" yields two ids and one error when both are known.
    if (!id.empty() && std::find(order.begin(), order.end(), id) != order.end())
      out.ids.push_back(id);
    else
      out.errors.push_back("FAILED: unknown level '" + Console::outside(id) + "'");
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return out;
}

BrOnly br_parse_only(const std::optional<std::string>& text) {
  BrOnly out;
  if (!text) return out;
  const std::string t = trim(*text);
  char* end = nullptr;
  const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
  // The end check rejects trailing characters such as "7x", and a number too large for long comes
  // back as its limit and fails the range.
  if (!t.empty() && end && *end == '\0' && v >= 2 && v <= 18) {
    out.step = static_cast<int>(v);
  } else {
    out.error = "--only=" + Console::outside(*text) + " is not a step from 2 to 18; running every step";
  }
  return out;
}

BrOnlyStart br_only_start(int step) {
  BrOnlyStart s;
  s.step = step;
  // Steps 2, 13, 14, 17 and 18 have no case, so they start at themselves with no travel.
  switch (step) {
    case 3:
    case 4:
      s.step = 2;  // the manila room is found by step 2
      break;
    case 5:
    case 6:
      s.travel = {"2"};
      break;
    case 7:
      s.travel = {"3"};
      break;
    case 8:
    case 9:
      s.travel = {"6"};
      break;
    case 10:
    case 11:
      s.travel = {"7"};
      break;
    case 12:
      s.travel = {"188"};
      break;
    case 15:
    case 16:
      s.travel = {"37", "!"};
      s.short_run = true;
      break;
    default:
      break;
  }
  return s;
}

std::string br_shot_name(std::string_view level, std::string_view tag) {
  std::string n = "lv_" + std::string(level == "!" ? "run" : level);
  if (!tag.empty()) n += "_" + std::string(tag);
  return n;
}

// Rows must hold six kinds, because br_lineup_pos centres its arc on 2.5, the middle of 0 to 5.
const std::vector<std::vector<const char*>> BR_ENT_ROWS = {
    {"hound", "faceling", "skin", "bacteria", "partygoer", "duller"},
    {"wretch", "statue", "kitty", "stitched", "clay", "toy"},
    {"smiler", "moth", "mothm", "clump", "rat", "spider"},
};

Vec3 br_lineup_pos(const Vec3& pos, float yaw, int k) {
  const Vec3 fwd(-std::sin(yaw), 0.0f, -std::cos(yaw));
  const Vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
  // Neighbours stand 1.35 apart and the ends further back: k = 0 gives d = -2.5, so 3.375 to the
  // left and 5.45 ahead, while k = 2 is 4.45 ahead.
  const float d = static_cast<float>(k) - 2.5f;
  return pos + fwd * (4.2f + std::abs(d) * 0.5f) + right * (d * 1.35f);
}

}  // namespace quorl
