/*
 * Draws one player's display afresh each frame: `draw` sets the scale `s`, clips and shifts the
 * canvas to the view's rectangle, packs the live view, match and actor into a `Frame`, then calls
 * the drawing helpers from back to front. The helpers work in pixels from the view's own top left
 * corner and multiply design sizes by `s`, so `draw` has to set it first. `redraw` itself draws
 * nothing; it records a time stamp that the frame rate line counts.
 */
#include "frontend/hud/hud.h"

#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/camera_3d.h"
#include "frontend/hud/hud_util.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// 128 x 128 radial gradient from the centre toward a corner: clear out to
// 0.55, then to dark red at the corner.
ImageHandle make_vignette() {
  constexpr int N = 128;
  ImageHandle img = CanvasImage::create(N, N);
  const float reach = std::sqrt(0.5f);  // centre (0.5, 0.5) to (1, 0)
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const Vec2 uv((static_cast<float>(x) + 0.5f) / N, (static_cast<float>(y) + 0.5f) / N);
      const float t = std::min(glm::length(uv - Vec2(0.5f)) / reach, 1.0f);
      // The middle of an edge lies 0.5 / 0.707 = 0.707 of the way out, so k = (0.707 - 0.55) /
      // 0.45 = 0.35 there and alpha is about 0.30; a corner reaches nearly the full 0.85.
      const float k = t <= 0.55f ? 0.0f : (t - 0.55f) / 0.45f;
      const Vec4 c = glm::mix(Vec4(1.0f, 0.0f, 0.0f, 0.0f), Vec4(0.9f, 0.02f, 0.0f, 0.85f), k);
      auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      img->set(x, y, byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24);
    }
  img->touch();
  return img;
}

}  // namespace

std::string_view device_key(std::string_view device, std::string_view kbm, std::string_view pad,
                            std::string_view touch) {
  if (device == "pad") return pad;
  if (device == "touch") return touch;
  return kbm;
}

// The order is bound to FONT_HUD = 2, which indexes this list: moving the last face would change
// the font that `_text` draws and measures with.
const FontSet& Hud::fonts() {
  static const FontSet set({{FontSet::DEJAVU_SANS, 0.0f}, {FontSet::DEJAVU_SANS_BOLD, 0.0f},
                            {FontSet::DEJAVU_SANS_BOLD, 1.0f}});
  return set;
}

// A height of 720 gives 1, 1080 gives 1.5, and 360 gives 0.5, which is raised to 0.62. NaN has to
// be caught first because std::clamp would hand it back unchanged.
float Hud::scale_for(float view_h) {
  if (!std::isfinite(view_h)) return SCALE_MIN;
  return std::clamp(view_h / VIEW_H_UNIT, SCALE_MIN, SCALE_MAX);
}

Hud::Hud() : Node("Hud"), _vignette_img(make_vignette()) {}

void Hud::setup(PlayerView* v, Match* m) {
  view = v;
  game = m;
}

// The new stamp goes in before old ones are dropped, so the deque keeps at least this one and its
// size is the number of redraws in the last second.
void Hud::redraw() {
  ++_redraws;
  const auto now = std::chrono::steady_clock::now();
  _frames.push_back(now);
  while (!_frames.empty() && now - _frames.front() > std::chrono::seconds(1)) _frames.pop_front();
}

int Hud::_frame_rate() { return static_cast<int>(_frames.size()); }

// Whole pixels, never below 8: size 11 at scale 0.62 would be 6.82 and becomes 8. `_text` and
// `_text_w` both use this, so measured widths match the drawn text.
float Hud::_font_px(float size) const { return std::floor(std::max(size * s, 8.0f)); }

float Hud::_text_w(const Canvas& c, std::string_view text, float size) const {
  return c.text_size(text, _font_px(size), FONT_HUD).x;
}

