// The clock of a scripted scenario: a step number and the time spent in that
// step, grown by exactly one fixed step each time. A double keeps the window
// counts steady (a float drifts across 1/60 boundaries within a second).
#pragma once

namespace quorl {

struct ScenarioClock {
  static constexpr double STEP = 1.0 / 60.0;
  int step = 0;
  double _mt = 0.0;

  void tick() { _mt += STEP; }
  // Moves to step `s` and starts its time again.
  void next(int s) {
    step = s;
    _mt = 0.0;
  }
  void next() { next(step + 1); }
  // True on every step whose time lies strictly between a and b.
  bool window(double a, double b) const { return _mt > a && _mt < b; }
  bool after(double s) const { return _mt > s; }
};

}  // namespace quorl
