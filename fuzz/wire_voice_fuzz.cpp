// Voice from strangers: C_VOICE as the server gets it (decoded, relayed) and
// S_VOICE as a client hears it. What a client accepts carries a rate it can
// play; what the server relays stays within the relay limit.
#include "core/net/net_link.h"
#include "core/net/wire_records.h"
#include "wire_fuzz_check.h"

using namespace quorl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(data, data + size);
  std::optional<VoicePacket> v = VoicePacket::decode_client(data, size);
  if (v) {
    fuzz::tally("client voice");
    fuzz::check(v->rate >= VoicePacket::MIN_RATE && v->rate <= VoicePacket::MAX_RATE, "rate out of range");
    fuzz::check(v->encode_client() == in, "voice packet does not write back the same");
  }
  std::optional<std::vector<uint8_t>> relayed = VoicePacket::relay(9, data, size);
  if (relayed) {
    fuzz::check(relayed->size() == size + 1 && relayed->size() <= VoicePacket::MAX_RELAY_BYTES + 1, "relay size");
    std::optional<HeardVoice> h = HeardVoice::decode(relayed->data(), relayed->size());
    fuzz::check(h.has_value() == v.has_value(), "relay and decoding disagree");
    if (h) fuzz::check(h->speaker == 9 && h->packet == *v, "relay changed the packet");
  } else {
    fuzz::check(!v, "a decodable packet is not relayed");
  }
  std::optional<HeardVoice> heard = HeardVoice::decode(data, size);
  if (heard) fuzz::tally("heard voice");
  if (heard)
    fuzz::check(heard->packet.rate >= VoicePacket::MIN_RATE && heard->packet.rate <= VoicePacket::MAX_RATE,
                "heard rate out of range");
  return 0;
}
