// The layout editor (tools, drags, what is stored) and the drawing of the
// overlay, read from a recording canvas.
#include "touch_fixture.h"

#include "engine/ui/canvas.h"
#include "engine/ui/recording_canvas_backend.h"
#include "frontend/hud/hud.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace quorl::test {
namespace {

// Alpha is compared like the colour channels, because many checks differ from each other in
// opacity alone.
bool same(const Color& a, const Color& b, float eps = 0.01f) {
  return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
         std::fabs(a.a - b.a) < eps;
}
bool near2(Vec2 a, Vec2 b, float eps = 0.01f) { return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps; }

// Adds a canvas that records draw commands instead of showing them, so tests can look for what a
// frame contains.
class EditorTest : public TouchTest {
 protected:
  // Opens the editor; counts how often its completion action runs.
  void edit() {
    tc().start_edit([this] { ++done; });
  }
  // Draws a whole new frame on each call. The reference leads into the recorder's own list, so
  // read pointers taken from it before drawing again.
  const std::vector<DrawCommand>& frame() {
    canvas.begin_frame(tc().size());
    tc().draw_overlay(canvas);
    canvas.end_frame();
    return rec.commands();
  }
  // The fill of the button `key` as drawn.
  const DrawCommand* fill_of(std::string_view key) {
    // Matches both centre and radius, which tells the button's fill from other circles drawn
    // around the same point. Null means the button was not drawn.
    for (const DrawCommand& c : frame())
      if (c.kind == DrawKind::CIRCLE_FILLED && near2(c.center, at(key)) && std::fabs(c.radius - r(key)) < 0.01f)
        return &c;
    return nullptr;
  }
  std::vector<const DrawCommand*> arcs_around(std::string_view key) {
    std::vector<const DrawCommand*> out;
    for (const DrawCommand& c : frame())
      if (c.kind == DrawKind::ARC && near2(c.center, at(key))) out.push_back(&c);
    return out;
  }
  bool shows(std::string_view text) {
    // Text without any red, such as black, is skipped, so a dark copy under a label does not count
    // as showing it.
    for (const DrawCommand& c : frame())
      if (c.kind == DrawKind::TEXT && c.text == text && c.color.r > 0.0f) return true;
    return false;
  }

