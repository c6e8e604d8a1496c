// The menu on a real shell, headless and in lockstep: navigation, the pause
// toggle, the settings-bound widgets, the match set-ups and the address rule
// of joining.
#include "menu_fixture.h"
#include "arena/gfx.h"
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/match/backrooms_api.h"
#include "core/match/match.h"
#include "support/value_print.h"

#include <filesystem>

namespace quorl {
namespace {

using test::MenuTest;

TEST_F(MenuTest, OpensAtMainWithItsTextsAndVersion) {
  start();
  EXPECT_EQ(real->screen(), "main");
  EXPECT_TRUE(G::ui_open);
  EXPECT_EQ(real->title_label()->text, "QUORL");
  EXPECT_EQ(real->note_label()->text, "Near-future arena combat. Fast in, fast out.");
  EXPECT_EQ(texts(), (std::vector<std::string>{"PLAY VS BOTS", "SPLIT-SCREEN", "ONLINE 6v6", "LOADOUT", "SETTINGS",
                                               "CONTROLS", "QUIT"}));
  // The first button takes the focus once the frame ends.
  EXPECT_EQ(real->ui().focused(), button("PLAY VS BOTS"));
}

// Going forward pushes the screen being left, and BACK pops it and writes the settings file. The
// two directions have different sounds, which tells them apart in the record.
TEST_F(MenuTest, BackStackWalksBackAndSaves) {
  start();
  press("SETTINGS");
  EXPECT_EQ(real->screen(), "settings");
  EXPECT_EQ(real->stack(), (std::vector<std::string>{"main"}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"ui -8"}));
  // With the file gone, finding it after BACK proves that BACK wrote it and not some earlier step.
  std::filesystem::remove(G::settings_path());
  press("BACK");
  EXPECT_EQ(real->screen(), "main");
  EXPECT_TRUE(std::filesystem::exists(G::settings_path()));
  EXPECT_EQ(sounds.back(), "ui_back -8");
  // An empty stack: main outside a match, pause in one.
  real->_back();
  EXPECT_EQ(real->screen(), "main");
  start_offline_match();
  EXPECT_FALSE(real->is_open());
  real->_back();
  EXPECT_EQ(real->screen(), "pause");
}

// Offline, the pause screen stops the whole tree and frees the mouse. Both ways out, Esc and
// RESUME, must undo this, or the match would stay frozen behind a closed menu.
TEST_F(MenuTest, TogglePauseOfflinePausesAndEscResumes) {
  start();
  real->toggle_pause();  // no match: nothing
  EXPECT_EQ(real->screen(), "main");
  EXPECT_TRUE(sounds.empty());
  start_offline_match();
  // Drops the captures recorded while the match started, so the list below holds only what the
  // pause screen asked for.
  mouse.clear();
  real->toggle_pause();
  EXPECT_EQ(real->screen(), "pause");
  EXPECT_EQ(real->title_label()->text, "PAUSED");
  EXPECT_TRUE(tree->is_paused());
  EXPECT_EQ(mouse, (std::vector<bool>{false}));
  // Exact equality is right here: a paused match must not advance its clock at all.
  const double clock = shell->game->now;
  tree->step_lockstep();
  EXPECT_EQ(shell->game->now, clock);  // the match stands still
  // Esc on the pause screen closes it.
  real->feed(UiEvent::key_press(UiKey::ESCAPE));
  tree->step_lockstep();
  EXPECT_FALSE(real->is_open());
  EXPECT_FALSE(tree->is_paused());
  EXPECT_EQ(mouse, (std::vector<bool>{false, true}));
  // RESUME does the same.
  real->toggle_pause();
  press("RESUME");
  EXPECT_FALSE(real->is_open());
  EXPECT_FALSE(tree->is_paused());
}

// Esc closes the menu only from the pause screen. In the settings it neither closes the menu nor
// goes back a screen.
TEST_F(MenuTest, EscOnOtherScreensDoesNothing) {
  start();
  start_offline_match();
  real->toggle_pause();
  press("SETTINGS");
  real->feed(UiEvent::key_press(UiKey::ESCAPE));
  tree->step_lockstep();
  EXPECT_EQ(real->screen(), "settings");
}

TEST_F(MenuTest, ClientMenuLeavesTheMatchRunning) {
  start();
  start_offline_match();
  // The mode alone decides this case: the match was started offline, and the menu treats it as a
  // client's because of this string. A client cannot stop a match that others play, so the tree
  // keeps running.
  net->mode = "client";
  real->toggle_pause();
  EXPECT_EQ(real->title_label()->text, "MENU");
  EXPECT_FALSE(tree->is_paused());
  ASSERT_NE(real->pause_info(), nullptr);
  // The half-second refresh fills in the room code.
  shell->game->room_code = "61A0-0AX8";
  for (int i = 0; i < 31; ++i) tree->step_lockstep();
  EXPECT_EQ(real->pause_info()->text, "Room code: 61A0-0AX8");
  net->mode = "off";
}

// A widget must lie between x = 44 and x = 470 - 28 = 442 in the panel, with half a pixel of slack
// for rounding. The small window of 640 by 720 leaves the panel width at 470.
TEST_F(MenuTest, EveryScreenFitsTheLeftPanel) {
  start();
  start_offline_match();
  real->ui().set_size(Vec2(640.0f, 720.0f));
  // (The online screen listens on the network; its list is checked with the
  // LAN tests.)
  for (const char* id : {"main", "play", "local", "host", "connecting", "loadout", "settings", "controls", "pause", "levels"}) {
    real->show_screen(id);
    // No frame is stepped in this loop, so the layout is asked for by hand before any rectangle is
    // read.
    real->ui().layout();
    EXPECT_FLOAT_EQ(real->panel()->rect().size.x, 470.0f) << id;
    EXPECT_FLOAT_EQ(real->panel()->rect().size.y, 720.0f) << id;
    for (size_t i = 0; i < real->box()->child_count(); ++i) {
      const Control* c = real->box()->child(i);
      if (c->is_queued_for_deletion()) continue;
      EXPECT_LE(c->rect().right(), 470.0f - 28.0f + 0.5f) << id << " widget " << i;
      EXPECT_GE(c->rect().left(), 44.0f - 0.5f) << id << " widget " << i;
    }
  }
}

// An index below the range leads to the first option, and one at or past the end wraps to it. So
// -5 and 9 of 3 both give 0, while 0 of 3 gives 1.
TEST_F(MenuTest, CycleStoresTheShownOptionsSuccessor) {
  struct Case {
    int got, count, want;
  };
  for (const Case& c : {Case{-5, 3, 0}, Case{-1, 3, 0}, Case{0, 3, 1}, Case{2, 3, 0}, Case{9, 3, 0}, Case{1, 2, 0}})
    EXPECT_EQ(Menu::next_cycle_index(c.got, c.count), c.want) << c.got << " of " << c.count;

  start();
  int stored = -5;
  press("PLAY VS BOTS");
  // The stored -5 is shown as A. The first press stores 0, which is also A, so the value becomes
  // valid while the text stays the same.
  Button* b = real->_cycle("TEST", {"A", "B", "C"}, [&] { return stored; }, [&](int i) { stored = i; });
  EXPECT_EQ(b->text, "TEST:   A");
  b->press();
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(b->text, "TEST:   A");
  EXPECT_EQ(sounds.back(), "ui -10");
}

// A stored count of 4 is not offered: the button shows 1 for it, a match started with it gets 1
// bot, and a press moves on to 3.
TEST_F(MenuTest, BotsOfFourShowsOneStartsOneThenSteps) {
  start();
  G::settings.set("bots", int64_t(4));
  press("PLAY VS BOTS");
  EXPECT_EQ(button("BOTS")->text, "BOTS:   1");
  press("BOTS");
  EXPECT_EQ(G::settings.get("bots").as_int(), 3);
  // The press above stored 3, so the odd value is put back to see how START MATCH itself treats
  // it.
  G::settings.set("bots", int64_t(4));
  G::settings.set("map", "freight");
  G::settings.set("mode", "ffa");
  G::settings.set("difficulty", int64_t(2));
  std::filesystem::remove(G::settings_path());
  press("START MATCH");
  EXPECT_TRUE(std::filesystem::exists(G::settings_path()));
  // The match is not there as soon as the button is pressed; it is built within the next frames.
  tree->step_lockstep();
  tree->step_lockstep();
  tree->step_lockstep();
  ASSERT_NE(shell->game.get(), nullptr);
  const Value& cfg = shell->game->cfg;
  EXPECT_EQ(cfg.get("bots").as_int(), 1);
  EXPECT_EQ(cfg.get("mode").as_string(), "ffa");
  EXPECT_EQ(cfg.get("difficulty").as_int(), 2);
  EXPECT_EQ(cfg.get("local_players").as_int(), 1);
  EXPECT_EQ(cfg.get("net").as_string(), "off");
  EXPECT_FALSE(real->is_open());
}

TEST_F(MenuTest, MapCycleWalksAllArenasThenRandom) {
  start();
  G::settings.set("map", G::MAP_IDS.front());
  press("PLAY VS BOTS");
  std::vector<std::string> seen;
  // One press more than there are maps closes the circle. With three ids a, b, c and a start at a,
  // the four presses store b, c, random and a.
  for (size_t i = 0; i < G::MAP_IDS.size() + 1; ++i) {
    press("MAP");
    seen.push_back(G::settings.get("map").as_string());
  }
  std::vector<std::string> want(G::MAP_IDS.begin() + 1, G::MAP_IDS.end());
  want.push_back("random");
  want.push_back(G::MAP_IDS.front());
  EXPECT_EQ(seen, want);
  EXPECT_EQ(button("MAP")->text.find("MAP:   "), 0u);
}

// Moving the slider stores its value at once but leaves the volume call for the next frame, so a
// drag with many changes costs one call a frame.
TEST_F(MenuTest, SliderStoresARealAppliesOncePerFrameSilently) {
  start();
  press("SETTINGS");
  sounds.clear();
  Slider* s = nullptr;
  for (size_t i = 0; i < real->box()->child_count() && !s; ++i) s = dynamic_cast<Slider*>(real->box()->child(i));
  ASSERT_NE(s, nullptr);
  volume_applies = 0;
  // Two changes within one frame, to show that they are joined into a single volume call.
  s->set_value(1.5f);
  s->set_value(1.55f);
  // The float 1.55f is about 5e-8 away from 1.55, far more than this tolerance. A value merely
  // widened from float to double would fail, so the stored number has to be a cleaned 1.55.
  EXPECT_NEAR(G::settings.get("sens_mouse").as_float(), 1.55, 1e-9);
  EXPECT_TRUE(G::settings.get("sens_mouse").is_float());
  auto* lbl = dynamic_cast<Label*>(real->box()->child(1));
  ASSERT_NE(lbl, nullptr);
  EXPECT_EQ(lbl->text, "MOUSE SENSITIVITY:  1.55");
  EXPECT_EQ(volume_applies, 0);
  tree->step_lockstep();
  EXPECT_EQ(volume_applies, 1);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(MenuTest, SettingsListOnDesktopAndTouch) {
  const std::vector<std::string> desk_only = {"MOUSE SENSITIVITY", "ON-SCREEN BUTTONS ON PC (HOLD ALT TO CLICK)",
                                              "FULLSCREEN"};
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    // Set before start(), because the menu chooses its entries for the platform while it builds a
    // screen.
    G::mobile = touch;
    start();
    if (touch) EXPECT_EQ(button("QUIT"), nullptr);
    press("SETTINGS");
    std::vector<std::string> t = texts();
    for (const std::string& name : desk_only) {
      bool found = false;
      // Compared by prefix, since a row's text can carry its current value after the name.
      for (const std::string& x : t) found = found || x.rfind(name, 0) == 0;
      EXPECT_EQ(found, !touch) << name;
    }
    EXPECT_EQ(t.front(), "CONTROLS");
    EXPECT_EQ(t.back(), "BACK");
    // The video rows in their order, the render scale between quality and frame rate.
    auto at = [&](const std::string& name) {
      // Gives the first row with this prefix, or -1 when there is none.
      for (size_t i = 0; i < t.size(); ++i)
        if (t[i].rfind(name, 0) == 0) return static_cast<int>(i);
      return -1;
    };
    EXPECT_LT(at("QUALITY"), at("RENDER SCALE"));
    EXPECT_LT(at("RENDER SCALE"), at("FRAME RATE"));
    // A missing QUALITY row would give -1 and pass the first comparison. With this check the chain
    // of three also proves that the two rows after it exist.
    EXPECT_GE(at("QUALITY"), 0);
    // The shell is taken down so that the next round builds a new one for the other platform. The
    // menu pointer is not usable again until start() has set it.
    tree->root()->remove_child(shell);
    shell = nullptr;
  }
  // The flag is global and would otherwise carry over into later tests of this process.
  G::mobile = false;
}

// A stored quality beyond what the renderer offers is shown as its highest choice. With three
// choices a stored 3 counts as 2, shown as HIGH, and the next press wraps to 0.
TEST_F(MenuTest, QualityOffersWhatTheRendererCan) {
  struct Case {
    RendererKind kind;
    int64_t stored;
    const char* shown;
    size_t choices;
    int64_t next;
  };
  for (const Case& c : {Case{RendererKind::COMPATIBILITY, 3, "QUALITY:   HIGH", 3, 0},
                        Case{RendererKind::FORWARD_PLUS, 3, "QUALITY:   ULTRA", 4, 0},
                        Case{RendererKind::FORWARD_PLUS, 1, "QUALITY:   MEDIUM", 4, 2}}) {
    Gfx::set_platform(c.kind, false);
    G::settings.set("quality", c.stored);
    // The shell is built once, in the first round. Later rounds rebuild only the settings screen,
    // which must then read the renderer kind again.
    if (!shell) start();
    real->show_screen("settings");
    Button* q = button("QUALITY");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text, c.shown);
    int count = 0;
    // Presses until the value is back where it was shown, so the count equals the number of
    // choices. From 1 with four choices the values run 2, 3, 0, 1, which is four presses. The
    // limit of six ends the loop if the start is never reached.
    for (int i = 0; i < 6; ++i) {
      q = button("QUALITY");
      q->press();
      ++count;
      if (i == 0) EXPECT_EQ(G::settings.get("quality").as_int(), c.next) << c.shown;
      if (G::settings.get("quality").as_int() == std::min<int64_t>(c.stored, int64_t(c.choices) - 1)) break;
    }
    EXPECT_EQ(size_t(count), c.choices) << c.shown;
  }
  // The platform is global as well, so it is set to one fixed kind for the tests that follow.
  Gfx::set_platform(RendererKind::FORWARD_PLUS, false);
}

