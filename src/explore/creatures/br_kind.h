// The creature kinds of the exploration mode: what each is, how it moves and
// what shapes its model. Levels name kinds by id in their "ents" tables.
#pragma once

#include "engine/math/math.h"

#include <optional>
#include <span>
#include <string_view>

namespace quorl {

// What shapes a kind's model (absent flags are false, factors 1).
struct BrLook {
  bool fours = false;    // walks on four
  bool hair = false;
  bool clothes = false;
  bool eyes = false;
  bool strands = false;  // made of thin strands
  float lng = 1.0f;      // arm and leg length factor
  float thin = 1.0f;     // girth factor
  bool stumps = false;   // tapered limbs
  bool grin = false;     // a painted grin
  bool balloon = false;
  bool extra = false;    // two more arms, head askew
  bool clay = false;     // stop-motion clay look (and motion)
  bool boxy = false;     // a wind-up toy of boxes
  std::string_view special;  // "smiler", "moth", "clump", "rat", "spider" or empty
  float scale = 1.0f;    // size of a special model
  bool still = false;    // limbs never swing
  bool fly = false;      // floats: no floor, no gravity
  bool acid = false;     // the deathmoth's acid
};

enum class BrAi { HOUND, FACELING, STALK, PEEK, CHASE, CREEP, STATUE, FOLLOW, CLAY, SMILER, MOTH, GRAB };

struct BrKind {
  std::string_view id;
  float h = 1.0f;             // height in metres, also the model's scale
  std::optional<Vec3> skin;   // none for the special models
  float speed = 0.0f;         // m/s
  float sense = 0.0f;         // sight range in metres
  BrAi ai = BrAi::CHASE;
  bool hostile = false;       // the clay kind turns hostile at night by its rule
  std::string_view msg;       // caught at contact with this text, or empty
  float dmg = 0.0f;           // hurt per second at contact, 0 when none
  BrLook look;
};

// The eighteen kinds in table order.
std::span<const BrKind> br_kinds();
// The kind of an id, or null for an id no kind has.
const BrKind* br_kind(std::string_view id);

}  // namespace quorl