  int done = 0;
  // Declared before the canvas, which is constructed from it; members are initialised in this
  // order.
  RecordingCanvasBackend rec{Hud::fonts()};
  Canvas canvas{rec};
};

// --- tools --------------------------------------------------------------------------------

TEST_F(EditorTest, SizeToolsStopAtTheirLimitsAndLeaveStickAndHotbarAlone) {
  begin();
  edit();
  const float base = 42 * tc().u;
  tc()._sel = "jump";
  // One press grows the button by a tenth, so 20 presses run well past the limit of 1.8 and show
  // that it holds.
  for (int i = 0; i < 20; ++i) tc()._tool_action("bigger");
  EXPECT_NEAR(r("jump"), 1.8f * base, 1e-3f);
  for (int i = 0; i < 20; ++i) tc()._tool_action("smaller");
  EXPECT_NEAR(r("jump"), 0.6f * base, 1e-3f);
  for (const char* item : {"stick", "hotbar"}) {
    tc()._sel = item;
    // Positions and sizes are copied before the tools run, and compared exactly afterwards:
    // neither item has a size factor, so even a rounding change would be a mistake.
    const Vec2 stick = tc().stick_origin();
    const Rect2 s0 = tc().slot(0);
    std::vector<float> radii;
    // Covers each button, since a tool that ignores the selected stick or hotbar must not resize
    // some button instead.
    for (const auto& b : TouchControls::BTN) radii.push_back(r(b.key));
    tc()._tool_action("bigger");
    tc()._tool_action("smaller");
    EXPECT_EQ(tc().stick_origin(), stick) << item;
    EXPECT_EQ(tc().slot(0).pos, s0.pos) << item;
    EXPECT_EQ(tc().slot(0).size, s0.size) << item;
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_EQ(r(TouchControls::BTN[i].key), radii[i]) << item;
  }
}

TEST_F(EditorTest, OpacityStepsStayOnTheGridAndShowAtOnce) {
  begin();
  edit();
  // Ten steps of 0.1 down from 1.0 would reach zero and make the overlay invisible; the floor is
  // 0.2.
  for (int i = 0; i < 10; ++i) tc()._tool_action("fade-");
  EXPECT_DOUBLE_EQ(G::settings.get("hud_opacity").as_float(), 0.2);
  EXPECT_TRUE(shows("EDIT HUD LAYOUT  -  drag a button to move it.  Selected: FIRE   (opacity 20%)"));
  // Adding 0.1 seven times in floating point can land just below 0.9 and then print as 89, so each
  // step has to be snapped to the grid.
  for (int i = 0; i < 7; ++i) tc()._tool_action("fade+");
  EXPECT_TRUE(shows("EDIT HUD LAYOUT  -  drag a button to move it.  Selected: FIRE   (opacity 90%)"))
      << "seven steps up from 0.2 read 90, not 89";
  // Five steps up from 0.9 would give 1.4; the value stops at 1.0.
  for (int i = 0; i < 5; ++i) tc()._tool_action("fade+");
  EXPECT_DOUBLE_EQ(G::settings.get("hud_opacity").as_float(), 1.0);
}

TEST_F(EditorTest, HeaderNamesTheSelection) {
  begin();
  edit();
  struct Case {
    const char* sel;
    const char* name;
  } cases[] = {{"", "nothing selected"}, {"hotbar", "WEAPON HOTBAR"}, {"stick", "MOVE STICK"},
               {"reload", "RELOAD"},     {"streak0", "STREAK0"},       {"mic", "MIC"}};
  // The selection is set directly, as the header depends on it and on the opacity. Buttons such as
  // streak0 show their key in capitals.
  for (const Case& c : cases) {
    tc()._sel = c.sel;
    EXPECT_EQ(tc().edit_header(),
              std::string("EDIT HUD LAYOUT  -  drag a button to move it.  Selected: ") + c.name + "   (opacity 100%)");
  }
}

// --- selecting and dragging ----------------------------------------------------------------

TEST_F(EditorTest, PressesSelectAndDragsStopAtTheMargin) {
  // The reference point is the centre for buttons and the stick, but the top left corner of slot 0
  // for the hotbar. It stays 20 pixels inside each edge.
  struct Case {
    float w, h;
    const char* item;
    Vec2 to;    // where the finger goes
    Vec2 want;  // where the item's reference point ends
  } cases[] = {
      {1280, 720, "fire", {-500, -500}, {20, 20}},
      {1280, 720, "fire", {5000, 5000}, {1260, 700}},
      {1280, 720, "stick", {5000, -50}, {1260, 20}},
      {1280, 720, "hotbar", {-50, 5000}, {20, 700}},
      // Narrower than twice the margin: the middle, never an inverted range.
      {30, 720, "fire", {5000, 300}, {15, 300}},
  };
  for (const Case& c : cases) {
    begin(c.w, c.h);
    edit();
    const std::string item = c.item;
    // The hotbar is grabbed a little inside its first slot because its reference point is a
    // corner. The drags end far outside, so this offset does not affect the clamped result.
    const Vec2 grab = item == "stick"    ? tc().stick_origin()
                      : item == "hotbar" ? tc().slot(0).pos + Vec2(5.0f)
                                         : at(item);
    tc()._edit_press(1, grab);
    ASSERT_EQ(tc()._sel, item) << c.w;
    EXPECT_FALSE(tc().fire()) << "editing presses nothing";
    // With a width of 30 the limits would be 20 and 10, an inverted range, so the item goes to the
    // middle at 15.
    tc()._edit_drag(1, c.to);
    const Vec2 got = item == "stick" ? tc().stick_origin() : item == "hotbar" ? tc().slot(0).pos : at(item);
    EXPECT_TRUE(near2(got, c.want)) << item << " at " << got.x << "," << got.y;
    // Both slots move as one piece and keep their spacing.
    if (item == "hotbar") EXPECT_NEAR(tc().slot(1).pos.x - tc().slot(0).pos.x, 126 * tc().u, 1e-3f);
    TearDown();
    SetUp();
  }
}

TEST_F(EditorTest, APressOnNothingSelectsNothing) {
  begin();
  edit();
  tc()._edit_press(1, empty_spot() + Vec2(0, 200));
  EXPECT_EQ(tc()._sel, "");
  // A drag after a miss must not move the item that was selected before the press.
  tc()._edit_drag(1, Vec2(10, 10));
  EXPECT_EQ(tc().stick_origin(), Vec2(150, 560));
}

// --- what is stored -----------------------------------------------------------------------

TEST_F(EditorTest, ResetThenCancelLeavesTheStoredLayoutEmpty) {
  G::settings.set("hud_layout", Value::map({{"fire", Value::array({0.5, 0.5, 1.2})}}));
  begin();
  edit();
  // Reset empties the stored layout right away, so cancelling afterwards has nothing older to
  // return to. This is what separates it from a move, which cancel takes back.
  tc()._tool_action("reset");
  EXPECT_NEAR(at("fire").x, 1280 - 132, 1e-3f) << "the default at once";
  tc()._tool_action("cancel");
  EXPECT_TRUE(G::settings.get("hud_layout").is_map());
  EXPECT_EQ(G::settings.get("hud_layout").size(), 0u);
  EXPECT_NEAR(at("fire").x, 1280 - 132, 1e-3f);
  EXPECT_FALSE(tc().editing);
  // The completion action also runs on cancel, since it reports that the editor closed and not
  // that something was saved.
  EXPECT_EQ(done, 1);
}

TEST_F(EditorTest, AMoveThenCancelRestoresTheStoredPosition) {
  G::settings.set("hud_layout", Value::map({{"fire", Value::array({0.5, 0.5, 1.2})}}));
  begin();
  edit();
  tc()._edit_press(1, at("fire"));
  // A drag and a size change live in the working layout until saved, so cancel brings back (0.5,
  // 0.5) of 1280 x 720, which is (640, 360), and the factor 1.2.
  tc()._edit_drag(1, Vec2(100, 100));
  tc()._tool_action("bigger");
  tc()._tool_action("cancel");
  EXPECT_TRUE(near2(at("fire"), Vec2(640, 360)));
  EXPECT_NEAR(r("fire"), 62 * 1.2f, 1e-3f);
}

TEST_F(EditorTest, SaveAfterResetStoresTheWholeDefaultLayoutAndWritesTheFile) {
  G::settings.set("hud_layout", Value::map({{"fire", Value::array({0.5, 0.5, 1.2})}}));
  begin();
  edit();
  tc()._tool_action("reset");
  tc()._tool_action("done");
  const Value& lay = G::settings.get("hud_layout");
  // Saving writes an entry for each button, the hotbar and the stick, although just FIRE had one
  // before.
  ASSERT_EQ(lay.size(), 19u);
  for (size_t i = 0; i < TouchControls::BTN.size(); ++i) {
    const auto d = tc().default_button(i);
    const Value& e = lay.get(TouchControls::BTN[i].key);
    ASSERT_EQ(e.size(), 3u) << TouchControls::BTN[i].key;
    // Positions are stored as fractions of the overlay and sizes as a factor on the default
    // radius, so an untouched button stores 1.0.
    EXPECT_NEAR(e.at(0).as_float(), d.pos.x / 1280, 1e-5) << TouchControls::BTN[i].key;
    EXPECT_NEAR(e.at(1).as_float(), d.pos.y / 720, 1e-5) << TouchControls::BTN[i].key;
    EXPECT_NEAR(e.at(2).as_float(), 1.0, 1e-5) << TouchControls::BTN[i].key;
  }
  EXPECT_NEAR(lay.get("hotbar").at(0).as_float(), 0.5, 1e-5);
  EXPECT_NEAR(lay.get("hotbar").at(1).as_float(), (720 - 66) / 720.0, 1e-5);
  EXPECT_NEAR(lay.get("stick").at(0).as_float(), 150 / 1280.0, 1e-5);
  EXPECT_NEAR(lay.get("stick").at(1).as_float(), 560 / 720.0, 1e-5);
  EXPECT_EQ(done, 1);
  // The editor is already closed here; a second press of the tool must not run the action again.
  tc()._tool_action("done");
  EXPECT_EQ(done, 1) << "the completion action runs once";
  std::ifstream f(G::settings_path());
  std::stringstream text;
  text << f.rdbuf();
  // Finding the key in the file shows that saving reaches the disk and does not stop at the
  // settings in memory.
  EXPECT_NE(text.str().find("hud_layout"), std::string::npos);
}

// --- drawing --------------------------------------------------------------------------------

TEST_F(EditorTest, FireFillsRedAndLitButtonsTakeTheAccent) {
  begin();
  const DrawCommand* fire = fill_of("fire");
  // Asserted before use because fill_of() returns null for a button that was not drawn.
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(same(fire->color, Color(0.85f, 0.2f, 0.15f, 0.18f)));
  tc().touch_begin(1, at("fire"));
  // FIRE keeps its red when pressed and just becomes denser, from 0.18 to 0.32, whereas other
  // buttons switch to the accent colour.
  EXPECT_TRUE(same(fill_of("fire")->color, Color(0.85f, 0.2f, 0.15f, 0.32f)));
  EXPECT_TRUE(same(fill_of("ads")->color, Color(1, 1, 1, 0.13f)));
  tap(2, at("ads"));
  EXPECT_TRUE(same(fill_of("ads")->color, Color(G::ACCENT.x, G::ACCENT.y, G::ACCENT.z, 0.38f)));
  G::settings.set("hud_opacity", 0.5);
  // The opacity is read when drawing, so the change shows in the next frame without a new layout:
  // 0.38 * 0.5 is 0.19.
  EXPECT_TRUE(same(fill_of("ads")->color, Color(G::ACCENT.x, G::ACCENT.y, G::ACCENT.z, 0.19f))) << "times the opacity";
}

TEST_F(EditorTest, StreakProgressArcUntilReady) {
  begin();
  // Half of the price must give half a circle, an arc of pi.
  me->streak_pts = 300;  // of the artillery's 600
  // The progress ring runs 3 units outside the button's edge, clear of its fill.
  const float R = r("streak1") + 3 * tc().u;
  auto arcs = arcs_around("streak1");
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0]->radius, R, 1e-3f);
  // The absolute value accepts an arc drawn in either direction.
  EXPECT_NEAR(std::fabs(arcs[0]->angle1 - arcs[0]->angle0), 3.14159f, 1e-3f) << "half the circle";
  EXPECT_TRUE(same(fill_of("streak1")->color, Color(1, 1, 1, 0.13f))) << "not lit";
  me->streak_pts = 600;
  EXPECT_TRUE(arcs_around("streak1").empty());
  EXPECT_TRUE(same(fill_of("streak1")->color, Color(G::ACCENT.x, G::ACCENT.y, G::ACCENT.z, 0.32f)));
  EXPECT_TRUE(shows("ARTY"));
  // The points still stand at 600; using the streak must not bring the progress arc back.
  me->streak_used[1] = true;
  EXPECT_TRUE(arcs_around("streak1").empty()) << "used this life: full, no arc";
}

