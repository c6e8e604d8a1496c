// A picture of a grid level for people: an ASCII map of a cell rectangle
// (zone letters, walls, doorways, crawl holes, lamps) and a top-down image
// of the same. The level dump tool is a thin main around run().
#pragma once

#include "engine/mesh/image.h"
#include "explore/grid/br_build.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class BrMapDump {
 public:
  // Inclusive cell corners.
  struct Rect {
    int gi0 = 0, gj0 = 0, gi1 = 0, gj1 = 0;
    int width() const { return gi1 - gi0 + 1; }
    int height() const { return gj1 - gj0 + 1; }
    bool operator==(const Rect&) const = default;
  };
  static constexpr int MAX_SIDE = 512;  // cells per side of one dump
  static constexpr int PX = 16;         // image pixels per cell

  // "GI0,GJ0,GI1,GJ1" with gi0 <= gi1, gj0 <= gj1 and at most MAX_SIDE cells
  // a side; none otherwise.
  static std::optional<Rect> parse_rect(std::string_view s);
  static char zone_letter(BrZone z);

  static std::string ascii(BrBuild& b, const Rect& r);
  static Image image(BrBuild& b, const Rect& r);

  // The tool: LEVEL_ID [GI0,GJ0,GI1,GJ1] [--png=PATH] [--run=0|1]. Prints the
  // map, saves the image, returns the exit code (2 for a bad argument, with
  // one line on err naming what was expected).
  static int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

}  // namespace quorl
