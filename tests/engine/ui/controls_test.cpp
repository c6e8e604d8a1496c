/*
 * Builds small widget trees under a UiRoot, feeds them input events and checks the rectangles,
 * focus, signals and draw commands that follow. The usual cycle is layout, feed, then end_frame:
 * pointer events are matched against laid-out rectangles, and focus moves take effect when the
 * frame ends. Values such as a slider's position or a field's text change while an event is being
 * fed. Drawing tests send the tree through a Canvas into a recording back end. The small screen
 * structs hold a root with its widgets, and many of them log signals for later comparison.
 */
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/check_box.h"
#include "engine/ui/grid.h"
#include "engine/ui/hbox.h"
#include "engine/ui/label.h"
#include "engine/ui/option_list.h"
#include "engine/ui/panel.h"
#include "engine/ui/recording_canvas_backend.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/vbox.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

// One frame of input: feed the events, then end the frame.
void frame(UiRoot& ui, std::initializer_list<UiEvent> events) {
  // Pointer events need current rectangles, so layout comes before the events; end_frame comes
  // last because it applies the focus changes they asked for.
  ui.layout();
  for (const auto& e : events) ui.feed(e);
  ui.end_frame();
}

// Sends move, press and release at one point within a single frame. The source lets the same path
// be tried with touch.
void click(UiRoot& ui, Vec2 p, PointerSource src = PointerSource::MOUSE) {
  frame(ui, {UiEvent::pointer_move(p, src), UiEvent::pointer_down(p, 1, src), UiEvent::pointer_up(p, 1, src)});
}

// A menu-like screen: a left panel of full height with a column of widgets,
// a title centred at the top, a button in the bottom-right corner and a
// centred dialog.
struct MenuScreen {
  UiRoot ui;
  Panel* panel;
  VBox* box;
  Label* title;
  Button* first;
  Button* corner;
  Panel* dialog;
  // The pointers kept here refer to controls that live in the tree, so they are valid only as long
  // as the tree holds them.
  MenuScreen() {
    panel = ui.add_new<Panel>(StyleBox{}.set_margins(44, 28, 28, 28));
    panel->set_preset(AnchorPreset::LEFT_WIDE, {470, 0});
    box = panel->add_new<VBox>();
    first = box->add_new<Button>("PLAY");
    first->custom_min_size.y = 52;
    box->add_new<Button>("SETTINGS")->custom_min_size.y = 52;
    title = ui.add_new<Label>("QUORL");
    title->set_preset(AnchorPreset::CENTER_TOP, {200, 40}, 20);
    corner = ui.add_new<Button>("QUIT");
    corner->set_preset(AnchorPreset::BOTTOM_RIGHT, {120, 52}, 16);
    dialog = ui.add_new<Panel>();
    dialog->set_preset(AnchorPreset::CENTER, {300, 200});
  }
};

TEST(ControlLayoutTest, MenuAnchorsAtTwoScreenSizes) {
  MenuScreen m;
  struct Case {
    Vec2 screen;
  } cases[] = {{{1280, 720}}, {{800, 600}}};
  for (const auto& c : cases) {
    // Changing the size does not by itself give new rectangles to read; the layout call that
    // follows does.
    m.ui.set_size(c.screen);
    m.ui.layout();
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
    EXPECT_EQ(m.panel->rect(), Rect2(0, 0, 470, c.screen.y));
    // The column sits inside the margins and keeps its width at any height.
    EXPECT_EQ(m.box->rect().pos, Vec2(44, 28));
    // The panel is 470 wide; margins of 44 and 28 leave 398.
    EXPECT_FLOAT_EQ(m.box->rect().size.x, 470 - 44 - 28);
    EXPECT_EQ(m.first->rect(), Rect2(44, 28, 398, 52));
    // The second button starts below the first one's 52 pixels and the box's gap of 8, at 88.
    EXPECT_FLOAT_EQ(m.box->child(1)->rect().top(), 28 + 52 + 8);
    // Half the screen less half the title's 200 gives its left edge, 540 on the wide screen; 20 is
    // the preset's margin.
    EXPECT_EQ(m.title->rect(), Rect2(c.screen.x / 2 - 100, 20, 200, 40));
    // The offsets are size plus margin: 120 + 16 = 136 across and 52 + 16 = 68 down.
    EXPECT_EQ(m.corner->rect(), Rect2(c.screen.x - 136, c.screen.y - 68, 120, 52));
    EXPECT_EQ(m.dialog->rect().center(), c.screen * 0.5f);
  }
}

TEST(ControlLayoutTest, TooSmallAnchoredControlsGrowAwayFromTheirAnchor) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* right = ui.add_new<Button>("A LONG LABEL");
  // The preset asks for 10 by 10, which the label's text exceeds, so the minimum size has to win.
  right->set_preset(AnchorPreset::TOP_RIGHT, {10, 10});
  auto* mid = ui.add_new<Button>("A LONG LABEL");
  mid->set_preset(AnchorPreset::CENTER, {10, 10});
  ui.layout();
  Vec2 need = right->min_size();
  ASSERT_GT(need.x, 10.0f);
  // The anchored right edge stays put and the extra width goes to the left.
  EXPECT_FLOAT_EQ(right->rect().right(), 800.0f);
  EXPECT_FLOAT_EQ(right->rect().size.x, need.x);
  // A centred control grows equally to both sides.
  EXPECT_NEAR(mid->rect().center().x, 400.0f, 1e-3f);
}

