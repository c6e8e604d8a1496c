// Small reads and writes of the live driver that the exploration scenarios
// share: level points, the keep-alive of a scripted run, chunk idleness.
#pragma once

#include "core/actor/actor.h"
#include "core/config/g.h"
#include "engine/io/console.h"
#include "explore/creatures/br_entities.h"
#include "explore/driver/backrooms.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace quorl::br_live {

inline const char* tf(bool b) { return b ? "true" : "false"; }
inline float hspeed(const Actor& a) { return std::hypot(a.velocity().x, a.velocity().z); }

// A level point: y above the exploration floor.
inline Vec3 lv(float x, float y, float z) { return {x, static_cast<float>(Backrooms::BASE_Y) + y, z}; }
inline float rel_y(const Vec3& p) { return p.y - static_cast<float>(Backrooms::BASE_Y); }
inline std::string out(const std::string& s) { return Console::outside(s); }

// Nothing in a scripted run may end it early.
inline void keep_alive(Backrooms& br) {
  br.health = 1.0f;
  br.sanity = 1.0f;
  br._fade_to.clear();
}

inline void clear_ents(Backrooms& br) {
  if (BrEntities* e = br.ents.get()) e->clear();
}

inline bool chunks_idle(const Backrooms& br) { return br.jobs == 0 && br.queued.empty(); }

inline std::optional<std::string> run_arg(std::string_view key) {
  auto it = G::test_args.find(key);
  if (it == G::test_args.end()) return std::nullopt;
  return it->second;
}

}  // namespace quorl::br_live
