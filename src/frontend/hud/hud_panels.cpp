/*
 * Draws the text-heavy parts of the display: kill feed, weapon panel, scoreboard, match state
 * screens, exploration and the artillery map. `Hud::draw` chooses which of them run and has
 * already set the scale `s` and moved the canvas origin to the view's corner, so these methods use
 * view-local pixels. They read the live match and actor on each draw and keep nothing between
 * frames apart from cached images. `_targeting` also writes back: it tells the view where its map
 * lies in the window.
 */
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "frontend/hud/hud.h"
#include "frontend/hud/hud_util.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"
#include "models/weapon_icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorl {
namespace {

const Color PANEL_BG(0.03f, 0.04f, 0.05f);
const Color WARN(1.0f, 0.4f, 0.3f, 0.9f);

bool touch_shown(const PlayerView& v) { return v.touch && v.touch->visible() && v.touch->drawn; }

// The format must take exactly two ints; snprintf cuts a result longer than 63 characters and
// still ends it with a zero.
std::string fmt(const char* f, int a, int b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// An id missing from the table is shown in capitals instead of failing.
std::string mode_name(const std::string& id) {
  const auto it = G::MODES.find(id);
  return it == G::MODES.end() ? upper_ascii(id) : it->second.name;
}

// Settings can be changed in memory: an index off its table is clamped here.
template <class List>
const auto& clamped(const List& list, int64_t i) {
  // The list must hold at least one entry, as an empty one would give an upper bound of -1. The
  // size is made signed before the subtraction; i = -3 yields entry 0.
  return list[static_cast<size_t>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(list.size()) - 1))];
}

}  // namespace

// --- kill feed -------------------------------------------------------------------

void Hud::_kill_feed(Frame& f) {
  const float right = f.w - 16.0f * s;
  float y = (touch_shown(f.v) ? 172.0f : 84.0f) * s;
  for (const KillFeedEntry& e : f.m.feed) {
    // Opaque until 5.2 s of age and gone at 6: at 5.6 s alpha is 0.4 / 0.8 = 0.5.
    const float alpha = std::clamp((6.0f - static_cast<float>(f.m.now - e.t)) / 0.8f, 0.0f, 1.0f);
    const std::string mid = "  [" + e.w + (e.head ? " +HS" : "") + "]  ";
    const float wa = _text_w(f.c, e.a, 14.0f), wm = _text_w(f.c, mid, 14.0f), wb = _text_w(f.c, e.b, 14.0f);
    const float left = right - (wa + wm + wb);
    f.c.rect_filled(Rect2(left - 10.0f * s, y - 15.0f * s, wa + wm + wb + 16.0f * s, 21.0f * s),
                    PANEL_BG.with_alpha(0.55f * alpha));
    _text(f.c, {left, y}, e.a, 14.0f, rgba(e.ac, alpha), HAlign::LEFT, -1.0f, false);
    _text(f.c, {left + wa, y}, mid, 14.0f, WHITE.with_alpha(0.75f * alpha), HAlign::LEFT, -1.0f, false);
    _text(f.c, {left + wa + wm, y}, e.b, 14.0f, rgba(e.bc, alpha), HAlign::LEFT, -1.0f, false);
    y += 24.0f * s;
  }
}

// --- weapon, ammunition and streaks ----------------------------------------------------

