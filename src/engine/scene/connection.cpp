/*
 * Ends or queries a slot through a weak reference; an expired slot reads as disconnected.
 */
#include "engine/scene/connection.h"

namespace quorl {

void Connection::disconnect() {
  if (auto s = _state.lock()) s->connected = false;
  _state.reset();
}

bool Connection::connected() const {
  auto s = _state.lock();
  return s && s->connected;
}

}  // namespace quorl
