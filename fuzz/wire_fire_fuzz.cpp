// S_FIRE packets from strangers. An accepted message has finite points and a
// weapon in the table, and writes back to exactly the bytes it came from.
#include "core/net/wire_records.h"
#include "wire_fuzz_check.h"

#include <cmath>

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<FireMessage> m = FireMessage::decode(data, size);
  if (!m) return 0;
  fuzz::tally(m->from_turret() ? "turret" : "shot");
  fuzz::check(!m->points.empty(), "no points");
  fuzz::check(m->weapon < G::WEAPON_IDS.size(), "weapon index past the table");
  fuzz::check(!m->from_turret() || m->weapon == 0, "a turret with a weapon");
  for (const Vec3& p : m->points)
    fuzz::check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "point not finite");
  fuzz::check(m->encode() == std::vector<uint8_t>(data, data + size), "fire message does not write back the same");
  return 0;
}
