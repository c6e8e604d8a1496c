// Signal<Args...>: a list of callbacks run in connection order by `emit`.
// A slot connected with a listener (a Node, or anything with
// `lifetime_token()`, or a bare weak_ptr) ends when the listener goes.
//
// Emitting is safe while slots connect, disconnect, free listeners or destroy
// the signal itself: slots connected during an emit wait for the next one,
// slots ended during an emit are skipped from then on. Main thread only.
#pragma once

#include "engine/scene/connection.h"

#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorl {

template <class T>
concept HasLifetimeToken = requires(const T& t) {
  { t.lifetime_token() } -> std::convertible_to<std::weak_ptr<const void>>;
};

template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  Signal() = default;
  ~Signal() {
    for (auto& s : _shared->slots) s->state->connected = false;
    _shared->destroyed = true;
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // connecting
  Connection connect(Slot fn) { return _add(std::move(fn), {}, false); }
  template <HasLifetimeToken L>
  Connection connect(const L& listener, Slot fn) {
    return _add(std::move(fn), listener.lifetime_token(), true);
  }
  Connection connect(std::weak_ptr<const void> token, Slot fn) { return _add(std::move(fn), std::move(token), true); }
  void disconnect_all() {
    for (auto& s : _shared->slots) s->state->connected = false;
  }

  // emitting
  void emit(Args... args) {
    // Everything below goes through local shared_ptrs: a slot may destroy `this`.
    std::shared_ptr<Shared> shared = _shared;
    std::vector<std::shared_ptr<Entry>> snapshot = shared->slots;
    ++shared->emitting;
    for (const auto& e : snapshot) {
      if (shared->destroyed) break;
      if (!e->live()) continue;
      e->fn(args...);
    }
    if (--shared->emitting == 0) shared->prune();
  }

  // queries
  size_t connection_count() const {
    size_t n = 0;
    for (const auto& s : _shared->slots) n += s->live() ? 1 : 0;
    return n;
  }

 private:
  struct Entry {
    Slot fn;
    std::weak_ptr<const void> listener;
    bool has_listener = false;
    std::shared_ptr<Connection::State> state = std::make_shared<Connection::State>();
    bool live() const { return state->connected && !(has_listener && listener.expired()); }
  };
  struct Shared {
    std::vector<std::shared_ptr<Entry>> slots;
    int emitting = 0;
    bool destroyed = false;
    void prune() {
      std::erase_if(slots, [](const auto& e) { return !e->live(); });
    }
  };

  Connection _add(Slot fn, std::weak_ptr<const void> listener, bool has_listener) {
    if (!fn || (has_listener && listener.expired())) return {};
    if (_shared->emitting == 0) _shared->prune();
    auto e = std::make_shared<Entry>();
    e->fn = std::move(fn);
    e->listener = std::move(listener);
    e->has_listener = has_listener;
    _shared->slots.push_back(e);
    return Connection(e->state);
  }

  std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
};

}  // namespace quorl