TEST(ControlLayoutTest, BoxesShareRoomByExpandFlags) {
  UiRoot ui;
  ui.set_size({600, 100});
  auto* row = ui.add_new<HBox>();
  row->set_preset(AnchorPreset::FULL_RECT);
  row->separation = 10;
  auto* a = row->add_new<Control>();
  a->custom_min_size = {100, 20};
  auto* b = row->add_new<Control>();
  b->custom_min_size = {50, 20};
  b->size_flags_h = SIZE_EXPAND_FILL;
  auto* c = row->add_new<Control>();
  c->custom_min_size = {50, 20};
  c->size_flags_h = SIZE_EXPAND_FILL;
  c->stretch_ratio = 3;
  c->size_flags_v = SIZE_SHRINK_CENTER;
  auto* hidden = row->add_new<Control>();
  hidden->custom_min_size = {1000, 1000};
  // A hidden child takes neither room nor a gap; counted in, its 1000 pixels would overflow the
  // row.
  hidden->set_visible(false);
  ui.layout();
  // 600 - 200 of minimums - 20 of gaps = 380 extra, 1:3.
  EXPECT_EQ(a->rect(), Rect2(0, 0, 100, 100));
  // The button-free share of one part in four is 95, and the left edge is a's 100 plus the gap of
  // 10.
  EXPECT_EQ(b->rect(), Rect2(110, 0, 50 + 95, 100));
  // Three parts in four are 285. The left edge is 110 + 145 + 10 = 265, so the child ends at
  // exactly 600. Shrinking to the centre leaves it 20 high, (100 - 20) / 2 = 40 from the top.
  EXPECT_EQ(c->rect(), Rect2(265, 40, 50 + 285, 20));
}

TEST(ControlLayoutTest, WrappedLabelGrowsTallerInANarrowColumn) {
  UiRoot ui;
  auto* col = ui.add_new<VBox>();
  col->set_preset(AnchorPreset::LEFT_WIDE, {400, 0});
  auto* note = col->add_new<Label>("Disconnected from the server. The match went on without you, sadly.");
  note->autowrap = true;
  note->font_size = 14;
  ui.set_size({1280, 720});
  ui.layout();
  // Saved as a number because the second layout changes the same label's rectangle.
  float wide = note->rect().size.y;
  col->set_preset(AnchorPreset::LEFT_WIDE, {150, 0});
  ui.layout();
  // The label's height is the number of wrapped lines times the font size, with nothing added
  // between lines.
  EXPECT_FLOAT_EQ(wide, 14.0f * note->lines(400).size());
  EXPECT_GT(note->rect().size.y, wide);
}

struct ButtonGrid {
  UiRoot ui;
  Grid* grid;
  std::vector<Button*> b;
  // Buttons are numbered row by row, so with three columns button 4 is the middle one and moving
  // down adds 3. The grid asks for no size itself and grows to fit its buttons' minimum sizes.
  explicit ButtonGrid(int cols = 3, int rows = 3) {
    ui.set_size({1280, 720});
    grid = ui.add_new<Grid>(cols);
    grid->set_preset(AnchorPreset::CENTER, {0, 0});
    for (int i = 0; i < cols * rows; ++i) {
      auto* btn = grid->add_new<Button>("B" + std::to_string(i));
      btn->custom_min_size = {120, 52};
      b.push_back(btn);
    }
    ui.layout();
  }
  // Finds the focused button by asking each in turn, and gives -1 when none has focus.
  int focused_index() const {
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i]->has_focus()) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST(FocusTest, GamepadDirectionsMoveAcrossAGrid) {
  ButtonGrid g;
  struct Step {
    UiNav nav;
    int expect;
  } steps[] = {
      {UiNav::DOWN, 0},   // nothing focused: the first control
      {UiNav::RIGHT, 1}, {UiNav::RIGHT, 2}, {UiNav::RIGHT, 2},  // stays at the edge
      {UiNav::DOWN, 5},  {UiNav::DOWN, 8},  {UiNav::LEFT, 7},  {UiNav::UP, 4},
      {UiNav::LEFT, 3},  {UiNav::UP, 0},    {UiNav::UP, 0},
  };
  for (const auto& s : steps) {
    // One frame for each step, because the focused button read below changes when the frame ends.
    frame(g.ui, {UiEvent::navigate(s.nav)});
    EXPECT_EQ(g.focused_index(), s.expect) << "after nav " << int(s.nav);
  }
}

TEST(FocusTest, ChangesApplyAtTheEndOfTheFrame) {
  ButtonGrid g;
  // This only asks for the focus; the root still reports none until end_frame.
  g.b[4]->grab_focus();
  EXPECT_EQ(g.ui.focused(), nullptr);
  g.ui.end_frame();
  EXPECT_EQ(g.ui.focused(), g.b[4]);
  std::vector<Control*> seen;
  // Connected after the first grab has been applied, so that change is not in the log.
  g.ui.focus_changed.connect([&](Control* c) { seen.push_back(c); });
  // Two moves in one frame go two cells; the old button keeps focus until then.
  g.ui.feed(UiEvent::navigate(UiNav::RIGHT));
  // The second move starts from the target already pending, not from the button that still has
  // focus: 4 to 5, then 5 to 8.
  g.ui.feed(UiEvent::navigate(UiNav::DOWN));
  EXPECT_TRUE(g.b[4]->has_focus());
  g.ui.end_frame();
  EXPECT_TRUE(g.b[8]->has_focus());
  // One signal for the whole frame, naming the final button; the stop at 5 is not reported.
  EXPECT_EQ(seen, std::vector<Control*>{g.b[8]});
  // Disabled controls are skipped.
  g.b[7]->set_enabled(false);
  frame(g.ui, {UiEvent::navigate(UiNav::LEFT)});
  // Going left from 8 passes the disabled 7 and lands on 6.
  EXPECT_EQ(g.focused_index(), 6);
  // Keys navigate like the pad; Tab walks in tree order.
  frame(g.ui, {UiEvent::key_press(UiKey::UP)});
  EXPECT_EQ(g.focused_index(), 3);
  frame(g.ui, {UiEvent::key_press(UiKey::TAB)});
  EXPECT_EQ(g.focused_index(), 4);
  // The extra true reverses the walk, taking focus from 4 back to 3.
  frame(g.ui, {UiEvent::key_press(UiKey::TAB, true)});
  EXPECT_EQ(g.focused_index(), 3);
  // A focused control that is hidden loses focus.
  g.b[3]->set_visible(false);
  g.ui.end_frame();
  // Focus is cleared without being handed to a neighbour.
  EXPECT_EQ(g.ui.focused(), nullptr);
}

