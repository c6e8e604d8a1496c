// One exit or interaction point of a level. Its position in the level's list
// is its exit index, which every placed point carries.
#pragma once

#include "engine/math/math.h"

#include <optional>
#include <string>

namespace quorl {

struct BrExitDef {
  std::string kind = "door";          // what is drawn
  std::optional<std::string> to;      // level id, "rand" or "prev"; none for actions
  std::string label;                  // prompt near the point
  double p = 0.0;                     // grid levels: chance per chunk
  std::optional<double> city;         // city level: chance per building lobby
  std::optional<std::string> tag;     // generators place tagged entries themselves
  std::optional<std::string> act;     // an action instead of travel
  bool auto_ = false;                 // "auto": acts when the lead comes near
  bool need_power = false;
  Vec3 color{0.5f, 0.5f, 0.5f};
  std::optional<Vec3> frame;          // plain door frame; see frame_color()
  bool sign = false;
  Vec3 glow{0.9f, 0.95f, 1.0f};
  bool cage = false;
  std::optional<Vec3> at;             // fixed position, y above the base height
  Vec3 n{0.0f, 0.0f, 1.0f};           // facing of a fixed point

  Vec3 frame_color() const { return frame ? *frame : color * 0.7f; }
  // An entry that nothing would ever place.
  bool placeable() const { return p > 0.0 || city.has_value() || tag.has_value() || at.has_value(); }
};

}  // namespace quorl
