// Where a Canvas sends its primitives. One frame is begin_frame, submit per
// primitive, end_frame. Back ends share the FontSet so text measures the same.
#pragma once

#include "engine/math/math.h"
#include "engine/ui/draw_command.h"
#include "engine/ui/font_set.h"

namespace quorl {

class CanvasBackend {
 public:
  virtual ~CanvasBackend() = default;

  virtual const FontSet& fonts() const = 0;
  virtual void begin_frame(Vec2 size) = 0;
  virtual void submit(DrawCommand&& cmd) = 0;
  virtual void end_frame() = 0;
};

}  // namespace quorl
