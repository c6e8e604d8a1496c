// A diagnostic run without a display: the shell, its menu, its matches and
// their player views on a virtual 1280 x 720 overlay, no window, renderer or
// sound device.
// The report lines are the same; no screenshot is written.
#pragma once

#include <atomic>

namespace quorl {

struct HeadlessRun {
  // Runs until the tree quits or `stop` is set; the exit code. In lockstep
  // each frame is one fixed step without waiting, otherwise real time.
  static int run(bool lockstep, const std::atomic<bool>* stop);
};

}  // namespace quorl
