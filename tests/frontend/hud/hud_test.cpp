// What the HUD of a view draws, read from its recorded canvas commands: an
// offline match in a box world on a small arena whose minimap is a plain
// 64 x 48 picture over 64 m x 48 m bounds. The window is 1280 x 720 unless a
// case says otherwise, so sizes are HUD units times 1.
#include "../view/view_fixture.h"

#include "arena/arena_map.h"
#include "core/net/net.h"
#include "frontend/hud/hud.h"
#include "frontend/touch/touch_controls.h"
#include "engine/ui/recording_canvas_backend.h"

#include <algorithm>
#include <cmath>

namespace quorl::test {
namespace {

// 204 / 64 is 3.1875, so the 48 m of depth take 153 pixels. The same factor serves both axes,
// which keeps distances on the map true in either direction.
constexpr float MAP_SCALE = 204.0f / 64.0f;  // pixels per metre on the minimap at scale 1

// Alpha is left out of the check, so pure black text of whatever opacity counts as a shadow. A
// label drawn in black on purpose would stay hidden from the text helpers below.
bool is_shadow(const DrawCommand& c) { return c.color.r == 0 && c.color.g == 0 && c.color.b == 0; }
// Compares channel by channel, alpha included, with a difference of eps itself already counting as
// unequal. To match a hue while it fades, set alpha to 1 first, as the recon ping case does.
bool same(const Color& a, const Color& b, float eps = 0.01f) {
  return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
         std::fabs(a.a - b.a) < eps;
}

// The query helpers each draw a fresh frame through frame(), so a field changed by a case takes
// effect at the next query without a further step. Command pointers they return lead into the
// recorder's list and are not copies.
class HudTest : public ViewTest {
 protected:
  // The base fixture must run first, because it creates the world and the arena node that are
  // replaced here. The bounds run from -32 to 32 in x and from -24 to 24 in z, the corner that
  // on_map() measures from.
  void SetUp() override {
    ViewTest::SetUp();
    auto am = std::make_unique<ArenaMap>("freight", false);
    am->build_with([](ArenaMap& a) { a.bounds = Aabb(Vec3(-32.0f, 0.0f, -24.0f), Vec3(64.0f, 8.0f, 48.0f)); });
    // The width of 64 doubles as a marker: the minimap cases pick this picture out of all drawn
    // images by it. Changing it would make those cases miss the minimap.
    auto img = std::make_shared<Image>(64, 48, Image::Format::RGBA8);
    img->fill(Vec4(0.1f, 0.12f, 0.14f, 1.0f));
    am->minimap_tex = img;
    // The raw pointer has to be taken before the move below, after which `am` is empty and the
    // world holds the node.
    map = am.get();
    arena_node->queue_free();
    arena_node = static_cast<Node3D*>(world->add_child(std::move(am)));
  }

  PlayerView& view(int i = 0) { return *views[static_cast<size_t>(i)]; }
  // One overlay frame of view i's HUD in its part of the window.
  const std::vector<DrawCommand>& frame(int i = 0) {
    // The rectangle is in fractions of the window, and multiplying by `screen` turns it into
    // pixels. The lower of two stacked views starts at 0.5 * 720, which is y 360.
    const TargetRect& r = view(i).sv->rect;
    canvas.begin_frame(screen);
    view(i).hud->redraw();
    view(i).hud->draw(canvas, Rect2(Vec2(r.x, r.y) * screen, Vec2(r.w, r.h) * screen));
    canvas.end_frame();
    return rec.commands();
  }
  // The texts drawn, shadows left out, in drawing order.
  std::vector<std::string> texts(int i = 0) {
    // The strings are copied out, so a list from texts() stays usable after later frames are
    // drawn.
    std::vector<std::string> out;
    for (const DrawCommand& c : frame(i))
      if (c.kind == DrawKind::TEXT && !is_shadow(c)) out.push_back(c.text);
    return out;
  }
  // Matches a whole drawn string and not a part of one, so a line has to be given with its exact
  // spacing. For a changing tail, search texts() for a prefix instead.
  bool shows(const std::string& t, int i = 0) {
    const auto all = texts(i);
    return std::find(all.begin(), all.end(), t) != all.end();
  }
  // The text command (no shadow) of `t`, or null.
  const DrawCommand* text_cmd(const std::string& t, int i = 0, float size = 0.0f) {
    // Returns the first match in drawing order. Where the same characters can appear twice, such
    // as a score of 0 and an empty magazine, pass the exact font size to pick one; a size of 0
    // accepts them all.
    for (const DrawCommand& c : frame(i))
      if (c.kind == DrawKind::TEXT && !is_shadow(c) && c.text == t && (size == 0.0f || c.font_size == size)) return &c;
    return nullptr;
  }
  std::vector<const DrawCommand*> of_kind(DrawKind k, int i = 0) {
    std::vector<const DrawCommand*> out;
    for (const DrawCommand& c : frame(i))
      if (c.kind == k) out.push_back(&c);
    return out;
  }
  // Filled circles (dots) of radius r.
  std::vector<const DrawCommand*> dots(float r) {
    // The radius tells which kind of dot it is at scale 1: 3.6 for an ally, 4 for an enemy or a
    // recon ping, 5 for a grenade and 1.6 for the dot of the scope.
    std::vector<const DrawCommand*> out;
    for (const DrawCommand* c : of_kind(DrawKind::CIRCLE_FILLED))
      if (std::fabs(c->radius - r) < 0.01f) out.push_back(c);
    return out;
  }
  // Where a world point lands on the minimap at scale 1.
  static Vec2 on_map(const Vec3& p) { return Vec2(14.0f) + (Vec2(p.x, p.z) - Vec2(-32.0f, -24.0f)) * MAP_SCALE; }
  // Sets the state by hand, so a case reaches running play without stepping the match through its
  // lobby and warm-up.
  void play() {
    match->state = "play";
    match->state_t = 0.0;
  }

