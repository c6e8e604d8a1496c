// The drawing of the on-screen controls: stick, buttons with their icons,
// labels and key caps, the hotbar with grenade pips, and the editor's toolbar.
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "engine/ui/canvas.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"
#include "models/weapon_icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorl {

namespace {

const Color FIRE_RED(0.85f, 0.2f, 0.15f);
const Color CAP_BOX(0.05f, 0.06f, 0.07f, 0.85f);
const Color CAP_TEXT(1.0f, 0.92f, 0.6f);
const Color PROGRESS(0.5f, 0.8f, 1.0f, 0.7f);
const Color SLOT_BOX(0.03f, 0.04f, 0.05f);
const Color PIP(0.75f, 0.9f, 0.5f);

Color rgb(const Vec3& c, float a) { return Color(c.x, c.y, c.z, a); }
Color white(float a) { return WHITE.with_alpha(a); }
// Scales the colour's own alpha, where `with_alpha` would replace it.
Color alpha_x(Color c, float op) { return c.with_alpha(c.a * op); }

bool setting_on(const char* key) { return G::settings.get(key).as_bool(false); }

}  // namespace

// On desktop the overlay drops to 75% until ALT makes it clickable: a setting of 0.8 draws at 0.6.
// A non-finite setting counts as 1.
float TouchControls::_op() const {
  double o = G::settings.get("hud_opacity").as_float(1.0);
  if (!std::isfinite(o)) o = 1.0;
  return static_cast<float>(o) * (pc && !alt_free && !editing ? 0.75f : 1.0f);
}

// `size` is in units and is floored to whole pixels; below one pixel nothing is drawn. `at` is the
// centre of the text, or the middle of its left edge with `left`.
void TouchControls::_text(Canvas& c, Vec2 at, std::string_view s, float size, Color col, bool left) const {
  if (s.empty()) return;
  const float px = std::floor(size * u);
  if (!(px >= 1.0f)) return;
  const Vec2 ts = c.text_size(s, px);
  const Vec2 pos(left ? at.x : at.x - ts.x * 0.5f, at.y - ts.y * 0.5f);
  // The shadow goes first, one pixel down and right, so that the text covers it.
  c.text(pos + Vec2(1.0f), s, px, BLACK.with_alpha(col.a * 0.5f));
  c.text(pos, s, px, col);
}

void TouchControls::draw(Canvas& c, Vec2 screen) {
  Vec2 origin(0.0f), size = screen;
  if (view && view->sv) {
    const TargetRect& r = view->sv->rect;
    // The view's rectangle is a fraction of the window: a width of 0.5 on a 1920-pixel window
    // gives a 960-pixel overlay.
    origin = Vec2(r.x, r.y) * screen;
    size = Vec2(r.w, r.h) * screen;
  }
  // Placing the overlay as part of drawing keeps hit-testing in step with what is on screen.
  set_rect(origin, size, screen);
  draw_overlay(c);
}

void TouchControls::draw_overlay(Canvas& c) {
  // A desktop that just turned to touch (or back) draws its own mode now.
  const InputSource* in = view ? view->input : nullptr;
  pc = !G::mobile && !(in && in->last_device == "touch");
  c.push_transform();
  // Placements are in overlay pixels, so one shift here serves the drawing below. The pop at the
  // end must be reached, or the shift would leak into whatever is drawn next.
  c.translate(_origin);
  // Read after `pc` is refreshed, since the opacity depends on it.
  const float op = _op();
  if (editing) c.rect_filled(Rect2(Vec2(0.0f), _size), BLACK.with_alpha(0.35f));
  if (!pc || editing) _draw_stick(c, op);
  _draw_hotbar(c, op);
  // Later entries of `BTN` are drawn over earlier ones where they overlap.
  for (size_t i = 0; i < BTN.size(); ++i)
    if (_shown(BTN[i].key)) _draw_button(c, i, op);
  const Actor* a = _actor();
  if (pc && !editing && !alt_free && a && a->alive)
    _text(c, Vec2(_size.x * 0.5f, _size.y - (SLOT_H + 20.0f) * u), "hold ALT to click buttons", 10.0f,
          white(0.35f * op));
  // Drawn last so that the toolbar covers the controls, matching `_edit_press`, which tests the
  // tools first.
  if (editing) _draw_toolbar(c, op);
  c.pop_transform();
}

