// S_SNAP packets from strangers. An accepted snapshot has the length its
// layout gives and writes back to exactly the bytes it came from.
#include "core/net/wire_records.h"
#include "wire_fuzz_check.h"

#include <cmath>

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<Snapshot> s = Snapshot::decode(data, size);
  if (!s) return 0;
  fuzz::tally(s->actors.empty() ? "snapshot" : "snapshot with actors");
  fuzz::check(s->size() == size, "snapshot length differs from its layout");
  fuzz::check(s->me.ammo.size() <= ActorPrivateState::MAX_WEAPONS, "too many weapons");
  fuzz::check(s->me.ammo.empty() ? s->me.widx == 0 : static_cast<size_t>(s->me.widx) < s->me.ammo.size(),
              "weapon slot past the list");
  for (const ActorPublicState& a : s->actors) {
    fuzz::check(a.weapon < G::WEAPON_IDS.size(), "weapon index past the table");
    fuzz::check(static_cast<int>(a.stance()) <= 2, "stance out of range");
    Vec3 p = a.position();
    fuzz::check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "position not finite");
  }
  std::vector<uint8_t> again = s->encode();
  fuzz::check(again == std::vector<uint8_t>(data, data + size), "snapshot does not write back the same");
  return 0;
}
