// The start menu as the game window shows it: the 470-pixel panel at the left
// with its accent edge, the title in the accent colour, and a faint shade
// over the arena behind. The real client start-up in a hidden window.
#include "core/config/g.h"
#include "engine/render/window.h"
#include "frontend/client_app.h"
#include "frontend/menu/menu.h"
#include "support/test_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorl {
namespace {

class MenuRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }
  void TearDown() override { G::reset(); }
};

bool near_accent(Vec4 c) { return glm::length(Vec3(c) - G::ACCENT) < 0.2f; }

float brightness(const Image& img, int x0) {
  float sum = 0.0f;
  for (int y = 0; y < img.height(); y += 9)
    for (int x = x0; x < img.width(); x += 9) sum += glm::length(Vec3(img.get_pixel(x, y)));
  return sum;
}

TEST_F(MenuRender, PanelEdgeTitleAndShadeOverTheArena) {
  G::reset();
  G::start({"--map=freight"});
  G::settings.set("fullscreen", false);
  G::settings.set("quality", 1);
  ClientApp::Options o;
  o.width = 640;
  o.height = 360;
  o.hidden = true;
  o.windowed = true;
  o.grant_capture = true;
  ClientApp app(o);
  ASSERT_TRUE(app.start()) << app.error();
  for (int i = 0; i < 20; ++i) app.step_lockstep(false);
  Menu* menu = Menu::current();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->screen(), "main");
  const Image with = app.capture();
  test::save_step(with, "main");
  menu->show_screen("");
  const Image without = app.capture();
  test::save_step(without, "hidden");
  menu->show_screen("main");

  const int h = with.height();
  int edge = 0, rows = 0, past = 0;
  for (int y = 20; y < h - 20; y += 10, ++rows) {
    edge += near_accent(with.get_pixel(469, y)) ? 1 : 0;
    past += near_accent(with.get_pixel(474, y)) ? 1 : 0;
  }
  EXPECT_GT(edge, rows * 3 / 4) << "the accent edge at the panel's right side";
  EXPECT_EQ(past, 0) << "nothing of the edge past 470 pixels";
  EXPECT_FALSE(near_accent(without.get_pixel(469, h / 2)));
  int title = 0;
  for (int y = 28; y < 80; ++y)
    for (int x = 44; x < 200; ++x) title += near_accent(with.get_pixel(x, y)) ? 1 : 0;
  EXPECT_GT(title, 40) << "the title in the accent colour";
  // The arena right of the panel shows through a faint shade.
  const float shaded = brightness(with, 480), clear = brightness(without, 480);
  EXPECT_LT(shaded, clear * 0.9f);
  EXPECT_GT(shaded, clear * 0.5f);
}

}  // namespace
}  // namespace quorl