TEST_F(MenuTest, LeftHandedEmptiesTheStoredLayout) {
  start();
  // A layout is stored first, so that finding it empty afterwards means the switch cleared it.
  G::settings.set("hud_layout", Value::map({{"fire", Value::array({1, 2})}}));
  press("SETTINGS");
  press("LEFT-HANDED TOUCH LAYOUT");
  EXPECT_TRUE(G::settings.get("lefty").as_bool());
  EXPECT_EQ(G::settings.get("hud_layout").size(), 0u);
}

// The preset shown follows from the weapon pair and not from how it was set: wasp with p5 reads
// RUSHER even though it came through set_custom. The same weapon cannot fill both slots.
TEST_F(MenuTest, LoadoutPairsTurnIntoPresetsOrCustom) {
  start();
  press("LOADOUT");
  // Looks the list up by slot name on each call, because showing the screen again may replace the
  // widget.
  auto picker = [this](const char* slot) { return dynamic_cast<OptionList*>(real->box()->find(slot)); };
  G::set_custom("wasp", "karn7");
  // The pair was changed behind the menu's back, so the screen is shown again to read it.
  real->show_screen("loadout");
  EXPECT_EQ(button("PRESET")->text, "PRESET:   CUSTOM");
  G::set_custom("wasp", "p5");
  real->show_screen("loadout");
  EXPECT_EQ(button("PRESET")->text, "PRESET:   RUSHER");
  // Every weapon is listed with its icon; the other slot's is disabled and says so.
  OptionList* prim = picker("PRIMARY");
  ASSERT_NE(prim, nullptr);
  // Items stand in the order of WEAPON_IDS, which lets a weapon index serve as an item index
  // below.
  ASSERT_EQ(prim->items().size(), G::WEAPON_IDS.size());
  const int p5 = G::weapon_index("p5");
  EXPECT_TRUE(prim->item_disabled(p5));
  EXPECT_EQ(prim->items()[size_t(p5)], G::wdata("p5").name + "   (in the other slot)");
  EXPECT_EQ(prim->selected_text(), G::wdata("wasp").name + "   " + G::wdata("wasp").cls);
  for (int i = 0; i < int(G::WEAPON_IDS.size()); ++i) EXPECT_NE(prim->icon(i), nullptr) << i;
  // Every item is chosen from the pop-up in turn; the other slot's cannot be.
  for (int i = 0; i < int(G::WEAPON_IDS.size()); ++i) {
    OptionList* list = picker("PRIMARY");
    list->press();
    ASSERT_NE(list->popup(), nullptr);
    Button* row = list->popup_row(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->enabled(), i != p5);
    row->press();
    if (i == p5) row->_on_nav(UiNav::BACK);  // its row does nothing; back closes
    // The pop-up is gone only after a step, and it is searched for under the panel's parent, not
    // in the screen's box.
    tree->step_lockstep();
    // The disabled row leaves the pick of the round before in place, hence i - 1. This needs p5
    // not to be the first id.
    const std::string want = i == p5 ? G::WEAPON_IDS[size_t(i - 1)] : G::WEAPON_IDS[size_t(i)];
    EXPECT_EQ(G::loadout().get("primary").as_string(), want) << i;
    EXPECT_EQ(real->panel()->parent()->find("OptionPopup"), nullptr) << i;
  }
  // A pop-up left open goes with its screen.
  picker("PRIMARY")->press();
  real->show_screen("main");
  tree->step_lockstep();
  EXPECT_EQ(real->panel()->parent()->find("OptionPopup"), nullptr);
  press("LOADOUT");
  // The description line follows the pick.
  const std::string now = G::loadout().get("primary").as_string();
  const std::vector<std::string> t = texts();
  EXPECT_NE(std::find(t.begin(), t.end(), weapon_description(now)), t.end());
  // Another sidearm than p5 makes the pair custom.
  G::set_custom("wasp", "p5");
  real->show_screen("loadout");
  // Emits the signal directly instead of going through the pop-up, with the item index that a
  // choice would carry.
  picker("SECONDARY")->item_selected.emit(G::weapon_index("karn7"));
  EXPECT_EQ(G::loadout().get("secondary").as_string(), "karn7");
  EXPECT_EQ(button("PRESET")->text, "PRESET:   CUSTOM");
}

