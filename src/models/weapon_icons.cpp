/*
 * Paints weapon silhouettes into small transparent images and keeps each in a process-wide cache.
 * On a cache miss `icon` looks up the weapon's model kind and `_paint` draws it: from a fixed
 * table of shapes where the kind has an entry, else through `_generic`, which scales the
 * proportions of its GunSpec. Both ways end in `_r`, with the given colour and a darker shade of
 * it. Later fills overwrite earlier ones, so their order is part of the picture.
 */
#include "models/weapon_icons.h"

#include "core/config/g.h"
#include "models/color_key.h"
#include "models/gun_models.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace quorl {
namespace {

// One fill of a hand-painted icon: a rectangle, or a slanted shape when `slant`.
struct Shape {
  bool slant;
  // `lean` is the sideways drift in pixels from top to bottom, to the left when negative.
  int x, y, w, h, lean;
  bool dark;
};

constexpr Shape R(int x, int y, int w, int h, bool dark = false) { return {false, x, y, w, h, 0, dark}; }
constexpr Shape S(int x, int y, int w, int h, int lean, bool dark = false) { return {true, x, y, w, h, lean, dark}; }
constexpr bool DARK = true;

// Fixed shapes, in painting order (later fills cover earlier ones).
const std::map<std::string, std::vector<Shape>, std::less<>>& hand_painted() {
  // Built on first use. The transparent comparator lets `_paint` search by string_view without
  // making a string.
  static const std::map<std::string, std::vector<Shape>, std::less<>> t = {
      {"rifle",
       {R(30, 16, 52, 9), R(82, 18, 30, 4), R(104, 15, 3, 4), R(8, 17, 24, 7), R(6, 15, 6, 13), S(52, 25, 8, 15, 3),
        R(38, 25, 6, 11), R(40, 12, 18, 4, DARK)}},
      {"smg",
       {R(36, 16, 42, 10), R(78, 19, 16, 4), R(16, 18, 22, 4), R(14, 18, 4, 9), R(58, 26, 7, 16), R(42, 26, 6, 11),
        R(46, 12, 12, 4, DARK)}},
      {"lmg",
       {R(28, 14, 56, 12), R(84, 18, 34, 5), R(6, 16, 24, 9), R(4, 14, 6, 14), R(50, 26, 18, 13, DARK),
        R(36, 26, 6, 11), R(104, 23, 2, 12), R(110, 23, 2, 12), R(34, 10, 30, 4)}},
      {"sniper",
       {R(34, 19, 44, 8), R(78, 21, 46, 3), R(6, 19, 30, 7), R(4, 17, 8, 13), R(40, 9, 32, 7, DARK),
        R(36, 8, 6, 9, DARK), R(70, 8, 6, 9, DARK), R(48, 16, 3, 4), R(62, 16, 3, 4), R(46, 27, 5, 10),
        R(56, 27, 9, 6)}},
      {"shotgun",
       {R(34, 17, 34, 9), R(68, 18, 52, 4), R(70, 23, 40, 4), R(76, 22, 18, 7, DARK), R(8, 18, 28, 8),
        R(6, 16, 6, 13), R(40, 26, 6, 10)}},
      {"pistol",
       {R(44, 15, 42, 9), R(84, 18, 6, 4), S(48, 24, 10, 18, -3), R(58, 24, 10, 3), R(47, 13, 3, 3),
        R(80, 13, 3, 3)}},
      {"revolver",
       {R(52, 16, 20, 12), R(56, 18, 12, 8, DARK), R(72, 16, 22, 7), R(90, 13, 3, 3), S(44, 26, 10, 16, -4),
        R(56, 28, 9, 3), R(48, 13, 4, 4)}},
      {"mpistol",
       {R(40, 15, 46, 9), R(86, 14, 10, 11, DARK), S(44, 24, 10, 14, -3), S(42, 38, 9, 9, -2, DARK),
        R(54, 24, 10, 3), R(43, 13, 3, 3), R(80, 13, 3, 3)}},
  };
  return t;
}

std::map<std::string, ImageRef, std::less<>>& icon_cache() {
  static std::map<std::string, ImageRef, std::less<>> cache;
  return cache;
}

// Whole part of a pixel length, saturating to the icon's scale of things.
int whole(double v) {
  // The negated comparison catches NaN too. Clamping comes before the cast because converting a
  // double outside the range of int is undefined.
  if (!(v > -1e6)) return -1000000;
  if (v > 1e6) return 1000000;
  return static_cast<int>(std::trunc(v));
}

}  // namespace

// Alpha is kept, so dark parts are as opaque as the rest.
Vec4 WeaponIcons::dark_of(const Vec4& col) { return {col.r * 0.55f, col.g * 0.55f, col.b * 0.55f, col.a}; }

// Dropping empty and negative sizes here lets `_generic` pass computed widths such as `rw - 2`
// untested.
void WeaponIcons::_r(Image& img, int x, int y, int w, int h, const Vec4& c) {
  if (w <= 0 || h <= 0) return;
  img.fill_rect(x, y, w, h, c);
}

