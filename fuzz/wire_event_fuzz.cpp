// S_EVENT and C_EVENT packets from strangers. An accepted event is of a kind
// the sending side sends, and its value reads back to the same event.
#include "core/net/net_link.h"
#include "core/net/wire_values.h"
#include "engine/io/value_codec.h"
#include "wire_fuzz_check.h"

using namespace quorl;

namespace {
void round_trip(const EventMessage& m) {
  std::vector<uint8_t> bytes = ValueCodec::encode(m.to_value());
  fuzz::check(!bytes.empty(), "accepted event does not encode");
  std::optional<Value> v = ValueCodec::decode(bytes);
  fuzz::check(v.has_value(), "encoded event does not decode");
  std::optional<EventMessage> again = EventMessage::from_value(*v);
  fuzz::check(again.has_value() && *again == m, "event changed on the way round");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::optional<EventMessage> m = EventMessage::from_server(data, size)) {
    fuzz::check(!EventMessage::client_kind(m->kind()), "client kind from the server");
    fuzz::tally("S" + std::to_string(static_cast<int>(m->kind())));
    round_trip(*m);
  }
  if (std::optional<EventMessage> m = EventMessage::from_client(data, size)) {
    fuzz::check(EventMessage::client_kind(m->kind()), "server kind from a client");
    fuzz::tally("C" + std::to_string(static_cast<int>(m->kind())));
    round_trip(*m);
  }
  return 0;
}
