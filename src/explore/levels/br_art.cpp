/*
 * Paints a picture atlas in code, builds its chain of half-size levels, and makes a small
 * crossed-quad mesh. rect() turns a picture name into atlas tiles, while paint_atlas() draws at
 * fixed pixel positions on a grid of 64-pixel tiles; the two must agree, since only matching
 * numbers tie a name to its pixels. Figures are built from rectangles, discs and lines, where
 * _line stamps discs and _text stamps rectangles, and within a picture later shapes cover earlier
 * ones.
 */
#include "explore/levels/br_art.h"

#include "explore/levels/br_grid_math.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr double HALF_TURN = 3.14159265358979323846;
const Vec4 INK{0.12f, 0.05f, 0.04f, 1.0f};

Vec4 rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

Vec4 hsv(double h, double s, double v) {
  h = (h - std::floor(h)) * 6.0;
  // Hue wraps, so 1.25 equals 0.25: h is 1.5, sector 1, f 0.5, and full saturation and value give
  // (0.5, 1, 0). The min is for a tiny negative hue, where the subtraction can round to exactly 1
  // and yield sector 6.
  const int i = std::min(5, int(h));
  const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (i) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  return rgb(float(r), float(g), float(b));
}

// Paints into a copy and keeps only the tile rectangle: two pictures reach
// past their own tile and would speck their neighbours.
template <class F>
void clipped(Image& img, int x, int y, int w, int h, F&& paint) {
  Image tmp = img;
  paint(tmp);
  img.blit(tmp, x, y, w, h, x, y);
}

}  // namespace

std::optional<BrAtlasRect> BrArt::rect(std::string_view pic) {
  for (const Tile& t : ATLAS)
    if (t.name == pic) return t.r;
  // A name not in the table may still be a tile number of one or two digits: "10" gives column 2,
  // row 2.
  if (pic.empty() || pic.size() > 2) return std::nullopt;
  int d = 0;
  for (char ch : pic) {
    if (ch < '0' || ch > '9') return std::nullopt;
    d = d * 10 + (ch - '0');
  }
  if (d >= 56) return std::nullopt;  // row 1 + d / 8 must stay in the atlas
  return BrAtlasRect{d % 8, 1 + d / 8, 1, 1};
}

const BrArt::Glyph* BrArt::glyph(char c) {
  for (const Glyph& g : FONT)
    if (g.ch == c) return &g;
  return nullptr;
}

double BrArt::_h(int64_t a, int64_t b, int64_t c) { return h01(a, b, c); }

void BrArt::_rect(Image& img, int x, int y, int w, int h, const Vec4& col) { img.fill_rect(x, y, w, h, col); }

void BrArt::_disc(Image& img, double cx, double cy, double r, const Vec4& col) {
  const int y0 = int(cy - r), y1 = int(cy + r), x0 = int(cx - r), x1 = int(cx + r);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy <= r * r) img.set_pixel(x, y, col);
    }
}

void BrArt::_line(Image& img, Vec2 a, Vec2 b, double w, const Vec4& col) {
  // The extra 1 keeps n above zero when the end points are equal, and keeps each step under a
  // pixel: a length of 80 is cut into 81 steps. Here w is the disc radius, so a stroke is about
  // twice that wide.
  const int n = int(glm::length(b - a)) + 1;
  for (int i = 0; i <= n; ++i) {
    const Vec2 p = a + (b - a) * (float(i) / float(n));
    _disc(img, p.x, p.y, w, col);
  }
}

void BrArt::_text(Image& img, int x, int y, std::string_view s, int sc, const Vec4& col, double wobble) {
  int pen = x;
  for (char ch : s) {
    if (const Glyph* g = glyph(ch)) {
      const int oy = int(std::sin(pen * 0.21) * wobble);
      for (int r = 0; r < 7; ++r)
        for (int q = 0; q < 5; ++q)
          if (g->rows[r] & (0x10 >> q)) _rect(img, pen + q * sc, y + r * sc + oy, sc, sc, col);
    }
    // Five columns and a gap of one, at scale. A character missing from the font still advances,
    // which leaves a blank.
    pen += 6 * sc;
  }
}

