// ENet's process-wide set-up. Every ENet host holds one reference; the first
// initialises the library and the last deinitialises it, so hosts can come and
// go in any order without a global start-up step.
#pragma once

namespace quorl {

class EnetLibrary {
 public:
  // False when ENet cannot be initialised (then no reference is held).
  static bool acquire();
  static void release();
  static int references();
};

}  // namespace quorl
