// Gfx: the single authority on how much the renderer is asked to do. It turns
// the setting "quality" into a level (LOW .. ULTRA) capped by the renderer in
// use, answers the gates every drawing part asks (`hd`, `ultra`), fills the
// renderer-wide and per-view settings of a level, excludes moving objects
// from global illumination and loads optional high-detail textures.
//
// Every gate comes in two forms: one on an explicit `GfxInputs` (pure; what
// the tests use) and one that reads the live inputs: "quality" of
// G::settings, G::server_mode, the run arguments "aniso" and "fast", and the
// platform facts set once at start-up with `set_platform`.
#pragma once

#include "engine/core/value.h"
#include "engine/mesh/image.h"
#include "engine/scene/rendering_settings.h"
#include "engine/scene/viewport_settings.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorl {

class Node;

// What the gates depend on.
struct GfxInputs {
  RendererKind renderer = RendererKind::FORWARD_PLUS;
  bool server_process = false;  // the dedicated server process
  bool has_display = true;
  Value quality = Value(3);     // the setting as stored; any kind
  std::optional<std::string> aniso;  // run argument, when given
  bool fast = false;                 // run argument given (any value)
};

class Gfx {
 public:
  using QualityLevel = int;
  static constexpr QualityLevel LOW = 0, MEDIUM = 1, HIGH = 2, ULTRA = 3;
  static constexpr std::array<const char*, 4> NAMES = {"LOW", "MEDIUM", "HIGH", "ULTRA"};
  // Directional atlas of a reduced renderer, at every level.
  static constexpr int REDUCED_DIRECTIONAL_SHADOW = 2048;

  // --- platform facts (once, at start-up; a server never renders)
  static void set_platform(RendererKind renderer, bool has_display);
  static RendererKind renderer();
  // Receives the renderer-wide row whenever `apply_global` pushes one.
  static void set_global_sink(std::function<void(const RenderingSettings&)> sink);
  // Folder that holds "shaders/" and "ultra/"; relative texture paths start there.
  static void set_asset_root(std::filesystem::path root);
  static const std::filesystem::path& asset_root();
  // The live inputs (G and the platform facts).
  static GfxInputs inputs();

  // --- gates
  static bool forward_plus(const GfxInputs& in) { return in.renderer == RendererKind::FORWARD_PLUS; }
  static QualityLevel max_level(const GfxInputs& in) { return forward_plus(in) ? ULTRA : HIGH; }
  // The setting as a whole number clamped to LOW .. max_level. A value that is
  // not a finite number is clamped first: +inf to the top, -inf to LOW, NaN
  // and non-numbers other than text count as the default 3; text is read as
  // a number (not a number: 0).
  static QualityLevel level(const GfxInputs& in);
  static bool hd(const GfxInputs& in) { return forward_plus(in) && level(in) >= HIGH && !in.server_process; }
  static bool ultra(const GfxInputs& in) { return forward_plus(in) && level(in) == ULTRA && !in.server_process; }

  static bool forward_plus() { return forward_plus(inputs()); }
  static QualityLevel max_level() { return max_level(inputs()); }
  static QualityLevel level() { return level(inputs()); }
  static bool hd() { return hd(inputs()); }
  static bool ultra() { return ultra(inputs()); }

  // --- renderer settings
  // The renderer-wide row of a level (clamped to 0 .. 3) on this renderer.
  static RenderingSettings global_row(QualityLevel q, RendererKind renderer);
  // Pushes the row of level() to the sink unless it was the last one pushed,
  // in a dedicated server process, or without a display. True when it pushed.
  static bool apply_global(const GfxInputs& in);
  static bool apply_global() { return apply_global(inputs()); }
  // Applies the per-view row of level() and the run arguments to one view.
  static void setup_viewport(const GfxInputs& in, ViewportSettings& view);
  static void setup_viewport(ViewportSettings& view) { setup_viewport(inputs(), view); }
  // The last level pushed (-2 before the first push).
  static int applied() { return _applied; }
  // Forgets the last push so the next apply_global pushes (tests only).
  static void reset_applied_for_test() { _applied = -2; }

  // --- services for model builders
  // Gives every drawable object at or below `object` the GI mode "disabled".
  static void dynamic(Node* object);
  // The image at the path (relative paths start at asset_root) when the file
  // exists and decodes (WebP, PNG, JPEG), else nothing; never logs.
  static ImageRef load_tex(const std::filesystem::path& path);

  // --- tables (index = level, full renderer)
  static const std::array<RenderingSettings, 4>& global_rows();
  static const std::array<ViewportSettings, 4>& view_rows();

 private:
  static int _applied;
};

}  // namespace quorl
