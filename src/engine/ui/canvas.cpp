/*
 * Turns drawing calls into screen-space DrawCommands for the back end. Each shape call rejects
 * unusable input, applies the top transform, picks the simplest kind that still describes the
 * result, and computes bounds; _emit then attaches the current clip and drops what cannot be seen.
 * Clips are stored in screen space and transforms as finished products, so only the top of either
 * stack is ever read. Drawing belongs between begin_frame, which sets the size used as the
 * outermost clip, and end_frame.
 */
#include "engine/ui/canvas.h"

#include "engine/ui/triangulate.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr int MAX_POINTS = 1 << 16;
constexpr int MAX_SEGMENTS = 512;

bool finite(float v) { return std::isfinite(v); }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Rect2 bounds_of(std::span<const Vec2> pts, float pad) {
  if (pts.empty()) return {};
  Vec2 lo = pts[0], hi = pts[0];
  for (const Vec2& p : pts) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Rect2::from_corners(lo, hi).grown(pad);
}

int clamp_segments(int s) { return std::clamp(s, 3, MAX_SEGMENTS); }

// Gives segments + 1 points with both ends included, so a full turn repeats its first point at the
// end.
std::vector<Vec2> arc_points(Vec2 c, float r, float a0, float a1, int segments) {
  std::vector<Vec2> pts;
  pts.reserve(static_cast<size_t>(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
    pts.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
  }
  return pts;
}

}  // namespace

int Canvas::auto_segments(float r) {
  // Keeps the chord's distance to the true circle under about 0.3 pixels.
  if (!(r > 0.0f) || !finite(r)) return 12;
  // A chord spanning angle s lies r * (1 - cos(s / 2)) inside the circle; solving that for 0.3
  // gives the step. For r = 100, acos(0.997) is about 0.0775, the step 0.155 and the count 41. The
  // inner max keeps acos in its domain for tiny radii.
  float step = 2.0f * std::acos(std::max(0.0f, 1.0f - 0.3f / r));
  // For a huge radius 0.3 / r is lost in rounding and the step is zero, which must not reach the
  // division below.
  if (!(step > 0.0f)) return MAX_SEGMENTS;
  return std::clamp(static_cast<int>(std::ceil(TAU / step)), 12, 128);
}

void Canvas::begin_frame(Vec2 size) {
  _size = glm::max(finite(size) ? size : Vec2(0.0f), Vec2(0.0f));
  // Entries left by an unmatched push in the last frame are discarded, so they cannot affect this
  // one.
  _clips.clear();
  _xforms.clear();
  _culled = 0;
  _backend.begin_frame(_size);
}

void Canvas::end_frame() {
  _clips.clear();
  _xforms.clear();
  _backend.end_frame();
}

void Canvas::_emit(DrawCommand&& cmd) {
  // Written as a negated test so that a NaN alpha is dropped as well. Transparent commands do not
  // count as culled.
  if (!(cmd.color.a > 0.0f)) return;
  cmd.clip = clip();
  // Only a command wholly outside is dropped here; one that is partly visible goes on with its
  // clip. Bounds must therefore never be smaller than what is drawn, or visible shapes would
  // vanish near the clip's edge.
  if (cmd.clip.empty() || !cmd.bounds.intersects(cmd.clip)) {
    ++_culled;
    return;
  }
  _backend.submit(std::move(cmd));
}

std::vector<Vec2> Canvas::_xform_points(std::span<const Vec2> pts) const {
  std::vector<Vec2> out;
  out.reserve(pts.size());
  const Transform2D& t = transform();
  for (const Vec2& p : pts) out.push_back(t.xform(p));
  return out;
}

