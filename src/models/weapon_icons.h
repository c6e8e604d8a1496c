// WeaponIcons: a side-view silhouette of each weapon painted in code, so the
// game ships no icon files. An icon is a W x H RGBA8 image, muzzle to the
// right, transparent ground, the gun in opaque fills of the main colour and
// its dark tone (the main colour darkened by 0.45). Icons are cached for the
// process by weapon id and colour. Main thread only.
#pragma once

#include "engine/mesh/image.h"
#include "models/gun_spec.h"

#include <string>
#include <string_view>

namespace quorl {

class WeaponIcons {
 public:
  static constexpr int W = 128;
  static constexpr int H = 48;
  static constexpr Vec4 DEFAULT_COLOR{0.92f, 0.94f, 0.96f, 1.0f};

  // The icon of weapon `wid` (an unknown id is painted as the rifle).
  static ImageRef icon(std::string_view wid, const Vec4& col = DEFAULT_COLOR);
  static size_t cache_size();
  // The dark tone of a main colour.
  static Vec4 dark_of(const Vec4& col);

  // painting
  // Fills w x h pixels from the top-left pixel (x, y), clipped to the image.
  static void _r(Image& img, int x, int y, int w, int h, const Vec4& c);
  // h rows of w pixels; row i starts at x + round(lean * i / max(h, 1)).
  static void _slant(Image& img, int x, int y, int w, int h, int lean, const Vec4& c);
  // A kind without a hand-painted shape, from its proportions row.
  static void _generic(Image& img, std::string_view kind, const GunSpec& s, const Vec4& col);
  // Paints a kind (hand-painted or generic) onto the image.
  static void _paint(Image& img, std::string_view kind, const Vec4& col);
};

}  // namespace quorl
