// The fonts every canvas back end shares: a glyph atlas built on the CPU at
// a few pixel sizes per face. Text is measured here, so the recording and the
// GL back end agree on every size. Faces default to DejaVu Sans and DejaVu
// Sans Bold; when a file is missing or unreadable that face falls back to the
// built-in bitmap font.
#pragma once

#include "engine/math/math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

using FontId = int;
inline constexpr FontId FONT_REGULAR = 0;
inline constexpr FontId FONT_BOLD = 1;

struct FontFace {
  std::string path;            // TrueType file; empty means the built-in font
  float extra_spacing = 0.0f;  // added to every advance, in pixels at size 1x the bake size
};

class FontSet {
 public:
  static constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  // set-up: faces are FontIds in order; the default set is regular and bold.
  FontSet();
  explicit FontSet(std::vector<FontFace> faces);
  ~FontSet();
  // The default set, built on first use and shared by the process.
  static const FontSet& default_set();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // queries
  int face_count() const;
  // Whether the face came from its TrueType file (false: built-in font).
  bool face_loaded(FontId id) const;
  // Size of the text's box at `size` pixels; lines split at '\n'.
  Vec2 text_size(std::string_view text, float size, FontId font = FONT_REGULAR) const;
  // Height of one line at `size`.
  float line_height(float size, FontId font = FONT_REGULAR) const;
  // Splits `text` into lines no wider than `width` at spaces (a word wider than
  // the width gets its own line); explicit newlines are kept.
  std::vector<std::string> wrap(std::string_view text, float size, float width, FontId font = FONT_REGULAR) const;

  // For the GL back end: the atlas as RGBA8 pixels.
  void atlas_pixels(const unsigned char** rgba, int* width, int* height) const;

  struct Impl;
  Impl& impl() const { return *_impl; }

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace quorl
