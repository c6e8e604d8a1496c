// One canvas primitive in screen pixels, after the canvas applied its
// transform. Back ends draw these; the recording back end keeps them for tests.
#pragma once

#include "engine/math/math.h"
#include "engine/ui/canvas_image.h"
#include "engine/ui/color.h"
#include "engine/ui/font_set.h"
#include "engine/ui/rect2.h"

#include <string>
#include <vector>

namespace quorl {

enum class DrawKind {
  RECT_FILLED,     // rect, rounding
  RECT_OUTLINE,    // rect, rounding, width
  LINE,            // points[0..1], width
  POLYLINE,        // points, width, closed
  CIRCLE_FILLED,   // center, radius, segments
  CIRCLE_OUTLINE,  // center, radius, segments, width
  ARC,             // center, radius, angle0..angle1, segments, width
  ARC_FILLED,      // pie slice: center, radius, angle0..angle1, segments
  CONVEX_FILLED,   // points (a convex outline)
  TRIANGLES,       // points, three per triangle (a concave outline, cut up)
  IMAGE,           // points = four corners (top-left, top-right, bottom-right, bottom-left), uv, image
  TEXT,            // text at rect.pos (top-left of its box), font, font_size, rotation about rect.pos
};

struct DrawCommand {
  DrawKind kind = DrawKind::RECT_FILLED;
  Color color;
  Rect2 rect;                // the rectangle, or the text's box
  std::vector<Vec2> points;  // outline, triangles or image corners
  Vec2 center{0.0f};
  float radius = 0.0f;
  float angle0 = 0.0f;
  float angle1 = 0.0f;
  int segments = 0;          // 0: chosen from the radius
  float width = 1.0f;        // stroke width
  float rounding = 0.0f;
  bool closed = false;
  std::string text;
  FontId font = FONT_REGULAR;
  float font_size = 0.0f;
  float rotation = 0.0f;     // text only, radians
  ImageHandle image;
  Rect2 uv{0.0f, 0.0f, 1.0f, 1.0f};
  Rect2 clip;                // scissor in screen pixels
  Rect2 bounds;              // what the primitive covers, strokes included
};

}  // namespace quorl