std::vector<Vec2> Canvas::_rect_outline_points(const Rect2& r, float rounding) {
  // At most half the shorter side, so neighbouring corners cannot overlap: a 40 by 10 rectangle
  // limits the rounding to 5.
  float rr = std::min({rounding, r.size.x * 0.5f, r.size.y * 0.5f});
  if (!(rr > 0.0f)) return {r.pos, {r.right(), r.top()}, r.end(), {r.left(), r.bottom()}};
  // Each corner is a quarter turn and takes a quarter of the full circle's count: a radius of 100
  // gives 41 / 4 = 10 segments.
  int n = std::max(2, auto_segments(rr) / 4);
  std::vector<Vec2> pts;
  auto corner = [&](Vec2 c, float a0) {
    auto a = arc_points(c, rr, a0, a0 + PI * 0.5f, n);
    pts.insert(pts.end(), a.begin(), a.end());
  };
  // The corners go clockwise on screen from the top right. Each arc starts at the angle where the
  // one before ended, so the straight sides arise just by joining the arcs.
  corner({r.right() - rr, r.top() + rr}, -PI * 0.5f);
  corner({r.right() - rr, r.bottom() - rr}, 0.0f);
  corner({r.left() + rr, r.bottom() - rr}, PI * 0.5f);
  corner({r.left() + rr, r.top() + rr}, PI);
  return pts;
}

void Canvas::rect_filled(const Rect2& r, Color c, float rounding) {
  if (!finite(r.pos) || !finite(r.size) || r.empty()) return;
  rounding = finite(rounding) ? std::max(rounding, 0.0f) : 0.0f;
  const Transform2D& t = transform();
  DrawCommand cmd;
  cmd.color = c;
  // An axis-aligned transform keeps a rectangle a rectangle; under any other one the outline is
  // built in local coordinates and its points are transformed.
  if (t.is_axis_aligned()) {
    cmd.kind = DrawKind::RECT_FILLED;
    cmd.rect = Rect2::from_corners(t.xform(r.pos), t.xform(r.end()));
    // One radius has to serve both axes, so the smaller scale is used: rounding 4 under a scale of
    // 2 by 3 becomes 8.
    cmd.rounding = rounding * std::min(std::fabs(t.x_axis.x), std::fabs(t.y_axis.y));
    cmd.bounds = cmd.rect;
  } else {
    cmd.kind = DrawKind::CONVEX_FILLED;
    cmd.points = _xform_points(_rect_outline_points(r, rounding));
    cmd.bounds = bounds_of(cmd.points, 0.0f);
  }
  _emit(std::move(cmd));
}

void Canvas::rect_outline(const Rect2& r, Color c, float width, float rounding) {
  if (!finite(r.pos) || !finite(r.size) || !finite(width) || !(width > 0.0f)) return;
  rounding = finite(rounding) ? std::max(rounding, 0.0f) : 0.0f;
  const Transform2D& t = transform();
  DrawCommand cmd;
  cmd.color = c;
  cmd.width = width * t.uniform_scale();
  if (t.is_axis_aligned()) {
    cmd.kind = DrawKind::RECT_OUTLINE;
    cmd.rect = Rect2::from_corners(t.xform(r.pos), t.xform(r.end()));
    cmd.rounding = rounding * std::min(std::fabs(t.x_axis.x), std::fabs(t.y_axis.y));
    // Allows for a stroke centred on the edge, with half its width outside.
    cmd.bounds = cmd.rect.grown(cmd.width * 0.5f);
  } else {
    cmd.kind = DrawKind::POLYLINE;
    cmd.closed = true;
    cmd.points = _xform_points(_rect_outline_points(r, rounding));
    cmd.bounds = bounds_of(cmd.points, cmd.width * 0.5f);
  }
  _emit(std::move(cmd));
}

void Canvas::line(Vec2 a, Vec2 b, Color c, float width) {
  if (!finite(a) || !finite(b) || !finite(width) || !(width > 0.0f)) return;
  DrawCommand cmd;
  cmd.kind = DrawKind::LINE;
  cmd.color = c;
  cmd.width = width * transform().uniform_scale();
  const Vec2 pts[2] = {a, b};
  cmd.points = _xform_points(pts);
  // The points of a level or upright line span no area; the padding gives the bounds a thickness
  // to test against the clip.
  cmd.bounds = bounds_of(cmd.points, cmd.width * 0.5f + 1.0f);
  _emit(std::move(cmd));
}

