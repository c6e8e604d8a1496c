// S_WELCOME values from a stranger. An accepted welcome holds full actor
// entries with distinct ids, and its value reads back to the same welcome.
#include "core/net/wire_values.h"
#include "engine/io/value_codec.h"
#include "wire_fuzz_check.h"

#include <set>

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<Value> v = reliable_value(data, size);
  if (!v) return 0;
  std::optional<WelcomeData> w = WelcomeData::from_value(*v);
  if (!w) return 0;
  fuzz::tally("welcome");
  if (!w->actors.empty() && !w->turrets.empty() && !w->drops.empty()) fuzz::tally("with actors, turrets and drops");
  std::set<int64_t> ids;
  for (const ActorEntry& e : w->actors) {
    fuzz::check(e.full && e.name.size() <= 4 * MAX_NAME_CHARS, "actor entry");
    fuzz::check(ids.insert(e.id).second, "an actor twice");
  }
  std::optional<Value> back = ValueCodec::decode(ValueCodec::encode(w->to_value()));
  fuzz::check(back.has_value(), "accepted welcome does not encode");
  std::optional<WelcomeData> again = WelcomeData::from_value(*back);
  fuzz::check(again.has_value() && *again == *w, "welcome changed on the way round");
  return 0;
}