TEST(FocusTest, LeftAlignedColumnOfUnevenWidthsMovesToTheNextRow) {
  UiRoot ui;
  ui.set_size({1280, 720});
  auto* col = ui.add_new<VBox>();
  col->set_preset(AnchorPreset::TOP_LEFT, {400, 0});
  std::vector<Button*> b;
  // The widths put the centres at x = 200 and 75 in turn, with rows 60 apart. From the first row,
  // the next centre is about 139 away but the one after it just 120, so choosing the nearest
  // centre would skip a row.
  for (float w : {400.0f, 150.0f, 400.0f, 150.0f}) {
    auto* x = col->add_new<Button>("x");
    x->size_flags_h = 0;  // at minimum width, left-aligned
    x->custom_min_size = {w, 52};
    b.push_back(x);
  }
  b[0]->grab_focus();
  // An empty frame lets the grab take effect before the first move.
  frame(ui, {});
  for (size_t i = 1; i < b.size(); ++i) {
    frame(ui, {UiEvent::navigate(UiNav::DOWN)});
    EXPECT_TRUE(b[i]->has_focus()) << i;
  }
}

TEST(ButtonTest, PressedByMouseClickAndByAccept) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* btn = ui.add_new<Button>("START");
  btn->set_preset(AnchorPreset::TOP_LEFT, {200, 52}, 10);
  int presses = 0;
  btn->pressed.connect([&] { ++presses; });
  ui.layout();
  // Read after layout, as the button has no useful centre before it.
  Vec2 in = btn->rect().center();

  click(ui, in);
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(btn->has_focus());  // a click focuses
  EXPECT_TRUE(btn->is_hovered());

  // Released outside: no press.
  frame(ui, {UiEvent::pointer_down(in), UiEvent::pointer_move({700, 500}), UiEvent::pointer_up({700, 500})});
  // A press counts when the release also falls on the button; here the pointer left before letting
  // go.
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(btn->is_hovered());

  // Touch works as a pointer.
  click(ui, in, PointerSource::TOUCH);
  EXPECT_EQ(presses, 2);

  frame(ui, {UiEvent::navigate(UiNav::ACCEPT)});
  frame(ui, {UiEvent::key_press(UiKey::ENTER)});
  frame(ui, {UiEvent::key_press(UiKey::SPACE)});
  // Accept, Enter and Space add one press each to the earlier two. They reach the button because
  // the clicks gave it focus.
  EXPECT_EQ(presses, 5);

  btn->set_enabled(false);
  click(ui, in);
  frame(ui, {UiEvent::navigate(UiNav::ACCEPT)});
  // Once disabled, the button reacts neither to the pointer nor to accept.
  EXPECT_EQ(presses, 5);
}

TEST(ButtonTest, PointerStopsAtOpaqueControlsOnly) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* shade = ui.add_new<Panel>();
  shade->set_preset(AnchorPreset::FULL_RECT);
  // Added after the shade, so it lies above it and is the first to be asked about the pointer.
  auto* under = ui.add_new<Label>("info");
  under->set_preset(AnchorPreset::TOP_LEFT, {100, 30});
  ui.layout();
  EXPECT_TRUE(ui.feed(UiEvent::pointer_down({50, 10})));  // the label ignores it, the shade catches it
  shade->set_visible(false);
  // With the shade hidden, only the label is under the pointer, and feed reports that nothing took
  // the event.
  EXPECT_FALSE(ui.feed(UiEvent::pointer_down({50, 10})));
}

TEST(ButtonTest, ScreenRebuiltFromItsOwnButton) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* box = ui.add_new<VBox>();
  box->set_preset(AnchorPreset::FULL_RECT);
  // Held in a named std::function so that the button's handler can call it again. The handler
  // destroys the very button whose signal is running, which is the case under test.
  std::function<void()> build = [&] {
    box->clear_children();
    auto* again = box->add_new<Button>("AGAIN");
    again->pressed.connect(*again, [&] { build(); });
  };
  build();
  auto* old = static_cast<Button*>(box->child(0));
  // Turns false when the control is destroyed. The raw pointer cannot tell, so it must not be used
  // after the rebuild.
  ControlRef<Button> ref(old);
  old->grab_focus();
  ui.end_frame();
  frame(ui, {UiEvent::navigate(UiNav::ACCEPT)});
  EXPECT_FALSE(ref);  // gone, and the old button's press finished safely
  ASSERT_EQ(box->child_count(), 1u);
  EXPECT_NE(box->child(0), nullptr);
  // The new button does not inherit focus from the one it replaced; the next move picks it as the
  // first control.
  EXPECT_EQ(ui.focused(), nullptr);
  frame(ui, {UiEvent::navigate(UiNav::DOWN)});
  EXPECT_EQ(ui.focused(), box->child(0));
}

TEST(ButtonTest, BackGoesToTheListener) {
  UiRoot ui;
  int backs = 0;
  // Without a listener the key is reported as not handled, so the caller can use it for something
  // else.
  EXPECT_FALSE(ui.feed(UiEvent::key_press(UiKey::ESCAPE)));
  ui.back_requested.connect([&] { ++backs; });
  EXPECT_TRUE(ui.feed(UiEvent::key_press(UiKey::ESCAPE)));
  EXPECT_TRUE(ui.feed(UiEvent::navigate(UiNav::BACK)));
  EXPECT_EQ(backs, 2);
}

