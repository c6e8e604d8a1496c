/*
 * Draws 2D shapes, text and images through a Canvas and its GlCanvasBackend into a hidden window,
 * then checks the resulting pixels. The fixture makes a fresh window and GL 3.3 core context for
 * each test; read_back() copies the framebuffer into the shared pixels vector, and at() looks up
 * single pixels there, so a test has to draw, read back and probe in that order. The tests also
 * cover how long the backend keeps an image's texture and when it uploads one again.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/gl_canvas_backend.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace quorl {
namespace {

constexpr int W = 320;
constexpr int H = 240;

class CanvasRenderTest : public ::testing::Test {
 protected:
  // SDL and its GL library stay loaded until the process ends: unloading
  // Mesa turns the driver's own leaks into unknown modules the leak
  // suppressions can't name. The extra library load keeps it loaded when a
  // test's window goes.
  static void SetUpTestSuite() {
    // SDL reads this variable while starting video, so it has to be set before SDL_Init.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    init_ok = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  }

  void SetUp() override {
    ASSERT_TRUE(init_ok) << SDL_GetError();
    // These attributes apply to windows and contexts created afterwards, so they come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("canvas", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    SDL_GL_MakeCurrent(window, context);
  }
  // Runs even when an assertion stopped SetUp early, so either handle may still be null. The
  // context goes before the window it was made for.
  void TearDown() override {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }

  // RGBA at screen (x, y), y down.
  struct Px {
    int r, g, b, a;
  };
  Px at(int x, int y) const {
    // glReadPixels stores the bottom row first, so y is flipped: at(10, 10) reads row 229, byte
    // (229 * 320 + 10) * 4 = 293160. Nothing checks the range; x must be in 0..W-1 and y in
    // 0..H-1.
    size_t i = (static_cast<size_t>(H - 1 - y) * W + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  void read_back() {
    pixels.assign(static_cast<size_t>(W) * H * 4, 0);
    // Rows packed without padding, as the index in at() assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

  static inline bool init_ok = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::vector<unsigned char> pixels;
};

TEST_F(CanvasRenderTest, ShapesTextAndImagesLandOnThePixels) {
  GlCanvasBackend gl(FontSet::default_set());
  Canvas canvas(gl);
  auto blue = CanvasImage::create(2, 2, 0xFFFF0000u);  // bytes R=0, G=0, B=255, A=255
  ASSERT_TRUE(blue);

  glViewport(0, 0, W, H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  canvas.begin_frame({W, H});
  canvas.rect_filled({20, 20, 100, 60}, {1, 0, 0, 1});
  canvas.circle_filled({250, 50}, 30, {0, 1, 0, 1});
  canvas.text({20, 120}, "QUORL", 40, WHITE);
  canvas.image(blue, {240, 120, 60, 60});
  // A concave L: the notch probe (190, 150) lies within its bounding box but outside the shape.
  const Vec2 ell[] = {{150, 100}, {210, 100}, {210, 120}, {170, 120}, {170, 170}, {150, 170}};
  ASSERT_TRUE(canvas.polygon_filled(ell, {1, 0, 1, 1}));
  canvas.push_clip({0, 200, 50, 40});
  canvas.rect_filled({0, 200, 320, 40}, {1, 1, 0, 1});
  canvas.pop_clip();
  // The rotation applies first, about the square's own centre, then the move. Turned 45 degrees,
  // the square reaches 14.1 px along each axis, so the probe at (91, 211), offset (-9, -9), falls
  // outside it, though an unturned square would cover it.
  canvas.push_transform(Transform2D::translation({100, 220}) * Transform2D::rotation(PI / 4));
  canvas.rect_filled({-10, -10, 20, 20}, {0, 1, 1, 1});
  canvas.pop_transform();
  canvas.end_frame();
  ASSERT_TRUE(gl.gl_ok());
  EXPECT_GT(gl.last_draw_calls(), 0);
  read_back();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  struct Probe {
    const char* what;
    int x, y;
    Px expect;
  } probes[] = {
      {"inside the red rect", 60, 50, {255, 0, 0, 255}},
      {"right of the red rect", 130, 50, {0, 0, 0, 255}},
      {"centre of the green circle", 250, 50, {0, 255, 0, 255}},
      {"outside the circle's corner", 224, 24, {0, 0, 0, 255}},
      {"inside the image", 270, 150, {0, 0, 255, 255}},
      {"the polygon's foot", 160, 160, {255, 0, 255, 255}},
      {"the polygon's notch", 190, 150, {0, 0, 0, 255}},
      {"inside the clip", 25, 220, {255, 255, 0, 255}},
      {"clipped away", 200, 230, {0, 0, 0, 255}},
      {"rotated square's centre", 100, 220, {0, 255, 255, 255}},
      {"rotated square's old corner", 91, 211, {0, 0, 0, 255}},
  };
  for (const auto& p : probes) {
    Px got = at(p.x, p.y);
    EXPECT_NEAR(got.r, p.expect.r, 2) << p.what;
    EXPECT_NEAR(got.g, p.expect.g, 2) << p.what;
    EXPECT_NEAR(got.b, p.expect.b, 2) << p.what;
  }

  // Glyphs: some bright pixels inside the measured text box, none far outside it.
  Vec2 ts = canvas.text_size("QUORL", 40);
  // The scanned area stays clear of the other shapes: the red rect ends at y = 80, the polygon
  // starts at x = 150 and the turned square lies below y = 200.
  int lit = 0, bright = 0, outside = 0;
  for (int y = 110; y < 175; ++y) {
    for (int x = 10; x < 145; ++x) {
      Px p = at(x, y);
      bool in_box = x >= 20 && x < 20 + ts.x && y >= 120 && y < 120 + ts.y;
      // White text on black blends to equal channels; the threshold of 40 skips the faintest edge
      // pixels.
      if (p.r > 40 && p.r == p.g && p.g == p.b) {
        (in_box ? lit : outside) += 1;
        if (p.r > 200) ++bright;
      }
    }
  }
  EXPECT_GT(lit, 200);
  EXPECT_GT(bright, 50);
  EXPECT_EQ(outside, 0);

  // A second frame reuses the cached image texture; dropping the image frees it.
  EXPECT_EQ(gl.cached_textures(), 1);
  // Drops the test's reference; the count is checked only after another frame has run.
  blue.reset();
  canvas.begin_frame({W, H});
  canvas.end_frame();
  EXPECT_EQ(gl.cached_textures(), 0);
  // Textures can be deleted only while their context exists, and TearDown destroys it.
  gl.release_gl();
}

TEST_F(CanvasRenderTest, EditedImageIsUploadedAgain) {
  GlCanvasBackend gl(FontSet::default_set());
  Canvas canvas(gl);
  auto img = CanvasImage::create(1, 1, 0xFF0000FFu);  // red
  auto draw = [&] {
    // No viewport or clear colour is set here: a new context starts with the window's size and
    // black.
    glClear(GL_COLOR_BUFFER_BIT);
    canvas.begin_frame({W, H});
    canvas.image(img, {0, 0, W, H});
    canvas.end_frame();
    read_back();
  };
  draw();
  EXPECT_EQ(at(10, 10).r, 255);
  img->set(0, 0, 0xFF00FF00u);  // green
  // Marks the edit made by set(), so the next draw has to replace the texture cached by the first.
  img->touch();
  draw();
  EXPECT_EQ(at(10, 10).r, 0);
  EXPECT_EQ(at(10, 10).g, 255);
  gl.release_gl();
}

}  // namespace
}  // namespace quorl
