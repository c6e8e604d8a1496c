// The art of the exploration mode painted in code: the decal atlas (signs,
// children's drawings, posters, grins, transit signs) with its tile layout
// and glyph font, and the crossed-quad wheat card. No state: the driver
// paints the atlas once at set-up and uploads it; chunk builders on any
// thread read only the constant tile table.
#pragma once

#include "engine/math/math.h"
#include "engine/mesh/image.h"
#include "engine/mesh/mesh_surface.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorl {

// A picture's place in the 8 x 8 tile atlas.
struct BrAtlasRect {
  int col = 0, row = 0, w = 1, h = 1;
  bool operator==(const BrAtlasRect&) const = default;
};

class BrArt {
 public:
  static constexpr int SIZE = 512;  // pixels a side
  static constexpr int TILE = 64;   // pixels a tile side
  static constexpr int TILES = 8;   // tiles a side

  struct Tile {
    std::string_view name;
    BrAtlasRect r;
  };
  // Named pictures; the digits "0".."9" are placed by rule (see rect).
  static constexpr std::array<Tile, 25> ATLAS = {{
      {"smiley", {0, 0, 1, 1}}, {"fun", {1, 0, 2, 1}},     {"exit", {3, 0, 2, 1}},    {"safe", {5, 0, 2, 1}},
      {"arrow", {2, 2, 2, 1}},  {"draw1", {4, 2, 1, 1}},   {"draw2", {5, 2, 1, 1}},   {"scrawl", {6, 2, 1, 1}},
      {"paint1", {7, 2, 1, 1}}, {"clock", {0, 3, 1, 1}},   {"pastel1", {1, 3, 1, 1}}, {"pastel2", {2, 3, 1, 1}},
      {"mascot", {3, 3, 1, 1}}, {"poster", {4, 3, 1, 1}},  {"bill1", {5, 3, 2, 1}},   {"web", {7, 3, 1, 1}},
      {"grin", {0, 4, 2, 1}},   {"smgrin", {2, 4, 2, 1}},  {"crt", {4, 4, 1, 1}},     {"bill2", {5, 4, 2, 1}},
      {"books", {7, 4, 1, 1}},  {"fire", {0, 5, 2, 1}},    {"metro", {2, 5, 2, 1}},   {"rail", {4, 5, 2, 1}},
      {"map", {6, 5, 2, 1}},
  }};

  struct Glyph {
    char ch;
    std::array<uint8_t, 7> rows;  // top row first; 0x10 is the leftmost pixel
  };
  static constexpr std::array<Glyph, 27> FONT = {{
      {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
      {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
      {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
      {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
      {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
      {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
      {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
      {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
  }};

  // queries
  // The tile rectangle of a picture: an ATLAS entry, or for a string of
  // digits d (below 56) column d mod 8, row 1 + d div 8. None otherwise:
  // such a decal draws nothing.
  static std::optional<BrAtlasRect> rect(std::string_view pic);
  static const Glyph* glyph(char c);
  // The coordinate hash of the grid builder, same arithmetic and results.
  static double _h(int64_t a, int64_t b, int64_t c = 0);

  // painting: every primitive writes pixels outright, clipped to the image
  static void _rect(Image& img, int x, int y, int w, int h, const Vec4& col);
  static void _disc(Image& img, double cx, double cy, double r, const Vec4& col);
  static void _line(Image& img, Vec2 a, Vec2 b, double w, const Vec4& col);
  static void _text(Image& img, int x, int y, std::string_view s, int sc, const Vec4& col, double wobble = 0.0);

  // The atlas, 512 x 512 RGBA8, then its box-filtered mipmaps down to 1 x 1
  // (index 0 is the full image).
  static std::vector<Image> make_atlas();
  // Only the full image.
  static Image paint_atlas();
  // Two crossed quads, 12 vertices, no index; second UV (0, height fraction).
  static MeshSurface wheat_mesh();
};

}  // namespace quorl