  ArenaMap* map = nullptr;
  // Read anew by each frame() call, so a case can resize the window between two frames just by
  // assigning it.
  Vec2 screen{1280.0f, 720.0f};
  // Must stay declared before `canvas`, since members are constructed in declaration order and the
  // canvas is built on this recorder.
  RecordingCanvasBackend rec{Hud::fonts()};
  Canvas canvas{rec};
};

// --- scale and the states ---------------------------------------------------------------

TEST_F(HudTest, ScaleFollowsTheViewHeightWithinItsLimits) {
  // The scale is the height over 720, held between 0.62 and 2. For example 1080 / 720 is 1.5, 300
  // / 720 would be 0.42 and is raised to 0.62, and 2160 / 720 would be 3 and is cut to 2.
  struct Case {
    float h, s;
  } cases[] = {{720, 1.0f}, {446, 0.62f}, {300, 0.62f}, {1080, 1.5f}, {1440, 2.0f}, {2160, 2.0f}};
  start();
  for (const Case& c : cases) {
    screen = Vec2(1280.0f, c.h);
    frame();
    EXPECT_NEAR(view().hud->s, c.s, 1e-3f) << c.h;
    // Font sizes follow the scale, never below 8 pixels.
    const DrawCommand* t = text_cmd(G::fmt_time(match->time_left));
    ASSERT_NE(t, nullptr);
    // The clock is 19 units high and sizes are rounded down: 19 * 0.62 is 11.78, drawn at 11, and
    // 19 * 1.5 is 28.5, drawn at 28.
    EXPECT_FLOAT_EQ(t->font_size, std::floor(std::max(19.0f * c.s, 8.0f))) << c.h;
  }
}

// An announcement, a popup, a prompt and a hit marker are all loaded before the actor is dropped,
// so their absence is due to the missing actor and not to having nothing to draw.
TEST_F(HudTest, ASpectatorSeesOnlyTheScoreBarAndTheKillFeed) {
  start();
  play();
  match->feed.push_back({match->now, "Ann", Vec3(1, 0, 0), "Bob", Vec3(0, 0, 1), "KARN7", false});
  match->announce.push_back({match->now, "Ann  //  RECON", Vec3(1)});
  view().popups.push_back({"+100", 1.0f, 20.0f, Vec3(1)});
  view().prompt = "OPEN  ???";
  view().hit_t = 0.2f;
  view().actor_ref.reset();
  // The comparison covers order as well as content: the clock, the two scores, then the feed line
  // as three separate texts for killer, weapon and victim.
  const std::vector<std::string> want = {G::fmt_time(match->time_left), "0", "0", "Ann", "  [KARN7]  ", "Bob"};
  EXPECT_EQ(texts(), want);
  EXPECT_TRUE(of_kind(DrawKind::LINE).empty()) << "no crosshair, no markers";
  EXPECT_TRUE(of_kind(DrawKind::IMAGE).empty()) << "no minimap, no icon";
}

TEST_F(HudTest, TheExplorationHudIsDrawnAlone) {
  start();
  play();
  BackroomsApi* br = match->backrooms.get();
  ASSERT_NE(br, nullptr);
  br->entry_point();
  view().in_br = true;
  // Ten seconds lies beyond the fade of the level title, which is gone by 6.5 in the next case, so
  // the exact list below holds no title.
  view().br_t = 10.0f;
  view().prompt = "DRINK";
  EXPECT_EQ(texts(), (std::vector<std::string>{"[F]  DRINK", "press FIRE to switch your flashlight"}));
  EXPECT_TRUE(of_kind(DrawKind::IMAGE).empty());
  EXPECT_TRUE(of_kind(DrawKind::LINE).empty());
}

TEST_F(HudTest, TheLevelNoticeFadesInAndOutWithTheLevelTime) {
  // The samples sit before, within and after the two fades. At 1.1 the title is half visible, so
  // the notice is expected at 0.8 * 0.5 = 0.4.
  struct Case {
    float t, alpha;  // of the title; the notice carries 0.8 of it
  } cases[] = {{0.3f, 0.0f}, {1.1f, 0.5f}, {3.0f, 1.0f}, {5.25f, 0.5f}, {6.5f, 0.0f}};
  start();
  play();
  BackroomsApi* br = match->backrooms.get();
  br->entry_point();
  br->notice = "you fell through the floor";
  view().in_br = true;
  for (const Case& c : cases) {
    view().br_t = c.t;
    const DrawCommand* n = text_cmd(br->notice);
    // At zero alpha the text must be absent from the commands, not merely drawn transparent.
    if (c.alpha == 0.0f) {
      EXPECT_EQ(n, nullptr) << c.t;
      continue;
    }
    ASSERT_NE(n, nullptr) << c.t;
    EXPECT_NEAR(n->color.a, 0.8f * c.alpha, 1e-3f) << c.t;
  }
}

TEST_F(HudTest, TheBottomMessageShowsOnlyWhileItsTimerRunsAndFadesInItsLastSecond) {
  start();
  BackroomsApi* br = match->backrooms.get();
  view().in_br = true;
  view().br_t = 10.0f;
  // Half a second is already inside the fading last second, so the message starts at half
  // strength: 0.45 is half of 0.9.
  br->say("the lights hum", 0.5f);
  const DrawCommand* m = text_cmd("the lights hum");
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->color.a, 0.45f, 1e-3f);
  // The driver's step runs the timer down.
  for (int i = 0; i < 40; ++i) tree->step_lockstep();
  // The timer has to stop at exactly zero and not run on below it. The forty steps above must
  // together cover its half second.
  EXPECT_FLOAT_EQ(br->msg_t, 0.0f);
  EXPECT_EQ(text_cmd("the lights hum"), nullptr);
}

TEST_F(HudTest, LobbyShowsTheHumansAndTheRoomCodeWhenThereIsOne) {
  start();
  match->state = "lobby";
  EXPECT_TRUE(shows("WAITING FOR PLAYERS"));
  EXPECT_TRUE(shows("1 / 12 in the lobby"));
  // rfind with position 0 can match at the start of the string alone, so this is a prefix test.
  // While room_code is unset the whole line is left out, not drawn with an empty code.
  for (const std::string& t : texts()) EXPECT_EQ(t.rfind("ROOM CODE", 0), std::string::npos) << t;
  match->room_code = "7K2QX9";
  EXPECT_TRUE(shows("ROOM CODE  7K2QX9"));
}

TEST_F(HudTest, WarmupCountsWholeSecondsUpAndNeverBelowZero) {
  // Seconds are rounded up, so 2.2 shows 3 and 0.01 still shows 1, while exactly 3.0 stays 3. Time
  // past the end, as in -1.5, is held at 0.
  struct Case {
    double left;
    std::string shown;
  } cases[] = {{2.2, "3"}, {3.0, "3"}, {0.01, "1"}, {0.0, "0"}, {-1.5, "0"}};
  start();
  match->state = "warmup";
  for (const Case& c : cases) {
    match->state_t = c.left;
    EXPECT_TRUE(shows(c.shown)) << c.left;
    EXPECT_TRUE(shows("TEAM DEATHMATCH"));
  }
}

TEST_F(HudTest, TheEndScreenNamesVictoryDefeatOrDraw) {
  // A team of -1 stands for no winner and gives the draw. The title depends on the viewer's side:
  // winner 0 is the viewer's own team, winner 1 the opponents.
  struct Case {
    int team;
    int64_t id;
    std::string title;
  } cases[] = {{0, -1, "VICTORY"}, {1, -1, "DEFEAT"}, {-1, -1, "DRAW"}};
  start();
  // The expected titles hold only for a viewer on team 0, so the case stops here if the fixture
  // ever places the player elsewhere.
  ASSERT_EQ(me->team, 0);
  match->state = "end";
  for (const Case& c : cases) {
    match->winner_team = c.team;
    match->winner_id = c.id;
    EXPECT_TRUE(shows(c.title)) << c.title;
    // The two other titles must be missing too, which rules out a screen that draws more than one
    // result.
    for (const char* other : {"VICTORY", "DEFEAT", "DRAW"}) {
      if (c.title != other) {
        EXPECT_FALSE(shows(other)) << c.title;
      }
    }
    EXPECT_TRUE(shows(me->actor_name)) << "the scoreboard";
  }
  // No crosshair once the match has ended.
  EXPECT_TRUE(of_kind(DrawKind::LINE).empty());
}

TEST_F(HudTest, TheDeathOverlayNamesTheKillerAndTheClassKeyOfTheDevice) {
  // The last input device chooses the key label: Q for the keyboard, Y for the pad and SWAP for
  // touch. The empty killer checks that the elimination line is dropped and not drawn without a
  // name.
  struct Case {
    std::string device, killer, key;
  } cases[] = {{"kbm", "vex", "Q"}, {"pad", "", "Y"}, {"touch", "Zoë", "SWAP"}};
  start();
  play();
  me->alive = false;
  for (const Case& c : cases) {
    view().input->last_device = c.device;
    view().killed_by = c.killer;
    const auto all = texts();
    const bool named = std::any_of(all.begin(), all.end(), [](const std::string& t) { return t.rfind("ELIMINATED BY  ", 0) == 0; });
    EXPECT_EQ(named, !c.killer.empty()) << c.device;
    // Class, weapon and key hint form one text, so the spacing counts. The line expects the
    // settings to select class 0 with its first primary.
    EXPECT_TRUE(shows("NEXT SPAWN:  " + G::CLASSES[0].name + "  /  " + G::wdata(G::CLASSES[0].primaries[0]).name +
                      "      [" + c.key + "] change class"))
        << c.device;
  }
  view().killed_by = "vex";
  EXPECT_TRUE(shows("ELIMINATED BY  VEX"));
  // Only ASCII letters become capitals.
  view().killed_by = "zoë";
  EXPECT_TRUE(shows("ELIMINATED BY  ZOë"));
}

TEST_F(HudTest, AClassSettingOffItsTableIsClampedWhereTheHudReadsIt) {
  start();
  play();
  me->alive = false;
  for (int64_t cls : {int64_t{-7}, int64_t{99}}) {
    G::settings.set("cls", Value(cls));
    // The variant goes far out of range along with the class: -7 gives -7000021 and 99 gives
    // 99000297. Reading either without a clamp would index outside the tables.
    G::settings.set("variant", Value(cls * 1000003));
    const auto all = texts();
    const auto it = std::find_if(all.begin(), all.end(), [](const std::string& t) { return t.rfind("NEXT SPAWN:", 0) == 0; });
    ASSERT_NE(it, all.end()) << cls;
    // A class below the table resolves to its first entry and one above it to the last. Only the
    // text up to the slash is compared, so the clamped weapon may be whichever the class offers.
    const std::string& name = cls < 0 ? G::CLASSES.front().name : G::CLASSES.back().name;
    EXPECT_EQ(it->rfind("NEXT SPAWN:  " + name + "  /  ", 0), 0u) << *it;
  }
}

// --- crosshair, scope, markers ------------------------------------------------------------

TEST_F(HudTest, CrosshairGapFollowsSpreadAndFieldOfViewWithAFloor) {
  start();
  play();
  const Vec2 c(640.0f, 360.0f);
  for (float fov : {75.0f, 40.0f, 179.0f}) {
    view().cam->edit().fov = fov;
    // Projects the spread cone onto the screen: half the view height, 360 pixels, spans half the
    // field of view. A tangent of 1 covers about 469 pixels at 75 degrees but only about 3 at 179,
    // where the floor of 3 pixels takes over.
    const float px = std::tan(deg_to_rad(me->current_spread())) * 360.0f / std::tan(deg_to_rad(fov) * 0.5f);
    const float gap = std::max(px, 3.0f);
    const auto lines = of_kind(DrawKind::LINE);
    ASSERT_EQ(lines.size(), 4u) << fov;
    // right, left, below, above; each 9 long
    const Vec2 dirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(glm::dot(lines[k]->points[0] - c, dirs[k]), gap, 0.01f) << fov << " " << k;
      EXPECT_NEAR(glm::length(lines[k]->points[1] - lines[k]->points[0]), 9.0f, 0.01f);
      EXPECT_TRUE(same(lines[k]->color, WHITE.with_alpha(0.9f)));
    }
  }
  // Aiming at an enemy changes the colour of the lines; the geometry checked above does not depend
  // on it here.
  view().on_enemy = true;
  for (const DrawCommand* l : of_kind(DrawKind::LINE)) EXPECT_TRUE(same(l->color, Color(1.0f, 0.3f, 0.2f, 0.95f)));
}