void Hud::_weapon_panel(Frame& f) {
  const Actor& a = *f.a;
  const WeaponData& d = weapon_of(a);
  const CarriedWeapon* cw = carried(a);
  const int mag = cw ? cw->mag : 0;
  const int reserve = cw ? cw->reserve : 0;
  // A quarter of the magazine or less, in whole numbers: with a magazine of 30, 7 is low (28 <=
  // 30) and 8 is not (32).
  const bool low = mag * 4 <= d.mag;
  // The last test keeps a weapon with a magazine size of 0 from asking for a reload, since 0 * 4
  // <= 0 counts as low.
  const bool want_reload = !a.reloading && low && reserve > 0 && mag < d.mag;
  const bool gun = f.m.mode == "gun";
  const int stance = static_cast<int>(a.stance);
  const std::string gun_line = fmt("GUN %d / %d", a.gun_rank + 1, static_cast<int>(G::GUN_GAME_ORDER.size()));
  const Vec2 reload_at(f.mid.x, f.h * 0.5f + 110.0f * s);

  if (touch_shown(f.v)) {
    if (want_reload)
      _text(f.c, reload_at, "RELOAD", 15.0f, WARN, HAlign::CENTER);
    else if (mag == 0 && reserve == 0)
      _text(f.c, reload_at, "NO AMMO  -  pick up ammo from the fallen", 14.0f, WARN, HAlign::CENTER);
    if (stance == 1 || stance == 2)
      _text(f.c, {f.mid.x, f.h - 80.0f * s}, stance == 1 ? "CROUCHED" : "PRONE", 11.0f, WHITE.with_alpha(0.6f),
            HAlign::CENTER);
    if (gun) _text(f.c, {f.mid.x, f.h - 96.0f * s}, gun_line, 14.0f, rgba(G::ACCENT), HAlign::CENTER);
    return;
  }

  const float right = f.w - 22.0f * s;
  const float base = f.h - 22.0f * s;
  const std::string wid = cw ? cw->id : std::string();
  if (const ImageHandle icon = _images.get(WeaponIcons::icon(wid)))
    f.c.image(icon, Rect2(right - 150.0f * s, base - 108.0f * s, 115.2f * s, 43.2f * s), WHITE.with_alpha(0.8f));
  _text(f.c, {right, base - 46.0f * s}, d.name, 14.0f, WHITE.with_alpha(0.75f), HAlign::RIGHT);
  const std::string res = " / " + std::to_string(reserve);
  _text(f.c, {right, base}, res, 18.0f, WHITE.with_alpha(0.7f), HAlign::RIGHT);
  // The reserve is drawn against the right edge and the magazine count ends where it begins, so
  // the big number shifts as the reserve gains or loses digits.
  _text(f.c, {right - _text_w(f.c, res, 18.0f), base}, std::to_string(mag), 38.0f,
        low ? Color(1.0f, 0.3f, 0.2f) : WHITE, HAlign::RIGHT);
  if (a.reloading) {
    // reload_t is the time left: 0.5 of 2.0 s gives 0.75. A total of 0 shows a full bar rather
    // than dividing by it.
    const float prog = a.reload_total > 0.0f ? std::clamp(1.0f - a.reload_t / a.reload_total, 0.0f, 1.0f) : 1.0f;
    const Rect2 bar(right - 150.0f * s, base + 5.0f * s, 150.0f * s, 3.0f * s);
    f.c.rect_filled(bar, WHITE.with_alpha(0.2f));
    if (prog > 0.0f) f.c.rect_filled(Rect2(bar.pos, {bar.size.x * prog, bar.size.y}), rgba(G::ACCENT));
  } else if (want_reload) {
    _text(f.c, reload_at, "RELOAD", 15.0f, WARN, HAlign::CENTER);
  }
  for (int i = 0; i < std::clamp(a.grenades, 0, 16); ++i)
    f.c.circle_filled({right - (170.0f + 16.0f * i) * s, base - 8.0f * s}, 5.0f * s, Color(0.75f, 0.9f, 0.5f));
  if (stance == 1 || stance == 2)
    _text(f.c, {right - 170.0f * s, base - 30.0f * s}, stance == 1 ? "CROUCH" : "PRONE", 11.0f,
          WHITE.with_alpha(0.6f), HAlign::RIGHT);
  if (gun)
    _text(f.c, {right, base - 70.0f * s}, gun_line, 14.0f, rgba(G::ACCENT), HAlign::RIGHT);
  else
    _streak_boxes(f, right, base);
}

void Hud::_streak_boxes(Frame& f, float right, float base) {
  const Actor& a = *f.a;
  for (int i = 0; i < 3 && i < static_cast<int>(G::STREAKS.size()); ++i) {
    // Boxes are 52 wide on a pitch of 58: they start 174, 116 and 58 units left of `right`, and
    // the last ends 6 short of it.
    const Rect2 box(right - (174.0f - 58.0f * i) * s, base - 110.0f * s, 52.0f * s, 30.0f * s);
    const bool used = a.streak_used[static_cast<size_t>(i)];
    const bool ready = a.streak_ready(i);
    const int cost = Actor::streak_cost(i);
    // 3 points towards a cost of 5 fill 0.6 of the bar. A used streak or one without a cost shows
    // it full; for the used one the dim colour tells the difference.
    const float len = used ? 1.0f : (cost > 0 ? std::clamp(static_cast<float>(a.streak_pts) / cost, 0.0f, 1.0f) : 1.0f);
    const Color bar = used ? WHITE.with_alpha(0.16f) : ready ? rgba(G::ACCENT) : Color(0.5f, 0.75f, 0.9f, 0.5f);
    f.c.rect_filled(box, PANEL_BG.with_alpha(0.65f));
    if (len > 0.0f) f.c.rect_filled(Rect2(box.left(), box.bottom() - 4.0f * s, box.size.x * len, 4.0f * s), bar);
    _text(f.c, {box.left(), box.top() + 18.0f * s}, G::STREAKS[static_cast<size_t>(i)].short_name, 10.0f,
          WHITE.with_alpha(ready ? 1.0f : 0.5f), HAlign::CENTER, box.size.x, false);
    if (ready) f.c.rect_outline(box, rgba(G::ACCENT), 1.5f * s);
  }
}

