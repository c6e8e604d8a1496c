// A column: BoxContainer laid out top to bottom.
#pragma once

#include "engine/ui/box_container.h"

namespace quorl {

class VBox : public BoxContainer {
 public:
  VBox() : BoxContainer(true) {}
};

}  // namespace quorl