TEST_F(EditorTest, KeyCapsOnlyInDesktopMode) {
  begin(1280, 720, true);
  EXPECT_FALSE(shows("LMB"));
  EXPECT_FALSE(shows("SPACE"));
  EXPECT_FALSE(shows("hold ALT to click buttons"));
  // The mode is chosen in begin(), so the fixture is rebuilt to look at the other one.
  TearDown();
  SetUp();
  begin(1280, 720, false);
  EXPECT_TRUE(shows("LMB"));
  EXPECT_TRUE(shows("SPACE"));
  EXPECT_TRUE(shows("1"));
  EXPECT_TRUE(shows("hold ALT to click buttons"));
  // Desktop draws at three quarters of the opacity while ALT is up.
  EXPECT_TRUE(same(fill_of("fire")->color, Color(0.85f, 0.2f, 0.15f, 0.18f * 0.75f)));
}

TEST_F(EditorTest, EditingDarkensTheOverlayAndShowsEveryButton) {
  begin();
  edit();
  const auto& cmds = frame();
  ASSERT_FALSE(cmds.empty());
  // The first command is the dark backdrop, so it lies beneath everything else that is drawn.
  EXPECT_EQ(cmds[0].kind, DrawKind::RECT_FILLED);
  EXPECT_TRUE(near2(cmds[0].rect.size, Vec2(1280, 720)));
  EXPECT_TRUE(same(cmds[0].color, Color(0, 0, 0, 0.35f)));
  // The editor also draws buttons that play would hide, such as USE and the mic without their
  // flags, because they need a place too.
  for (const auto& b : TouchControls::BTN) EXPECT_NE(fill_of(b.key), nullptr) << b.key;
  EXPECT_TRUE(shows("MOVE"));
}