TEST(CheckBoxOptionListTest, PressesCycleAndToggle) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* col = ui.add_new<VBox>();
  col->set_preset(AnchorPreset::FULL_RECT);
  // Index 7 lies past the three items and becomes the last one, 2.
  auto* bots = col->add_new<OptionList>("BOTS", std::vector<std::string>{"1", "3", "5"}, 7);
  auto* fps = col->add_new<CheckBox>("SHOW FPS");
  EXPECT_EQ(bots->selected(), 2);  // clamped
  EXPECT_EQ(bots->text, "BOTS:   5");
  std::vector<int> picks;
  bots->item_selected.connect([&](int i) { picks.push_back(i); });
  std::vector<bool> toggles;
  fps->toggled.connect([&](bool on) { toggles.push_back(on); });
  ui.layout();
  click(ui, bots->rect().center());  // wraps to the first
  frame(ui, {UiEvent::navigate(UiNav::LEFT)});
  frame(ui, {UiEvent::navigate(UiNav::RIGHT), UiEvent::navigate(UiNav::RIGHT)});
  // From 2 the click wraps to 0, left wraps back to 2, and the two rights give 0 and 1 within one
  // frame. The click also focused the list, which is how the later moves reach it.
  EXPECT_EQ(picks, (std::vector<int>{0, 2, 0, 1}));
  EXPECT_EQ(bots->text, "BOTS:   3");
  click(ui, fps->rect().center());
  frame(ui, {UiEvent::navigate(UiNav::ACCEPT)});
  // The click turns the box on and accept turns it off again, each reporting the new state.
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  EXPECT_FALSE(fps->checked);
}

struct SliderScreen {
  UiRoot ui;
  Slider* s;
  std::vector<float> changes;
  // The width of 218 is a 200-pixel track plus a grabber radius of 9 at each end. The handler
  // captures this, so a SliderScreen must stay where it was built.
  SliderScreen() {
    ui.set_size({800, 600});
    s = ui.add_new<Slider>(0.0f, 100.0f, 5.0f, 50.0f);
    s->set_preset(AnchorPreset::TOP_LEFT, {218, 34}, 0);
    s->value_changed.connect([this](float v) { changes.push_back(v); });
    ui.layout();
  }
};

TEST(SliderTest, KeysStepAndStopAtTheEnds) {
  SliderScreen t;
  t.s->grab_focus();
  t.ui.end_frame();
  // Both steps of 5 count in the same frame, 50 to 55 to 60, since a value change does not wait
  // for end_frame as focus does.
  frame(t.ui, {UiEvent::key_press(UiKey::RIGHT), UiEvent::navigate(UiNav::RIGHT)});
  EXPECT_FLOAT_EQ(t.s->value(), 60.0f);
  frame(t.ui, {UiEvent::navigate(UiNav::LEFT)});
  EXPECT_FLOAT_EQ(t.s->value(), 55.0f);
  // End jumps to 100, and the step right from there changes nothing and sends no signal.
  frame(t.ui, {UiEvent::key_press(UiKey::END), UiEvent::key_press(UiKey::RIGHT)});
  EXPECT_FLOAT_EQ(t.s->value(), 100.0f);
  frame(t.ui, {UiEvent::key_press(UiKey::HOME), UiEvent::navigate(UiNav::LEFT)});
  EXPECT_FLOAT_EQ(t.s->value(), 0.0f);
  // No signal when the value stays put.
  EXPECT_EQ(t.changes, (std::vector<float>{55, 60, 55, 100, 0}));
  // Up and down still move focus away (nothing else here: it keeps focus).
  frame(t.ui, {UiEvent::navigate(UiNav::DOWN)});
  EXPECT_TRUE(t.s->has_focus());
}

TEST(SliderTest, DragSetsTheValueUnderThePointer) {
  SliderScreen t;
  // The track runs from 9 to 209 (grabber radius 9): 2 px per unit.
  float y = t.s->rect().center().y;
  // A press on the track sets the value at once: 40 pixels from its start at 2 per unit is 20.
  frame(t.ui, {UiEvent::pointer_down({9 + 40, y})});
  EXPECT_FLOAT_EQ(t.s->value(), 20.0f);
  EXPECT_TRUE(t.s->has_focus());
  frame(t.ui, {UiEvent::pointer_move({9 + 151, y})});   // 75.5 snaps to 75
  EXPECT_FLOAT_EQ(t.s->value(), 75.0f);
  frame(t.ui, {UiEvent::pointer_move({700, 400})});      // far outside: clamped, still dragging
  EXPECT_FLOAT_EQ(t.s->value(), 100.0f);
  // The move after the release goes to the track's start, which would give 0 if the drag were
  // still on.
  frame(t.ui, {UiEvent::pointer_up({700, 400}), UiEvent::pointer_move({9, y})});
  EXPECT_FLOAT_EQ(t.s->value(), 100.0f);  // released: moves no longer drag
  EXPECT_EQ(t.changes, (std::vector<float>{20, 75, 100}));
}

TEST(SliderTest, RangeAndSnapping) {
  // Steps are counted from the low end: 3.3 is 26.6 steps of 0.5 above -10, which rounds to 27 and
  // gives 3.5.
  Slider s(-10.0f, 10.0f, 0.5f, 3.3f);
  EXPECT_FLOAT_EQ(s.value(), 3.5f);
  s.set_value(std::numeric_limits<float>::quiet_NaN());
  // A value that is not a number falls to the low end, so it cannot stick in the slider.
  EXPECT_FLOAT_EQ(s.value(), -10.0f);
  s.set_range(5.0f, 1.0f, 0.0f);  // inverted: collapses to the low end
  EXPECT_FLOAT_EQ(s.max_value(), 5.0f);
  // The old value of -10 is brought into the new range as well.
  EXPECT_FLOAT_EQ(s.value(), 5.0f);
}

struct FieldScreen {
  UiRoot ui;
  TextField* f;
  std::vector<std::string> changes;
  std::string submitted;
  // Ends with a click because the field takes typing only while focused. The handlers capture
  // this, so a FieldScreen must not be copied or moved.
  explicit FieldScreen(int max_len) {
    ui.set_size({800, 600});
    f = ui.add_new<TextField>("", max_len);
    f->set_preset(AnchorPreset::TOP_LEFT, {300, 40}, 10);
    f->text_changed.connect([this](const std::string& s) { changes.push_back(s); });
    f->text_submitted.connect([this](const std::string& s) { submitted = s; });
    ui.layout();
    click(ui, f->rect().center());
  }
};