void Canvas::polyline(std::span<const Vec2> points, Color c, float width, bool closed) {
  if (points.size() < 2 || points.size() > MAX_POINTS || !finite(width) || !(width > 0.0f)) return;
  // One bad point drops the whole line, since it would spoil the bounds that culling relies on.
  for (const Vec2& p : points) {
    if (!finite(p)) return;
  }
  DrawCommand cmd;
  cmd.kind = DrawKind::POLYLINE;
  cmd.color = c;
  cmd.closed = closed;
  cmd.width = width * transform().uniform_scale();
  cmd.points = _xform_points(points);
  // Miter joins can reach past half the width at sharp corners.
  cmd.bounds = bounds_of(cmd.points, cmd.width * 2.0f + 1.0f);
  _emit(std::move(cmd));
}

void Canvas::circle_filled(Vec2 center, float radius, Color c, int segments) {
  if (!finite(center) || !finite(radius) || !(radius > 0.0f)) return;
  const Transform2D& t = transform();
  DrawCommand cmd;
  cmd.color = c;
  // A similarity keeps a circle round, so a centre and radius are enough, and a segment count of 0
  // is passed on as it is. Otherwise the circle becomes an ellipse and is sent as points.
  if (t.is_similarity()) {
    cmd.kind = DrawKind::CIRCLE_FILLED;
    cmd.center = t.xform(center);
    cmd.radius = radius * t.uniform_scale();
    cmd.segments = segments > 0 ? clamp_segments(segments) : 0;
    cmd.bounds = Rect2(cmd.center - Vec2(cmd.radius), Vec2(2.0f * cmd.radius));
  } else {
    int n = segments > 0 ? clamp_segments(segments) : auto_segments(radius * t.uniform_scale());
    auto pts = arc_points(center, radius, 0.0f, TAU, n);
    // The point at TAU repeats the first one; without this the polygon would have an edge of no
    // length.
    pts.pop_back();
    cmd.kind = DrawKind::CONVEX_FILLED;
    cmd.points = _xform_points(pts);
    cmd.bounds = bounds_of(cmd.points, 0.0f);
  }
  _emit(std::move(cmd));
}

void Canvas::circle_outline(Vec2 center, float radius, Color c, float width, int segments) {
  if (!finite(center) || !finite(radius) || !(radius > 0.0f) || !finite(width) || !(width > 0.0f)) return;
  const Transform2D& t = transform();
  DrawCommand cmd;
  cmd.color = c;
  cmd.width = width * t.uniform_scale();
  if (t.is_similarity()) {
    cmd.kind = DrawKind::CIRCLE_OUTLINE;
    cmd.center = t.xform(center);
    cmd.radius = radius * t.uniform_scale();
    cmd.segments = segments > 0 ? clamp_segments(segments) : 0;
    cmd.bounds = Rect2(cmd.center - Vec2(cmd.radius), Vec2(2.0f * cmd.radius)).grown(cmd.width * 0.5f);
  } else {
    int n = segments > 0 ? clamp_segments(segments) : auto_segments(radius * t.uniform_scale());
    auto pts = arc_points(center, radius, 0.0f, TAU, n);
    // The repeated end point goes, and `closed` supplies the last edge instead.
    pts.pop_back();
    cmd.kind = DrawKind::POLYLINE;
    cmd.closed = true;
    cmd.points = _xform_points(pts);
    cmd.bounds = bounds_of(cmd.points, cmd.width);
  }
  _emit(std::move(cmd));
}

