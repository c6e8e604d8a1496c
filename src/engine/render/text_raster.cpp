/*
 * Renders a single line of text by measuring it, drawing glyph coverage into an 8-bit mask,
 * widening that mask for the outline and colouring both into an image. The constructor loads the
 * first usable font, and render depends on it: without a font it returns an empty image. The
 * defines before the stb include compile that library privately into this source, so its symbols
 * do not clash with another copy.
 */
#include "engine/render/text_raster.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// Tried in order; the first file that reads and parses wins.
constexpr const char* FONT_PATHS[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/TTF/DejaVuSans.ttf"};

// Decodes UTF-8; bad bytes become U+FFFD.
std::vector<int> codepoints(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size() && out.size() < TextRaster::MAX_CHARS;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; 0 marks a stray continuation byte or an invalid
    // lead.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte. For C3 A9, n is 2 and the mask 0x1F leaves
    // 3, then 3 * 64 + 0x29 = 0xE9.
    int cp = n == 1 ? c : c & (0x7F >> n);
    bool bad = false;
    for (int k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) bad = true;
      cp = (cp << 6) | (d & 0x3F);
    }
    out.push_back(bad ? 0xFFFD : cp);
    // After a bad sequence only one byte is skipped, so a valid character right behind it
    // survives: C3 41 gives U+FFFD and then "A".
    i += bad ? 1 : size_t(n);
  }
  return out;
}

}  // namespace

TextRaster::TextRaster() {
  for (const char* p : FONT_PATHS) {
    if (!read_file_bytes(p, 32u << 20, _font)) continue;
    auto* info = new stbtt_fontinfo;
    // stb_truetype keeps a pointer into _font rather than a copy, so those bytes must stay
    // unchanged for as long as _info is used.
    if (stbtt_InitFont(info, _font.data(), stbtt_GetFontOffsetForIndex(_font.data(), 0))) {
      _info = info;
      _ok = true;
      return;
    }
    delete info;
  }
}

TextRaster::~TextRaster() { delete static_cast<stbtt_fontinfo*>(_info); }

Image TextRaster::render(const std::string& utf8, int px, const Vec4& color, int outline,
                         const Vec4& outline_color) const {
  if (!_ok || utf8.empty()) return Image();
  auto* info = static_cast<stbtt_fontinfo*>(_info);
  px = std::clamp(px, 4, 256);
  outline = std::clamp(outline, 0, 64);
  float scale = stbtt_ScaleForPixelHeight(info, float(px));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
  std::vector<int> cps = codepoints(utf8);
  float x = 0.0f;
  for (size_t i = 0; i < cps.size(); ++i) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, cps[i], &adv, &lsb);
    // This measuring pass and the drawing pass below must add up advances and kerning in the same
    // way, or glyphs would run past the measured width.
    x += adv * scale;
    if (i + 1 < cps.size()) x += stbtt_GetCodepointKernAdvance(info, cps[i], cps[i + 1]) * scale;
  }
  // One pixel beyond the outline leaves room for rounding and soft edges.
  int pad = outline + 1;
  int w = int(std::ceil(x)) + pad * 2;
  // descent is negative, so the difference is the full line height: px 32 with outline 2 gives
  // about 32 + 6 = 38 rows.
  int h = int(std::ceil((ascent - descent) * scale)) + pad * 2;
  if (w <= 0 || h <= 0 || w > 8192) return Image();
  std::vector<uint8_t> cov(size_t(w) * size_t(h), 0);
  float pen = float(pad);
  int base = pad + int(std::lround(ascent * scale));
  for (size_t i = 0; i < cps.size(); ++i) {
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBox(info, cps[i], scale, scale, &x0, &y0, &x1, &y1);
    int gw = x1 - x0, gh = y1 - y0;
    int ox = int(std::lround(pen)) + x0, oy = base + y0;
    // stb writes directly into the mask, so a glyph whose box would leave it is skipped whole
    // instead of being written out of bounds.
    if (gw > 0 && gh > 0 && ox >= 0 && oy >= 0 && ox + gw <= w && oy + gh <= h)
      stbtt_MakeCodepointBitmap(info, cov.data() + size_t(oy) * size_t(w) + size_t(ox), gw, gh, w, scale, scale,
                                cps[i]);
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, cps[i], &adv, &lsb);
    pen += adv * scale;
    if (i + 1 < cps.size()) pen += stbtt_GetCodepointKernAdvance(info, cps[i], cps[i + 1]) * scale;
  }
  // outline: the coverage grown by a square of `outline` pixels
  std::vector<uint8_t> grown = cov;
  if (outline > 0) {
    // A square maximum splits into a row pass and a column pass. For an outline of 4 that is 18
    // reads per pixel instead of 81. The separate buffer keeps already widened values from being
    // widened again.
    std::vector<uint8_t> tmp(cov.size(), 0);
    for (int y = 0; y < h; ++y)
      for (int xx = 0; xx < w; ++xx) {
        uint8_t m = 0;
        for (int k = std::max(0, xx - outline); k <= std::min(w - 1, xx + outline); ++k)
          m = std::max(m, cov[size_t(y) * size_t(w) + size_t(k)]);
        tmp[size_t(y) * size_t(w) + size_t(xx)] = m;
      }
    for (int y = 0; y < h; ++y)
      for (int xx = 0; xx < w; ++xx) {
        uint8_t m = 0;
        for (int k = std::max(0, y - outline); k <= std::min(h - 1, y + outline); ++k)
          m = std::max(m, tmp[size_t(k) * size_t(w) + size_t(xx)]);
        grown[size_t(y) * size_t(w) + size_t(xx)] = m;
      }
  }
  Image img(w, h, Image::Format::RGBA8);
  for (int y = 0; y < h; ++y)
    for (int xx = 0; xx < w; ++xx) {
      float a = cov[size_t(y) * size_t(w) + size_t(xx)] / 255.0f;
      float o = grown[size_t(y) * size_t(w) + size_t(xx)] / 255.0f * outline_color.a;
      // With an outline, coverage blends from outline colour to text colour; without one, the
      // colour stays constant and only alpha follows coverage, so edges do not darken.
      Vec4 c = outline > 0 ? glm::mix(Vec4(Vec3(outline_color), o), Vec4(Vec3(color), 1.0f), a * color.a)
                           : Vec4(Vec3(color), a * color.a);
      // Replaces the mixed alpha by the stronger of the two layers, so a translucent outline does
      // not thin out the glyph above it.
      if (outline > 0) c.a = std::max(o, a * color.a);
      img.set_pixel(xx, y, c);
    }
  return img;
}

}  // namespace quorl