TEST_F(EditorTest, TheDrawnToolbarIsWhatAPressHitsAlsoInPortrait) {
  for (Vec2 size : {Vec2(1280, 720), Vec2(720, 1280), Vec2(360, 640)}) {
    begin(size.x, size.y);
    edit();
    std::vector<Rect2> drawn;
    // The toolbar is recognised by its look: filled boxes of button size whose top lies about 30
    // percent down the screen.
    for (const DrawCommand& c : frame())
      if (c.kind == DrawKind::RECT_FILLED && c.rect.size.y < 60 * tc().u && c.rect.size.x > 20 && c.rect.size.x < 100 * tc().u &&
          c.rect.pos.y > size.y * 0.29f && c.rect.pos.y < size.y * 0.31f)
        drawn.push_back(c.rect);
    ASSERT_EQ(drawn.size(), 7u) << size.x;
    for (size_t i = 0; i < 7; ++i) {
      // Compares what was drawn with the rectangles used for hit-testing. If the two drifted
      // apart, a press would hit a different tool than the one under the finger.
      EXPECT_TRUE(near2(drawn[i].pos, tc()._tool[i].rect.pos)) << size.x << " tool " << i;
      EXPECT_GE(drawn[i].pos.x, 0.0f) << size.x;
      // The portrait sizes are the hard case, where seven tools have to fit into a narrow width.
      EXPECT_LE(drawn[i].right(), size.x) << size.x << ": on screen";
    }
    // SAVE where it is drawn ends the editor.
    tc().touch_begin(TouchControls::MOUSE_FINGER, drawn[6].center());
    // The press goes through touch_begin() like a real one, so this covers the path from a
    // position to the tool's action.
    EXPECT_FALSE(tc().editing) << size.x;
    EXPECT_EQ(done, 1) << size.x;
    EXPECT_EQ(G::settings.get("hud_layout").size(), 19u);
    TearDown();
    SetUp();
    // The counter belongs to this class and the manual TearDown and SetUp leave it alone, so it is
    // cleared for the next size.
    done = 0;
  }
}

TEST_F(EditorTest, OnDesktopTheMouseIsAFingerInTheEditor) {
  begin(1280, 720, false);
  edit();
  InputEvent e;
  e.type = InputEvent::Type::MOUSE_BUTTON;
  e.mouse_button = MouseButton::LEFT;
  e.pressed = true;
  e.position = at("jump");
  // No ALT is involved: while editing, the mouse works the overlay directly and the click must not
  // reach the game.
  ASSERT_TRUE(tc().claims(e));
  tc().handle_event(e);
  EXPECT_EQ(tc()._sel, "jump");
  InputEvent m;
  m.type = InputEvent::Type::MOUSE_MOTION;
  m.position = Vec2(400, 300);
  tc().handle_event(m);
  // The button was grabbed at its centre, so its centre ends up exactly under the cursor.
  EXPECT_TRUE(near2(at("jump"), Vec2(400, 300)));
  e.pressed = false;
  // The release is claimed as well, otherwise the mouse finger would stay down and keep dragging.
  EXPECT_TRUE(tc().claims(e));
  tc().handle_event(e);
  EXPECT_TRUE(tc().fingers().empty());
}

}  // namespace
}  // namespace quorl::test
