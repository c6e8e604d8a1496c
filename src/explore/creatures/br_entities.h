// BrEntities: the creatures of the exploration mode, a child of the driver.
// This least form holds none: it steps, clears and reports no threat.
#pragma once

#include "engine/scene/node.h"

namespace quorl {

class Backrooms;

class BrEntities : public Node {
 public:
  explicit BrEntities(Backrooms* driver) : Node("Ents"), _driver(driver) {}

  // One step of every creature near the players inside.
  void tick(double /*dt*/) {}
  // Removes every creature (level switch, teardown).
  void clear() {}
  // How strongly the creatures press the players now, 0..1.
  double threat() const { return 0.0; }

  Backrooms* driver() const { return _driver; }

 private:
  Backrooms* _driver;  // the parent; outlives this child
};

}  // namespace quorl
