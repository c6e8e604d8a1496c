// Checked handle to a Control: null once the control is freed or queued for
// freeing. Menus keep widget references this way.
#pragma once

#include "engine/ui/control.h"

#include <memory>

namespace quorl {

template <class T>
class ControlRef {
 public:
  ControlRef() = default;
  ControlRef(T* c) : _ptr(c), _token(c ? c->lifetime_token() : std::weak_ptr<const void>()) {}  // NOLINT

  T* get() const { return (_ptr && !_token.expired() && !_ptr->is_queued_for_deletion()) ? _ptr : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = ControlRef(); }

 private:
  T* _ptr = nullptr;
  std::weak_ptr<const void> _token;
};

}  // namespace quorl
