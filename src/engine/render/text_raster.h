// TextRaster: turns a line of text into an RGBA image (glyphs in one colour,
// an outline in another) with stb_truetype and the DejaVu Sans font of the
// system. Without the font file every text renders as an empty image, and
// labels are then not drawn.
#pragma once

#include "engine/mesh/image.h"

#include <string>
#include <vector>

namespace quorl {

class TextRaster {
 public:
  TextRaster();
  ~TextRaster();
  TextRaster(const TextRaster&) = delete;
  TextRaster& operator=(const TextRaster&) = delete;

  bool has_font() const { return _ok; }
  // `px`: font height in pixels; `outline`: outline width in pixels.
  Image render(const std::string& utf8, int px, const Vec4& color, int outline, const Vec4& outline_color) const;

  static constexpr size_t MAX_CHARS = 256;

 private:
  std::vector<uint8_t> _font;
  void* _info = nullptr;  // stbtt_fontinfo
  bool _ok = false;
};

}  // namespace quorl