TEST_F(HudTest, ScopeReplacesTheCrosshairOnlyAboveAimPoint92) {
  start();
  play();
  me->weapons[0] = Actor::make_weapon("longreach");
  me->widx = 0;
  ASSERT_TRUE(G::wdata("longreach").scope);
  // The scope circle has a radius of 0.44 of the view height, 316.8 pixels. has_lens looks for the
  // outline at 1.22 times that, about 386.5 pixels, which sets it apart from the other circles.
  const float r = 0.44f * 720.0f;
  auto has_lens = [&] {
    for (const DrawCommand* o : of_kind(DrawKind::CIRCLE_OUTLINE))
      if (std::fabs(o->radius - 1.22f * r) < 0.5f) return true;
    return false;
  };
  // The two aim values bracket the switch. 0.92 itself still counts as unscoped, so the comparison
  // is strict.
  me->ads_amt = 0.93f;
  EXPECT_TRUE(has_lens());
  EXPECT_EQ(dots(1.6f).size(), 1u) << "the red dot";
  me->ads_amt = 0.92f;
  EXPECT_FALSE(has_lens());
  EXPECT_EQ(of_kind(DrawKind::LINE).size(), 4u) << "the crosshair, weak but there";
  // An unscoped gun at full aim shows neither.
  me->weapons[0] = Actor::make_weapon("karn7");
  me->ads_amt = 1.0f;
  EXPECT_FALSE(has_lens());
  EXPECT_TRUE(of_kind(DrawKind::LINE).empty());
}