void Hud::_text(Canvas& c, Vec2 pos, std::string_view text, float size, Color col, HAlign align, float width,
                bool shadow) {
  if (text.empty()) return;
  const float px = _font_px(size);
  const float lh = c.fonts().line_height(px, FONT_HUD);
  float bw = width;
  float left = pos.x;
  // Without a width, centred or right-aligned text gets a box of 600 units, centred on pos.x or
  // ending there, so the canvas can align it as if a width had been given.
  if (bw < 0.0f && align != HAlign::LEFT) {
    bw = 600.0f * s;
    left = align == HAlign::CENTER ? pos.x - bw * 0.5f : pos.x - bw;
  }
  // A left-aligned text needs no width; the box still splits its lines.
  auto put = [&](Vec2 at, Color k) {
    // The box takes a top edge, so the baseline is raised by the ascent: at 20 px the top is 16 px
    // above pos.y.
    c.text_in_box(Rect2(at.x, at.y - ASCENT * px, std::max(bw, 0.0f), lh), text, px, k, align, VAlign::TOP,
                  FONT_HUD);
  };
  if (shadow) put(Vec2(left, pos.y) + Vec2(1.5f * s), Color(0, 0, 0, 0.6f * col.a));
  put(Vec2(left, pos.y), col);
}

// --- the frame -------------------------------------------------------------------

void Hud::draw(Canvas& c, const Rect2& view_px) {
  s = scale_for(view_px.size.y);
  auto* v = dynamic_cast<PlayerView*>(view.get());
  auto* m = dynamic_cast<Match*>(game.get());
  // Both references are resolved anew each frame, and nothing is drawn if either gives null or
  // another type. This return comes before the pushes, so the canvas stacks stay balanced.
  if (!v || !m || view_px.empty()) return;

  c.push_clip(view_px);
  c.push_transform(Transform2D::translation(view_px.pos));
  Frame f{c, *v, *m, v->viewed(), view_px.size.x, view_px.size.y, view_px.size * 0.5f};
  const bool shown = f.a != nullptr;
  if (!shown) {
    _score_bar(f);
    _kill_feed(f);
  } else if (v->in_br) {
    _explore(f);
  } else {
    Actor& a = *f.a;
    _vignette(f);
    if (a.alive && weapon_of(a).scope && a.ads_amt > SCOPE_AIM)
      _scope(f);
    else if (a.alive && m->state != "end")
      _crosshair(f);
    _hit_marker(f);
    _damage_dirs(f);
    _score_bar(f);
    _minimap(f);
    _kill_feed(f);
    if (a.alive) _weapon_panel(f);
    _popups(f);
    _announcements(f);
    if (a.alive) _prompt(f, 20.0f, Color(1.0f, 0.9f, 0.55f));
    if (v->targeting) _targeting(f);
    // Match states come before death, so a player who is dead in warm-up or at the end sees that
    // screen and not the death band.
    if (m->state == "lobby")
      _lobby(f);
    else if (m->state == "warmup")
      _warmup(f);
    else if (m->state == "end")
      _end_screen(f);
    else if (!a.alive)
      _death(f);
    if (v->input && v->input->scoreboard && m->state != "end") _scoreboard(f, 0.0f);
    if (G::settings.get("show_fps").as_bool()) _fps_line(f);
    _speakers(f);
  }
  c.pop_transform();
  c.pop_clip();
}

// --- hurt, crosshair, scope, markers ------------------------------------------------

void Hud::_vignette(Frame& f) {
  const Actor& a = *f.a;
  // At 40 hp hurt is 0.6 and gives 0.54; a damage flash of 0.5 adds 0.25, for 0.79. A dead player
  // keeps only the flash part.
  const float hurt = a.alive ? std::clamp(1.0f - a.hp / 100.0f, 0.0f, 1.0f) : 0.0f;
  const float alpha = std::clamp(0.9f * hurt + 0.5f * f.v.dmg_flash, 0.0f, 1.0f);
  if (alpha > 0.01f) f.c.image(_vignette_img, Rect2(0, 0, f.w, f.h), WHITE.with_alpha(alpha));
}