void Canvas::arc(Vec2 center, float radius, float from, float to, Color c, float width, int segments) {
  if (!finite(center) || !finite(radius) || !(radius > 0.0f) || !finite(from) || !finite(to) || !finite(width) ||
      !(width > 0.0f) || from == to)
    return;
  // Limits the sweep to one full turn while keeping its sign, and so its direction.
  to = from + std::clamp(to - from, -TAU, TAU);
  const Transform2D& t = transform();
  float sr = radius * t.uniform_scale();
  // The automatic count is the full circle's share for this sweep: a quarter turn at screen radius
  // 100 takes 41 / 4, rounded up to 11.
  int n = segments > 0 ? clamp_segments(segments)
                       : std::max(2, static_cast<int>(std::ceil(auto_segments(sr) * std::fabs(to - from) / TAU)));
  DrawCommand cmd;
  cmd.color = c;
  cmd.width = width * t.uniform_scale();
  // Points are kept for every arc: they give the bounds and let a back end
  // draw exactly the segments asked for.
  cmd.points = _xform_points(arc_points(center, radius, from, to, n));
  cmd.bounds = bounds_of(cmd.points, cmd.width + 1.0f);
  // A negative determinant means mirroring, which reverses the direction of turning, so adding
  // t.angle() would give wrong angles. Such arcs, and those under uneven scale, use the
  // transformed points alone.
  if (t.is_similarity() && t.determinant() > 0.0f) {
    cmd.kind = DrawKind::ARC;
    cmd.center = t.xform(center);
    cmd.radius = sr;
    cmd.angle0 = from + t.angle();
    cmd.angle1 = to + t.angle();
    cmd.segments = n;
  } else {
    cmd.kind = DrawKind::POLYLINE;
  }
  _emit(std::move(cmd));
}

void Canvas::arc_filled(Vec2 center, float radius, float from, float to, Color c, int segments) {
  if (!finite(center) || !finite(radius) || !(radius > 0.0f) || !finite(from) || !finite(to) || from == to) return;
  to = from + std::clamp(to - from, -TAU, TAU);
  const Transform2D& t = transform();
  float sr = radius * t.uniform_scale();
  int n = segments > 0 ? clamp_segments(segments)
                       : std::max(2, static_cast<int>(std::ceil(auto_segments(sr) * std::fabs(to - from) / TAU)));
  auto rim = _xform_points(arc_points(center, radius, from, to, n));
  Vec2 sc = t.xform(center);
  DrawCommand cmd;
  cmd.color = c;
  cmd.kind = DrawKind::ARC_FILLED;
  cmd.center = sc;
  cmd.radius = sr;
  cmd.angle0 = from;
  cmd.angle1 = to;
  cmd.segments = n;
  // A fan from the centre fills any slice, even one wider than half a turn.
  cmd.points.reserve(static_cast<size_t>(n) * 3);
  // The rim holds n + 1 points, so rim[i + 1] stays in range on the last step. Each step adds one
  // triangle; 11 segments give 33 points.
  for (int i = 0; i < n; ++i) cmd.points.insert(cmd.points.end(), {sc, rim[i], rim[i + 1]});
  cmd.bounds = bounds_of(cmd.points, 0.0f);
  // The triangles are already in screen space and suffice for any transform. Only when the slice
  // stays circular are the angles turned to match the screen centre and radius.
  if (!(t.is_similarity() && t.determinant() > 0.0f)) cmd.kind = DrawKind::TRIANGLES;
  else {
    cmd.angle0 += t.angle();
    cmd.angle1 += t.angle();
  }
  _emit(std::move(cmd));
}

bool Canvas::polygon_filled(std::span<const Vec2> points, Color c) {
  if (points.size() < 3 || points.size() > MAX_POINTS) return false;
  auto pts = _xform_points(points);
  // Checked after the transform, so values that overflow in it are caught too, before the
  // convexity test and triangulation see them.
  for (const Vec2& p : pts) {
    if (!finite(p)) return false;
  }
  DrawCommand cmd;
  cmd.color = c;
  if (polygon_is_convex(pts)) {
    cmd.kind = DrawKind::CONVEX_FILLED;
    cmd.points = std::move(pts);
  } else {
    auto idx = triangulate_polygon(pts);
    // No triangles means the outline could not be filled; nothing has been emitted yet, so the
    // caller may draw something else.
    if (idx.empty()) return false;
    cmd.kind = DrawKind::TRIANGLES;
    cmd.points.reserve(idx.size());
    // The indices are expanded into plain points, three per triangle, the same layout arc_filled
    // produces.
    for (uint32_t i : idx) cmd.points.push_back(pts[i]);
  }
  cmd.bounds = bounds_of(cmd.points, 0.0f);
  _emit(std::move(cmd));
  // True says the outline could be filled, not that it is visible: _emit may still have culled it.
  return true;
}