TEST(TextFieldTest, TypingEditingAndMaxLength) {
  FieldScreen t(8);
  ASSERT_TRUE(t.f->has_focus());
  EXPECT_TRUE(t.ui.wants_text_input());
  frame(t.ui, {UiEvent::text_input("Pla"), UiEvent::text_input("yer")});
  EXPECT_EQ(t.f->text(), "Player");
  frame(t.ui, {UiEvent::key_press(UiKey::BACKSPACE), UiEvent::key_press(UiKey::BACKSPACE)});
  EXPECT_EQ(t.f->text(), "Play");
  // Home puts the caret before the P, Delete removes it, and the S goes in at the caret, ahead of
  // "lay".
  frame(t.ui, {UiEvent::key_press(UiKey::HOME), UiEvent::key_press(UiKey::DELETE), UiEvent::text_input("S")});
  EXPECT_EQ(t.f->text(), "Slay");
  frame(t.ui, {UiEvent::key_press(UiKey::END), UiEvent::text_input("er_12345")});  // only 4 more fit
  // Text that is too long is cut to what fits, not refused as a whole: "Slay" has room for "er_1".
  EXPECT_EQ(t.f->text(), "Slayer_1");
  frame(t.ui, {UiEvent::text_input("x")});
  EXPECT_EQ(t.f->text(), "Slayer_1");
  frame(t.ui, {UiEvent::key_press(UiKey::ENTER)});
  EXPECT_EQ(t.submitted, "Slayer_1");
  EXPECT_EQ(t.changes.back(), "Slayer_1");
  // The seven are Pla, Player, Playe, Play, lay, Slay and Slayer_1; caret moves send no signal.
  EXPECT_EQ(t.changes.size(), 7u);  // the refused "x" changed nothing
  // Space is text, not a button press; arrows move the caret, not focus.
  frame(t.ui, {UiEvent::key_press(UiKey::LEFT)});
  EXPECT_TRUE(t.f->has_focus());
  EXPECT_EQ(t.f->caret(), 7u);
}

TEST(TextFieldTest, MultiByteTextAndControlCharacters) {
  FieldScreen t(4);
  // The tab, the control character and the byte that is not valid UTF-8 are dropped. With two
  // characters in place, only two of the last three fit.
  frame(t.ui, {UiEvent::text_input("é\tñ\x01"), UiEvent::text_input("\xff"), UiEvent::text_input("中文字")});
  EXPECT_EQ(t.f->text(), "éñ中文");
  // The limit and the length count characters: these four take 2 + 2 + 3 + 3 = 10 bytes.
  EXPECT_EQ(t.f->length(), 4u);
  // The first backspace removes the last character, left steps over the one before it, and the
  // second backspace removes the ñ. Each key acts on a whole character.
  frame(t.ui, {UiEvent::key_press(UiKey::BACKSPACE), UiEvent::key_press(UiKey::LEFT),
               UiEvent::key_press(UiKey::BACKSPACE)});
  EXPECT_EQ(t.f->text(), "é中");
  t.f->set_text("abc\ndefgh");
  // Setting text from code goes through the same filter: the newline goes, then the rest is cut to
  // four.
  EXPECT_EQ(t.f->text(), "abcd");
  t.f->set_caret(1);
  frame(t.ui, {UiEvent::key_press(UiKey::DELETE)});
  // Delete removes the character after the caret, so a caret at 1 takes the b.
  EXPECT_EQ(t.f->text(), "acd");
}

TEST(TextFieldTest, UnfocusedFieldIgnoresTyping) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* f = ui.add_new<TextField>("name");
  f->set_preset(AnchorPreset::TOP_LEFT, {300, 40});
  EXPECT_FALSE(ui.feed(UiEvent::text_input("zz")));
  EXPECT_EQ(f->text(), "name");
  // This stays false while no text field has focus, even though one is on the screen.
  EXPECT_FALSE(ui.wants_text_input());
}

TEST(ScrollTest, WheelAndFocusScrollTheList) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* sc = ui.add_new<ScrollContainer>();
  sc->set_preset(AnchorPreset::TOP_LEFT, {400, 300});
  auto* col = sc->add_new<VBox>();
  std::vector<Button*> b;
  for (int i = 0; i < 10; ++i) {
    b.push_back(col->add_new<Button>("ITEM " + std::to_string(i)));
    b.back()->custom_min_size.y = 52;
  }
  ui.layout();
  // 10 x 52 + 9 x 8 = 592 tall in a 300 view.
  EXPECT_FLOAT_EQ(sc->max_scroll().y, 292.0f);
  // The bar's width is taken from the content, so the buttons do not run beneath it.
  EXPECT_FLOAT_EQ(b[0]->rect().size.x, 400.0f - ui.theme().scrollbar_width);
  EXPECT_TRUE(ui.feed(UiEvent::wheel_at({100, 100}, {0, -1})));  // over a button: still scrolls
  // The wheel changes the offset; the buttons' rectangles follow at the next layout, here by 40
  // pixels.
  ui.layout();
  EXPECT_FLOAT_EQ(sc->scroll().y, 40.0f);
  EXPECT_FLOAT_EQ(b[0]->rect().top(), -40.0f);
  // A button scrolled out of view can't be clicked through the clip.
  EXPECT_EQ(ui.root().control_at({100, 310}), nullptr);
  b[9]->grab_focus();
  ui.end_frame();
  ui.layout();
  // Focusing the last button brings it fully into view. Its bottom is the content's bottom, so the
  // offset becomes the largest possible.
  EXPECT_FLOAT_EQ(sc->scroll().y, 292.0f);
  EXPECT_FLOAT_EQ(b[9]->rect().bottom(), 300.0f);
  // Five moves up lead from button 9 to 4, one a frame so that each takes effect and scrolls
  // before the next.
  frame(ui, {UiEvent::navigate(UiNav::UP)});
  frame(ui, {UiEvent::navigate(UiNav::UP)});
  frame(ui, {UiEvent::navigate(UiNav::UP)});
  frame(ui, {UiEvent::navigate(UiNav::UP)});
  frame(ui, {UiEvent::navigate(UiNav::UP)});
  ui.layout();
  EXPECT_TRUE(b[4]->has_focus());
  EXPECT_GE(b[4]->rect().top(), 0.0f);
  // Button 4 starts at 4 x 60 = 240 in the content, above the offset of 292. The view scrolls back
  // just far enough, which puts the button exactly at its top edge.
  EXPECT_FLOAT_EQ(b[4]->rect().top(), 0.0f);
}