void TouchControls::_draw_stick(Canvas& c, float op) {
  const float R = STICK_R * u;
  const Vec2 o = _stick_origin;
  c.circle_filled(o, R, white(0.06f * op));
  c.circle_outline(o, R, white(0.28f * op), 2.0f * u);
  // Flips y back to screen direction. `_move` is never longer than 1, so the knob stops at the rim
  // even when the finger goes past it, and rests at the centre inside the dead zone.
  const Vec2 knob = o + Vec2(_move.x, -_move.y) * R;
  c.circle_filled(knob, 34.0f * u, white((_sprint ? 0.4f : 0.22f) * op));
  // The arc is centred on the top of the stick, where negative angles point up. Its radius of 104
  // units lies just past the 103-unit push that locks sprint, so the faint version shows how far
  // to push.
  if (_sprint)
    c.arc(o, (STICK_R + 26.0f) * u, -0.75f * PI, -0.25f * PI, rgb(G::ACCENT, op), 4.0f * u);
  else if (_stick_active && setting_on("auto_sprint"))
    c.arc(o, (STICK_R + 26.0f) * u, -0.7f * PI, -0.3f * PI, white(0.2f * op), 3.0f * u);
  if (editing) _text(c, o + Vec2(0.0f, 100.0f * u), "MOVE", 11.0f, white(0.8f * op));
}

void TouchControls::_draw_hotbar(Canvas& c, float op) {
  const Actor* a = _actor();
  // The editor draws both boxes even without an actor or weapons, so they can be seen and dragged.
  const bool shown = editing || (a && !a->weapons.empty() && !(view && view->in_br));
  if (shown) {
    for (int s = 0; s < 2; ++s) {
      const Rect2& r = _slots[static_cast<size_t>(s)];
      const bool has = a && s < static_cast<int>(a->weapons.size());
      const bool current = has && a->widx == s;
      c.rect_filled(r, SLOT_BOX.with_alpha((current ? 0.7f : 0.45f) * op));
      if (current)
        c.rect_outline(r, rgb(G::ACCENT, op), 2.5f * u);
      else
        c.rect_outline(r, white(0.25f * op), 1.2f * u);
      if (editing && _sel == "hotbar") c.rect_outline(r.grown(3.0f * u), rgb(G::ACCENT2, op), 3.0f * u);
      if (has) {
        const CarriedWeapon& w = a->weapons[static_cast<size_t>(s)];
        // A weapon without data falls back to the entry for an empty name, so the name and
        // magazine size below can be read without a null check.
        const WeaponData& d = w.d ? *w.d : G::wdata("");
        if (const ImageHandle icon = _images.get(WeaponIcons::icon(w.id)))
          c.image(icon, Rect2(r.pos + Vec2(r.size.x - 66.0f * u, 22.0f * u), Vec2(60.0f * u, 22.5f * u)),
                  white(0.85f * op));
        _text(c, r.pos + Vec2(8.0f * u, 17.0f * u), d.name, 11.0f, white(0.9f * op), true);
        const std::string mag = std::to_string(w.mag);
        // Low means a quarter of the magazine or less, compared by multiplying to avoid rounding:
        // of 30 rounds, 7 is low (28 <= 30) and 8 is not (32).
        const bool low = w.mag * 4 <= d.mag;
        const Vec2 at = r.pos + Vec2(8.0f * u, 44.0f * u);
        _text(c, at, mag, 20.0f, low ? Color(1.0f, 0.35f, 0.25f, op) : white(op), true);
        // Measured at the same floored size that `_text` uses, so the reserve count starts right
        // after the digits whatever their number.
        const float mw = c.text_size(mag, std::floor(20.0f * u)).x;
        _text(c, at + Vec2(mw + 4.0f * u, 0.0f), "/ " + std::to_string(w.reserve), 12.0f, white(0.6f * op), true);
        if (current && a->reloading) {
          // The floor of 0.01 prevents a division by zero. The bar fills as `reload_t` runs down:
          // with 0.5 left of 2.0 it is 75% full.
          const float total = std::max(a->reload_total, 0.01f);
          const float f = std::clamp(1.0f - a->reload_t / total, 0.0f, 1.0f);
          c.rect_filled(Rect2(Vec2(r.pos.x, r.bottom() - 3.0f * u), Vec2(r.size.x * f, 3.0f * u)),
                        rgb(G::ACCENT, op));
        }
      } else if (editing) {
        _text(c, r.center(), "WEAPON " + std::to_string(s + 1), 11.0f, white(0.8f * op));
      }
      if (pc) _text(c, r.pos + Vec2(r.size.x - 8.0f * u, 9.0f * u), s == 0 ? "1" : "2", 10.0f, CAP_TEXT.with_alpha(op));
    }
  }
  // Outside the `shown` test, so the pips appear even where the hotbar is hidden. The clamp bounds
  // the loop for negative or very large counts.
  if (a) {
    const Rect2& s1 = _slots[1];
    for (int i = 0; i < std::clamp(a->grenades, 0, 16); ++i)
      c.circle_filled(Vec2(s1.right() + 14.0f * u + 16.0f * u * static_cast<float>(i), s1.pos.y + s1.size.y * 0.5f),
                      5.5f * u, PIP.with_alpha(op));
  }
}