void Hud::_crosshair(Frame& f) {
  const Actor& a = *f.a;
  // Strength decides whether the crosshair shows at all: it goes at about 0.97 aim, or about 0.91
  // while sprinting or vaulting.
  float strength = 1.0f - a.ads_amt;
  if (a.sprinting || a.vault_t >= 0.0f) strength *= 0.35f;
  if (strength < 0.03f) return;
  const float vfov = f.v.cam ? f.v.cam->camera().fov : 75.0f;
  const float spread = deg_to_rad(std::max(a.current_spread(), 0.0f));
  // Projects the spread angle onto the screen, so the gap follows the view's zoom: 2 degrees at a
  // fov of 75 and a height of 720 is 0.0349 * 360 / 0.767, about 16 px. A fov of 0 would divide by
  // zero, and the check below turns an infinite or NaN result into the minimum gap.
  float gap = std::tan(spread) * (f.h * 0.5f) / std::tan(deg_to_rad(vfov) * 0.5f);
  if (!std::isfinite(gap)) gap = 0.0f;
  gap = std::max(gap, 3.0f * s);
  const Color col = f.v.on_enemy ? Color(1.0f, 0.3f, 0.2f, 0.95f) : WHITE.with_alpha(0.9f);
  const float len = 9.0f * s;
  const Vec2 c = f.mid;
  for (Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
    f.c.line(c + d * gap, c + d * (gap + len), col, 2.0f * s);
  f.c.rect_filled(Rect2(c - Vec2(s), Vec2(2.0f * s)), col);
}

void Hud::_scope(Frame& f) {
  const float r = 0.44f * f.h;
  const Vec2 c = f.mid;
  const Color black = BLACK;
  // Black outside the lens square, a thick ring over its corners, a thin edge.
  f.c.rect_filled(Rect2(0, 0, f.w, c.y - r), black);
  f.c.rect_filled(Rect2(0, c.y + r, f.w, f.h - (c.y + r)), black);
  f.c.rect_filled(Rect2(0, c.y - r, c.x - r, 2.0f * r), black);
  f.c.rect_filled(Rect2(c.x + r, c.y - r, f.w - (c.x + r), 2.0f * r), black);
  // The stroke runs from 0.99 r to 1.45 r, enough to cover the corners of the lens square at 1.41
  // r and to overlap the lens edge without a gap.
  f.c.circle_outline(c, 1.22f * r, black, 0.46f * r);
  f.c.circle_outline(c, r, Color(0.02f, 0.02f, 0.02f), 4.0f * s);
  const Color ret(0.0f, 0.0f, 0.0f, 0.9f);
  const float in = 14.0f * s;
  f.c.line({c.x - r, c.y}, {c.x - in, c.y}, ret, 2.0f * s);
  f.c.line({c.x + in, c.y}, {c.x + r, c.y}, ret, 2.0f * s);
  f.c.line({c.x, c.y + in}, {c.x, c.y + r}, ret, 2.0f * s);
  f.c.line({c.x, c.y - r}, {c.x, c.y - in}, ret, 1.0f * s);
  f.c.circle_filled(c, 1.6f * s, Color(1.0f, 0.1f, 0.1f, 0.9f));
  for (int k = 1; k <= 4; ++k) {
    const float y = c.y + 22.0f * k * s;
    f.c.line({c.x - 5.0f * s, y}, {c.x + 5.0f * s, y}, ret, 1.0f * s);
  }
}

void Hud::_hit_marker(Frame& f) {
  const float t = f.v.hit_t;
  if (!(t > 0.0f)) return;
  // As t falls from 0.22 to 0 the marks move out from 7 to 11.4 units; they stay opaque until
  // 0.12, then fade. At t = 0.06 they start at 10.2 units with alpha 0.5.
  const float r0 = 7.0f + (0.22f - t) * 20.0f;
  const Vec3 rgb = f.v.hit_kill ? Vec3(1.0f, 0.2f, 0.15f) : Vec3(1.0f);
  const Color col = rgba(rgb, std::clamp(t / 0.12f, 0.0f, 1.0f));
  for (Vec2 d : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)}) {
    const Vec2 u = glm::normalize(d);
    f.c.line(f.mid + u * (r0 * s), f.mid + u * ((r0 + 9.0f) * s), col, 2.5f * s);
  }
}

