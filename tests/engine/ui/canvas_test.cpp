/*
 * Draws through a Canvas into a recording back end and inspects the resulting commands, so
 * geometry, clipping and culling are checked without a screen. Shapes pass through the current
 * transform and clip before they are recorded, which is why expected values are in screen
 * coordinates. The font tests measure and wrap text directly on a FontSet, and the triangulation
 * tests call the polygon splitter alone. Polygon results are judged by summed triangle area, since
 * the order of the triangles is not fixed by the tests.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/recording_canvas_backend.h"
#include "engine/ui/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorl {
namespace {

// Gives each test a fresh canvas with a 1280 by 720 frame already begun. The recorder is declared
// before the canvas because members are built in that order and the canvas needs it.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { canvas.begin_frame({1280, 720}); }
  const std::vector<DrawCommand>& cmds() const { return rec.commands(); }

  RecordingCanvasBackend rec{FontSet::default_set()};
  Canvas canvas{rec};
};

// Adds the absolute area of each three points; polygon_signed_area2 gives twice the area, hence
// the half. Taking absolute values makes overlapping triangles add up instead of cancelling, so a
// sum equal to the polygon's own area rules out overlaps as well as gaps. Writing the bound as i +
// 2 keeps an empty list from wrapping the unsigned size.
float triangles_area(const std::vector<Vec2>& pts) {
  float a = 0.0f;
  for (size_t i = 0; i + 2 < pts.size(); i += 3) {
    const Vec2 t[3] = {pts[i], pts[i + 1], pts[i + 2]};
    a += std::fabs(polygon_signed_area2(t)) * 0.5f;
  }
  return a;
}

TEST(FontSetTest, DejaVuLoadsAndMeasuresSensibly) {
  const FontSet& f = FontSet::default_set();
  ASSERT_EQ(f.face_count(), 2);
  EXPECT_TRUE(f.face_loaded(FONT_REGULAR));
  EXPECT_TRUE(f.face_loaded(FONT_BOLD));
  Vec2 one = f.text_size("W", 18);
  Vec2 two = f.text_size("WW", 18);
  EXPECT_GT(one.x, 5.0f);
  EXPECT_NEAR(two.x, 2.0f * one.x, 1.0f);
  EXPECT_FLOAT_EQ(one.y, 18.0f);
  // Twice the size, about twice the width (different bakes may differ a little).
  EXPECT_NEAR(f.text_size("Hello world", 36).x, 2.0f * f.text_size("Hello world", 18).x, 4.0f);
  EXPECT_GT(f.text_size("Bold text", 18, FONT_BOLD).x, f.text_size("Bold text", 18, FONT_REGULAR).x);
  EXPECT_FLOAT_EQ(f.text_size("", 18).x, 0.0f);
  EXPECT_FLOAT_EQ(f.text_size("a\nb", 20).y, 40.0f);
  // A size that is not a number measures as zero width, so layout code is not handed a NaN.
  EXPECT_FLOAT_EQ(f.text_size("abc", std::numeric_limits<float>::quiet_NaN()).x, 0.0f);
}

TEST(FontSetTest, MissingFileFallsBackToBuiltInFont) {
  FontSet f({{"/nonexistent/font.ttf", 0.0f}});
  EXPECT_FALSE(f.face_loaded(FONT_REGULAR));
  EXPECT_GT(f.text_size("abc", 18).x, 0.0f);
  // A file that is not a font at all.
  FontSet g({{QUORL_SOURCE_DIR "/CMakeLists.txt", 0.0f}});
  EXPECT_GT(g.text_size("abc", 18).x, 0.0f);
}

TEST(FontSetTest, WrapKeepsLinesWithinWidth) {
  const FontSet& f = FontSet::default_set();
  std::string text = "the quick brown fox jumps over the lazy dog";
  // One pixel of slack keeps rounding from pushing the third word onto the next line.
  float width = f.text_size("the quick brown", 16).x + 1.0f;
  auto lines = f.wrap(text, 16, width);
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(f.text_size(l, 16).x, width) << l;
    // Joining the lines with single spaces must give back the input, which shows that a break
    // consumes one space and loses no word.
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, text);
  // The empty line between the two newlines counts as a line of its own.
  EXPECT_EQ(f.wrap("a\n\nb", 16, 1000).size(), 3u);
  // A word longer than the width stays whole on its own line.
  EXPECT_EQ(f.wrap("x incomprehensibilities y", 16, 10).size(), 3u);
}

TEST_F(CanvasTest, TextMeasuredLikeTheFontSet) {
  EXPECT_EQ(canvas.text_size("Score 12", 19), FontSet::default_set().text_size("Score 12", 19));
  canvas.text({10, 20}, "Score 12", 19, WHITE);
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].kind, DrawKind::TEXT);
  EXPECT_EQ(cmds()[0].rect, Rect2(Vec2(10, 20), canvas.text_size("Score 12", 19)));
}

TEST_F(CanvasTest, TextAlignmentInBox) {
  const Rect2 box{100, 50, 400, 80};
  const Vec2 ts = canvas.text_size("VICTORY", 30);
  // The box spans x 100 to 500 and y 50 to 130 with its centre at (300, 90). The expected point is
  // the text's top left, so right alignment gives 500 less the text width.
  struct Case {
    HAlign h;
    VAlign v;
    Vec2 expect;
  } cases[] = {
      {HAlign::LEFT, VAlign::TOP, {100, 50}},
      {HAlign::CENTER, VAlign::MIDDLE, {300 - ts.x / 2, 90 - ts.y / 2}},
      {HAlign::RIGHT, VAlign::BOTTOM, {500 - ts.x, 130 - ts.y}},
      {HAlign::CENTER, VAlign::TOP, {300 - ts.x / 2, 50}},
      {HAlign::RIGHT, VAlign::MIDDLE, {500 - ts.x, 90 - ts.y / 2}},
  };
  for (const auto& c : cases) {
    // Beginning a frame clears the previous case's command, so index 0 is this case's text.
    canvas.begin_frame({1280, 720});
    canvas.text_in_box(box, "VICTORY", 30, WHITE, c.h, c.v);
    ASSERT_EQ(cmds().size(), 1u);
    EXPECT_NEAR(cmds()[0].rect.pos.x, c.expect.x, 1e-3f) << int(c.h) << "," << int(c.v);
    EXPECT_NEAR(cmds()[0].rect.pos.y, c.expect.y, 1e-3f) << int(c.h) << "," << int(c.v);
  }
  // Centred: the text's box has the box's centre.
  canvas.begin_frame({1280, 720});
  canvas.text_in_box(box, "VICTORY", 30, WHITE, HAlign::CENTER, VAlign::MIDDLE);
  EXPECT_NEAR(cmds()[0].rect.center().x, box.center().x, 1e-3f);
  EXPECT_NEAR(cmds()[0].rect.center().y, box.center().y, 1e-3f);
}

TEST_F(CanvasTest, MultiLineTextAlignsEachLine) {
  canvas.text_in_box({0, 0, 300, 100}, "A\nwider line", 20, WHITE, HAlign::CENTER, VAlign::MIDDLE);
  ASSERT_EQ(cmds().size(), 2u);
  EXPECT_NEAR(cmds()[0].rect.center().x, 150.0f, 1e-3f);
  EXPECT_NEAR(cmds()[1].rect.center().x, 150.0f, 1e-3f);
  // Two lines of 20 make a block 40 tall; (100 - 40) / 2 puts its top at 30, and the second line
  // follows at 50.
  EXPECT_FLOAT_EQ(cmds()[0].rect.pos.y, 30.0f);
  EXPECT_FLOAT_EQ(cmds()[1].rect.pos.y, 50.0f);
}

TEST_F(CanvasTest, ClipCullsWhatLiesOutside) {
  canvas.push_clip({100, 100, 200, 200});
  canvas.rect_filled({400, 400, 50, 50}, WHITE);     // wholly outside
  canvas.rect_filled({250, 250, 100, 100}, WHITE);   // partly inside
  canvas.text({500, 120}, "away", 18, WHITE);        // outside to the right
  canvas.circle_filled({90, 150}, 5, WHITE);         // left of the clip by 5 px
  canvas.line({0, 150}, {99, 150}, WHITE, 2.0f);      // ends before the clip, width reaches in
  canvas.pop_clip();
  canvas.rect_filled({400, 400, 50, 50}, WHITE);     // after the pop: drawn
  ASSERT_EQ(cmds().size(), 3u);
  // The first rectangle, the text and the circle are culled. The circle reaches x = 95, short of
  // the clip's edge at 100.
  EXPECT_EQ(canvas.culled_count(), 3);
  // A partly visible shape is recorded uncut; the clip stored beside it is what limits it.
  EXPECT_EQ(cmds()[0].rect, Rect2(250, 250, 100, 100));
  EXPECT_EQ(cmds()[0].clip, Rect2(100, 100, 200, 200));
  EXPECT_EQ(cmds()[1].kind, DrawKind::LINE);
  EXPECT_EQ(cmds()[2].clip, Rect2(0, 0, 1280, 720));
}

TEST_F(CanvasTest, NestedClipsIntersectAndFollowTheTransform) {
  canvas.push_clip({0, 0, 300, 300});
  canvas.push_clip({200, 200, 300, 300});
  canvas.rect_filled({210, 210, 10, 10}, WHITE);
  canvas.push_clip({500, 500, 10, 10});  // disjoint: nothing can show
  canvas.rect_filled({0, 0, 1280, 720}, WHITE);
  canvas.pop_clip();
  canvas.pop_clip();
  canvas.pop_clip();
  canvas.push_transform(Transform2D::translation({50, 60}));
  canvas.push_clip({0, 0, 10, 10});
  // A pushed clip is given in local coordinates and stored on screen, so the origin lands at (50,
  // 60).
  EXPECT_EQ(canvas.clip(), Rect2(50, 60, 10, 10));
  ASSERT_EQ(cmds().size(), 1u);
  // The spans 0 to 300 and 200 to 500 overlap in 200 to 300 on both axes.
  EXPECT_EQ(cmds()[0].clip, Rect2(200, 200, 100, 100));
  EXPECT_EQ(canvas.culled_count(), 1);
}

TEST_F(CanvasTest, TransformsMapShapesToScreen) {
  canvas.push_transform();
  // The call made last applies to points first: (10, 10) scales to (20, 20) and then moves to
  // (120, 70). Scaling before translating would double the offset too.
  canvas.translate({100, 50});
  canvas.scale({2, 2});
  canvas.rect_filled({10, 10, 20, 5}, WHITE, 2.0f);
  canvas.circle_outline({0, 0}, 10, WHITE, 1.5f, 24);
  canvas.text({0, 0}, "x", 10, WHITE);
  canvas.pop_transform();
  canvas.rect_filled({10, 10, 20, 5}, WHITE);
  ASSERT_EQ(cmds().size(), 4u);
  EXPECT_EQ(cmds()[0].rect, Rect2(120, 70, 40, 10));
  // Lengths such as rounding, radius, line width and font size take the scale as well, while the
  // segment count below stays as asked.
  EXPECT_FLOAT_EQ(cmds()[0].rounding, 4.0f);
  EXPECT_EQ(cmds()[1].kind, DrawKind::CIRCLE_OUTLINE);
  EXPECT_EQ(cmds()[1].center, Vec2(100, 50));
  EXPECT_FLOAT_EQ(cmds()[1].radius, 20.0f);
  EXPECT_FLOAT_EQ(cmds()[1].width, 3.0f);
  EXPECT_EQ(cmds()[1].segments, 24);
  EXPECT_FLOAT_EQ(cmds()[2].font_size, 20.0f);
  EXPECT_EQ(cmds()[3].rect, Rect2(10, 10, 20, 5));
}

TEST_F(CanvasTest, RotationTurnsRectsIntoPolygons) {
  // The right-hand factor acts first, so shapes turn about their own origin and are then moved.
  canvas.push_transform(Transform2D::translation({100, 100}) * Transform2D::rotation(PI / 2));
  canvas.rect_filled({0, 0, 20, 10}, WHITE);
  canvas.arc({0, 0}, 10, 0, PI / 2, WHITE, 2.0f, 8);
  canvas.pop_transform();
  ASSERT_EQ(cmds().size(), 2u);
  ASSERT_EQ(cmds()[0].kind, DrawKind::CONVEX_FILLED);
  ASSERT_EQ(cmds()[0].points.size(), 4u);
  // (20, 0) turns a quarter to (0, 20), then moves by (100, 100).
  EXPECT_NEAR(cmds()[0].points[1].x, 100.0f, 1e-4f);
  EXPECT_NEAR(cmds()[0].points[1].y, 120.0f, 1e-4f);
  // The corner (0, 10) turns to (-10, 0), which becomes the left edge at 90.
  EXPECT_NEAR(cmds()[0].bounds.pos.x, 90.0f, 1e-4f);
  EXPECT_EQ(cmds()[1].kind, DrawKind::ARC);
  // The rotation is added to the arc's own start angle of 0.
  EXPECT_NEAR(cmds()[1].angle0, PI / 2, 1e-5f);
  // Eight segments need nine points, as both ends of an open arc are kept.
  EXPECT_EQ(cmds()[1].points.size(), 9u);
}

TEST_F(CanvasTest, UnevenScaleMakesCirclesEllipses) {
  // Unequal factors leave no single radius to record, so the circle becomes a 16-point polygon
  // about 40 wide and 20 high.
  canvas.push_transform(Transform2D::scaling({2, 1}));
  canvas.circle_filled({50, 50}, 10, WHITE, 16);
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].kind, DrawKind::CONVEX_FILLED);
  EXPECT_EQ(cmds()[0].points.size(), 16u);
  EXPECT_NEAR(cmds()[0].bounds.size.x, 40.0f, 0.1f);
  EXPECT_NEAR(cmds()[0].bounds.size.y, 20.0f, 0.5f);
}

TEST_F(CanvasTest, PolygonsConvexAndConcave) {
  const Vec2 tri[] = {{0, 0}, {10, 0}, {0, 10}};
  const Vec2 ell[] = {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}};  // area 500
  // The edges from (0, 0) to (10, 10) and from (10, 0) to (0, 10) cross, so this outline is
  // refused and records nothing.
  const Vec2 bow[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  EXPECT_TRUE(canvas.polygon_filled(tri, WHITE));
  EXPECT_TRUE(canvas.polygon_filled(ell, WHITE));
  EXPECT_FALSE(canvas.polygon_filled(bow, WHITE));
  ASSERT_EQ(cmds().size(), 2u);
  EXPECT_EQ(cmds()[0].kind, DrawKind::CONVEX_FILLED);
  EXPECT_EQ(cmds()[1].kind, DrawKind::TRIANGLES);
  // Six corners give 6 - 2 = 4 triangles of three points.
  EXPECT_EQ(cmds()[1].points.size(), 12u);
  EXPECT_NEAR(triangles_area(cmds()[1].points), 500.0f, 1e-3f);
}

TEST_F(CanvasTest, PieSliceWiderThanHalfATurnIsAFan) {
  canvas.arc_filled({100, 100}, 50, 0, 1.5f * PI, WHITE, 24);
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].kind, DrawKind::ARC_FILLED);
  // One triangle for each of the 24 segments, with no points shared between them.
  EXPECT_EQ(cmds()[0].points.size(), 72u);
  // The slice's area is half its angle times the radius squared. The one percent allows for
  // straight chords lying inside the curve.
  EXPECT_NEAR(triangles_area(cmds()[0].points), 0.75f * PI * 2500.0f, 0.75f * PI * 2500.0f * 0.01f);
}

TEST_F(CanvasTest, BadInputDrawsNothing) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  canvas.rect_filled({nan, 0, 10, 10}, WHITE);
  canvas.rect_filled({0, 0, -5, 10}, WHITE);
  canvas.circle_filled({0, 0}, nan, WHITE);
  canvas.line({0, 0}, {10, 10}, WHITE, 0.0f);
  canvas.text({0, 0}, "x", -3, WHITE);
  canvas.image(nullptr, {0, 0, 10, 10});
  canvas.rect_filled({0, 0, 10, 10}, TRANSPARENT);
  const Vec2 two[] = {{0, 0}, {1, 1}};
  EXPECT_FALSE(canvas.polygon_filled(two, WHITE));
  // Invalid numbers, negative sizes, zero width, a null image and a fully transparent colour leave
  // no command behind.
  EXPECT_TRUE(cmds().empty());
}

TEST_F(CanvasTest, ImagesKeepTheirHandleAndCorners) {
  auto img = CanvasImage::create(4, 2, 0xFF0000FFu);
  ASSERT_TRUE(img);
  EXPECT_FALSE(CanvasImage::create(0, 5));
  // Sizes of zero or above MAX_SIDE yield a null handle.
  EXPECT_FALSE(CanvasImage::create(CanvasImage::MAX_SIDE + 1, 5));
  canvas.image(img, {10, 20, 40, 20}, WHITE.with_alpha(0.92f), {0, 0, 0.5f, 1});
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].image, img);
  // Index 2 is the corner opposite the origin: (10 + 40, 20 + 20).
  EXPECT_EQ(cmds()[0].points[2], Vec2(50, 40));
  EXPECT_FLOAT_EQ(cmds()[0].uv.size.x, 0.5f);
  EXPECT_EQ(img->get(3, 1), 0xFF0000FFu);
}

TEST(TriangulateTest, CoversSimplePolygonsAndRejectsOthers) {
  struct Case {
    const char* name;
    std::vector<Vec2> pts;
    size_t triangles;  // n - 2 for a simple polygon; 0: must fail
  } cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
      {"square other winding", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2},
      {"L shape", {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}}, 4},
      {"arrow", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, 2},
      {"collinear point", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 3},
      {"spike in", {{0, 0}, {20, 0}, {20, 20}, {10, 2}, {0, 20}}, 3},
      {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0},
      {"two points", {{0, 0}, {1, 1}}, 0},
      {"flat", {{0, 0}, {1, 0}, {2, 0}}, 0},
      {"not finite", {{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {0, 1}}, 0},
  };
  for (const auto& c : cases) {
    // The result lists corner indices in threes, and an empty result means the outline was
    // refused.
    auto idx = triangulate_polygon(c.pts);
    if (c.triangles == 0) {
      EXPECT_TRUE(idx.empty()) << c.name;
      continue;
    }
    // A collinear point may be dropped instead of making a sliver.
    EXPECT_GT(idx.size(), 0u) << c.name;
    EXPECT_LE(idx.size(), c.triangles * 3) << c.name;
    std::vector<Vec2> tris;
    for (uint32_t i : idx) {
      // Stops before the lookup below could read outside the points.
      ASSERT_LT(i, c.pts.size());
      tris.push_back(c.pts[i]);
    }
    EXPECT_NEAR(triangles_area(tris), std::fabs(polygon_signed_area2(c.pts)) * 0.5f, 1e-3f) << c.name;
  }
}

TEST(TriangulateTest, StarWithManyReflexCorners) {
  std::vector<Vec2> star;
  for (int i = 0; i < 20; ++i) {
    // Alternating radii make every second corner reflex, ten in all.
    float r = i % 2 == 0 ? 100.0f : 40.0f;
    float a = TAU * static_cast<float>(i) / 20.0f;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  auto idx = triangulate_polygon(star);
  // Twenty corners with none in line give 20 - 2 = 18 triangles.
  ASSERT_EQ(idx.size(), 18u * 3);
  std::vector<Vec2> tris;
  for (uint32_t i : idx) tris.push_back(star[i]);
  EXPECT_NEAR(triangles_area(tris), std::fabs(polygon_signed_area2(star)) * 0.5f, 0.5f);
}

}  // namespace
}  // namespace quorl