TEST(DrawTest, TreeDrawsOnTheCanvasWithClipsAndCentredText) {
  UiRoot ui;
  ui.set_size({1280, 720});
  auto* btn = ui.add_new<Button>("RESUME");
  btn->align = HAlign::CENTER;
  btn->set_preset(AnchorPreset::CENTER, {300, 52});
  auto* sc = ui.add_new<ScrollContainer>();
  sc->set_preset(AnchorPreset::TOP_LEFT, {200, 100});
  auto* col = sc->add_new<VBox>();
  // Six rows of 30 with gaps of 8 are 220 tall in a view of 100. The last starts at 190, so it is
  // culled entirely.
  for (int i = 0; i < 6; ++i) col->add_new<Label>("row " + std::to_string(i))->custom_min_size.y = 30;
  auto* hidden = ui.add_new<Label>("SECRET");
  hidden->set_visible(false);

  RecordingCanvasBackend rec(ui.fonts());
  Canvas canvas(rec);
  canvas.begin_frame(ui.size());
  ui.draw(canvas);
  canvas.end_frame();

  auto text = rec.find_text("RESUME");
  ASSERT_EQ(text.size(), 1u);
  // Centred between the button's inner margins (18 left, 14 right).
  const Theme& th = ui.theme();
  // The unequal margins move the text's centre by half their difference, (18 - 14) / 2 = 2 pixels
  // right of the button's.
  EXPECT_NEAR(text[0]->rect.center().x, 640.0f + (th.button_pad_left - th.button_pad_right) * 0.5f, 1e-3f);
  EXPECT_NEAR(text[0]->rect.center().y, 360.0f, 1e-3f);
  EXPECT_EQ(rec.find_text("row 0").size(), 1u);
  // The clip recorded with the row is the scroll view, not the screen.
  EXPECT_EQ(rec.find_text("row 0")[0]->clip, Rect2(0, 0, 200, 100));
  EXPECT_TRUE(rec.find_text("row 5").empty());  // below the view: culled
  EXPECT_GT(canvas.culled_count(), 0);
  EXPECT_TRUE(rec.find_text("SECRET").empty());
}

// Everything the tree draws in one frame.
std::vector<DrawCommand> draw_all(UiRoot& ui) {
  // Uses the root's own fonts so that text is recorded with the measures layout used.
  RecordingCanvasBackend rec(ui.fonts());
  Canvas canvas(rec);
  canvas.begin_frame(ui.size());
  ui.draw(canvas);
  canvas.end_frame();
  // Returned by value, since the recorder ends with this function.
  return rec.commands();
}

TEST(OptionListTest, SteppingPassesOverDisabledItems) {
  UiRoot ui;
  auto* list = ui.add_new<OptionList>("GUN", std::vector<std::string>{"a", "b", "c", "d"}, 0);
  list->set_item_disabled(1, true);
  list->set_item_disabled(2, true);
  std::vector<int> picks;
  list->item_selected.connect([&](int i) { picks.push_back(i); });
  list->press();  // a -> d
  list->press();  // d -> a
  // Calls the handler directly, so the list needs no focus for this step.
  list->_on_nav(UiNav::LEFT);  // a -> d
  EXPECT_EQ(picks, (std::vector<int>{3, 0, 3}));
  EXPECT_TRUE(list->item_disabled(2));
  // An index past the end reads as not disabled and is otherwise harmless here.
  EXPECT_FALSE(list->item_disabled(9));
  for (int i = 0; i < 4; ++i) list->set_item_disabled(i, true);
  list->press();  // nothing left to pick
  EXPECT_EQ(picks.size(), 3u);
  // Disabling the selected item does not deselect it, and a press with nothing to move to sends no
  // signal.
  EXPECT_EQ(list->selected(), 3);
}

TEST(OptionListTest, DrawsTheSelectedItemsIconAtMostItsWidth) {
  UiRoot ui;
  ui.set_size({800, 600});
  auto* list = ui.add_new<OptionList>("", std::vector<std::string>{"rifle", "pistol"}, 0);
  list->set_preset(AnchorPreset::TOP_LEFT, {400, 58});
  list->icon_max_width = 96.0f;
  // Wider than the limit of 96, so it has to be shrunk to pass the width check.
  auto wide = CanvasImage::create(128, 48, 0xffffffffu);
  list->set_icons({wide, nullptr});
  ui.layout();
  auto draw = [&] {
    std::vector<DrawCommand> images;
    for (const DrawCommand& d : draw_all(ui))
      if (d.kind == DrawKind::IMAGE) images.push_back(d);
    return images;
  };
  std::vector<DrawCommand> images = draw();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].image, wide);
  // Points 0 and 1 are the two ends of the image's top edge, so their distance is the drawn width.
  const float w = images[0].points[1].x - images[0].points[0].x;
  EXPECT_LE(w, 96.0f + 1e-3f);
  EXPECT_GT(w, 0.0f);
  EXPECT_LE(images[0].points[1].x, list->rect().right());
  list->press();  // the pistol has no icon
  EXPECT_TRUE(draw().empty());
}

