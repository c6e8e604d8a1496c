// C_JOIN and S_REJECT values from strangers. Names come out clean and short,
// loadouts clean, and both read back to the same record.
#include "core/config/g.h"
#include "core/net/wire_values.h"
#include "engine/core/utf8.h"
#include "engine/io/value_codec.h"
#include "wire_fuzz_check.h"

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<Value> v = reliable_value(data, size);
  if (!v) return 0;
  // Both records are tried on the same value, so accepting a join does not keep the reject checks
  // from running.
  if (std::optional<JoinRequest> j = JoinRequest::from_value(*v)) {
    fuzz::tally("join");
    // The limit is in characters while size() is in bytes; a UTF-8 character takes at most four
    // bytes, hence the factor.
    fuzz::check(utf8_valid(j->name) && !j->name.empty() && j->name.size() <= 4 * MAX_NAME_CHARS, "name");
    // Reading as unsigned matters: where char is signed, bytes of 0x80 and up in multibyte
    // characters would be negative and fail the 0x20 test.
    for (unsigned char c : j->name) fuzz::check(c >= 0x20 && c != 0x7F, "control character in a name");
    fuzz::check(clean_player_name(j->name) == j->name, "name cleaning is not stable");
    fuzz::check(G::clean_loadout(j->loadout) == j->loadout, "loadout not clean");
    std::optional<JoinRequest> again = JoinRequest::from_value(j->to_value());
    fuzz::check(again && again->name == j->name && again->loadout == j->loadout && again->version == j->version,
                "join request changed on the way round");
  }
  if (std::optional<RejectReason> r = RejectReason::from_value(*v)) {
    fuzz::tally("reject");
    fuzz::check(utf8_valid(r->text), "reject text");
    // No byte encoding here, only the conversion to a Value and back.
    std::optional<RejectReason> again = RejectReason::from_value(r->to_value());
    fuzz::check(again && again->text == r->text, "reject reason changed on the way round");
  }
  return 0;
}
