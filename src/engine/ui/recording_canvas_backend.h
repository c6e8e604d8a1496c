// Canvas back end that keeps the frame's commands instead of drawing them,
// so tests can check what a HUD or a menu drew without a window.
#pragma once

#include "engine/ui/canvas_backend.h"

#include <string_view>
#include <vector>

namespace quorl {

class RecordingCanvasBackend final : public CanvasBackend {
 public:
  explicit RecordingCanvasBackend(const FontSet& fonts) : _fonts(fonts) {}

  const FontSet& fonts() const override { return _fonts; }
  void begin_frame(Vec2 size) override;
  void submit(DrawCommand&& cmd) override { _commands.push_back(std::move(cmd)); }
  void end_frame() override { ++_frames_ended; }

  // queries: the commands since the last begin_frame
  const std::vector<DrawCommand>& commands() const { return _commands; }
  Vec2 frame_size() const { return _size; }
  int frames_ended() const { return _frames_ended; }
  // Text commands whose text equals `text`.
  std::vector<const DrawCommand*> find_text(std::string_view text) const;
  std::vector<const DrawCommand*> find_kind(DrawKind kind) const;

 private:
  const FontSet& _fonts;
  std::vector<DrawCommand> _commands;
  Vec2 _size{0.0f};
  int _frames_ended = 0;
};

}  // namespace quorl