TEST_F(HudTest, HitMarkerGrowsOutwardFadesLateAndIsRedForAKill) {
  // The inner radius fits 7 + 20 * (0.22 - t), where t is the time left: 0.06 gives 7 + 3.2 =
  // 10.2, and the longer kill marker starts further in at 7 - 1.6 = 5.4. Alpha fits t / 0.12
  // capped at 1, so 0.06 gives 0.5.
  struct Case {
    float t;
    bool kill;
    float r0, alpha;
  } cases[] = {{0.22f, false, 7.0f, 1.0f}, {0.06f, false, 10.2f, 0.5f}, {0.0001f, false, 11.4f, 0.0f},
               {0.3f, true, 5.4f, 1.0f}};
  start();
  play();
  me->ads_amt = 1.0f;  // no crosshair lines
  const Vec2 c(640.0f, 360.0f);
  for (const Case& k : cases) {
    view().hit_t = k.t;
    view().hit_kill = k.kill;
    const auto lines = of_kind(DrawKind::LINE);
    ASSERT_EQ(lines.size(), 4u) << k.t;
    for (const DrawCommand* l : lines) {
      EXPECT_NEAR(glm::length(l->points[0] - c), k.r0, 0.01f) << k.t;
      // Both ends move outward together, so each stroke keeps its length of 9 while the marker
      // grows.
      EXPECT_NEAR(glm::length(l->points[1] - c), k.r0 + 9.0f, 0.01f) << k.t;
      const Vec2 d = glm::normalize(l->points[0] - c);
      EXPECT_NEAR(std::fabs(d.x), std::fabs(d.y), 1e-3f) << "diagonal";
      EXPECT_NEAR(l->color.a, k.alpha, 0.01f) << k.t;
      // The green channel alone separates the red of a kill from the pale colour of a plain hit.
      EXPECT_EQ(l->color.g < 0.5f, k.kill) << k.t;
    }
  }
  view().hit_t = 0.0f;
  EXPECT_TRUE(of_kind(DrawKind::LINE).empty());
}

TEST_F(HudTest, DamageArcsPointTowardTheAttacker) {
  // Yaw 0 faces -z, so an attacker at z -10 is straight ahead and shows at the top. At yaw PI / 2
  // the viewer faces -x and the same holds for x -10. The expected angles need the viewer to stand
  // at x 0, z 0.
  struct Case {
    float yaw;
    Vec3 from;
    float screen;  // centre angle on screen: up -pi/2, right 0, down pi/2
  } cases[] = {{0.0f, {0, 0, -10}, -PI / 2}, {0.0f, {10, 0, 0}, 0.0f}, {0.0f, {0, 0, 10}, PI / 2},
               {PI / 2, {-10, 0, 0}, -PI / 2}};
  start();
  play();
  for (const Case& c : cases) {
    me->yaw = c.yaw;
    // The second value is the time left for the arc; 0.3 is expected to give half opacity below.
    view().dmg_dirs = {{c.from, 0.3f}};
    const auto arcs = of_kind(DrawKind::ARC);
    ASSERT_EQ(arcs.size(), 1u);
    const float mid = 0.5f * (arcs[0]->angle0 + arcs[0]->angle1);
    // Angles are compared modulo a full turn, so an arc centred at 3 * PI / 2 counts as equal to
    // one at -PI / 2.
    EXPECT_NEAR(std::remainder(mid - c.screen, TAU), 0.0f, 1e-3f) << c.from.x << "," << c.from.z;
    EXPECT_NEAR(arcs[0]->angle1 - arcs[0]->angle0, 0.64f, 1e-3f);
    EXPECT_NEAR(arcs[0]->radius, 110.0f, 0.01f);
    EXPECT_EQ(arcs[0]->points.size(), 14u);
    EXPECT_NEAR(arcs[0]->color.a, 0.5f, 1e-3f);
  }
}

// --- score bar ----------------------------------------------------------------------------

TEST_F(HudTest, TeamBarsFillByTheLimitAndALimitOfZeroNeverDivides) {
  // Bar length is 64 * score / limit, capped at the box: 25 of 50 gives 32, and 80 of 50 stays at
  // 64. A limit of zero or less behaves like 1, so a single point already fills the bar and a
  // score of 0 leaves it empty.
  struct Case {
    int64_t limit;
    int s0, s1;
    float len0, len1;  // bar lengths in pixels (box 64 wide)
  } cases[] = {{50, 25, 50, 32.0f, 64.0f}, {50, 80, 0, 64.0f, 0.0f}, {0, 0, 2, 0.0f, 64.0f}, {-3, 1, 0, 64.0f, 0.0f}};
  start();
  play();
  for (const Case& c : cases) {
    match->limit = c.limit;
    match->team_scores = {c.s0, c.s1};
    // Starting at zero lets a bar that is not drawn at all pass as one of length 0.
    float got[2] = {0.0f, 0.0f};
    for (const DrawCommand* r : of_kind(DrawKind::RECT_FILLED)) {
      // Foot bars: 3 high along the foot of a team box (y 41..44).
      if (std::fabs(r->rect.pos.y - 41.0f) > 0.01f || std::fabs(r->rect.size.y - 3.0f) > 0.01f) continue;
      // The middle of the window, x 640, divides team 0 on the left from team 1 on the right.
      got[r->rect.pos.x < 640.0f ? 0 : 1] = r->rect.size.x;
    }
    EXPECT_NEAR(got[0], c.len0, 0.01f) << c.limit << " " << c.s0;
    EXPECT_NEAR(got[1], c.len1, 0.01f) << c.limit << " " << c.s1;
  }
}

TEST_F(HudTest, TheOwnSideCarriesAWhiteBarAlongItsTop) {
  start();
  play();
  int tops = 0;
  for (const DrawCommand* r : of_kind(DrawKind::RECT_FILLED))
    if (std::fabs(r->rect.pos.y - 14.0f) < 0.01f && std::fabs(r->rect.size.y - 3.0f) < 0.01f) {
      ++tops;
      // The centre of 544 puts the box, 64 wide, at x 512 to 576. With its top at 14 and its foot
      // at 44 it is 30 high.
      EXPECT_NEAR(r->rect.center().x, 640.0f - 96.0f, 0.01f) << "team 0's box";
      EXPECT_TRUE(same(r->color, WHITE));
    }
  EXPECT_EQ(tops, 1);
}

