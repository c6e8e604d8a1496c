// Connection: the caller's hold on one Signal slot. `disconnect()` ends it;
// it also ends by itself when the listener or the signal goes. Copies refer
// to the same slot. Dropping a Connection does not disconnect.
#pragma once

#include <memory>

namespace quorl {

class Connection {
 public:
  struct State {
    bool connected = true;
  };

  Connection() = default;
  explicit Connection(std::weak_ptr<State> state) : _state(std::move(state)) {}

  void disconnect();
  bool connected() const;

 private:
  std::weak_ptr<State> _state;
};

}  // namespace quorl
