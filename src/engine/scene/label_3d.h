// Label3D: a line of text drawn in the 3D world (name tags, markers).
#pragma once

#include "engine/mesh/revision.h"
#include "engine/scene/node3d.h"

#include <cstdint>
#include <string>

namespace quorl {

struct LabelData {
  enum class Billboard : uint8_t { DISABLED, ENABLED, Y_ONLY };

  std::string text;             // UTF-8
  int font_size = 32;           // pixels of the font raster
  float pixel_size = 0.005f;    // metres per pixel
  Vec4 color{1.0f};
  int outline_size = 12;        // pixels, 0: none
  Vec4 outline_color{0.0f, 0.0f, 0.0f, 1.0f};
  Billboard billboard = Billboard::ENABLED;
  bool no_depth_test = false;   // draw through walls
  bool fixed_size = false;      // same size on screen at any distance
  uint32_t layers = 1;
};

class Label3D : public Node3D {
 public:
  explicit Label3D(std::string name = "Label3D") : Node3D(std::move(name)) {}

  const LabelData& label() const { return _data; }
  LabelData& edit() {
    _revision = next_revision();
    return _data;
  }
  uint64_t revision() const { return _revision; }
  void set_text(std::string text) { edit().text = std::move(text); }
  const std::string& text() const { return _data.text; }

 private:
  LabelData _data;
  uint64_t _revision = next_revision();
};

}  // namespace quorl