TEST_F(HudTest, ModesWithoutTeamsShowYouAndTheLead) {
  start(1, "ffa");
  play();
  Actor* o = other(1, Vec3(5, 0, 5));
  // The leader is deliberately not the viewer, so the two numbers differ and a HUD that showed the
  // viewer's own kills as the lead would fail.
  o->kills = 7;
  me->kills = 2;
  match->limit = 20;
  EXPECT_TRUE(shows("YOU 2"));
  EXPECT_TRUE(shows("LEAD 7/20"));
}

// --- minimap ------------------------------------------------------------------------------

TEST_F(HudTest, MinimapUsesOneScaleAndShowsEnemiesOnlyWhileRevealed) {
  start();
  play();
  std::vector<const DrawCommand*> imgs;
  for (const DrawCommand* i : of_kind(DrawKind::IMAGE))
    if (i->image->width() == 64) imgs.push_back(i);
  ASSERT_EQ(imgs.size(), 1u);
  // Points 0 and 2 of an image command are opposite corners, which is enough to rebuild its
  // rectangle.
  const Rect2 r = Rect2::from_corners(imgs[0]->points[0], imgs[0]->points[2]);
  EXPECT_NEAR(r.pos.x, 14.0f, 0.01f);
  EXPECT_NEAR(r.size.x, 204.0f, 0.01f);
  EXPECT_NEAR(r.size.y, 153.0f, 0.01f);

  Actor* ally = other(0, Vec3(8.0f, 0.0f, -4.0f), "Ally");
  Actor* foe = other(1, Vec3(-20.0f, 0.0f, 10.0f), "Foe");
  other(1, Vec3(100.0f, 0.0f, 0.0f), "Outside");  // off the map: never drawn
  foe->last_fire_time = match->now - 3.0;
  ASSERT_EQ(dots(3.6f).size(), 1u);
  // With the ally at x 8, z -4 the dot belongs at 14 + 40 * 3.1875 = 141.5 across and 14 + 20 *
  // 3.1875 = 77.75 down.
  EXPECT_NEAR(glm::length(dots(3.6f)[0]->center - on_map(ally->feet())), 0.0f, 0.01f);
  EXPECT_TRUE(dots(4.0f).empty()) << "quiet for 3 s";
  // A shot 2 s ago still reveals the enemy and one 3 s ago no longer does, so the limit lies
  // between the two samples.
  foe->last_fire_time = match->now - 2.0;
  ASSERT_EQ(dots(4.0f).size(), 1u);
  EXPECT_NEAR(glm::length(dots(4.0f)[0]->center - on_map(foe->feet())), 0.0f, 0.01f);
  EXPECT_TRUE(same(dots(4.0f)[0]->color, Color(1.0f, 0.2f, 0.15f)));
  // The viewer is a triangle with its tip 8 ahead (facing -z: up on the map).
  const auto tris = of_kind(DrawKind::CONVEX_FILLED);
  ASSERT_EQ(tris.size(), 1u);
  const Vec2 p = on_map(me->feet());
  EXPECT_NEAR(glm::length(tris[0]->points[0] - (p + Vec2(0.0f, -8.0f))), 0.0f, 0.05f);
}

TEST_F(HudTest, ReconPingsFadeOverTheirLife) {
  // The alpha fits 1 - age / 3.2: an age of 1.6 gives 0.5, and at 3.3 the ping has expired and
  // must not be drawn.
  struct Case {
    double age;
    float alpha;  // -1: not drawn
  } cases[] = {{0.0, 1.0f}, {1.6, 0.5f}, {3.3, -1.0f}};
  start();
  play();
  Actor* foe = other(1, Vec3(-20.0f, 0.0f, 10.0f), "Foe");
  for (const Case& c : cases) {
    // Index 0 is the viewer's team. The ping carries its own position, set apart from where the
    // enemy stands, so the check below shows that the stored spot is drawn and not the live one.
    match->recon_pings[0] = {{foe->actor_id, {Vec3(4.0f, 0.0f, 4.0f), match->now - c.age}}};
    std::vector<const DrawCommand*> pings;
    // Alpha is reset before comparing because the ping fades. Its green of 0.25 differs from the
    // 0.2 of a revealed enemy's dot by more than the tolerance, so the two are not confused at the
    // same radius.
    for (const DrawCommand* d : dots(4.0f))
      if (same(d->color.with_alpha(1.0f), Color(1.0f, 0.25f, 0.15f))) pings.push_back(d);
    if (c.alpha < 0.0f) {
      EXPECT_TRUE(pings.empty()) << c.age;
      continue;
    }
    ASSERT_EQ(pings.size(), 1u) << c.age;
    EXPECT_NEAR(pings[0]->color.a, c.alpha, 1e-3f);
    EXPECT_NEAR(glm::length(pings[0]->center - on_map(Vec3(4.0f, 0.0f, 4.0f))), 0.0f, 0.01f);
  }
}

TEST_F(HudTest, MinimapShowsOwnSideTurretsAndEveryStrike) {
  start();
  play();
  Actor* foe = other(1, Vec3(-20.0f, 0.0f, 10.0f), "Foe");
  TurretEntry mine, theirs;
  mine.team = 0;
  mine.owner = me->actor_id;
  mine.pos = Vec3(2.0f, 0.0f, 2.0f);
  theirs.team = 1;
  theirs.owner = foe->actor_id;
  theirs.pos = Vec3(-2.0f, 0.0f, -2.0f);
  match->turrets = {mine, theirs};
  match->strikes = {{me->actor_id, Vec3(0, 0, 0)}, {foe->actor_id, Vec3(10, 0, 10)}};
  int squares = 0;
  // Turret marks are outlines 6 pixels wide. One is expected, centred on the viewer's own turret,
  // so the opposing one has to be left out.
  for (const DrawCommand* o : of_kind(DrawKind::RECT_OUTLINE))
    if (std::fabs(o->rect.size.x - 6.0f) < 0.01f) {
      ++squares;
      EXPECT_NEAR(glm::length(o->rect.center() - on_map(mine.pos)), 0.0f, 0.01f);
    }
  EXPECT_EQ(squares, 1);
  int rings = 0;
  // A strike ring has a radius of 10 m, which is 31.875 pixels at this map scale. Both sides'
  // strikes count here, unlike the turrets.
  for (const DrawCommand* o : of_kind(DrawKind::CIRCLE_OUTLINE))
    if (std::fabs(o->radius - 10.0f * MAP_SCALE) < 0.01f) ++rings;
  EXPECT_EQ(rings, 2);
}