// A pop-up list of three guns, the middle one taken, in a host container
// the way a menu holds its widgets.
struct PopupFixture {
  UiRoot ui;
  Control* host = nullptr;
  OptionList* list = nullptr;
  ImageHandle icon = CanvasImage::create(128, 48, 0xffffffffu);
  std::vector<int> picks;
  // The list is 400 wide and 58 high at x = 20, and list_top lets a test push it against the
  // bottom of the window. The handler captures this, so the fixture must stay in place.
  PopupFixture(float list_top = 40.0f) {
    ui.set_size({800, 600});
    host = ui.add_new<Control>();
    host->set_preset(AnchorPreset::FULL_RECT);
    list = host->add_new<OptionList>("", std::vector<std::string>{"rifle", "pistol", "shotgun"}, 0);
    list->set_anchors(0, 0, 0, 0);
    list->set_offsets(20, list_top, 420, list_top + 58);
    list->custom_min_size = {0, 58};
    list->use_popup = true;
    list->set_icons({icon, icon, nullptr});
    list->set_item_disabled(1, true);
    list->item_selected.connect([this](int i) { picks.push_back(i); });
    ui.layout();
  }
  // Ends the frame after each move, so focus can be checked straight away.
  void nav(UiNav n) {
    ui.feed(UiEvent::navigate(n));
    ui.end_frame();
  }
  // The pop-up is looked up by name beneath the host, and null means that it is closed.
  Control* popup() { return host->find("OptionPopup"); }
  // Goes through popup() without a null check, so call it only while the pop-up is open.
  Rect2 frame() { return popup()->child(0)->rect(); }
};

TEST(OptionListPopupTest, ChoosesAmongTheRowsThatCanBeChosen) {
  PopupFixture f;
  f.list->grab_focus();
  f.ui.end_frame();
  f.nav(UiNav::ACCEPT);
  ASSERT_NE(f.popup(), nullptr);
  // Opening puts the focus on the selected item's row.
  EXPECT_EQ(f.ui.focused(), f.list->popup_row(0));
  EXPECT_FALSE(f.list->popup_row(1)->enabled());
  // Down passes over the taken row and stops at the last; left and right stay.
  f.nav(UiNav::DOWN);
  EXPECT_EQ(f.ui.focused(), f.list->popup_row(2));
  f.nav(UiNav::DOWN);
  // Sideways moves do not step the selection while the pop-up is open, as they do on a plain list.
  f.nav(UiNav::RIGHT);
  EXPECT_EQ(f.ui.focused(), f.list->popup_row(2));
  EXPECT_TRUE(f.picks.empty());
  f.nav(UiNav::ACCEPT);
  EXPECT_EQ(f.picks, std::vector<int>{2});
  EXPECT_EQ(f.list->selected_text(), "shotgun");
  EXPECT_EQ(f.popup(), nullptr);
  // Choosing closes the pop-up and gives focus back to the list, so the next accept can open it
  // again.
  EXPECT_EQ(f.ui.focused(), f.list);

  // Back closes it unchanged and is not taken for the screen's own back.
  int backs = 0;
  f.ui.back_requested.connect([&] { ++backs; });
  f.nav(UiNav::ACCEPT);
  EXPECT_EQ(f.ui.focused(), f.list->popup_row(2));
  f.ui.feed(UiEvent::navigate(UiNav::BACK));
  // Checked before end_frame, because ending the frame clears the flag anyway and would hide a
  // back that had leaked through.
  EXPECT_FALSE(f.ui.cancel_pressed());
  f.ui.end_frame();
  EXPECT_EQ(backs, 0);
  EXPECT_EQ(f.popup(), nullptr);
  EXPECT_EQ(f.picks.size(), 1u);

  // A click outside the frame closes it; a click on a row chooses.
  f.list->press();
  // The pop-up has just been created, and the pointer needs its laid-out rectangles.
  f.ui.layout();
  f.ui.feed(UiEvent::pointer_down({700, 580}));
  f.ui.end_frame();
  EXPECT_EQ(f.popup(), nullptr);
  f.list->press();
  f.ui.layout();
  // Kept as a point because the row is gone once the choice closes the pop-up.
  const Vec2 at = f.list->popup_row(0)->rect().center();
  f.ui.feed(UiEvent::pointer_down(at));
  f.ui.feed(UiEvent::pointer_up(at));
  f.ui.end_frame();
  EXPECT_EQ(f.picks, (std::vector<int>{2, 0}));
  EXPECT_EQ(f.popup(), nullptr);
}

TEST(OptionListPopupTest, RowsShowTheirIconsAndTheFrameStaysInTheWindow) {
  // The list spans 560 to 618 and already crosses the bottom of the 600-pixel window, so the frame
  // has to find room elsewhere.
  PopupFixture f(560.0f);  // the list near the bottom edge
  // With an iconless item selected, the images counted below can come only from the rows.
  f.list->select(2);        // shows no icon itself
  f.list->press();
  f.ui.end_frame();
  RecordingCanvasBackend rec(f.ui.fonts());
  Canvas canvas(rec);
  canvas.begin_frame(f.ui.size());
  f.ui.draw(canvas);
  canvas.end_frame();
  const Rect2 fr = f.frame();
  EXPECT_GE(fr.top(), 0.0f);
  EXPECT_LE(fr.bottom(), 600.0f);
  EXPECT_EQ(fr.pos.x, 20.0f);
  // With room to spare sideways, the frame keeps the list's left edge and its width of 400.
  EXPECT_EQ(fr.size.x, 400.0f);
  // One icon for each of the two rows that have one.
  int in_rows = 0;
  for (const DrawCommand& d : rec.commands())
    for (int i = 0; i < 3; ++i)
      if (d.kind == DrawKind::IMAGE && f.list->popup_row(i)->rect().contains(d.points[0])) {
        ++in_rows;
        EXPECT_LE(d.points[1].x - d.points[0].x, f.list->icon_max_width + 1e-3f);
      }
  // The rifle and the pistol: a disabled row still shows its icon.
  EXPECT_EQ(in_rows, 2);
  for (const char* t : {"rifle", "pistol", "shotgun"}) EXPECT_FALSE(rec.find_text(t).empty()) << t;
}