void Canvas::image(const ImageHandle& img, const Rect2& dst, Color tint, const Rect2& uv) {
  if (!img || !finite(dst.pos) || !finite(dst.size) || dst.empty() || !finite(uv.pos) || !finite(uv.size)) return;
  DrawCommand cmd;
  cmd.kind = DrawKind::IMAGE;
  cmd.color = tint;
  cmd.image = img;
  cmd.uv = uv;
  const Vec2 corners[4] = {dst.pos, {dst.right(), dst.top()}, dst.end(), {dst.left(), dst.bottom()}};
  cmd.points = _xform_points(corners);
  cmd.bounds = bounds_of(cmd.points, 0.0f);
  // The exact corners, clockwise from the top left before the transform, are in points; rect is
  // only the upright box around them.
  cmd.rect = cmd.bounds;
  _emit(std::move(cmd));
}

Vec2 Canvas::text_size(std::string_view text, float size, FontId font) const {
  return _backend.fonts().text_size(text, size, font);
}

void Canvas::text(Vec2 pos, std::string_view text, float size, Color c, FontId font) {
  if (text.empty() || !finite(pos) || !finite(size) || !(size > 0.0f)) return;
  const Transform2D& t = transform();
  DrawCommand cmd;
  cmd.kind = DrawKind::TEXT;
  cmd.color = c;
  cmd.text = std::string(text);
  cmd.font = font;
  cmd.font_size = size * t.uniform_scale();
  // A transform that scales to zero leaves no size to measure or draw.
  if (!(cmd.font_size > 0.0f)) return;
  // Mirrored text is not turned at all, since the angle alone cannot express a reflection.
  cmd.rotation = t.determinant() > 0.0f ? t.angle() : 0.0f;
  Vec2 origin = t.xform(pos);
  // Measured at the scaled size, because the box is in screen pixels.
  cmd.rect = Rect2(origin, text_size(text, cmd.font_size, font));
  if (cmd.rotation == 0.0f) {
    cmd.bounds = cmd.rect;
  } else {
    // The text turns about its top-left corner. ay is ax turned by a quarter toward +y, so the
    // four corners follow the turned box while rect keeps the unturned size.
    Vec2 ax(std::cos(cmd.rotation), std::sin(cmd.rotation)), ay(-ax.y, ax.x);
    const Vec2 corners[4] = {origin, origin + ax * cmd.rect.size.x, origin + ax * cmd.rect.size.x + ay * cmd.rect.size.y,
                             origin + ay * cmd.rect.size.y};
    cmd.bounds = bounds_of(corners, 0.0f);
  }
  _emit(std::move(cmd));
}