TEST_F(HudTest, BoundsWithoutWidthOrDepthDrawNoMinimapAndNoTargetingMap) {
  start();
  play();
  for (Vec3 size : {Vec3(0.0f, 8.0f, 48.0f), Vec3(64.0f, 8.0f, 0.0f)}) {
    // A zero in either direction leaves no picture shape to scale to, so each axis is tried on its
    // own.
    match->arena.bounds_size = size;
    view().targeting = false;
    for (const DrawCommand* i : of_kind(DrawKind::IMAGE))
      EXPECT_NE(i->image->width(), 64) << "the minimap";
    view().targeting = true;
    // Emptied first, so that the hit test below cannot be answered by a rectangle left from an
    // earlier frame.
    view().target_rect = {};
    EXPECT_FALSE(shows("ARTILLERY STRIKE  -  choose a target"));
    EXPECT_FALSE(view().target_rect.has_point(Vec2(640.0f, 360.0f)));
  }
}

// --- targeting map ----------------------------------------------------------------------------

TEST_F(HudTest, TheTargetingMapStoresItsWindowRectangle) {
  start(2);
  play();
  // Slot 1 holds the bottom half: 1280 x 360 at y 360, scale 0.62.
  PlayerView& v = view(1);
  v.targeting = true;
  // The rectangle is read after this frame because drawing the map is what stores it.
  frame(1);
  // The height limit wins here: 0.7 * 1280 is 896, but 0.85 * 360 * 4 / 3 is 408. The map is
  // therefore 408 x 306, centred in the lower half with its corner at (436, 387) in window pixels.
  const float mw = std::min(0.7f * 1280.0f, 0.85f * 360.0f * (64.0f / 48.0f));
  EXPECT_NEAR(v.target_rect.size.x, mw, 0.01f);
  EXPECT_NEAR(v.target_rect.size.y, mw * 0.75f, 0.01f);
  EXPECT_NEAR(v.target_rect.pos.x, 640.0f - mw * 0.5f, 0.01f);
  EXPECT_NEAR(v.target_rect.pos.y, 360.0f + 180.0f - mw * 0.375f, 0.01f);
  EXPECT_TRUE(shows("move the marker, FIRE to confirm, AIM to cancel", 1));
  v.input->last_device = "touch";
  EXPECT_TRUE(shows("tap the map to fire, tap outside to cancel", 1));
}

// --- weapon panel and kill feed ----------------------------------------------------------------

TEST_F(HudTest, WeaponPanelCountsAQuarterMagazineAsLow) {
  struct Case {
    int mag, reserve;
    bool red, reload;
  };
  start();
  play();
  // A gun whose magazine divides by four, so that a quarter is a whole count.
  const auto wid = std::find_if(G::WEAPON_IDS.begin(), G::WEAPON_IDS.end(),
                                [](const std::string& w) { return G::wdata(w).mag % 4 == 0 && G::wdata(w).mag >= 8; });
  ASSERT_NE(wid, G::WEAPON_IDS.end());
  me->weapons[0] = Actor::make_weapon(*wid);
  const int cap = me->weapons[0].d->mag;
  // With a magazine of 12, a count of 3 is low and 4 is not. RELOAD also needs rounds in reserve,
  // so the last two cases turn red without the hint.
  const Case cases[] = {{cap / 4, 30, true, true}, {cap / 4 + 1, 30, false, false}, {cap, 30, false, false},
                        {cap / 4, 0, true, false}, {0, 0, true, false}};
  for (const Case& c : cases) {
    me->weapons[0].mag = c.mag;
    me->weapons[0].reserve = c.reserve;
    // The size of 38 singles out the magazine count, since a score or another number may consist
    // of the same digits.
    const DrawCommand* count = text_cmd(std::to_string(c.mag), 0, 38.0f);
    ASSERT_NE(count, nullptr) << c.mag;
    EXPECT_EQ(same(count->color, Color(1.0f, 0.3f, 0.2f)), c.red) << c.mag << "/" << c.reserve;
    EXPECT_EQ(shows("RELOAD"), c.reload) << c.mag << "/" << c.reserve;
    EXPECT_TRUE(shows(" / " + std::to_string(c.reserve)));
    EXPECT_FALSE(shows("NO AMMO  -  pick up ammo from the fallen")) << "desktop shows only the red 0";
  }
}

TEST_F(HudTest, TouchLayoutShowsOnlyCentredLines) {
  start();
  play();
  // The layout is switched through the flags of the on-screen controls; the last input device is
  // left as it was.
  view().touch->drawn = true;
  view().touch->set_visible(true);
  const int cap = me->weapons[0].d->mag;
  me->weapons[0].mag = cap / 4;
  me->weapons[0].reserve = 30;
  EXPECT_TRUE(shows("RELOAD"));
  EXPECT_FALSE(shows(std::to_string(cap / 4))) << "no magazine count";
  // The ammo notice needs both magazine and reserve at zero; with rounds in reserve, as above, the
  // hint is RELOAD.
  me->weapons[0].mag = 0;
  me->weapons[0].reserve = 0;
  EXPECT_TRUE(shows("NO AMMO  -  pick up ammo from the fallen"));
  me->stance = G::Stance::PRONE;
  EXPECT_TRUE(shows("PRONE"));
  me->stance = G::Stance::CROUCH;
  EXPECT_TRUE(shows("CROUCHED"));
  // The hurt vignette is 128 pixels wide as well, so this check relies on the viewer being at full
  // health.
  for (const DrawCommand* i : of_kind(DrawKind::IMAGE)) EXPECT_NE(i->image->width(), 128) << "no weapon icon";
}

