// Immediate 2D drawing: shapes, images and text, with a clip stack and a
// transform stack. Everything is redrawn each frame; the canvas keeps no
// state between frames beyond its back end's caches. Coordinates are pixels,
// y down, angles in radians turning from +x toward +y.
//
// Primitives are converted to screen space here (a rotated rectangle becomes
// a polygon, a circle under uneven scale an ellipse outline) and culled when
// they fall wholly outside the current clip, so every back end draws the
// same thing.
#pragma once

#include "engine/ui/canvas_backend.h"
#include "engine/ui/transform2d.h"

#include <span>
#include <string_view>
#include <vector>

namespace quorl {

enum class HAlign { LEFT, CENTER, RIGHT };
enum class VAlign { TOP, MIDDLE, BOTTOM };

class Canvas {
 public:
  explicit Canvas(CanvasBackend& backend) : _backend(backend) {}

  // frame
  void begin_frame(Vec2 size);
  void end_frame();
  Vec2 size() const { return _size; }
  // Primitives dropped this frame because they lay outside the clip.
  int culled_count() const { return _culled; }

  // shapes
  void rect_filled(const Rect2& r, Color c, float rounding = 0.0f);
  void rect_outline(const Rect2& r, Color c, float width = 1.0f, float rounding = 0.0f);
  void line(Vec2 a, Vec2 b, Color c, float width = 1.0f);
  void polyline(std::span<const Vec2> points, Color c, float width = 1.0f, bool closed = false);
  // `segments` 0 picks a count from the radius.
  void circle_filled(Vec2 center, float radius, Color c, int segments = 0);
  void circle_outline(Vec2 center, float radius, Color c, float width = 1.0f, int segments = 0);
  void arc(Vec2 center, float radius, float from, float to, Color c, float width = 1.0f, int segments = 0);
  // Pie slice between the two angles.
  void arc_filled(Vec2 center, float radius, float from, float to, Color c, int segments = 0);
  // Any simple outline, convex or not. False (and nothing drawn) when it
  // can't be filled: fewer than three points, no area, crossing edges.
  bool polygon_filled(std::span<const Vec2> points, Color c);

  // images: `uv` selects the part of the image, in 0..1
  void image(const ImageHandle& img, const Rect2& dst, Color tint = WHITE, const Rect2& uv = {0, 0, 1, 1});

  // text: `pos` is the top-left of the text's box
  void text(Vec2 pos, std::string_view text, float size, Color c, FontId font = FONT_REGULAR);
  // Aligns each line of `text` inside `box`; returns the box the text covers.
  Rect2 text_in_box(const Rect2& box, std::string_view text, float size, Color c, HAlign h = HAlign::LEFT,
                    VAlign v = VAlign::TOP, FontId font = FONT_REGULAR);
  // One line kept inside `box`'s width: drawn smaller, down to
  // `min_scale` of `size`, and beyond that cut with "..." at the end.
  Rect2 text_fitted(const Rect2& box, std::string_view text, float size, Color c, HAlign h = HAlign::LEFT,
                    VAlign v = VAlign::MIDDLE, FontId font = FONT_REGULAR, float min_scale = 0.6f);
  Vec2 text_size(std::string_view text, float size, FontId font = FONT_REGULAR) const;
  const FontSet& fonts() const { return _backend.fonts(); }

  // clip: `r` in current coordinates; the clip is the screen box of it,
  // narrowed by the clip already in force
  void push_clip(const Rect2& r);
  void pop_clip();
  Rect2 clip() const { return _clips.empty() ? Rect2{{0, 0}, _size} : _clips.back(); }

  // transforms: each call changes the top of the stack; push/pop save it
  void push_transform();
  void push_transform(const Transform2D& t);
  void pop_transform();
  void translate(Vec2 by);
  void scale(Vec2 by);
  void rotate(float radians);
  const Transform2D& transform() const { return _xforms.empty() ? _identity : _xforms.back(); }

  // Segment count for a full circle of screen radius `r`.
  static int auto_segments(float r);

 private:
  void _emit(DrawCommand&& cmd);
  std::vector<Vec2> _xform_points(std::span<const Vec2> pts) const;
  static std::vector<Vec2> _rect_outline_points(const Rect2& r, float rounding);

  CanvasBackend& _backend;
  Vec2 _size{0.0f};
  std::vector<Rect2> _clips;
  std::vector<Transform2D> _xforms;
  Transform2D _identity;
  int _culled = 0;
};

}  // namespace quorl
