/*
 * Restarts the recording for each frame and searches it by text or kind, giving matches in
 * submission order.
 */
#include "engine/ui/recording_canvas_backend.h"

namespace quorl {

void RecordingCanvasBackend::begin_frame(Vec2 size) {
  _commands.clear();
  _size = size;
}

// The pointers lead into _commands, so use them before the next submit or begin_frame.
std::vector<const DrawCommand*> RecordingCanvasBackend::find_text(std::string_view text) const {
  std::vector<const DrawCommand*> out;
  for (const auto& c : _commands) {
    if (c.kind == DrawKind::TEXT && c.text == text) out.push_back(&c);
  }
  return out;
}

std::vector<const DrawCommand*> RecordingCanvasBackend::find_kind(DrawKind kind) const {
  std::vector<const DrawCommand*> out;
  for (const auto& c : _commands) {
    if (c.kind == kind) out.push_back(&c);
  }
  return out;
}

}  // namespace quorl