Image BrArt::paint_atlas() {
  Image img(SIZE, SIZE, Image::Format::RGBA8);
  img.fill(Vec4(0.0f));
  _text(img, 10, 16, "=)", 4, rgb(0.5f, 0.04f, 0.03f), 3);
  _text(img, 68, 18, "FUN =)", 3, INK, 2);
  _text(img, 324, 18, "SAFE =)", 2, INK, 2);
  _rect(img, 194, 6, 124, 52, rgb(0.05f, 0.4f, 0.14f));
  _text(img, 208, 18, "EXIT", 4, rgb(0.75f, 1.0f, 0.8f));
  _rect(img, 2, 326, 124, 52, rgb(0.6f, 0.05f, 0.04f));
  _text(img, 16, 338, "EXIT", 4, rgb(1.0f, 0.85f, 0.8f));
  // Column and row follow the same rule as the number branch of rect(): 9 goes to column 1, row 2.
  // A glyph at scale 6 is 30 pixels wide, so an offset of 17 centres it in 64.
  for (int d = 0; d <= 9; ++d) {
    const int col = d % 8, row = 1 + d / 8;
    _text(img, 64 * col + 17, 64 * row + 8, std::string(1, char('0' + d)), 6, rgb(0.85f, 0.68f, 0.3f));
  }
  // arrow
  clipped(img, 128, 128, 128, 64, [](Image& m) {
    const Vec4 g = rgb(0.06f, 0.3f, 0.14f);
    _rect(m, 134, 140, 80, 40, g);
    // Columns shrink from 68 pixels to 2 to form the head. The first spans y 126 to 193, past the
    // tile's 128 to 191, and the clip cuts it off.
    for (int i = 0; i <= 33; ++i) _rect(m, 214 + i, 126 + i, 1, 68 - 2 * i, g);
    const Vec4 w = rgb(0.9f, 0.95f, 0.9f);
    _line(m, {146, 160}, {226, 160}, 3, w);
    _line(m, {226, 160}, {212, 148}, 3, w);
    _line(m, {226, 160}, {212, 172}, 3, w);
  });
  // draw1
  {
    const Vec4 k = rgb(0.1f, 0.1f, 0.1f);
    _disc(img, 276, 146, 7, k);
    _line(img, {276, 153}, {276, 172}, 1.5, k);
    _line(img, {264, 160}, {288, 160}, 1.5, k);
    _line(img, {276, 172}, {267, 187}, 1.5, k);
    _line(img, {276, 172}, {285, 187}, 1.5, k);
    const Vec4 r = rgb(0.7f, 0.1f, 0.1f);
    _line(img, {296, 136}, {312, 150}, 1.5, r);
    _line(img, {312, 136}, {296, 150}, 1.5, r);
    for (int i = 0; i <= 8; ++i) {
      const double a = 0.7 * i;
      _line(img, {304, 176}, {float(304 + 10 * std::cos(a)), float(176 + 10 * std::sin(a))}, 1, rgb(0.8f, 0.6f, 0.1f));
    }
  }
  // draw2
  {
    const Vec4 b = rgb(0.1f, 0.2f, 0.6f);
    const Vec2 pts[5] = {{330, 186}, {330, 158}, {350, 142}, {370, 158}, {370, 186}};
    for (int i = 0; i < 4; ++i) _line(img, pts[i], pts[i + 1], 1.5, b);
    _line(img, {330, 186}, {370, 186}, 1.5, b);
    _rect(img, 344, 168, 10, 18, rgb(0.7f, 0.1f, 0.1f));
  }
  // scrawl
  _rect(img, 392, 134, 48, 56, rgb(0.85f, 0.82f, 0.72f));
  for (int r = 0; r <= 8; ++r) {
    const int y = 140 + 5 * r;
    int x = 396;
    while (x < 434) {
      // Length and slant depend on the stroke's x and row; a value of 0.5 from _h gives 3 + 4 = 7
      // pixels. The end is held at 436 to stay on the sheet, which stops at 440.
      const int ln = 3 + int(_h(x, r, 7) * 8);
      _line(img, {float(x), float(y + 2 * _h(x, r, 8))}, {float(std::min(x + ln, 436)), float(y + 2 * _h(x, r, 9))},
            0.6, INK);
      x += ln + 2;
    }
  }
  // paint1
  _rect(img, 452, 132, 56, 60, rgb(0.25f, 0.18f, 0.1f));
  _rect(img, 456, 136, 48, 52, rgb(0.12f, 0.14f, 0.13f));
  _disc(img, 480, 158, 13, rgb(0.5f, 0.1f, 0.08f));
  _disc(img, 480, 158, 6, rgb(0.03f, 0.03f, 0.03f));
  _line(img, {458, 182}, {502, 174}, 2, rgb(0.4f, 0.38f, 0.3f));
  // clock
  _disc(img, 32, 224, 29, rgb(0.2f, 0.16f, 0.12f));
  _disc(img, 32, 224, 26, rgb(0.92f, 0.9f, 0.84f));
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * HALF_TURN * i / 12;
    _line(img, {float(32 + 21 * std::cos(a)), float(224 + 21 * std::sin(a))},
          {float(32 + 24 * std::cos(a)), float(224 + 24 * std::sin(a))}, 1, INK);
  }
  _line(img, {32, 224}, {32, 204}, 1.5, INK);
  _line(img, {32, 224}, {44, 230}, 2, INK);
  // pastel1, pastel2
  for (int v = 0; v <= 1; ++v) {
    const int ox = 64 + 64 * v;
    const Vec3 a(1.0f, 0.8f + 0.1f * v, 0.9f), b(0.75f, 0.9f, 1.0f);
    for (int y = 0; y < 60; ++y) _rect(img, ox + 2, 194 + y, 60, 1, Vec4(glm::mix(a, b, float(y) / 60.0f), 1.0f));
    _disc(img, ox + 44 - 24 * v, 212, 9, rgb(1.0f, 0.95f, 0.7f));
    for (int x = 0; x < 60; ++x) {
      const int hh = int(12 + 7 * std::sin(0.11 * x + 2 * v) + 4 * std::sin(0.31 * x));
      _rect(img, ox + 2 + x, 254 - hh, 1, hh, rgb(0.7f, 0.92f, 0.75f));
    }
  }
  // mascot
  clipped(img, 192, 192, 64, 64, [](Image& m) {
    _rect(m, 194, 194, 60, 60, rgb(1.0f, 0.82f, 0.9f));
    const Vec4 w = rgb(1.0f, 1.0f, 1.0f);
    _disc(m, 224, 228, 19, w);
    for (int s = -1; s <= 1; s += 2) {
      for (int i = 0; i <= 11; ++i) _rect(m, int(224 + 14 * s - 6 + 0.5 * i), 200 + i, 12 - i, 1, w);
      _disc(m, 224 + 7 * s, 225, 2.5, INK);
    }
    _line(m, {219, 234}, {224, 237}, 1, INK);
    _line(m, {229, 234}, {224, 237}, 1, INK);
  });
  // poster
  {
    const Vec4 cs[3] = {rgb(1.0f, 0.85f, 0.6f), rgb(0.8f, 0.9f, 1.0f), rgb(1.0f, 0.75f, 0.85f)};
    for (int i = 0; i < 6; ++i) _rect(img, 258, 194 + 10 * i, 60, 10, cs[i % 3]);
    for (int i = 0; i < 5; ++i) {
      const double a = -HALF_TURN / 2 + 2 * HALF_TURN * i / 5;
      _line(img, {288, 224}, {float(288 + 20 * std::cos(a)), float(224 + 20 * std::sin(a))}, 3, rgb(1.0f, 0.95f, 0.5f));
    }
  }
  // bill1, bill2
  _rect(img, 322, 194, 124, 60, rgb(0.85f, 0.3f, 0.15f));
  _disc(img, 356, 224, 22, rgb(0.98f, 0.9f, 0.6f));
  for (int i = 0; i < 3; ++i) _rect(img, 390, 206 + 14 * i, 46, 6, rgb(0.98f, 0.95f, 0.9f));
  _rect(img, 322, 258, 124, 60, rgb(0.12f, 0.3f, 0.5f));
  // Top and height change together, so the bars all stand on y 312 while they grow from 12 to 44
  // pixels.
  for (int i = 0; i <= 4; ++i) _rect(img, 332 + 22 * i, 300 - 8 * i, 14, 12 + 8 * i, rgb(0.9f, 0.92f, 0.95f));
  // web
  {
    const Vec4 w = rgb(0.8f, 0.8f, 0.8f, 0.9f);
    const Vec2 o(450, 194);
    auto p = [&](double r, double a) { return o + Vec2(float(r * std::cos(a)), float(r * std::sin(a))); };
    for (int i = 0; i <= 6; ++i) _line(img, o, p(60, i * (HALF_TURN / 2) / 6), 0.5, w);
    for (double r : {14.0, 27.0, 40.0, 53.0})
      for (int i = 0; i < 6; ++i) _line(img, p(r, i * (HALF_TURN / 2) / 6), p(r, (i + 1) * (HALF_TURN / 2) / 6), 0.5, w);
  }
  // grin
  for (int x = 0; x <= 115; ++x) {
    const double t = x / 115.0;
    // Both lips start and end at 268 and sag by different amounts, about 9 and 39 pixels in the
    // middle, so the mouth opens to roughly 30 and closes at the corners.
    const int top = int(268 + 26 * std::sin(HALF_TURN * t) * 0.35), bottom = int(268 + 26 * std::sin(HALF_TURN * t) * 1.5);
    _rect(img, 6 + x, top, 1, std::max(1, bottom - top), rgb(0.35f, 0.02f, 0.02f));
    if (x % 9 > 1 && bottom - top > 8) _rect(img, 6 + x, top, 1, 6, rgb(0.97f, 0.95f, 0.88f));
  }
  // smgrin
  _disc(img, 162, 270, 5, rgb(0.9f, 0.95f, 1.0f));
  _disc(img, 222, 270, 5, rgb(0.9f, 0.95f, 1.0f));
  for (int x = 0; x <= 99; ++x) {
    const double t = x / 99.0;
    const double c = 288 + 16 * std::sin(HALF_TURN * t);
    // Zero where x % 6 is 0 and largest where it is 3, so the teeth zigzag every six columns; the
    // sine shrinks them towards the corners.
    const double tooth = 9 * (1 - std::abs((x % 6) - 3) / 3.0) * std::sin(HALF_TURN * t);
    _rect(img, 142 + x, int(c - tooth), 1, std::max(1, int(2 * tooth)), rgb(0.95f, 0.97f, 1.0f));
  }
  // crt
  _rect(img, 258, 258, 60, 60, rgb(0.02f, 0.07f, 0.04f));
  for (int r = 0; r <= 6; ++r) _rect(img, 264, 266 + 7 * r, 10 + int(_h(r, 3, 5) * 38), 2, rgb(0.4f, 0.95f, 0.5f));
  // books
  clipped(img, 448, 256, 64, 64, [](Image& m) {
    for (int bx = 450; bx < 508;) {
      const int bw = 4 + int(_h(bx, 1, 3) * 6);
      // A value of 0.5 from _h puts the top at 267 and the foot at 323, below the tile's end at
      // 320, and the clip cuts it level. Drawing bw - 1 leaves a one-pixel gap between books.
      _rect(m, bx, 262 + int(_h(bx, 2, 3) * 10), bw - 1, 56, hsv(_h(bx, 3, 3), 0.5, 0.45));
      bx += bw;
    }
  });
  // metro, rail
  _rect(img, 130, 326, 124, 52, rgb(0.08f, 0.2f, 0.5f));
  _rect(img, 134, 330, 116, 44, rgb(0.9f, 0.92f, 0.95f));
  _rect(img, 137, 333, 110, 38, rgb(0.08f, 0.2f, 0.5f));
  _text(img, 139, 341, "SUBWAY", 3, rgb(1.0f, 1.0f, 1.0f));
  _rect(img, 258, 326, 124, 52, rgb(0.1f, 0.35f, 0.2f));
  _rect(img, 262, 330, 116, 44, rgb(0.9f, 0.92f, 0.95f));
  _rect(img, 265, 333, 110, 38, rgb(0.1f, 0.35f, 0.2f));
  _text(img, 273, 338, "RAIL", 4, rgb(1.0f, 1.0f, 1.0f));
  // map
  _rect(img, 386, 326, 124, 52, rgb(0.94f, 0.94f, 0.92f));
  {
    const Vec4 lc[3] = {rgb(0.8f, 0.15f, 0.1f), rgb(0.1f, 0.35f, 0.65f), rgb(0.1f, 0.5f, 0.25f)};
    for (int li = 0; li < 3; ++li) {
      const int ly = 338 + 13 * li;
      _line(img, {394, float(ly)}, {502, float(ly + 3 * (li - 1))}, 1.6, lc[li]);
      for (int st = 0; st <= 6; ++st) {
        // The line shifts by 3 * (li - 1) over 108 pixels, and this is its height at the station:
        // for li 2 and x 498, about 2.9 below its start.
        const double sx = 396 + 17 * st, sy = ly + 3.0 * (li - 1) * (sx - 394) / 108.0;
        _disc(img, sx, sy, 2.6, rgb(1.0f, 1.0f, 1.0f));
        _disc(img, sx, sy, 1.4, lc[li]);
      }
    }
  }
  return img;
}