void WeaponIcons::_slant(Image& img, int x, int y, int w, int h, int lean, const Vec4& c) {
  for (int i = 0; i < h; ++i) {
    // With lean 3 and height 15, row 2 shifts by round(0.4) = 0, row 3 by round(0.6) = 1 and row
    // 14 by round(2.8) = 3.
    int shift = static_cast<int>(std::round(double(lean) * i / std::max(h, 1)));
    _r(img, x + shift, y + i, w, 1, c);
  }
}

void WeaponIcons::_generic(Image& img, std::string_view kind, const GunSpec& s, const Vec4& col) {
  const Vec4 dk = dark_of(col);
  const double total = s.stock + s.recv + s.hg + s.barrel;
  // Pixels per unit of length. A total of 1.2 gives 95 and fills 114 pixels; a total of 0.8 is
  // held at 105 and comes out 84 long, so short guns look short.
  const double k = std::min(105.0, 114.0 / total);

  const int x = 7;
  const int sw = whole(s.stock * k);
  if (s.thin_stock) {
    _r(img, x, 18, sw, 3, col);
    _r(img, x, 26, sw, 2, col);
  } else {
    _r(img, x, 17, sw, 8, col);
  }
  _r(img, x - 1, 15, 5, 14, col);

  // Each part starts where the truncated width before it ended, so neighbours meet without a gap.
  const int x1 = x + sw;
  const int rw = whole(s.recv * k);
  _r(img, x1, 15, rw, 11, col);

  const int x2 = x1 + rw;
  const int hw = whole(s.hg * k);
  _r(img, x2, 16, hw, 8, kind == "ak" ? dk : col);

  const int bw = whole(s.barrel * k);
  _r(img, x2 + hw, 18, bw, 4, col);
  // Covers the last 4 pixels of the barrel and reaches 1 beyond.
  _r(img, x2 + hw + bw - 4, 17, 5, 6, col);

  // 26 is the lower edge of the part above (15 + 11), so what hangs from it touches it.
  _slant(img, x1 + whole(rw * 0.12), 26, 7, 12, -3, col);

  if (s.mag.y > 0) {
    // At least 6 wide to stay visible: 0.05 at k = 95 gives 5.2, cut to 5 and raised to 6.
    const int mw = std::max(whole(s.mag.z * k * 1.1), 6);
    const int mh = whole(s.mag.y * k * 1.1);
    if (s.mag.x > 0.08) {
      _r(img, x1 + whole(rw * 0.45), 26, mw + 6, mh, dk);
    } else {
      // The lean grows with the kind and the depth: 5 for "ak", 2 above 0.12, else upright.
      int lean = kind == "ak" ? 5 : (s.mag.y > 0.12 ? 2 : 0);
      _slant(img, x1 + whole(rw * 0.5), 26, mw, mh, lean, col);
    }
  }

  if (s.optic == "dot") {
    _r(img, x1 + whole(rw * 0.35), 9, 12, 6, dk);
  } else if (s.optic == "scope") {
    _r(img, x1 + 2, 8, rw - 2, 6, dk);
    _r(img, x1, 7, 6, 8, dk);
    _r(img, x1 + rw - 6, 7, 7, 8, dk);
  } else {
    // Any other `optic` value gets two small posts, one near each end.
    _r(img, x1 + 4, 11, 3, 4, col);
    _r(img, x2 + hw - 2, 11, 3, 5, col);
  }

  if (s.bipod) {
    // Starts at 24, the lower edge of the `hw` part (16 + 8).
    _r(img, x2 + hw - 8, 24, 2, 12, col);
    _r(img, x2 + hw - 2, 24, 2, 12, col);
  }
}

void WeaponIcons::_paint(Image& img, std::string_view kind, const Vec4& col) {
  const auto& hand = hand_painted();
  auto it = hand.find(kind);
  // A table entry wins, so the spec is looked up only for kinds without one.
  if (it == hand.end()) {
    _generic(img, kind, GunModels::spec(kind), col);
    return;
  }
  const Vec4 dk = dark_of(col);
  for (const Shape& sh : it->second) {
    const Vec4& c = sh.dark ? dk : col;
    if (sh.slant)
      _slant(img, sh.x, sh.y, sh.w, sh.h, sh.lean, c);
    else
      _r(img, sh.x, sh.y, sh.w, sh.h, c);
  }
}

ImageRef WeaponIcons::icon(std::string_view wid, const Vec4& col) {
  auto& cache = icon_cache();
  // The key holds the weapon id, not the model kind, so two ids sharing a model get an entry each,
  // as does each colour.
  std::string key(wid);
  key += ':';
  key += ColorKey::hex(col);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  auto img = std::make_shared<Image>(W, H, Image::Format::RGBA8);  // starts transparent
  img->mipmaps = false;
  _paint(*img, G::wdata(wid).model, col);  // an unknown id gets the default weapon, the rifle
  ImageRef ref = img;
  // Stored only once painted, so a failure on the way leaves no unfinished icon behind.
  cache.emplace(std::move(key), ref);
  return ref;
}

size_t WeaponIcons::cache_size() { return icon_cache().size(); }

}  // namespace quorl
