// The three landmarks: the clay castle on its glass hill, the courtyard of
// windows with its lobby corridor, and the small pink flat.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"
#include "explore/outdoor/br_out_util.h"

#include <cmath>

namespace quorl {

using namespace br_out;

namespace {

// Places three set pieces at fixed world coordinates above BASE_Y, so nothing here depends on a
// chunk key. The castle is laid out from a floor 62 m above that level and takes the foot of its
// ramp from hill_h, which ties it to the shape of the hills. The courtyard and the flat are built
// shell first and furnished afterwards. Many pieces meet by matching numbers alone, so a wall
// moved without its door leaf, floor strip or pictures leaves them behind.
const Vec3 TOYS[5] = {{0.9f, 0.1f, 0.1f}, {0.95f, 0.8f, 0.1f}, {0.1f, 0.4f, 0.9f}, {0.15f, 0.7f, 0.25f},
                      {0.9f, 0.3f, 0.7f}};

}  // namespace

// Heights up here hang from top and x values from cx, while z is absolute: the gate wall is at
// -240 and the back wall at -288. The rooms lie between them, split at -262 and -274, and their
// openings share the centre line cx.
void BrOut::_castle() {
  const double y = BASE_Y, top = y + 62, cx = -24;
  lights.emplace_back(v3(cx, top + 6, -281), Vec4(1.0f, 0.8f, 0.5f, 1.0f) * 6.0f);
  // The upper end stops 0.6 m under top, inside the 1 m floor slab, so it does not poke through.
  cyl("cone:glass", v3(cx, top - 0.6, -264), v3(cx, y - 2, -264), 120.0f, Vec3(1.0f), false);

  // The ramp: a glass box whose top runs from the hill at z -60 to the floor.
  const Vec3 s0 = v3(cx, hill_h(cx, -60) - 0.3, -60), s1 = v3(cx, top - 0.3, -240), d = s1 - s0;
  // Local z follows the ramp and points back down it, so the length goes in the third size below.
  // Both ends share cx, which keeps fz square to fx; a ramp that also ran sideways would need an
  // fx derived from fz.
  const Vec3 fz = -glm::normalize(d), fx(1.0f, 0.0f, 0.0f), fy = glm::normalize(glm::cross(fz, fx));
  const Basis frame(fx, fy, fz);
  const Vec3 mid = (s0 + s1) * 0.5f;
  const float len = glm::length(d);
  xbox("glass", Transform(frame, mid), {9.0f, 0.6f, len});
  for (float side : {-4.5f, 4.5f})
    xbox("glass", Transform(frame, mid + Vec3(side, 0.7f, 0.0f)), {0.2f, 1.0f, len});

  const Vec3 wc(0.75f, 0.78f, 0.9f);
  const double x0 = cx - 20, x1 = cx + 20;
  // The floor ends at the gate, where the ramp's top comes level with it: a
  // floor reaching on to z -239 would leave the ramp a 0.35 m ledge short.
  box("clay", v3(cx, top - 0.5, -264.5), {44.0f, 1.0f, 49.0f}, true, 1, {0.6f, 0.62f, 0.7f});
  // Openings are world coordinates along the wall, not distances from its start: this one runs
  // from x -26.5 to -21.5.
  wseg("castle", x0, -240, x1, -240, top, top + 9, {{cx - 2.5, cx + 2.5}}, 1.0, 5.0);
  wseg("castle", x0, -288, x1, -288, top, top + 9, {}, 1.0);
  wseg("castle", x0, -288, x0, -240, top, top + 9, {}, 1.0);
  wseg("castle", x1, -288, x1, -240, top, top + 9, {}, 1.0);
  for (double tx : {x0, x1})
    for (double tz : {-240.0, -288.0}) {
      cyl("pipe:clay", v3(tx, top, tz), v3(tx, top + 14, tz), 4.0f, wc);
      cyl("cone:clay", v3(tx, top + 21, tz), v3(tx, top + 14, tz), 5.0f, {0.8f, 0.2f, 0.2f});
      _shape(v3(tx, top + 7, tz), {6.0f, 14.0f, 6.0f});
    }

  // play room
  const Vec3 blue = TOYS[2];
  for (float sx : {-4.0f, 4.0f}) box("clay", v3(cx - 11 + sx, top + 0.4, -250), {0.4f, 0.8f, 8.0f}, true, 1, blue);
  for (float sz : {-4.0f, 4.0f}) box("clay", v3(cx - 11, top + 0.4, -250 + sz), {8.0f, 0.8f, 0.4f}, true, 1, blue);
  // Centres stay within 3.6 m of the pit's middle, so a ball of radius 0.18 m ends at 3.78 m, just
  // inside the kerb's inner face at 3.8 m.
  for (int q = 0; q < 160; ++q)
    ball("ball:balloon",
         v3(cx - 14.6 + 7.2 * h01(q, 0, 340), top + 0.2 + 0.5 * h01(q, 1, 341), -253.6 + 7.2 * h01(q, 2, 342)),
         Vec3(0.36f), TOYS[q % 5]);
  xbox("clay", Transform(Basis::from_axis_angle({0.0f, 0.0f, 1.0f}, -0.5f), v3(cx + 10, top + 1.6, -250)),
       {7.0f, 0.2f, 1.6f}, true, TOYS[1]);
  box("clay", v3(cx + 13.6, top + 1.7, -250), {1.6f, 3.4f, 1.8f}, true, 1, TOYS[0]);

  // tea room
  wseg("castle", x0, -262, x1, -262, top, top + 9, {{cx - 3, cx + 3}}, 0.6, 4.0);
  table(v3(cx, top, -268), {4.0f, 0.9f, 3.0f}, "clay", {0.55f, 0.4f, 0.3f});
  for (int q = 0; q < 9; ++q) {
    const double a = TWO_PI * q / 9;
    const Vec3 mp = v3(cx + 1.2 * std::cos(a), top + 0.9, -268 + 0.9 * std::sin(a));
    cyl("pipe:clay", mp, mp + UP * 0.12f, 0.11f, glm::mix(TOYS[q % 5], Vec3(1.0f), 0.5f));
    ball("ball:clay", mp + UP * 0.14f, {0.26f, 0.14f, 0.26f}, TOYS[(q + 1) % 5]);
  }
  cyl("pipe:clay", v3(cx, top + 0.9, -268), v3(cx, top + 1.0, -268), 0.14f, {0.75f, 0.75f, 0.8f});
  // The three legs meet at top + 1.5, the underside of the box that follows: 1.62 less half of
  // 0.24.
  for (int q = 0; q < 3; ++q) {
    const double a = TWO_PI * q / 3;
    cyl("pipe:metal", v3(cx + 3.2 + 0.5 * std::cos(a), top, -266 + 0.5 * std::sin(a)), v3(cx + 3.2, top + 1.5, -266),
        0.025f, Vec3(0.2f));
  }
  box("metal", v3(cx + 3.2, top + 1.62, -266), {0.3f, 0.24f, 0.4f}, false, 1, Vec3(0.1f));

  // throne room
  wseg("castle", x0, -274, x1, -274, top, top + 9, {{cx - 4, cx + 4}}, 0.8, 7.5);
  box("fabric", v3(cx, top + 0.01, -280), {3.0f, 0.02f, 12.0f}, false, 1, {0.6f, 0.08f, 0.1f});
  // This platform ends at top + 0.6, where the seat begins, so a new height here means moving the
  // seat and its back too.
  box("clay", v3(cx, top + 0.3, -285), {8.0f, 0.6f, 4.0f}, true, 1, {0.6f, 0.62f, 0.7f});
  const Vec3 gold(0.95f, 0.75f, 0.2f);
  box("clay", v3(cx, top + 1.2, -285.6), {1.6f, 1.2f, 1.4f}, true, 1, gold);
  box("clay", v3(cx, top + 2.8, -286.2), {1.6f, 3.4f, 0.3f}, true, 1, gold);
  // Reaches from z -288 to -274 and so roofs this room alone; its underside rests on the wall tops
  // at top + 9.
  box("clay", v3(cx, top + 9.2, -281), {40.0f, 0.4f, 14.0f}, false, 1, wc);
}

// Two nested shells about x 0, z 0: a yard of 46 by 42 m, 30 m high, and round it a corridor 2.6 m
// wide. Both doorways pierce the yard wall and the corridor's inner wall, so their gaps must stay
// equal in the two groups of walls.
void BrOut::_atrium() {
  const double y = BASE_Y, top = y + 30;
  const Vec4 sky = Vec4(0.95f, 0.97f, 1.0f, 1.0f) * 26.0f;
  for (const Vec3& p : {v3(-10, 9, -8), v3(10, 9, 8), v3(0, 14, 0), v3(-12, 9, 10), v3(12, 9, -10)})
    lights.emplace_back(p + UP * float(y), sky);

  _ground("floor", -23, -21, 23, 21, y, 16);
  _shape(v3(0, y - 0.25, 0), {60.0f, 0.5f, 56.0f});
  wseg("wall", -23, -21, 23, -21, y, top, {{-9.6, -8.4}}, 0.5);
  wseg("wall", -23, 21, 23, 21, y, top, {}, 0.5);
  wseg("wall", -23, -21, -23, 21, y, top, {}, 0.5);
  wseg("wall", 23, -21, 23, 21, y, top, {{5.4, 6.6}}, 0.5);
  box("wall", v3(17.5, y + 15, -16.5), {11.0f, 30.0f, 9.0f}, true, 4);
  box("wall", v3(-19.5, y + 15, 12), {7.0f, 30.0f, 18.0f}, true, 4);
  box("glow", v3(0, top + 0.1, 0), {46.0f, 0.1f, 42.0f}, false, 1, Vec3(0.8f, 0.83f, 0.88f) * 0.5f);
  const Vec3 leaf(0.35f, 0.12f, 0.08f);
  // The leaf stands in the narrow slit between the yard wall, whose face is at -21.25, and the
  // corridor wall, which begins at -21.35.
  box("wood", v3(-9, y + 1.03, -21.3), {1.2f, 2.06f, 0.08f}, false, 1, leaf);
  box("wood", v3(23.3, y + 1.03, 6.0), {0.08f, 2.06f, 1.2f}, false, 1, leaf);

  // the lobby corridor about the courtyard
  const double lh = y + 2.6;
  wseg("wall_white", -26, -24, 26, -24, y, lh, {}, 0.2);
  wseg("wall_white", -26, 24, 26, 24, y, lh, {}, 0.2);
  wseg("wall_white", -26, -24, -26, 24, y, lh, {}, 0.2);
  wseg("wall_white", 26, -24, 26, 24, y, lh, {}, 0.2);
  wseg("wall_white", -23.4, -21.4, 23.4, -21.4, y, lh, {{-9.6, -8.4}}, 0.1);
  wseg("wall_white", -23.4, 21.4, 23.4, 21.4, y, lh, {}, 0.1);
  wseg("wall_white", -23.4, -21.4, -23.4, 21.4, y, lh, {}, 0.1);
  wseg("wall_white", 23.4, -21.4, 23.4, 21.4, y, lh, {{5.4, 6.6}}, 0.1);
  struct Side {
    bool along_x;
    double at;
  };
  // Each strip is centred between its walls: (21.4 + 24) / 2 = 22.7 and (23.4 + 26) / 2 = 24.7.
  for (const Side& s : {Side{true, -22.7}, Side{true, 22.7}, Side{false, -24.7}, Side{false, 24.7}}) {
    const Vec3 c = s.along_x ? v3(0, y, s.at) : v3(s.at, y, 0);
    const Vec3 sz = s.along_x ? Vec3(52.0f, 0.1f, 2.6f) : Vec3(2.6f, 0.1f, 48.0f);
    box("lobby", c, sz, false);
    box("glow", c + UP * 2.62f, sz, false, 1, Vec3(0.9f));
    for (int q = -3; q <= 3; ++q) {
      const double t = 7.0 * q;
      lights.emplace_back(s.along_x ? v3(t, y + 2.3, s.at) : v3(s.at, y + 2.3, t), Vec4(5.0f));
    }
  }

  // benches about the clock
  for (int q = 0; q < 14; ++q) {
    const double a = TWO_PI * q / 14;
    // A quarter turn less a lays the long side across the radius: at a = 0 the bench sits at x 3.2
    // and runs along z. The spacing is about 1.44 m for a length of 1.46 m, so the benches close
    // into a ring.
    xbox("wood", Transform(Basis::from_axis_angle(UP, float(-a + TWO_PI / 4)), v3(3.2 * std::cos(a), y + 0.22, 3.2 * std::sin(a))),
         {1.46f, 0.44f, 0.4f}, true, {0.75f, 0.6f, 0.42f});
  }
  cyl("pipe:wood", v3(0, y, 0), v3(0, y + 2.4, 0), 0.09f);
  box("wood", v3(0, y + 2.8, 0), {0.9f, 0.9f, 0.24f}, false, 1, {0.25f, 0.2f, 0.16f});
  // The faces sit at 0.13 m, 1 cm clear of the box's 0.12 m, so they do not flicker against the
  // wood.
  for (float side : {-1.0f, 1.0f})
    ldecal("clock", v3(0, y, 0.13 * side), {0.0f, 0.0f, side}, {0.0f, 2.8f, 0.0f}, 0.8f, 0.8f);
  _shape(v3(0, y + 1.2, 0), {0.3f, 2.4f, 0.3f});
}

// The flat fills x 0 to 14 and z 0 to 10: living room, kitchen and study up to z 5, a passage up
// to 6.4, and four bedrooms beyond it.
void BrOut::_apartment() {
  const double y = BASE_Y, wh = y + 2.6;
  const Vec3 pink(1.0f, 0.72f, 0.8f);
  const double lamps[8][2] = {{3, 2.5}, {8, 2.5}, {12, 2.5}, {7, 5.7}, {2.2, 8.2}, {5.7, 8.2}, {9.2, 8.2}, {12.7, 8.2}};
  for (const auto& l : lamps) lights.emplace_back(v3(l[0], y + 2.3, l[1]), Vec4(1.0f, 0.9f, 0.88f, 1.0f) * 5.5f);
  for (const auto& l : lamps)
    ball("ball:glow", v3(l[0], y + 2.5, l[1]), {0.4f, 0.14f, 0.4f}, Vec3(1.0f, 0.92f, 0.9f) * 1.6f, false);

  _ground("floor", 0, 0, 14, 10, y, 8);
  _shape(v3(7, y - 0.25, 5), {14.4f, 0.5f, 10.4f});
  const float cy = float(wh);
  // The corners go along x and then z, so by the right-hand rule the face looks down into the
  // rooms.
  grid("ceil", {0.0f, cy, 0.0f}, {14.0f, cy, 0.0f}, {14.0f, cy, 10.0f}, {0.0f, cy, 10.0f}, 6, 4);
  _shape(v3(7, y + 2.85, 5), {14.4f, 0.5f, 10.4f});

  wseg("wall", 0, 0, 14, 0, y, wh, {}, 0.2);
  wseg("wall", 0, 10, 14, 10, y, wh, {}, 0.2);
  wseg("wall", 0, 0, 0, 10, y, wh, {}, 0.2);
  wseg("wall", 14, 0, 14, 10, y, wh, {}, 0.2);
  wseg("wall", 10, 0, 10, 5, y, wh, {{2.0, 3.2}});
  wseg("wall", 0, 5, 14, 5, y, wh, {{1.5, 5.0}, {7.4, 8.6}, {11.2, 12.4}});
  // One doorway for each bedroom; a gap has to stay between the cross walls at 4.5, 7 and 11.5.
  wseg("wall", 0, 6.4, 14, 6.4, y, wh, {{1.8, 2.9}, {5.2, 6.2}, {8.6, 9.7}, {12.2, 13.2}});
  for (double x : {4.5, 7.0, 11.5}) wseg("wall", x, 6.4, x, 10, y, wh);

  struct Pic {
    double x, z;
    Vec3 n;
    const char* name;
  };
  const Pic pics[6] = {{3.0, 0.11, {0, 0, 1}, "pastel1"},  {8.0, 0.11, {0, 0, 1}, "pastel2"},
                       {0.11, 2.5, {1, 0, 0}, "pastel2"},  {13.89, 2.5, {-1, 0, 0}, "pastel1"},
                       {2.2, 9.89, {0, 0, -1}, "pastel1"}, {9.2, 9.89, {0, 0, -1}, "pastel2"}};
  // Origins lie 1 cm off the wall face. The frame is 0.05 m deep about that point, so its front is
  // at 0.025 and the picture at 0.04 stays in view.
  for (const Pic& p : pics) {
    const Vec3 o = v3(p.x, y, p.z);
    lbox("plain", o, p.n, {0.0f, 1.5f, 0.0f}, {1.5f, 1.1f, 0.05f}, false, {1.0f, 0.95f, 0.97f});
    ldecal(p.name, o, p.n, {0.0f, 1.5f, 0.04f}, 1.34f, 0.94f, false, Vec3(1.2f));
  }

  // living room
  sofa(v3(3.0, y, 0.2), {0.0f, 0.0f, 1.0f}, 2.2f, pink);
  table(v3(3.0, y, 2.0), {1.1f, 0.4f, 0.6f}, "plain", {1.0f, 0.85f, 0.9f});
  box("fabric", v3(3.0, y + 0.008, 2.2), {3.0f, 0.014f, 2.2f}, false, 1, {1.0f, 0.9f, 0.93f});

  // kitchen
  const Vec3 unit(1.0f, 0.8f, 0.86f);
  box("plain", v3(9.5, y + 0.95, 0.55), {0.8f, 1.9f, 0.8f}, true, 1, pink);
  box("plain", v3(7.6, y + 0.45, 0.45), {2.6f, 0.9f, 0.6f}, true, 1, unit);
  box("metal", v3(7.2, y + 0.92, 0.45), {0.6f, 0.04f, 0.45f}, false, 1, {0.85f, 0.85f, 0.88f});
  box("plain", v3(6.4, y + 1.0, 4.6), {0.9f, 2.0f, 0.5f}, true, 1, unit);
  pt("fridge", v3(9.3, y, 1.4));
  pt("tap", v3(7.2, y, 1.1));

  // study
  table(v3(12.0, y, 0.6), {1.6f, 0.74f, 0.7f}, "plain", {1.0f, 0.85f, 0.9f});
  const Vec3 beige(0.82f, 0.78f, 0.66f);
  box("plain", v3(12.0, y + 0.96, 0.5), {0.46f, 0.42f, 0.44f}, false, 1, beige);
  box("plain", v3(12.55, y + 0.94, 0.55), {0.2f, 0.4f, 0.42f}, false, 1, beige);
  ldecal("crt", v3(12.0, y, 0.73), {0.0f, 0.0f, 1.0f}, {0.0f, 0.98f, 0.0f}, 0.34f, 0.27f, true, {0.7f, 0.8f, 0.7f});
  box("plain", v3(12.0, y + 0.76, 0.85), {0.44f, 0.03f, 0.16f}, false, 1, beige);
  box("fabric", v3(12.0, y + 0.25, 1.5), Vec3(0.5f), true, 1, pink);
  pt("computer", v3(12.0, y, 1.3));

  // first bedroom
  box("fabric", v3(1.1, y + 0.3, 8.7), {1.6f, 0.6f, 2.2f}, true, 1, {1.0f, 0.8f, 0.88f});
  box("plain", v3(3.9, y + 0.55, 9.6), {1.0f, 1.1f, 0.5f}, true, 1, pink);
  ldecal("mascot", v3(0.11, y, 8.2), {1.0f, 0.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, 0.8f, 0.8f);
  ldecal("poster", v3(4.39, y, 8.0), {-1.0f, 0.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, 0.8f, 0.8f);
  ldecal("mascot", v3(4.39, y, 9.0), {-1.0f, 0.0f, 0.0f}, {0.0f, 1.6f, 0.0f}, 0.6f, 0.6f);
  static const Vec3 PLUSH[6] = {{1.0f, 0.85f, 0.6f}, {0.8f, 0.9f, 1.0f},  {1.0f, 0.7f, 0.85f},
                                {0.85f, 1.0f, 0.85f}, {1.0f, 1.0f, 1.0f}, {0.9f, 0.8f, 1.0f}};
  for (int q = 0; q < 22; ++q) {
    const double hx = h01(q, 0, 350), hz = h01(q, 1, 351);
    // The limits follow the bed's outline: hx 0.42 gives x 1.91 against its edge at 1.9, and hz
    // 0.3 gives z 7.7, just past its end at 7.6. Move the bed and these must follow.
    const bool on_bed = hx < 0.42 && hz > 0.3;  // the lift is the bed's top
    _plush(v3(0.4 + 3.6 * hx, y + (on_bed ? 0.6 : 0.0), 6.8 + 3.0 * hz), 0.2 + 0.2 * h01(q, 2, 352), PLUSH[q % 6]);
  }

  // second and fourth bedrooms
  for (double bx : {5.75, 12.75}) {
    box("plain", v3(bx - 0.7, y + 0.2, 9.5), {0.45f, 0.4f, 0.6f}, false, 1, pink);
    box("plain", v3(bx - 0.7, y + 0.6, 9.82), {0.45f, 0.5f, 0.18f}, false, 1, pink);
    box("plain", v3(bx + 0.6, y + 0.42, 7.0), {0.55f, 0.84f, 0.45f}, true, 1, pink);
    box("fabric", v3(bx + 0.55, y + 0.28, 9.0), {0.8f, 0.56f, 1.7f}, true, 1, {1.0f, 0.9f, 0.93f});
  }

  // third bedroom: a round cushion
  cyl("pipe:fabric", v3(9.25, y, 9.2), v3(9.25, y + 0.2, 9.2), 0.7f, pink);
  cyl("pipe:fabric", v3(9.25, y + 0.2, 9.2), v3(9.25, y + 0.24, 9.2), 0.55f, Vec3(1.0f));
}

}  // namespace quorl