void Hud::_damage_dirs(Frame& f) {
  const Actor& a = *f.a;
  for (const PlayerView::DamageDir& d : f.v.dmg_dirs) {
    const Vec3 to = d.pos - a.feet();
    // Forward is (-sin yaw, -cos yaw), so a source straight ahead gives ang = 0 and mid = -PI/2,
    // the top of the screen with y down. At yaw 0 a source on +x gives ang = -PI/2 and mid = 0,
    // the right side.
    const float ang = std::atan2(-to.x, -to.z) - a.yaw;
    const float mid = -ang - PI * 0.5f;
    const Color col(1.0f, 0.15f, 0.1f, std::clamp(d.t / 0.6f, 0.0f, 0.85f));
    f.c.arc(f.mid, 110.0f * s, mid - 0.32f, mid + 0.32f, col, 9.0f * s, 13);
  }
}

// --- score bar -------------------------------------------------------------------

void Hud::_score_bar(Frame& f) {
  const Match& m = f.m;
  const float top = 14.0f * s;
  const float cx = f.mid.x;
  const Rect2 time_box(cx - 62.0f * s, top, 124.0f * s, 30.0f * s);
  f.c.rect_filled(time_box, Color(0.03f, 0.04f, 0.05f, 0.7f));
  _text(f.c, {cx, top + 22.0f * s}, G::fmt_time(m.time_left), 19.0f, WHITE, HAlign::CENTER);

  if (m.teams) {
    for (int t = 0; t < 2; ++t) {
      const Vec3 tc = G::TEAM_COLORS[static_cast<size_t>(t)];
      const float bx = cx + (t == 0 ? -96.0f : 96.0f) * s;
      const Rect2 box(bx - 32.0f * s, top, 64.0f * s, 30.0f * s);
      f.c.rect_filled(box, rgba(tc * 0.3f, 0.82f));
      const float len = score_fraction(m.team_scores[static_cast<size_t>(t)], m.limit);
      if (len > 0.0f)
        f.c.rect_filled(Rect2(box.left(), box.bottom() - 3.0f * s, box.size.x * len, 3.0f * s), rgba(tc));
      if (f.a && f.a->team == t) f.c.rect_filled(Rect2(box.pos, {box.size.x, 3.0f * s}), WHITE);
      _text(f.c, {bx, top + 22.0f * s}, std::to_string(m.team_scores[static_cast<size_t>(t)]), 20.0f, WHITE,
            HAlign::CENTER);
    }
    return;
  }
  const bool gun = m.mode == "gun";
  auto value = [gun](const Actor& a) { return gun ? a.gun_rank : a.kills; };
  int lead = 0;
  for (const Actor* o : m.actor_list) lead = std::max(lead, value(*o));
  if (f.a)
    _text(f.c, {cx - 96.0f * s, top + 21.0f * s}, "YOU " + std::to_string(value(*f.a)), 17.0f, rgba(G::ACCENT2),
          HAlign::CENTER);
  _text(f.c, {cx + 100.0f * s, top + 21.0f * s}, "LEAD " + std::to_string(lead) + "/" + std::to_string(m.limit),
        17.0f, rgba(G::ACCENT), HAlign::CENTER);
}

// --- minimap ---------------------------------------------------------------------

ImageHandle Hud::_minimap_image(const Match& m) {
  const auto* am = dynamic_cast<const ArenaMap*>(m.map.get());
  return am ? _images.get(am->minimap_tex) : nullptr;
}

