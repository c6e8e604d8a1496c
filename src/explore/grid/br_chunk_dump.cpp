/*
 * Describes a built chunk as text counts and as a top-down picture, reading the chunk without
 * changing it. The picture maps world x to image x and world z to image y, measured from the given
 * corner. Boxes are painted before the point marks, so fallers, lamps and exits stay visible on
 * top.
 */
#include "explore/grid/br_chunk_dump.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace quorl {

void BrChunkDump::summary(const BrChunkData& d, std::ostream& out) {
  for (const auto& [mat, b] : d.surf)
    out << "surf " << mat << ": " << b.v.size() << " vertices, " << b.i.size() / 3 << " triangles\n";
  for (const auto& [key, list] : d.inst) out << "inst " << key << ": " << list.size() << "\n";
  out << "boxes " << d.shapes.size() << ", exits " << d.exits.size() << ", lamps " << d.lamps.size() << ", fallers "
      << d.fallers.size() << ", height map " << (d.hmap.empty() ? 0 : d.hmap.m) << "\n";
  for (const BrExitPoint& e : d.exits)
    out << "exit " << e.exit << " at " << e.pos.x << ", " << e.pos.y << ", " << e.pos.z << "\n";
}

Image BrChunkDump::image(const BrChunkData& d, double ox, double oz, double size) {
  // A 20 m square gives 200 pixels. Above 204.8 m the side stays at 2048 and the scale does not
  // shrink, so the far part is not shown.
  const int side = std::clamp(int(std::ceil(size * PX)), 1, 2048);
  Image img(side, side, Image::Format::RGBA8);
  img.fill({0.08f, 0.08f, 0.1f, 1.0f});
  auto px = [&](double x, double z) { return std::pair<int, int>{int(std::floor((x - ox) * PX)), int(std::floor((z - oz) * PX))}; };
  auto mark = [&](const Vec3& p, int r, const Vec4& c) {
    auto [x, y] = px(p.x, p.z);
    img.fill_rect(x - r, y - r, 2 * r + 1, 2 * r + 1, c);
  };
  // Slabs first, so that everything else draws over them.
  for (int pass = 0; pass < 2; ++pass)
    for (const BrShape& s : d.shapes) {
      const bool slab = s.size.x >= size - 0.01 && s.size.z >= size - 0.01;
      if (slab != (pass == 0)) continue;
      auto [x0, y0] = px(s.xf.origin.x - s.size.x / 2, s.xf.origin.z - s.size.z / 2);
      auto [x1, y1] = px(s.xf.origin.x + s.size.x / 2, s.xf.origin.z + s.size.z / 2);
      // A box 1.5 m high gets half brightness; 3 m and up is full, and 0.6 m and below stays at
      // 0.2.
      const float tall = std::clamp(s.size.y / 3.0f, 0.2f, 1.0f);
      const Vec4 c = slab ? Vec4(0.16f, 0.16f, 0.2f, 1.0f) : Vec4(0.9f * tall, 0.75f * tall, 0.5f * tall, 1.0f);
      // A thin wall can round to zero pixels across, so each side is at least 1.
      img.fill_rect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0), c);
    }
  for (const BrFallerDef& f : d.fallers) mark(f.pos, 3, {0.9f, 0.15f, 0.1f, 1.0f});
  for (const BrLampDef& l : d.lamps) mark(l.pos, 2, {1.0f, 0.9f, 0.3f, 1.0f});
  for (const BrExitPoint& e : d.exits) mark(e.pos, 4, {0.2f, 1.0f, 0.35f, 1.0f});
  return img;
}

}  // namespace quorl