std::vector<Image> BrArt::make_atlas() {
  std::vector<Image> levels;
  levels.push_back(paint_atlas());
  // Each output pixel reads a 2 by 2 block, so an odd width would drop its last column; SIZE has
  // to be a power of two for the chain to use every pixel.
  while (levels.back().width() > 1) {
    const Image& a = levels.back();
    const int w = a.width() / 2;
    Image b(w, w, Image::Format::RGBA8);
    const uint8_t* s = a.data();
    uint8_t* d = b.data_mut();
    const int sw = a.width();
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          const int sum = s[((2 * y) * sw + 2 * x) * 4 + ch] + s[((2 * y) * sw + 2 * x + 1) * 4 + ch] +
                          s[((2 * y + 1) * sw + 2 * x) * 4 + ch] + s[((2 * y + 1) * sw + 2 * x + 1) * 4 + ch];
          // Adding 2 rounds to nearest: a sum of 6 gives 2, and the largest, 1020, gives 255.
          d[(y * w + x) * 4 + ch] = uint8_t((sum + 2) / 4);
        }
    // This comes last in the loop, because growing the vector may move the images and leave the
    // reference a dangling.
    levels.push_back(std::move(b));
  }
  return levels;
}

// Two upright quads cross at right angles, each 0.9 wide and 1.3 high, standing on y 0. The
// normals all point up, so lighting by normal treats both quads alike.
MeshSurface BrArt::wheat_mesh() {
  MeshSurface m;
  const int corners[6] = {0, 1, 2, 0, 2, 3};
  const float cs[4][2] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 1}};
  for (int q = 0; q < 2; ++q)
    for (int c : corners) {
      const float s = cs[c][0], f = cs[c][1];
      m.positions.push_back(q == 0 ? Vec3(0.45f * s, 1.3f * f, 0.0f) : Vec3(0.0f, 1.3f * f, 0.45f * s));
      m.normals.emplace_back(0.0f, 1.0f, 0.0f);
      // The foot of the quad gets v 1 and the tip v 0, so the picture's first row is at the top.
      // The second set carries the height fraction itself, 0 at the foot and 1 at the tip.
      m.uvs.emplace_back((s + 1.0f) / 2.0f, 1.0f - f);
      m.uv2s.emplace_back(0.0f, f);
      // The size is read before the push, giving 0 to 11 in order; the two triangles of a quad
      // share no vertices.
      m.indices.push_back(uint32_t(m.indices.size()));
    }
  return m;
}

}  // namespace quorl