// Draws in layers: disc, outline, progress ring, icon, label, then the desktop key cap. `ready`
// dims the outline, icon and label of a streak or grenade that cannot be used.
void TouchControls::_draw_button(Canvas& c, size_t i, float op) {
  const Btn& b = BTN[i];
  const std::string_view key = b.key;
  const Placed& p = _buttons[i];
  const float r = p.r;
  const Actor* a = _actor();
  bool lit = false;
  if (key == "fire" || key == "fire_l")
    lit = _fire;
  else if (key == "ads")
    lit = _ads;
  else if (key == "mic")
    lit = _talk;
  else if (key == "sprint")
    lit = _sprint || _sprint_toggle;
  else if (key == "score")
    lit = _scoreboard;
  bool ready = true;
  // 1 means no ring, which is what the buttons without progress keep.
  float progress = 1.0f;
  int streak = -1;
  if (key.starts_with("streak")) {
    // The index is the key's last character, so streak keys must end in a single digit.
    streak = key.back() - '0';
    ready = a && a->streak_ready(streak);
    if (a) {
      // A used streak gets full progress, which hides its ring. Otherwise 3 points towards a cost
      // of 5 give 0.6, and a cost below 1 counts as 1 to avoid dividing by zero.
      if (a->streak_used[static_cast<size_t>(streak)])
        progress = 1.0f;
      else
        progress = std::clamp(static_cast<float>(a->streak_pts) /
                                  static_cast<float>(std::max(Actor::streak_cost(streak), 1)),
                              0.0f, 1.0f);
    }
  } else if (key == "grenade") {
    ready = a && a->grenades > 0;
  }
  // Later lines override earlier ones: the lit colour replaces the plain one, interact and ready
  // streaks replace that, and fire is red in either state.
  Color fill = white(0.13f);
  if (lit) fill = rgb(G::ACCENT, 0.38f);
  if (key == "interact" || (streak >= 0 && ready)) fill = rgb(G::ACCENT, 0.32f);
  if (key == "fire" || key == "fire_l") fill = FIRE_RED.with_alpha(_fire ? 0.32f : 0.18f);
  c.circle_filled(p.pos, r, alpha_x(fill, op));
  if (editing && _sel == key)
    c.circle_outline(p.pos, r, rgb(G::ACCENT2, op), 3.0f * u);
  else
    c.circle_outline(p.pos, r, white((ready ? 0.4f : 0.18f) * op), 2.0f * u);
  // The ring starts at the top and covers the earned share of the circle; an empty or full one is
  // skipped.
  if (streak >= 0 && progress < 1.0f && progress > 0.0f)
    c.arc(p.pos, r + 3.0f * u, -0.5f * PI, -0.5f * PI + 2.0f * PI * progress, alpha_x(PROGRESS, op), 3.0f * u);
  // The icon sits slightly above the centre to leave room for the label below it.
  _draw_icon(c, key, p.pos - Vec2(0.0f, 0.12f * r), 0.42f * r, ready ? white(0.62f * op) : white(0.3f * op));
  std::string label = b.label;
  // Streak buttons have an empty label in `BTN` and take their name from the streak table; an
  // index past its end keeps the empty one.
  if (streak >= 0 && static_cast<size_t>(streak) < G::STREAKS.size())
    label = G::STREAKS[static_cast<size_t>(streak)].short_name;
  if (!label.empty()) {
    // Larger buttons hold their label inside, sized with the radius but kept between 8 and 12:
    // FIRE would get 13.6 and is held at 12. A button shrunk to 26 units or less has it
    // underneath.
    if (r > 26.0f * u)
      _text(c, p.pos + Vec2(0.0f, 0.62f * r), label, std::clamp(r / u * 0.22f, 8.0f, 12.0f),
            white((ready ? 0.8f : 0.35f) * op));
    else
      _text(c, p.pos + Vec2(0.0f, r + 12.0f * u), label, 9.0f, white(0.7f * op));
  }
  if (pc) {
    const Vec2 cc = p.pos + Vec2(0.62f * r, -0.82f * r);
    // The box follows the width of the key name, with 4 units to spare on each side, so CTRL and R
    // both fit.
    const float w = c.text_size(b.desktop_key, std::floor(10.0f * u)).x + 8.0f * u;
    const Rect2 box(cc - Vec2(w * 0.5f, 8.0f * u), Vec2(w, 16.0f * u));
    c.rect_filled(box, alpha_x(CAP_BOX, op));
    c.rect_outline(box, white(0.35f * op), 1.0f);
    _text(c, cc, b.desktop_key, 10.0f, CAP_TEXT.with_alpha(op));
  }
}