// --- scoreboard and state overlays -----------------------------------------------------

void Hud::_scoreboard(Frame& f, float shift) {
  const std::vector<Actor*> rows = f.m.scoreboard();
  const float bw = std::min(560.0f * s, f.w - 40.0f);
  const float rh = 26.0f * s;
  // Two rows more than there are actors, for the heading and the margins: ten actors at scale 1
  // make 12 * 26 = 312 px.
  const float bh = rh * static_cast<float>(rows.size() + 2);
  const Rect2 box(f.mid.x - bw * 0.5f, (f.h - bh) * 0.5f + shift * s, bw, bh);
  f.c.rect_filled(box, Color(0.02f, 0.03f, 0.04f, 0.86f));
  const float pad = 14.0f * s;
  const float head_y = box.top() + rh * 0.75f;
  const float cols[3] = {box.right() - 150.0f * s, box.right() - 105.0f * s, box.right() - 62.0f * s};
  _text(f.c, {box.left() + pad, head_y}, mode_name(f.m.mode), 15.0f, rgba(G::ACCENT));
  const char* heads[3] = {"K", "D", "PTS"};
  for (int k = 0; k < 3; ++k) _text(f.c, {cols[k], head_y}, heads[k], 13.0f, WHITE.with_alpha(0.6f), HAlign::CENTER);
  // y is a baseline; the row's rectangle starts 0.7 rh above it, so the baseline moves by exactly
  // rh to keep rows touching.
  float y = head_y + 1.2f * rh;
  for (const Actor* r : rows) {
    const Rect2 row(box.left(), y - rh * 0.7f, bw, rh);
    if (r == f.a) f.c.rect_filled(row, WHITE.with_alpha(0.1f));
    f.c.rect_filled(Rect2(row.left(), row.top(), 3.0f * s, rh), rgba(f.m.actor_color(*r)));
    const Color ink = WHITE.with_alpha(r->alive ? 1.0f : 0.5f);
    _text(f.c, {box.left() + pad, y}, r->actor_name + (r->is_bot ? "  [BOT]" : ""), 14.0f, ink, HAlign::LEFT, -1.0f,
          false);
    const int vals[3] = {r->kills, r->deaths, r->score};
    for (int k = 0; k < 3; ++k)
      _text(f.c, {cols[k], y}, std::to_string(vals[k]), 14.0f, ink, HAlign::CENTER, -1.0f, false);
    y += rh;
  }
}

void Hud::_end_screen(Frame& f) {
  f.c.rect_filled(Rect2(0, 0, f.w, f.h), Color(0, 0, 0, 0.5f));
  std::string title = "DRAW";
  Color col = WHITE;
  // The win is tested first; any winner left after that means a defeat, and with both winner ids
  // negative the title stays DRAW.
  if (f.m.won_by(f.a)) {
    title = "VICTORY";
    col = rgba(G::ACCENT);
  } else if (f.m.winner_team >= 0 || f.m.winner_id >= 0) {
    title = "DEFEAT";
    col = Color(1.0f, 0.3f, 0.25f);
  }
  _text(f.c, {f.mid.x, 110.0f * s}, title, 54.0f, col, HAlign::CENTER);
  _scoreboard(f, 30.0f);
}

void Hud::_lobby(Frame& f) {
  f.c.rect_filled(Rect2(0, f.mid.y - 90.0f * s, f.w, 170.0f * s), Color(0, 0, 0, 0.6f));
  _text(f.c, {f.mid.x, f.mid.y - 40.0f * s}, "WAITING FOR PLAYERS", 30.0f, rgba(G::ACCENT), HAlign::CENTER);
  _text(f.c, {f.mid.x, f.mid.y + 5.0f * s}, fmt("%d / %d in the lobby", f.m.humans(), Match::MAX_HUMANS), 18.0f,
        WHITE, HAlign::CENTER);
  if (!f.m.room_code.empty())
    _text(f.c, {f.mid.x, f.mid.y + 50.0f * s}, "ROOM CODE  " + f.m.room_code, 22.0f, rgba(G::ACCENT2),
          HAlign::CENTER);
}