TEST_F(HudTest, WeaponPanelShowsReloadGrenadesAndStance) {
  start();
  play();
  me->grenades = 2;
  me->stance = G::Stance::CROUCH;
  me->reloading = true;
  // Half a second left of two means three quarters are done, so the fill is 0.75 * 150 = 112.5
  // pixels wide.
  me->reload_total = 2.0f;
  me->reload_t = 0.5f;
  // An empty magazine with reserve would normally bring up RELOAD, which makes its absence below
  // the effect of the running reload.
  me->weapons[0].mag = 0;
  me->weapons[0].reserve = 30;
  EXPECT_EQ(dots(5.0f).size(), 2u);
  EXPECT_TRUE(shows("CROUCH"));
  EXPECT_FALSE(shows("RELOAD")) << "the bar stands in for it";
  // The panel keeps 22 pixels from the right and bottom edges, giving x 1258 and y 698 as the
  // origin for the positions below.
  const float right = 1280.0f - 22.0f, base = 720.0f - 22.0f;
  bool back = false, fill = false;
  for (const DrawCommand* r : of_kind(DrawKind::RECT_FILLED)) {
    if (std::fabs(r->rect.pos.y - (base + 5.0f)) > 0.01f) continue;
    if (std::fabs(r->rect.size.x - 150.0f) < 0.01f) back = std::fabs(r->rect.right() - right) < 0.01f;
    if (std::fabs(r->rect.size.x - 112.5f) < 0.01f) fill = true;
  }
  EXPECT_TRUE(back);
  EXPECT_TRUE(fill) << "three quarters done";
  // The icon: 115.2 x 43.2 with its left edge 150 from the right.
  bool icon = false;
  for (const DrawCommand* i : of_kind(DrawKind::IMAGE))
    if (std::fabs(i->points[0].x - (right - 150.0f)) < 0.01f && std::fabs(i->points[2].y - i->points[0].y - 43.2f) < 0.01f)
      icon = true;
  EXPECT_TRUE(icon);
}

TEST_F(HudTest, StreakBoxesShowUsedReadyAndFilling) {
  start();
  play();
  const int c0 = Actor::streak_cost(0), c1 = Actor::streak_cost(1);
  me->streak_used = {true, false, false};
  // The larger of the two costs makes box 1 affordable whichever way they are ordered. The
  // assertion below guards that box 2 stays out of reach, as it must for a partly filled bar.
  me->streak_pts = std::max(c0, c1);  // box 1 ready, box 2 filling
  const int c2 = Actor::streak_cost(2);
  ASSERT_LT(me->streak_pts, c2);
  // The boxes start 110 above the base, at y 588, and are 30 high; the bar fills their last 4
  // pixels, so it begins at 614.
  const float base = 720.0f - 22.0f, foot = base - 110.0f + 30.0f - 4.0f;
  std::vector<const DrawCommand*> bars;
  for (const DrawCommand* r : of_kind(DrawKind::RECT_FILLED))
    if (std::fabs(r->rect.pos.y - foot) < 0.01f && std::fabs(r->rect.size.y - 4.0f) < 0.01f) bars.push_back(r);
  ASSERT_EQ(bars.size(), 3u);
  // A used streak keeps a bar of full width but in faint white, so it is the colour and not the
  // length that tells it from a ready one.
  EXPECT_NEAR(bars[0]->rect.size.x, 52.0f, 0.01f);
  EXPECT_TRUE(same(bars[0]->color, WHITE.with_alpha(0.16f)));
  EXPECT_NEAR(bars[1]->rect.size.x, 52.0f, 0.01f);
  EXPECT_TRUE(same(bars[1]->color, Color(G::ACCENT.x, G::ACCENT.y, G::ACCENT.z)));
  EXPECT_NEAR(bars[2]->rect.size.x, 52.0f * static_cast<float>(me->streak_pts) / c2, 0.01f);
  int outlines = 0;
  for (const DrawCommand* o : of_kind(DrawKind::RECT_OUTLINE))
    if (std::fabs(o->rect.size.x - 52.0f) < 0.01f) ++outlines;
  EXPECT_EQ(outlines, 1) << "only the ready box";
  // Each short name is centred in its box.
  for (int i = 0; i < 3; ++i) {
    const DrawCommand* name = text_cmd(G::STREAKS[static_cast<size_t>(i)].short_name);
    ASSERT_NE(name, nullptr) << i;
    // Boxes are 52 wide and repeat every 58 pixels, leaving gaps of 6; adding 26 to the left edge
    // gives the middle of the first.
    EXPECT_NEAR(name->rect.center().x, bars[0]->rect.left() + 26.0f + 58.0f * i, 0.5f) << i;
  }
}

TEST_F(HudTest, GunModeShowsTheGunRankInsteadOfStreaks) {
  start(1, "gun");
  play();
  // The rank counts from zero and the label from one, so 2 reads as GUN 3.
  me->gun_rank = 2;
  const std::string line = "GUN 3 / " + std::to_string(G::GUN_GAME_ORDER.size());
  EXPECT_TRUE(shows(line));
  for (const G::Streak& s : G::STREAKS) EXPECT_FALSE(shows(s.short_name));
  const DrawCommand* desk = text_cmd(line);
  ASSERT_NE(desk, nullptr);
  EXPECT_NEAR(desk->rect.right(), 1280.0f - 22.0f, 0.5f) << "right-aligned in the panel";
  // The touch layout centres it above the controls.
  view().touch->drawn = true;
  view().touch->set_visible(true);
  const DrawCommand* touch = text_cmd(line);
  ASSERT_NE(touch, nullptr);
  EXPECT_NEAR(touch->rect.center().x, 640.0f, 0.5f);
  // Adding the ascent to the top of the text box gives the baseline, here 96 above the bottom edge
  // at y 624.
  EXPECT_NEAR(touch->rect.pos.y + Hud::ASCENT * touch->font_size, 720.0f - 96.0f, 0.01f);
}

TEST_F(HudTest, KillFeedMovesDownWhileTheOnScreenControlsShow) {
  start();
  play();
  // The last field marks a headshot, which adds +HS to the weapon tag. The second entry has no
  // killer name, as for a fall.
  match->feed.push_back({match->now, "Ann", Vec3(1), "Bob", Vec3(1), "KARN7", true});
  match->feed.push_back({match->now - 5.6, "", Vec3(1), "Cid", Vec3(1), "FALL", false});
  auto victim_y = [&](const std::string& who) {
    const DrawCommand* t = text_cmd(who);
    // A missing text yields -1, which fails the position check instead of dereferencing null.
    return t ? t->rect.pos.y + Hud::ASCENT * t->font_size : -1.0f;
  };
  EXPECT_NEAR(victim_y("Bob"), 84.0f, 0.01f);
  // Lines are 24 apart. An age of 5.6 with half opacity in a fade of 0.8 s means 0.4 s are left,
  // so an entry lives for 6 s.
  EXPECT_NEAR(victim_y("Cid"), 108.0f, 0.01f);
  EXPECT_TRUE(shows("  [KARN7 +HS]  "));
  EXPECT_NEAR(text_cmd("Cid")->color.a, 0.5f, 1e-3f) << "fading in its last 0.8 s";
  view().touch->drawn = true;
  view().touch->set_visible(true);
  // Both lines keep their order but the first moves from 84 to 172, which is 88 pixels lower.
  EXPECT_NEAR(victim_y("Bob"), 172.0f, 0.01f);
  // The line ends 16 from the right edge.
  EXPECT_NEAR(text_cmd("Bob")->rect.right(), 1280.0f - 16.0f, 0.5f);
}

