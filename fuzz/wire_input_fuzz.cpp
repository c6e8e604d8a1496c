// C_INPUT packets from strangers. An accepted message holds 1 to 3 frames and
// writes back to exactly the bytes it came from.
#include "core/net/wire_records.h"
#include "wire_fuzz_check.h"

#include <cmath>

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<InputMessage> m = InputMessage::decode(data, size);
  if (!m) return 0;
  fuzz::tally("frames" + std::to_string(m->frames.size()));
  fuzz::check(!m->frames.empty() && m->frames.size() <= InputMessage::MAX_FRAMES, "frame count out of range");
  std::vector<uint8_t> again = m->encode();
  fuzz::check(again == std::vector<uint8_t>(data, data + size), "input message does not write back the same");
  for (const CmdFrame& f : m->frames) {
    fuzz::check(std::abs(f.pitch_rad()) <= 1.45f && std::abs(f.move().x) <= 1.0f && std::abs(f.move().y) <= 1.0f,
                "decoded command out of range");
    ActorCommands c;
    f.apply_to(c);
    fuzz::check(std::isfinite(c.yaw) && std::isfinite(c.pitch), "decoded look not finite");
  }
  return 0;
}
