// A row: BoxContainer laid out left to right.
#pragma once

#include "engine/ui/box_container.h"

namespace quorl {

class HBox : public BoxContainer {
 public:
  HBox() : BoxContainer(false) {}
};

}  // namespace quorl