Rect2 Canvas::text_in_box(const Rect2& box, std::string_view text, float size, Color c, HAlign h, VAlign v,
                          FontId font) {
  if (!finite(size) || !(size > 0.0f)) return {box.pos, {0, 0}};
  std::vector<std::string_view> lines;
  for (size_t start = 0;;) {
    size_t nl = text.find('\n', start);
    // Every newline starts another line, even at the end: "a\n" gives two lines, the second empty.
    // Empty text gives one empty line, so total_h is at least one line height.
    lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  float lh = fonts().line_height(size, font);
  float total_h = lh * static_cast<float>(lines.size());
  float y = box.top();
  // The offset may be negative: 30 pixels of text in a box 20 high start 5 above its top and end 5
  // below its bottom.
  if (v == VAlign::MIDDLE) y += (box.size.y - total_h) * 0.5f;
  if (v == VAlign::BOTTOM) y += box.size.y - total_h;
  Rect2 covered{{box.center().x, y}, {0.0f, total_h}};
  for (std::string_view l : lines) {
    float w = text_size(l, size, font).x;
    float x = box.left();
    if (h == HAlign::CENTER) x += (box.size.x - w) * 0.5f;
    if (h == HAlign::RIGHT) x += box.size.x - w;
    this->text({x, y}, l, size, c, font);
    covered = covered.merged(Rect2{{x, y}, {w, lh}});
    y += lh;
  }
  return covered;
}

Rect2 Canvas::text_fitted(const Rect2& box, std::string_view text, float size, Color c, HAlign h, VAlign v,
                          FontId font, float min_scale) {
  if (!finite(size) || !(size > 0.0f)) return {box.pos, {0, 0}};
  const float room = std::max(0.0f, box.size.x);
  const float w = text_size(text, size, font).x;
  if (w <= room) return text_in_box(box, text, size, c, h, v, font);
  // Here w exceeds room, which is at least 0, so the division is sound. Text 200 wide in a room of
  // 100 asks for 0.5; with min_scale 0.6 it stays about 120 wide and must be cut below.
  size *= std::max(min_scale, room / w);
  // Measured again, since min_scale may have won and widths need not follow the size exactly.
  if (text_size(text, size, font).x <= room) return text_in_box(box, text, size, c, h, v, font);
  std::string cut(text);
  while (!cut.empty()) {
    // Back off one whole UTF-8 character.
    while (!cut.empty()) {
      const auto b = static_cast<unsigned char>(cut.back());
      cut.pop_back();
      // Continuation bytes have the bits 10xxxxxx, so removal goes on until a lead byte or an
      // ASCII byte is gone. A three-byte character thus loses all three bytes and no broken
      // sequence is measured or drawn.
      if ((b & 0xC0) != 0x80) break;
    }
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    // Once cut is empty the dots are still tried alone, before the outer loop ends.
    const std::string shown = cut + "...";
    if (text_size(shown, size, font).x <= room) return text_in_box(box, shown, size, c, h, v, font);
  }
  // Not even the dots fit: nothing is drawn and the box covered is empty.
  return {box.pos, {0, 0}};
}

void Canvas::push_clip(const Rect2& r) {
  const Vec2 corners[4] = {r.pos, {r.right(), r.top()}, r.end(), {r.left(), r.bottom()}};
  // A turned rectangle is clipped by the upright box around its corners, which can let through
  // more than the rectangle itself.
  Rect2 screen = bounds_of(_xform_points(corners), 0.0f);
  // A clip that cannot be computed becomes a zero rectangle instead of passing NaN or infinity to
  // the clips nested in it.
  if (!finite(screen.pos) || !finite(screen.size)) screen = {};
  // The finished intersection is stored, so pop_clip restores the outer clip just by dropping the
  // top.
  _clips.push_back(screen.intersection(clip()));
}

void Canvas::pop_clip() {
  if (!_clips.empty()) _clips.pop_back();
}

void Canvas::push_transform() { _xforms.push_back(transform()); }
// The new transform goes on the right, so it acts on local coordinates before the enclosing ones
// do.
void Canvas::push_transform(const Transform2D& t) { _xforms.push_back(transform() * t); }
void Canvas::pop_transform() {
  if (!_xforms.empty()) _xforms.pop_back();
}

void Canvas::translate(Vec2 by) {
  // With nothing pushed, the change gets an entry of its own; it lasts until a pop or the end of
  // the frame and leaves _identity untouched.
  if (_xforms.empty()) _xforms.push_back({});
  _xforms.back() = _xforms.back() * Transform2D::translation(by);
}
void Canvas::scale(Vec2 by) {
  if (_xforms.empty()) _xforms.push_back({});
  _xforms.back() = _xforms.back() * Transform2D::scaling(by);
}
void Canvas::rotate(float radians) {
  if (_xforms.empty()) _xforms.push_back({});
  _xforms.back() = _xforms.back() * Transform2D::rotation(radians);
}

}  // namespace quorl