// Stepping on to CUSTOM takes over the pair of the preset just left, so the player starts editing
// from what was shown.
TEST_F(MenuTest, AnchorToCustomKeepsTheAnchorPair) {
  start();
  press("LOADOUT");
  G::settings.set("cls", int64_t(1));
  real->show_screen("loadout");
  press("PRESET");  // to ANCHOR
  // Copied before the second press, as the loadout is read again afterwards for the comparison.
  const Value anchor = G::loadout();
  EXPECT_EQ(button("PRESET")->text, "PRESET:   ANCHOR");
  press("PRESET");  // to CUSTOM
  EXPECT_EQ(button("PRESET")->text, "PRESET:   CUSTOM");
  EXPECT_EQ(G::loadout().get("primary"), anchor.get("primary"));
  EXPECT_EQ(G::loadout().get("secondary"), anchor.get("secondary"));
}

// Runs over the whole weapon table, so a new weapon is covered without a change here. A pellet
// count is asked for only above one, and only bolt and auto weapons are checked for text about
// their mode.
TEST_F(MenuTest, WeaponDescriptions) {
  for (const std::string& id : G::WEAPON_IDS) {
    const WeaponData& w = G::wdata(id);
    std::string d = weapon_description(id);
    EXPECT_EQ(d.rfind(w.cls + "  -  DMG ", 0), 0u) << d;
    EXPECT_NE(d.find("  -  MAG " + std::to_string(w.mag)), std::string::npos) << d;
    if (w.pellets > 1) EXPECT_NE(d.find(std::to_string(w.pellets) + " x "), std::string::npos) << d;
    if (w.mode == "bolt") EXPECT_NE(d.find("BOLT ACTION"), std::string::npos) << d;
    if (w.mode == "auto") EXPECT_NE(d.find(" RPM"), std::string::npos) << d;
  }
}