// Shapes are given in icon space, where 1 is `s` pixels from the centre `o` and y points down, so
// an icon grows with its button. An unknown key draws nothing.
void TouchControls::_draw_icon(Canvas& c, std::string_view key, Vec2 o, float s, Color col) const {
  // Line width follows `u` rather than the icon's size, and never falls below 2 pixels, so lines
  // stay visible on small overlays.
  const float lw = std::max(2.0f, 2.6f * u);
  auto P = [&](float x, float y) { return o + Vec2(x * s, y * s); };
  auto L = [&](float x0, float y0, float x1, float y1, float w) { c.line(P(x0, y0), P(x1, y1), col, w); };
  auto chevron = [&](Vec2 a, Vec2 b, Vec2 d) {
    const Vec2 pts[3] = {P(a.x, a.y), P(b.x, b.y), P(d.x, d.y)};
    c.polyline(pts, col, lw);
  };
  if (key == "fire" || key == "fire_l") {
    const Vec2 pts[5] = {P(-0.22f, 0.6f), P(-0.22f, -0.5f), P(0.0f, -1.05f), P(0.22f, -0.5f), P(0.22f, 0.6f)};
    c.polygon_filled(pts, col);
  } else if (key == "ads") {
    c.circle_outline(o, 0.8f * s, col, lw);
    L(1.1f, 0, 0.35f, 0, lw);
    L(-1.1f, 0, -0.35f, 0, lw);
    L(0, 1.1f, 0, 0.35f, lw);
    L(0, -1.1f, 0, -0.35f, lw);
  } else if (key == "jump") {
    chevron({-0.8f, 0.2f}, {0, -0.6f}, {0.8f, 0.2f});
    chevron({-0.8f, 0.8f}, {0, 0}, {0.8f, 0.8f});
  } else if (key == "crouch") {
    chevron({-0.8f, -0.5f}, {0, 0.3f}, {0.8f, -0.5f});
    L(-0.8f, 0.75f, 0.8f, 0.75f, lw);
  } else if (key == "prone") {
    c.circle_filled(P(-0.7f, 0.25f), 0.22f * s, col);
    L(-0.45f, 0.35f, 0.9f, 0.35f, lw * 1.4f);
    L(-0.9f, 0.8f, 0.9f, 0.8f, lw);
  } else if (key == "sprint") {
    for (float dx : {-0.35f, 0.35f}) chevron({-0.3f + dx, -0.7f}, {0.3f + dx, 0}, {-0.3f + dx, 0.7f});
  } else if (key == "reload") {
    // Sweeps 1.6 pi, leaving a gap at the upper right for the arrowhead.
    const float a0 = -0.35f * PI, a1 = 1.25f * PI;
    c.arc(o, 0.8f * s, a0, a1, col, lw);
    const Vec2 tip = o + Vec2(std::cos(a0), std::sin(a0)) * 0.8f * s;
    const Vec2 tan(-std::sin(a0), std::cos(a0));  // the arc's direction at its start
    const Vec2 nrm(std::cos(a0), std::sin(a0));
    // The point lies against the arc's direction, in the gap, and the other two corners straddle
    // the line, so the head caps the arc's start.
    const Vec2 pts[3] = {tip - tan * 0.35f * s, tip + nrm * 0.25f * s, tip - nrm * 0.25f * s};
    c.polygon_filled(pts, col);
  } else if (key == "grenade") {
    c.circle_filled(P(0, 0.2f), 0.65f * s, col);
    // The square ends at y = -0.45, exactly the top of the circle (0.2 - 0.65), so the two shapes
    // join.
    c.rect_filled(Rect2(P(-0.2f, -0.85f), Vec2(0.4f * s)), col);
  } else if (key == "melee") {
    L(-0.8f, 0.8f, 0.8f, -0.8f, lw * 1.5f);
    L(-0.75f, 0.15f, -0.15f, 0.75f, lw * 1.5f);
  } else if (key == "streak0") {
    L(-0.6f, -0.6f, 0.6f, 0.6f, lw);
    L(-0.6f, 0.6f, 0.6f, -0.6f, lw);
    // One ring centred on each of the four ends of the cross.
    for (float x : {-0.6f, 0.6f})
      for (float y : {-0.6f, 0.6f}) c.circle_outline(P(x, y), 0.28f * s, col, lw * 0.7f);
  } else if (key == "streak1") {
    c.circle_outline(o, 0.8f * s, col, lw);
    c.circle_outline(o, 0.35f * s, col, lw);
    c.circle_filled(o, 0.1f * s, col);
  } else if (key == "streak2") {
    c.rect_filled(Rect2(P(-0.4f, -0.55f), Vec2(0.8f, 0.45f) * s), col);
    L(0.3f, -0.35f, 1.0f, -0.35f, lw);
    L(0, -0.1f, -0.6f, 0.8f, lw);
    L(0, -0.1f, 0.6f, 0.8f, lw);
  } else if (key == "interact") {
    c.rect_outline(Rect2(P(-0.5f, -0.8f), Vec2(1.0f, 1.6f) * s), col, lw);
    c.circle_filled(P(0.25f, 0), 0.12f * s, col);
  } else if (key == "pause") {
    c.rect_filled(Rect2(P(-0.55f, -0.6f), Vec2(0.35f, 1.2f) * s), col);
    c.rect_filled(Rect2(P(0.2f, -0.6f), Vec2(0.35f, 1.2f) * s), col);
  } else if (key == "score") {
    for (float y : {-0.55f, 0.0f, 0.55f}) L(-0.7f, y, 0.7f, y, lw);
  } else if (key == "mic") {
    c.rect_outline(Rect2(P(-0.25f, -0.8f), Vec2(0.5f, 1.0f) * s), col, lw, 0.25f * s);
    // The cradle's lowest point is -0.05 + 0.55 = 0.5, where the stem below begins.
    c.arc(P(0, -0.05f), 0.55f * s, 0.15f, PI - 0.15f, col, lw);
    L(0, 0.5f, 0, 0.9f, lw);
  }
}

