// Per-view settings as data (the window's own view or a player's off-screen
// view): anti-aliasing, texture filtering, the positional shadow atlas and
// level-of-detail. A view keeps one and the renderer applies all of it.
#pragma once

#include <cstdint>

namespace quorl {

struct ViewportSettings {
  enum class Msaa : uint8_t { OFF, X2, X4, X8 };
  // Anisotropic filtering level: 0 off, 1 2x, 2 4x, 3 8x, 4 16x.
  enum class Anisotropy : uint8_t { OFF, X2, X4, X8, X16 };

  Msaa msaa_3d = Msaa::OFF;
  bool taa = false;
  bool smaa = false;   // screen-space anti-aliasing
  bool debanding = false;
  Anisotropy anisotropy = Anisotropy::X4;
  int positional_shadow_atlas_size = 2048;  // omni and spot shadows, pixels
  bool positional_shadow_16_bits = true;
  float mesh_lod_threshold = 1.0f;  // 0: always full detail
  float texture_mipmap_bias = 0.0f;
  float scale_3d = 1.0f;  // render scale of the 3D picture

  bool operator==(const ViewportSettings&) const = default;
};

}  // namespace quorl
