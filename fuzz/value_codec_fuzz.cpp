// Feeds arbitrary bytes to the Value decoder. Whatever it accepts must encode
// and decode back to the same value, byte for byte.
#include "engine/io/value_codec.h"
#include "wire_fuzz_check.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto v = quorl::ValueCodec::decode(data, size);
  if (!v) return 0;
  quorl::fuzz::tally(v->is_map() ? "map" : (v->is_array() ? "array" : "scalar"));
  std::vector<uint8_t> bytes = quorl::ValueCodec::encode(*v);
  if (bytes.empty()) {
    std::fprintf(stderr, "decoded value does not encode\n");
    std::abort();
  }
  auto again = quorl::ValueCodec::decode(bytes);
  if (!again || !(*again == *v)) {
    std::fprintf(stderr, "value changed on the way round\n");
    std::abort();
  }
  if (quorl::ValueCodec::encode(*again) != bytes) {
    std::fprintf(stderr, "encoding is not stable\n");
    std::abort();
  }
  return 0;
}