void TouchControls::_draw_toolbar(Canvas& c, float op) {
  // Laid out afresh each frame, so the tools follow a change of size or scale, and `_edit_press`
  // tests the rectangles last drawn.
  _lay_toolbar();
  if (_tool.empty()) return;
  const Rect2 first = _tool.front().rect, last = _tool.back().rect;
  // Recovered from a laid-out button, since `_lay_toolbar` does not store it. Padding and text use
  // the same factor so that they shrink with the row.
  const float k = first.size.x / (TOOL_W * u);  // the row's shrink for narrow overlays
  // The extra 46 units above the row hold the header line, which is centred 26 units over the
  // buttons.
  const Rect2 panel = Rect2::from_corners(first.pos - Vec2(12.0f, 46.0f) * u * k,
                                          Vec2(last.right(), last.bottom()) + Vec2(12.0f, 18.0f) * u * k);
  c.rect_filled(panel, Color(0.02f, 0.03f, 0.04f, 0.85f * op));
  _text(c, Vec2(_size.x * 0.5f, first.pos.y - 26.0f * u * k), edit_header(), 12.0f * std::min(k, 1.0f), white(op));
  for (const Tool& t : _tool) {
    const bool save = t.action == "done";
    c.rect_filled(t.rect, save ? rgb(G::ACCENT, op) : Color(0.15f, 0.17f, 0.2f, 0.95f * op));
    c.rect_outline(t.rect, white(0.3f * op), 1.0f);
    _text(c, t.rect.center(), t.label, 11.0f * std::min(k, 1.0f),
          save ? Color(0.05f, 0.05f, 0.06f, op) : white(op));
  }
}

}  // namespace quorl
