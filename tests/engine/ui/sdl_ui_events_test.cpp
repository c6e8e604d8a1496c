/*
 * Builds raw SDL events by hand and checks the UiEvent each one turns into, for text, keys, touch,
 * mouse and controller. One event and one result are reused throughout, so the order of the steps
 * matters. A false return means the event gives the UI nothing to handle.
 */
#include "engine/ui/sdl_ui_events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace quorl {
namespace {

TEST(SdlUiEventsTest, TranslatesWhatTheControlsUse) {
  const Vec2 win{800, 600};
  UiEvent out;
  SDL_Event e{};

  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, "héllo");
  ASSERT_TRUE(ui_event_from_sdl(e, win, out));
  EXPECT_EQ(out.type, UiEvent::Type::TEXT);
  EXPECT_EQ(out.text, "héllo");

  // SDL_Event is a union, so it is zeroed before each new kind; otherwise bytes of the last event
  // would be read as fields of this one.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_BACKSPACE;
  e.key.keysym.mod = KMOD_LSHIFT;
  ASSERT_TRUE(ui_event_from_sdl(e, win, out));
  EXPECT_EQ(out.key, UiKey::BACKSPACE);
  EXPECT_TRUE(out.shift);
  e.key.keysym.sym = SDLK_q;
  EXPECT_FALSE(ui_event_from_sdl(e, win, out));  // letters come as text

  e = {};
  e.type = SDL_FINGERDOWN;
  // Finger positions are fractions of the window: 0.25 of 800 gives x = 200, and 2.0 is cut to
  // 1.0, giving y = 600.
  e.tfinger.x = 0.25f;
  e.tfinger.y = 2.0f;  // out of range: clamped to the window
  e.tfinger.fingerId = 7;
  ASSERT_TRUE(ui_event_from_sdl(e, win, out));
  EXPECT_EQ(out.type, UiEvent::Type::POINTER_DOWN);
  EXPECT_EQ(out.source, PointerSource::TOUCH);
  EXPECT_EQ(out.pos, Vec2(200, 600));
  EXPECT_NE(out.pointer_id, 0);

  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.x = 10;
  e.button.y = 20;
  e.button.button = SDL_BUTTON_LEFT;
  ASSERT_TRUE(ui_event_from_sdl(e, win, out));
  EXPECT_EQ(out.type, UiEvent::Type::POINTER_UP);
  EXPECT_EQ(out.pos, Vec2(10, 20));
  e.button.which = SDL_TOUCH_MOUSEID;  // synthesized from a touch: already seen as a finger
  EXPECT_FALSE(ui_event_from_sdl(e, win, out));

  e = {};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
  ASSERT_TRUE(ui_event_from_sdl(e, win, out));
  EXPECT_EQ(out.type, UiEvent::Type::NAV);
  EXPECT_EQ(out.nav, UiNav::LEFT);
  e.cbutton.button = SDL_CONTROLLER_BUTTON_B;
  ASSERT_TRUE(ui_event_from_sdl(e, win, out));
  EXPECT_EQ(out.nav, UiNav::BACK);
}

}  // namespace
}  // namespace quorl