// Long weapon names in a list as narrow as the loadout screen's: each text
// keeps to the room left of its icon, closed and in the pop-up; the pop-up
// widens to show the names whole where the window has room, and cuts them
// only where it has not.
TEST(OptionListPopupTest, LongTextsLeaveTheIconItsRoom) {
  const std::vector<std::string> names{"KARN-7   ASSAULT RIFLE", "BULWARK   LIGHT MACHINE GUN",
                                       "LONGREACH   BOLT SNIPER   (in the other slot)", "P5   PISTOL"};
  UiRoot ui;
  ui.set_size({800, 600});
  auto* host = ui.add_new<Control>();
  host->set_preset(AnchorPreset::FULL_RECT);
  auto* list = host->add_new<OptionList>("", names, 0);
  list->set_anchors(0, 0, 0, 0);
  // The list is 398 - 140 = 258 wide, too narrow for the longer names beside an icon.
  list->set_offsets(140, 40, 398, 98);
  list->font_size = 16.0f;
  list->use_popup = true;
  ImageHandle icon = CanvasImage::create(128, 48, 0xffffffffu);
  list->set_icons(std::vector<ImageHandle>(names.size(), icon));
  ui.layout();
  ASSERT_EQ(list->rect().size.x, 258.0f);
  auto draw = [&] { return draw_all(ui); };
  // Within `box`: one icon and texts that end left of it.
  auto check_box = [](const std::vector<DrawCommand>& cmds, const Rect2& box, const std::string& what) {
    // Points into cmds, so it is good for the length of this call; even a temporary list lasts
    // that long.
    const DrawCommand* img = nullptr;
    for (const DrawCommand& d : cmds)
      if (d.kind == DrawKind::IMAGE && box.contains(d.bounds.center())) img = &d;
    // A failure here leaves the lambda, not the test, and keeps the lines below from using a null
    // pointer.
    ASSERT_NE(img, nullptr) << what;
    EXPECT_LE(img->bounds.right(), box.right() + 1e-3f) << what;
    int texts = 0;
    for (const DrawCommand& d : cmds) {
      // Texts are matched by centre, so those of other rows are passed over.
      if (d.kind != DrawKind::TEXT || !box.contains(d.bounds.center())) continue;
      ++texts;
      EXPECT_FALSE(d.bounds.intersects(img->bounds)) << what << ": \"" << d.text << "\"";
      EXPECT_GE(d.bounds.left(), box.left()) << what;
      // Text may be shrunk to fit, but not below 0.6 of its size: 16 becomes 9.6 at the least.
      EXPECT_GE(d.font_size, 16.0f * 0.6f - 1e-3f) << what;
    }
    EXPECT_EQ(texts, 1) << what;
  };
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    list->select(i);
    check_box(draw(), list->rect(), "closed " + names[static_cast<size_t>(i)]);
  }
  list->select(0);
  // Opens the pop-up and checks its rows; returns its frame and draw list.
  auto open = [&](const std::string& what) {
    // The pop-up from an earlier call may still be open, and it was laid out for another window
    // size.
    list->close_popup();
    list->press();
    ui.end_frame();
    ui.layout();
    const std::vector<DrawCommand> cmds = draw();
    const Rect2 frame = host->find("OptionPopup")->child(0)->rect();
    EXPECT_GE(frame.left(), 0.0f) << what;
    EXPECT_LE(frame.right(), ui.size().x) << what;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      const Rect2 row = list->popup_row(i)->rect();
      EXPECT_LE(row.right(), frame.right()) << what << " " << names[static_cast<size_t>(i)];
      check_box(cmds, row, what + " row " + names[static_cast<size_t>(i)]);
    }
    return std::pair{frame, cmds};
  };
  // Asks for both the full string and the unshrunk size, so a name that was cut or fitted smaller
  // does not count.
  auto drawn_whole = [](const std::vector<DrawCommand>& cmds, const std::string& name) {
    for (const DrawCommand& d : cmds)
      if (d.kind == DrawKind::TEXT && d.text == name && d.font_size == 16.0f) return true;
    return false;
  };

  // A wide window: the frame grows from the list's left edge and every name
  // is drawn whole at its own size.
  auto [wide, wide_cmds] = open("wide");
  EXPECT_EQ(wide.left(), 140.0f);
  EXPECT_GT(wide.size.x, 258.0f);
  for (const std::string& n : names) EXPECT_TRUE(drawn_whole(wide_cmds, n)) << n;

  // A narrow window: the frame takes the window's width less its margins,
  // moved left to stay inside; the short name is still whole at its size,
  // the longest is not (fitted smaller or cut).
  ui.set_size({420, 600});
  // Shrinks the window to less than the longest row needs; open then rebuilds the pop-up for it.
  ui.layout();
  auto [narrow, narrow_cmds] = open("narrow");
  EXPECT_EQ(narrow.left(), 8.0f);
  // Margins of 8 on both sides leave 420 - 16 = 404.
  EXPECT_EQ(narrow.size.x, 404.0f);
  EXPECT_TRUE(drawn_whole(narrow_cmds, "P5   PISTOL"));
  EXPECT_FALSE(drawn_whole(narrow_cmds, names[2]));
}

// The flag is set by Escape and by the pad's back alike, needs no listener, and is cleared by
// end_frame. It can therefore be polled at any point after the events of a frame.
TEST(UiRootTest, CancelPressedLastsUntilTheFrameEnds) {
  UiRoot ui;
  EXPECT_FALSE(ui.cancel_pressed());
  ui.feed(UiEvent::key_press(UiKey::ESCAPE));  // nobody listens: still seen
  EXPECT_TRUE(ui.cancel_pressed());
  ui.end_frame();
  EXPECT_FALSE(ui.cancel_pressed());
  ui.feed(UiEvent::navigate(UiNav::BACK));
  EXPECT_TRUE(ui.cancel_pressed());
}

}  // namespace
}  // namespace quorl