// --- scoreboard and lines --------------------------------------------------------------------

TEST_F(HudTest, ScoreboardRanksRowsMarksBotsAndTheOwnRow) {
  start();
  play();
  Actor* bot = match->_make_actor(next_id++, "Rook", 1, Actor::Ctl::BOT, true, G::loadout());
  bot->spawn(Vec3(5, 0, 5), 0.0f);
  // The bot is given the higher score so that the expected order differs from the order in which
  // the two actors joined.
  bot->score = 300;
  me->score = 100;
  EXPECT_FALSE(shows("Rook  [BOT]")) << "only while held";
  view().input->scoreboard = true;
  const DrawCommand* b = text_cmd("Rook  [BOT]");
  const DrawCommand* m = text_cmd(me->actor_name);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_LT(b->rect.pos.y, m->rect.pos.y) << "highest score first";
  int own = 0;
  for (const DrawCommand* r : of_kind(DrawKind::RECT_FILLED))
    if (same(r->color, WHITE.with_alpha(0.1f))) {
      ++own;
      // The faint white background must lie behind the viewer's own name, which ties the highlight
      // to the right row.
      EXPECT_TRUE(r->rect.contains(m->rect.center()));
    }
  EXPECT_EQ(own, 1);
  EXPECT_TRUE(shows("300"));
  EXPECT_TRUE(shows("PTS"));
}

TEST_F(HudTest, FrameRateLineAddsAClientsRoundTripAndCorrections) {
  start();
  play();
  auto fps_line = [&] {
    for (const std::string& t : texts())
      if (t.find(" FPS") != std::string::npos) return t;
    return std::string();
  };
  EXPECT_EQ(fps_line(), "");
  G::settings.set("show_fps", Value(true));
  // The measured rate varies between runs, so only the end of the line is compared.
  EXPECT_TRUE(fps_line().ends_with(" FPS")) << fps_line();
  match->net_mode = "client";
  // The round trip is shown in whole milliseconds, rounded and not cut off: 41.6 becomes 42.
  match->rtt_ms = 41.6;
  match->corrections = 3;
  EXPECT_TRUE(fps_line().ends_with(" FPS   42 ms   3 corrections")) << fps_line();
}

TEST_F(HudTest, SpeakersLineWhileVoiceChatIsActive) {
  start();
  play();
  Net* net = tree->root()->make_child<Net>();
  G::settings.set("voice", Value(true));
  G::settings.set("voice_ptt", Value(true));
  // Voice, push-to-talk and the talk key are all on before the first check, so the offline mode is
  // the one thing left to keep the line away.
  net->set_talk(true);
  auto speakers = [&]() -> const DrawCommand* {
    for (const DrawCommand& c : frame())
      if (c.kind == DrawKind::TEXT && !is_shadow(c) && c.text.find("(you)") != std::string::npos) return &c;
    return nullptr;
  };
  EXPECT_EQ(speakers(), nullptr) << "offline: no voice";
  net->mode = "client";
  const DrawCommand* s = speakers();
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->rect.pos.x, 14.0f, 0.01f);
  EXPECT_TRUE(same(s->color, Color(0.7f, 1.0f, 0.8f)));
}

TEST_F(HudTest, PopupsAnnouncementsAndThePromptStackInTheirPlaces) {
  start();
  play();
  // Popups stack downward in list order, 28 pixels apart from a baseline 70 below the centre: 430,
  // then 458. The first has 0.2 s left, which puts it at half opacity.
  view().popups = {{"DOUBLE KILL", 0.2f, 22.0f, Vec3(1)}, {"+100", 1.0f, 16.0f, Vec3(1)}};
  // An age of 3.25 s falls inside the fade-out of an announcement, where half the opacity is
  // expected.
  match->announce = {{match->now - 3.25, "Ann  //  RECON", Vec3(1)}};
  view().prompt = "OPEN  ???";
  view().input->last_device = "pad";
  auto base = [](const DrawCommand* t) { return t->rect.pos.y + Hud::ASCENT * t->font_size; };
  const DrawCommand* p0 = text_cmd("DOUBLE KILL");
  const DrawCommand* p1 = text_cmd("+100");
  ASSERT_NE(p0, nullptr);
  ASSERT_NE(p1, nullptr);
  EXPECT_NEAR(base(p0), 360.0f + 70.0f, 0.01f);
  EXPECT_NEAR(base(p1), 360.0f + 70.0f + 28.0f, 0.01f);
  EXPECT_NEAR(p0->color.a, 0.5f, 1e-3f);
  const DrawCommand* an = text_cmd("Ann  //  RECON");
  ASSERT_NE(an, nullptr);
  EXPECT_NEAR(base(an), 120.0f, 0.01f);
  EXPECT_NEAR(an->color.a, 0.5f, 1e-3f);
  // The prompt text itself holds no key; the HUD puts the one for the last device in front, X for
  // the pad where the keyboard shows F.
  EXPECT_TRUE(shows("[X]  OPEN  ???"));
}

TEST_F(HudTest, HurtVignetteFollowsHealthAndTheDamageFlash) {
  start();
  play();
  auto vignette = [&]() -> const DrawCommand* {
    // Width and height are both checked because the weapon icon is also 128 wide.
    for (const DrawCommand* i : of_kind(DrawKind::IMAGE))
      if (i->image->width() == 128 && i->image->height() == 128) return i;
    return nullptr;
  };
  me->hp = 100.0f;
  EXPECT_EQ(vignette(), nullptr);
  me->hp = 50.0f;
  ASSERT_NE(vignette(), nullptr);
  EXPECT_NEAR(vignette()->color.a, 0.45f, 1e-3f);
  view().dmg_flash = 0.4f;
  // The flash adds to the part due to lost health: 0.45 at half health plus half of 0.4 makes
  // 0.65.
  EXPECT_NEAR(vignette()->color.a, 0.65f, 1e-3f);
  // Clear in the middle, dark red in the corners.
  const CanvasImage& img = *vignette()->image;
  // The top byte of a packed pixel is its alpha, from 0 to 255. Zero in the middle keeps the view
  // clear there, whatever colour the other bytes hold.
  EXPECT_EQ(img.get(64, 64) >> 24, 0u);
  EXPECT_GT(img.get(0, 0) >> 24, 200u);
}

}  // namespace
}  // namespace quorl::test
