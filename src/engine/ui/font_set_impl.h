// Internal to engine/ui: the ImGui atlas behind FontSet.
#pragma once

#include "engine/ui/font_set.h"

#include <imgui.h>

#include <vector>

namespace quorl {

struct FontSet::Impl {
  static constexpr float BAKE_SIZES[] = {14.0f, 20.0f, 28.0f, 40.0f, 64.0f};
  static constexpr int BAKE_COUNT = sizeof(BAKE_SIZES) / sizeof(BAKE_SIZES[0]);

  struct Face {
    std::vector<unsigned char> ttf;  // kept alive: the atlas does not own it
    bool loaded = false;
    ImFont* baked[BAKE_COUNT] = {};
  };

  ImFontAtlas atlas;
  std::vector<Face> faces;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;

  // The baked font drawn for `size`: the smallest bake at least as large, so
  // glyphs are scaled down rather than up.
  ImFont* font_for(FontId id, float size) const;
};

}  // namespace quorl