// A plain TEST, since parse_address works on strings and needs no shell.
TEST(MenuAddress, OnlyFourPartsAndARealPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* ip;
    int port;
  };
  // Without a colon the port is G::PORT, but a colon with nothing after it is refused and does not
  // fall back to it. Ports run from 1 to 65535. Each of the four parts must be a plain number up
  // to 255, so an empty part or a sign is refused.
  const Case cases[] = {
      {"192.168.1.20", true, "192.168.1.20", G::PORT},
      {"10.0.0.1:30000", true, "10.0.0.1", 30000},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535},
      {"127.0.0.1:99999", false, "", 0},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:abc", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"256.1.1.1", false, "", 0},
      {"1..1.1", false, "", 0},
      {"a.b.c.d", false, "", 0},
      {"1.2.3.-4", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string ip;
    int port = 0;
    EXPECT_EQ(parse_address(c.text, ip, port), c.ok) << c.text;
    // The outputs are compared only on success; the empty address and 0 in the refused rows are
    // fillers.
    if (c.ok) {
      EXPECT_EQ(ip, c.ip) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

}  // namespace
}  // namespace quorl

namespace quorl {
namespace {

using test::MenuTest;

// A view that shows nothing, so the match has a local actor.
class BareView : public Node, public PlayerViewApi {};

// The exploration driver's fields as the levels screen reads them, and the
// travels asked of it.
class LevelsDriver : public BackroomsApi {
 public:
  // Joins id and reason with a bar, so a travel to 37 without a reason is recorded as "37|".
  void travel_all(const std::string& id, const std::string& why) override { travels.push_back(id + "|" + why); }
  std::vector<std::string> travels;
};

class MenuLevelsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The actor gets a node that draws nothing, which is enough for local_actor() to find it.
    Match::hooks.make_view = [](Match&, Actor*, int, int) -> std::unique_ptr<Node> { return std::make_unique<BareView>(); };
    Match::hooks.make_backrooms = [this](Match&) -> std::unique_ptr<BackroomsApi> {
      auto d = std::make_unique<LevelsDriver>();
      // The pointer is taken before the match receives ownership, so it is valid only as long as
      // the match keeps the driver.
      driver = d.get();
      return d;
    };
  }
  void TearDown() override {
    MenuTest::TearDown();
    // These hooks are shared by all matches, and one captures this fixture. They are cleared after
    // the base has taken its shell down, and before the fixture itself goes.
    Match::hooks = {};
  }
  LevelsDriver* driver = nullptr;
};