void Hud::_minimap(Frame& f) {
  const Match& m = f.m;
  const ImageHandle img = _minimap_image(m);
  const MapFrame mf = MapFrame::make(m.arena, img, Rect2(14.0f * s, 14.0f * s, MINIMAP_W * s, 0.0f));
  if (!mf.ok) return;
  const Rect2& r = mf.rect;
  f.c.image(img, r, WHITE.with_alpha(0.92f));
  f.c.rect_outline(r, WHITE.with_alpha(0.25f), 1.5f * s);
  const Actor& me = *f.a;

  if (m.recon_active(me)) {
    // The remainder is taken in double before narrowing, so the sweep stays smooth as match time
    // grows. It crosses the map in 2 s: at now = 5.5 the line is at 0.75 of the width.
    const float x = r.left() + r.size.x * static_cast<float>(std::fmod(m.now, 2.0)) / 2.0f;
    f.c.line({x, r.top()}, {x, r.bottom()}, Color(0.4f, 1.0f, 0.6f, 0.5f), 2.0f * s);
  }
  // Enemies that are not revealed match none of the branches below and get no mark.
  for (const Actor* o : m.actor_list) {
    if (!o->alive || o->in_backrooms) continue;
    const Vec2 p = mf.to_map(o->feet());
    if (!r.contains(p)) continue;
    if (o == &me) {
      const Vec2 fwd(-std::sin(o->yaw), -std::cos(o->yaw));
      const Vec2 side(fwd.y * -1.0f, fwd.x);
      const std::array<Vec2, 3> tri{p + fwd * (8.0f * s), p - fwd * (5.0f * s) + side * (5.0f * s),
                                    p - fwd * (5.0f * s) - side * (5.0f * s)};
      f.c.polygon_filled(tri, WHITE);
    } else if (!m.are_enemies(me, *o)) {
      f.c.circle_filled(p, 3.6f * s, m.teams ? rgba(m.actor_color(*o)) : WHITE);
    } else if (m.is_revealed(*o, me)) {
      f.c.circle_filled(p, 4.0f * s, Color(1.0f, 0.2f, 0.15f));
    }
  }
  for (const auto& [id, ping] : m.recon_dots(me)) {
    const float age = static_cast<float>(m.now - ping.t);
    const float alpha = std::clamp(1.0f - age / PING_LIFE, 0.0f, 1.0f);
    if (alpha > 0.0f) f.c.circle_filled(mf.to_map(ping.pos), 4.0f * s, Color(1.0f, 0.25f, 0.15f, alpha));
  }
  for (const TurretEntry& t : m.turrets) {
    const bool mine = m.teams ? t.team == me.team : t.owner == me.actor_id;
    if (!mine) continue;
    const Vec2 p = mf.to_map(t.pos);
    f.c.rect_outline(Rect2(p - Vec2(3.0f * s), Vec2(6.0f * s)), Color(1.0f, 0.9f, 0.2f), 1.5f * s);
  }
  // The radius is 10 m times the map's scale, so the circle shows the real area and does not
  // depend on `s`.
  for (const StrikeEntry& st : m.strikes)
    f.c.circle_outline(mf.to_map(st.pos), STRIKE_RADIUS * mf.scale, Color(1.0f, 0.5f, 0.1f, 0.8f), 1.5f * s, 24);
}

// --- popups, announcements, prompt ------------------------------------------------------

void Hud::_popups(Frame& f) {
  float y = f.mid.y + 70.0f * s;
  for (const PopupEntry& p : f.v.popups) {
    _text(f.c, {f.mid.x, y}, p.text, p.size, rgba(p.c, std::clamp(p.t / 0.4f, 0.0f, 1.0f)), HAlign::CENTER);
    y += (p.size + 6.0f) * s;
  }
}

void Hud::_announcements(Frame& f) {
  float y = 120.0f * s;
  // Opaque until 3 s of age, invisible from 3.5 s; an entry still in the list takes its row even
  // then.
  for (const AnnounceEntry& e : f.m.announce) {
    const float age = static_cast<float>(f.m.now - e.t);
    _text(f.c, {f.mid.x, y}, e.text, 17.0f, rgba(e.c, std::clamp((3.5f - age) / 0.5f, 0.0f, 1.0f)), HAlign::CENTER);
    y += 24.0f * s;
  }
}

void Hud::_prompt(Frame& f, float size, Color col) {
  if (f.v.prompt.empty()) return;
  const std::string_view dev = f.v.input ? std::string_view(f.v.input->last_device) : "kbm";
  std::string line = "[";
  line.append(device_key(dev, "F", "X", "TAP")).append("]  ").append(f.v.prompt);
  _text(f.c, {f.mid.x, f.mid.y + 150.0f * s}, line, size, col, HAlign::CENTER);
}

}  // namespace quorl