void Hud::_warmup(Frame& f) {
  f.c.rect_filled(Rect2(0, f.mid.y - 90.0f * s, f.w, 150.0f * s), Color(0, 0, 0, 0.45f));
  _text(f.c, {f.mid.x, f.mid.y - 45.0f * s}, mode_name(f.m.mode), 30.0f, rgba(G::ACCENT), HAlign::CENTER);
  // Rounded up, so 2.1 s shows 3 and 0 appears only when the time is up. Non-finite and huge
  // values are dealt with here because converting them to int is undefined.
  const double left = std::isfinite(f.m.state_t) ? std::clamp(std::ceil(f.m.state_t), 0.0, 1e6) : 0.0;
  _text(f.c, {f.mid.x, f.mid.y + 30.0f * s}, std::to_string(static_cast<int>(left)), 64.0f, WHITE, HAlign::CENTER);
}

void Hud::_death(Frame& f) {
  const float top = 0.68f * f.h;
  f.c.rect_filled(Rect2(0, top, f.w, 84.0f * s), Color(0, 0, 0, 0.5f));
  if (!f.v.killed_by.empty())
    _text(f.c, {f.mid.x, top + 32.0f * s}, "ELIMINATED BY  " + upper_ascii(f.v.killed_by), 20.0f,
          Color(1.0f, 0.35f, 0.25f), HAlign::CENTER);
  // The class index is read from the settings on each draw, not from the dead actor, so a change
  // made while waiting shows at once.
  const std::string& cls = clamped(G::CLASSES, G::settings.get("cls").as_int()).name;
  const Value lo = G::loadout();
  const std::string& prim = G::wdata(lo.get("primary").as_string()).name;
  const std::string_view dev = f.v.input ? std::string_view(f.v.input->last_device) : "kbm";
  const std::string line = "NEXT SPAWN:  " + cls + "  /  " + prim + "      [" +
                           std::string(device_key(dev, "Q", "Y", "SWAP")) + "] change class";
  _text(f.c, {f.mid.x, top + 62.0f * s}, line, 15.0f, WHITE.with_alpha(0.9f), HAlign::CENTER);
}

// --- lines ----------------------------------------------------------------------------

void Hud::_fps_line(Frame& f) {
  std::string line = std::to_string(_frame_rate()) + " FPS";
  if (f.m.net_mode == "client") {
    // lround has no defined result for NaN or for values out of range, hence the check and the
    // clamp first.
    const double rtt = std::isfinite(f.m.rtt_ms) ? std::clamp(f.m.rtt_ms, 0.0, 1e6) : 0.0;
    line += "   " + std::to_string(static_cast<int64_t>(std::lround(rtt))) + " ms   " +
            std::to_string(f.m.corrections) + " corrections";
  }
  _text(f.c, {f.w - 12.0f * s, f.h - 8.0f * s}, line, 12.0f, Color(0.6f, 1.0f, 0.6f, 0.8f), HAlign::RIGHT);
}

void Hud::_speakers(Frame& f) {
  const Net* net = Net::get();
  if (!net || !net->voice_active()) return;
  _text(f.c, {14.0f * s, 0.42f * f.h}, net->speakers_text(), 13.0f, Color(0.7f, 1.0f, 0.8f));
}

// --- exploration ------------------------------------------------------------------------

void Hud::_explore(Frame& f) {
  const BackroomsApi* br = f.m.backrooms.get();
  const Color ink(0.95f, 0.93f, 0.85f);
  const float t = f.v.br_t;
  if (br && t < 6.0f) {
    const std::array<std::string, 2> title = br->level_title();
    // The smaller of two ramps: in from 0.6 to 1.6 s, out from 4.5 to 6 s. Both t = 1.1 and t =
    // 5.25 give 0.5, and before 0.6 the negative value clamps to 0.
    const float alpha = std::clamp(std::min((t - 0.6f) / 1.0f, (6.0f - t) / 1.5f), 0.0f, 1.0f);
    if (alpha > 0.0f) {
      const float y = 0.3f * f.h;
      _text(f.c, {f.mid.x, y}, title[0], 36.0f, ink.with_alpha(alpha), HAlign::CENTER);
      _text(f.c, {f.mid.x, y + 36.0f * s}, title[1], 17.0f, ink.with_alpha(0.85f * alpha), HAlign::CENTER);
      _text(f.c, {f.mid.x, y + 66.0f * s}, br->notice, 13.0f, Color(1.0f, 0.8f, 0.7f, 0.8f * alpha), HAlign::CENTER);
    }
  }
  _prompt(f, 18.0f, ink);
  // The message holds an alpha of 0.9 and fades over the last second of msg_t: 0.5 left gives
  // 0.45.
  if (br && br->msg_t > 0.0f && !br->msg.empty())
    _text(f.c, {f.mid.x, f.h - 96.0f * s}, br->msg, 15.0f,
          Color(0.92f, 0.9f, 0.82f, std::clamp(br->msg_t, 0.0f, 1.0f) * 0.9f), HAlign::CENTER);
}