TEST_F(MenuLevelsTest, PauseListsTheExplorationEntriesOnlyInside) {
  start();
  start_offline_match();
  Actor* me = shell->game->local_actor();
  ASSERT_NE(me, nullptr);
  real->toggle_pause();
  EXPECT_EQ(button("LEVELS YOU HAVE REACHED"), nullptr);
  EXPECT_EQ(button("LEAVE THE BACKROOMS"), nullptr);
  // Closes the menu so that the next toggle builds the pause screen anew, now with the actor
  // inside.
  real->toggle_pause();
  me->in_backrooms = true;
  real->toggle_pause();
  const std::vector<std::string> t = texts();
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[0], "RESUME");
  EXPECT_EQ(t[1], "LEVELS YOU HAVE REACHED");
  EXPECT_EQ(t[2], "LEAVE THE BACKROOMS");
  EXPECT_EQ(t[3], "LOADOUT");
  press("LEVELS YOU HAVE REACHED");
  EXPECT_EQ(real->screen(), "levels");
  EXPECT_EQ(real->title_label()->text, "THE BACKROOMS");
}

TEST_F(MenuLevelsTest, LevelsListVisitedInCatalogueOrderAndTravel) {
  start();
  start_offline_match();
  ASSERT_NE(driver, nullptr);
  driver->order = {"0", "1", "2", "!", "37"};
  // Deliberately not in catalogue order: the list has to follow order and use visited only as a
  // filter. Level 1 has a name but was not visited, so it must not appear.
  driver->visited = {"37", "0", "!"};  // first-visit order
  driver->level_names = {{"0", {"Level 0", "The Lobby"}},
                         {"1", {"Level 1", "Habitable Zone"}},
                         {"!", {"Level !", "Run For Your Life"}},
                         {"37", {"Level 37", "Sublimity"}}};
  driver->cur_id = "!";
  // Shares are cut to whole percent and not rounded: 0.999 shows as 99 and 0.256 as 25, where
  // rounding would give 100 and 26.
  driver->health = 0.999f;
  driver->sanity = 0.5f;
  driver->thirst = 0.256f;
  driver->bottles = 2;
  real->toggle_pause();
  real->_go("levels");
  const std::vector<std::string> t = texts();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[1], "Condition: body 99%   mind 50%   thirst 25%   almond water 2 of 3");
  std::vector<std::string> levels;
  // The capitals matter: "LEVEL ! CORRIDOR" does not start with "Level " and stays out of the
  // list.
  for (const std::string& x : t)
    if (x.rfind("Level ", 0) == 0) levels.push_back(x);
  EXPECT_EQ(levels, (std::vector<std::string>{"Level 0  -  The Lobby", "Level !  -  Run For Your Life",
                                               "Level 37  -  Sublimity"}));
  EXPECT_TRUE(button("Level !")->text_color.has_value());  // the current level stands out
  EXPECT_FALSE(button("Level 0")->text_color.has_value());
  EXPECT_EQ(t.back(), "BACK");

  // The corridor length is only stored.
  EXPECT_EQ(button("LEVEL ! CORRIDOR")->text, "LEVEL ! CORRIDOR:   10 KM (AS WRITTEN)");
  press("LEVEL ! CORRIDOR");
  EXPECT_EQ(G::settings.get("br_run").as_int(), 1);
  EXPECT_TRUE(driver->travels.empty());

  // Choosing a level travels there with no reason and closes the menu.
  ASSERT_TRUE(tree->is_paused());
  // The tree was paused until here, so the last check shows that travelling also lifts the pause.
  press("Level 37");
  EXPECT_EQ(driver->travels, std::vector<std::string>{"37|"});
  EXPECT_FALSE(real->is_open());
  EXPECT_FALSE(tree->is_paused());
}

}  // namespace
}  // namespace quorl