// --- artillery targeting ------------------------------------------------------------------

void Hud::_targeting(Frame& f) {
  const ImageHandle img = _minimap_image(f.m);
  // Must come before the image's size is read for the aspect.
  if (!img) return;
  const float aspect = static_cast<float>(img->width()) / static_cast<float>(img->height());
  // Fits 70% of the width and 85% of the height: a square map in 1280 x 720 is limited by the
  // height, min(896, 612) = 612.
  const float mw = std::min(0.7f * f.w, 0.85f * f.h * aspect);
  const MapFrame mf = MapFrame::make(f.m.arena, img, Rect2(f.mid.x - mw * 0.5f, 0.0f, mw, 0.0f));
  if (!mf.ok) return;
  Rect2 r = mf.rect;
  // The map's height is known only after MapFrame::make, so centring comes second. Marks must go
  // through `at`, whose rectangle has moved; `mf` still has the old position.
  r.pos.y = f.mid.y - r.size.y * 0.5f;
  MapFrame at = mf;
  at.rect = r;
  f.c.rect_filled(Rect2(0, 0, f.w, f.h), Color(0, 0, 0, 0.55f));
  f.c.image(img, r, WHITE);
  f.c.rect_outline(r, rgba(G::ACCENT), 2.0f * s);
  // In window pixels, where taps arrive.
  const Vec2 origin = f.c.transform().xform(Vec2(0.0f));
  // The transform's offset is the view's corner: for a view starting at x = 640, a map at local x
  // = 14 is stored as 654. Leaving it out would misplace taps in any view not at the window's
  // corner.
  f.v.target_rect.pos = r.pos + origin;
  f.v.target_rect.size = r.size;

  const Actor& me = *f.a;
  for (const Actor* o : f.m.actor_list) {
    if (!o->alive || o->in_backrooms) continue;
    const Vec2 p = at.to_map(o->feet());
    if (o == &me)
      f.c.circle_filled(p, 5.0f * s, WHITE);
    else if (!f.m.are_enemies(me, *o))
      f.c.circle_filled(p, 4.0f * s, f.m.teams ? rgba(f.m.actor_color(*o)) : WHITE);
    else if (f.m.is_revealed(*o, me))
      f.c.circle_filled(p, 4.5f * s, Color(1.0f, 0.2f, 0.15f));
  }
  // Unlike on the minimap, these pings do not fade with age.
  for (const auto& [id, ping] : f.m.recon_dots(me))
    f.c.circle_filled(at.to_map(ping.pos), 4.5f * s, Color(1.0f, 0.25f, 0.15f, 0.8f));

  const Color orange(1.0f, 0.5f, 0.1f);
  // The cursor is a fraction of the arena's bounds, as the view reads it.
  const Vec2 k = glm::clamp(f.v.target_cursor, Vec2(0.0f), Vec2(1.0f));
  const Vec3& bp = f.m.arena.bounds_pos;
  const Vec3& bs = f.m.arena.bounds_size;
  // bounds_pos is the low corner: with x from -40 and a size of 80, a cursor at 0.75 is x = 20.
  const Vec2 cur = at.to_map(Vec3(bp.x + k.x * bs.x, 0.0f, bp.z + k.y * bs.z));
  f.c.circle_outline(cur, STRIKE_RADIUS * at.scale, orange, 2.5f * s, 40);
  f.c.line(cur - Vec2(14.0f * s, 0), cur + Vec2(14.0f * s, 0), orange, 2.0f * s);
  f.c.line(cur - Vec2(0, 14.0f * s), cur + Vec2(0, 14.0f * s), orange, 2.0f * s);
  _text(f.c, {f.mid.x, r.top() - 14.0f * s}, "ARTILLERY STRIKE  -  choose a target", 20.0f, rgba(G::ACCENT),
        HAlign::CENTER);
  const bool touch = f.v.input && f.v.input->last_device == "touch";
  _text(f.c, {f.mid.x, r.bottom() + 26.0f * s},
        touch ? "tap the map to fire, tap outside to cancel" : "move the marker, FIRE to confirm, AIM to cancel", 14.0f,
        WHITE.with_alpha(0.85f), HAlign::CENTER);
}

}  // namespace quorl
