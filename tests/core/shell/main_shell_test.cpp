// The application shell, headless: start-up, match start/end/cancel, the
// arena rebuild wait, notifications, and the dedicated server's options.
#include "support/value_print.h"
#include "core/shell/shell_fixture.h"

#include <cmath>

namespace quorl::test {
namespace {

using Shell = ShellTest;

TEST_F(Shell, StartUpBuildsBackdropMenuAndCamera) {
  // Set before the shell starts, because the backdrop arena is chosen and built during start-up.
  G::settings.set("map", "rooftop");
  start_shell();
  EXPECT_EQ(built, std::vector<std::string>{"rooftop"});
  EXPECT_EQ(shell->map_id(), "rooftop");
  // The arena is the first child at start-up. Later arenas are appended instead, so code must not
  // count on index 0.
  EXPECT_EQ(shell->child(0), shell->map.get());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(shell->menu(), menu);
  EXPECT_TRUE(shell->menu_cam_current());
  EXPECT_FALSE(shell->tester.get());
  EXPECT_TRUE(shell->map->can_process());
  tree->set_paused(true);
  EXPECT_FALSE(shell->map->can_process());  // the backdrop pauses, the shell does not
  EXPECT_TRUE(shell->can_process());
}

TEST_F(Shell, MapArgumentBeatsSettingAndRandomResolves) {
  G::settings.set("map", "rooftop");
  G::parse_args({"--map=ferry"});
  start_shell();
  EXPECT_EQ(shell->map_id(), "ferry");

  // Clears the arguments parsed above, so that the first --map cannot decide the second start.
  G::reset();
  G::parse_args({"--map=random"});
  // The first shell has to leave the tree before start_shell makes another, and "built" is emptied
  // so that its first element belongs to the new one.
  tree->root()->remove_child(shell);
  built.clear();
  start_shell();
  ASSERT_EQ(built.size(), 1u);
  // The builder must be given a real arena id; "random" is resolved before it gets that far.
  EXPECT_TRUE(G::is_map(built[0]));
}

TEST_F(Shell, MatchOnShownArenaStartsAtOnce) {
  start_shell();
  // The default arena is already on show as the backdrop, so the match exists when the call
  // returns, with no step in between.
  shell->start_match(Value::map({{"mode", "ffa"}, {"map", "freight"}}));
  Match* m = shell->game.get();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->is_set_up());
  EXPECT_EQ(m->mode, "ffa");
  EXPECT_EQ(m->net_mode, "off");
  // The match takes over the arena on show and builds none of its own, which is also why the build
  // count below stays at 1.
  EXPECT_EQ(m->map.get(), shell->map.get());
  EXPECT_EQ(m->main.get(), shell);
  EXPECT_EQ(menu->screen, "");
  EXPECT_FALSE(shell->menu_cam_current());
  // The list records each change of mouse capture in order; starting a match captures it exactly
  // once.
  EXPECT_EQ(mouse, std::vector<bool>{true});
  EXPECT_EQ(built.size(), 1u);
  EXPECT_EQ(console(), "");  // the MATCH line is for diagnostic runs
}

TEST_F(Shell, MatchOnAnotherArenaWaitsTwoWholeSteps) {
  start_shell();
  // Stays -1 if the menu is never hidden, so a missing call cannot be mistaken for a count of zero
  // steps.
  int steps_at_creation = -1;
  // The menu is shown with an empty name when the match starts. Hooking that moment captures how
  // many steps the new arena had taken by then.
  menu->on_show = [&](const std::string& name) {
    if (name.empty()) steps_at_creation = arena()->steps;
  };
  shell->start_match(Value::map({{"map", "ferry"}}));
  EXPECT_EQ(shell->map_id(), "ferry");
  EXPECT_EQ(built.back(), "ferry");
  EXPECT_EQ(shell->game.get(), nullptr);
  EXPECT_TRUE(shell->starting());
  // The arena is swapped at once, but the match is held back. After two steps there is still none;
  // it appears during the third, before the arena has counted that step, hence the 2 below.
  tree->step_lockstep();
  tree->step_lockstep();
  EXPECT_EQ(shell->game.get(), nullptr);
  tree->step_lockstep();
  ASSERT_NE(shell->game.get(), nullptr);
  EXPECT_EQ(steps_at_creation, 2);
  EXPECT_EQ(shell->game->map.get(), shell->map.get());
  EXPECT_FALSE(shell->starting());
}

TEST_F(Shell, OldArenaGoesAtOnce) {
  start_shell();
  // The reference reads as null once its node is destroyed, so it can tell whether the old arena
  // is really gone.
  NodeRef<Node3D> old = shell->map;
  EXPECT_TRUE(shell->show_map("junction"));
  // No step has run since the change. The old arena is destroyed inside show_map, so the two never
  // share a step.
  EXPECT_FALSE(old.get());
  EXPECT_EQ(shell->child(shell->child_count() - 1), shell->map.get());
}

TEST_F(Shell, PendingStartIsCancelled) {
  struct Case {
    const char* name;
    std::function<void(Main&, Net&)> act;
    // How many matches must be in the shell once the waiting time is over.
    int matches;
  };
  const Case cases[] = {
      {"end_match", [](Main& m, Net&) { m.end_match(""); }, 0},
      {"Net.stop", [](Main&, Net& n) { n.stop(); }, 0},
      {"newer start",
       [](Main& m, Net&) { m.start_match(Value::map({{"map", "crusher"}, {"mode", "gun"}})); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    built.clear();
    // The fixture's shell lives on between the cases, so the previous one is removed before the
    // next starts.
    if (shell) tree->root()->remove_child(shell);
    start_shell();
    shell->start_match(Value::map({{"map", "ferry"}}));
    // One step into the wait: the start is still pending when the action runs, which is the state
    // under test.
    tree->step_lockstep();
    c.act(*shell, *net);
    // Six steps are more than the three a pending start needs, so one that was not cancelled would
    // show up. The limit inside the loop also catches two matches that exist together for a single
    // step.
    for (int i = 0; i < 6; ++i) {
      tree->step_lockstep();
      ASSERT_LE(matches_in_shell(), 1);
    }
    EXPECT_EQ(matches_in_shell(), c.matches);
    // The newer start must win completely, with its own arena and mode, and nothing of "ferry" may
    // remain.
    if (c.matches) {
      EXPECT_EQ(shell->map_id(), "crusher");
      EXPECT_EQ(shell->game->mode, "gun");
    }
  }
}

TEST_F(Shell, NewStartReplacesRunningMatchAtOnce) {
  start_shell();
  shell->start_match(Value::map({{"mode", "tdm"}}));
  NodeRef<Match> first = shell->game;
  // Paused on purpose: a new match must also lift the pause left by the one it replaces.
  tree->set_paused(true);
  shell->start_match(Value::map({{"mode", "ffa"}}));
  EXPECT_FALSE(tree->is_paused());
  // The old match leaves the shell within the call, so one match is counted at once. Its object is
  // certain to be gone only after the next step.
  EXPECT_EQ(matches_in_shell(), 1);
  EXPECT_NE(shell->game.get(), first.get());
  tree->step_lockstep();
  EXPECT_FALSE(first.get());
}

TEST_F(Shell, RandomArenaResolvesOnce) {
  start_shell();
  shell->start_match(Value::map({{"map", "random"}}));
  // Three steps cover the wait that follows when the draw gives an arena other than the one shown.
  for (int i = 0; i < 3; ++i) tree->step_lockstep();
  ASSERT_NE(shell->game.get(), nullptr);
  EXPECT_TRUE(G::is_map(shell->map_id()));
  // At most the backdrop and one more. If the draw gives the arena on show, nothing is built and
  // the count is 1; a second draw for the same start could make it 3.
  EXPECT_LE(built.size(), 2u);
}

TEST_F(Shell, ShowMapRefuses) {
  start_shell();
  // Refused for three different reasons: the arena is already on show, "random" is not resolved
  // here, and "moon" is no arena. With a match running, even a valid one is refused, since the
  // match is using the arena on show.
  EXPECT_FALSE(shell->show_map("freight"));
  EXPECT_FALSE(shell->show_map("random"));
  EXPECT_FALSE(shell->show_map("moon"));
  shell->start_match(Value::map());
  EXPECT_FALSE(shell->show_map("ferry"));
  EXPECT_EQ(built.size(), 1u);
}

TEST_F(Shell, EndMatchReturnsToMainMenu) {
  start_shell();
  shell->start_match(Value::map());
  NodeRef<Match> m = shell->game;
  // Set by hand, so that the return to "off" below proves that ending the match stops the network.
  net->mode = "client";
  tree->set_paused(true);
  menu->calls.clear();
  shell->end_match("bye");
  // The shell forgets the match at once while the object lives on until the step ends, so code
  // still running inside the match is not left without it.
  EXPECT_FALSE(shell->game.get());
  EXPECT_TRUE(m.get());  // discarded at the end of the frame
  tree->step_lockstep();
  EXPECT_FALSE(m.get());
  EXPECT_FALSE(tree->is_paused());
  EXPECT_EQ(net->mode, "off");
  EXPECT_TRUE(shell->menu_cam_current());
  EXPECT_EQ(mouse, (std::vector<bool>{true, false}));
  // The order counts: the menu is cleared first and then shows the main screen, with the text
  // handed to end_match as its note.
  EXPECT_EQ(menu->calls, (std::vector<std::string>{"clear", "show main / bye"}));
  EXPECT_EQ(shell->map_id(), "freight");  // the backdrop stays

  menu->calls.clear();
  shell->end_match("");  // no match: still stops and shows the menu
  EXPECT_EQ(menu->calls, (std::vector<std::string>{"clear", "show main"}));
}

TEST_F(Shell, NetSignals) {
  start_shell();
  // This welcome names no arena, so the match takes the one on show and starts without waiting.
  net->welcomed.emit(Value::map({{"mode", "gun"}, {"you", 3}}));
  Match* m = shell->game.get();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->net_mode, "client");
  EXPECT_FALSE(m->authority);
  EXPECT_EQ(m->mode, "gun");
  // The chosen arena is written into the match's configuration, and the welcome is kept whole
  // beside it under its own key.
  EXPECT_EQ(m->cfg.get("map"), Value("freight"));
  EXPECT_EQ(m->cfg.get("welcome").get("you"), Value(3));

  // A lost host ends the match and goes to the main screen. A failed join, below, goes back to the
  // online screen; in both cases the reason becomes the menu's note.
  net->host_lost.emit();
  EXPECT_FALSE(shell->game.get());
  EXPECT_EQ(menu->screen, "main");
  EXPECT_EQ(menu->note, "Disconnected from the server.");

  net->join_failed.emit("That match is full");
  EXPECT_EQ(menu->screen, "online");
  EXPECT_EQ(menu->note, "That match is full");
}

TEST_F(Shell, WelcomeOnOtherArenaWaitsAndCanBeCancelled) {
  start_shell();
  // "checkpoint" is not the arena on show, so a welcome has to wait for the rebuild just as a
  // local start does.
  net->welcomed.emit(Value::map({{"mode", "tdm"}, {"map", "checkpoint"}}));
  EXPECT_TRUE(shell->starting());
  net->stop();  // the connecting screen's CANCEL
  // One step more than a pending start needs, so a start that survived the stop would have
  // produced its match.
  for (int i = 0; i < 4; ++i) tree->step_lockstep();
  EXPECT_FALSE(shell->game.get());
}

TEST_F(Shell, LocalPlayersClamped) {
  start_shell();
  // The range is 1 to 4: 9 becomes 4, 0 and -3 become 1, and 3 stays. Each start replaces the
  // match of the previous round, and on the same arena it needs no step.
  for (auto [in, want] : {std::pair{9, 4}, {0, 1}, {-3, 1}, {3, 3}}) {
    shell->start_match(Value::map({{"local_players", in}}));
    EXPECT_EQ(shell->game->cfg.get("local_players"), Value(want)) << in;
  }
}

TEST_F(Shell, FocusAndPauseNotifications) {
  struct Case {
    const char* name;
    bool mobile;
    const char* test_mode;
    bool match;
    bool menu_open;
    // Toggles expected on loss of focus, and next to them those expected when the app is paused
    // and the back key follows. Losing focus opens the menu only in a desktop match outside
    // diagnostic runs; pausing the app opens it on a phone and in a diagnostic run too.
    int focus_toggles;
    int background_toggles;
  };
  const Case cases[] = {
      {"desktop match", false, "", true, false, 1, 1},
      {"phone match", true, "", true, false, 0, 1},
      {"diagnostic run", false, "play", true, false, 0, 1},
      {"no match", false, "", false, false, 0, 0},
      {"menu open", false, "", true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (shell) tree->root()->remove_child(shell);
    G::reset();
    G::mobile = c.mobile;
    G::test_mode = c.test_mode;
    start_shell();
    if (c.match) shell->start_match(Value::map());
    // An empty screen name means that the menu is closed. It is set by hand here, and again before
    // the second half, so that the first toggle does not influence it.
    menu->screen = c.menu_open ? "settings" : "";
    menu->calls.clear();
    shell->on_focus_lost();
    int focus = static_cast<int>(std::count(menu->calls.begin(), menu->calls.end(), "toggle"));
    menu->screen = c.menu_open ? "settings" : "";
    menu->calls.clear();
    shell->on_app_paused();
    shell->on_go_back();  // the menu is open now where the first call opened it
    // Two notifications but at most one toggle: a second one would close the menu that the first
    // had just opened.
    int bg = static_cast<int>(std::count(menu->calls.begin(), menu->calls.end(), "toggle"));
    EXPECT_EQ(focus, c.focus_toggles);
    EXPECT_EQ(bg, c.background_toggles);
  }
}

TEST_F(Shell, DiagnosticRunPrintsMatchLineAndAddsRunnerLast) {
  G::parse_args({"--test=play"});
  // The runner's name is built from the shell handed to the hook, which shows below that the hook
  // received the shell itself.
  hooks.make_tester = [](Main& m) {
    auto t = std::make_unique<Node>("Tester");
    t->set_name("Tester:" + m.name());
    return t;
  };
  start_shell();
  ASSERT_TRUE(shell->tester.get());
  EXPECT_EQ(shell->child(shell->child_count() - 1), shell->tester.get());
  EXPECT_EQ(shell->tester->name(), "Tester:Main");
  shell->start_match(Value::map({{"map", "freight"}}));
  shell->start_match(Value::map({{"map", "freight"}, {"net", "client"}}));
  // Two starts on the same arena give two lines, and the second takes its network mode from the
  // "net" key.
  EXPECT_EQ(console(), "MATCH map=freight net=off\nMATCH map=freight net=client\n");
  EXPECT_TRUE(mouse.empty());  // no capture in diagnostic runs
}

TEST_F(Shell, MenuCameraOrbits) {
  // Sets the width for the scale of the orbit: 38 / 64 gives k = 0.59375, low enough to show that
  // the height does not shrink as far as the radius does.
  widths["rooftop"] = 38.0f;
  G::settings.set("map", "rooftop");
  start_shell();
  // Checked after the first frame and again after 600 more. That makes 601 frames of 1/60 s, about
  // 10.02 s, which is the sum tested after the loop.
  for (int frames : {1, 600}) {
    for (int i = 0; i < frames; ++i) tree->step_lockstep();
    float t = static_cast<float>(shell->orbit_t);
    float k = 38.0f / 64.0f, a = 0.07f * t;
    // An ellipse around x = 8k, about 4.75, with half-axes 30k (about 17.8) and 24k (14.25). The
    // height is scaled by 0.75 and not by k, so it swings between 7.125 and 9.375.
    Vec3 want(30 * k * std::cos(a) + 8 * k, (11 + 1.5f * std::sin(0.2f * t)) * 0.75f, 24 * k * std::sin(a));
    Vec3 got = shell->menu_cam->position();
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
    // It looks at (6k, 1.5, 0): -z of its basis points there.
    Vec3 fwd = -(shell->menu_cam->basis().m[2]);
    Vec3 to = safe_normalized(Vec3(6 * k, 1.5f, 0) - got);
    // Both vectors have length 1, so the dot product is the cosine of the angle between them;
    // 0.999 allows about 2.6 degrees.
    EXPECT_GT(glm::dot(fwd, to), 0.999f);
  }
  EXPECT_NEAR(shell->orbit_t, 601.0 / 60.0, 1e-9);
  // Frozen while a match runs.
  shell->start_match(Value::map());
  Vec3 before = shell->menu_cam->position();
  tree->step_lockstep();
  EXPECT_EQ(shell->menu_cam->position(), before);
}

TEST_F(Shell, WideArenaClampsOrbit) {
  // 500 / 64 would be about 7.8, but the scale stops at 1.2. The orbit is then 36 wide to either
  // side of x = 9.6.
  widths["freight"] = 500.0f;
  start_shell();
  tree->step_lockstep();
  float t = static_cast<float>(shell->orbit_t);
  Vec3 got = shell->menu_cam->position();
  EXPECT_NEAR(got.x, 30 * 1.2f * std::cos(0.07f * t) + 8 * 1.2f, 1e-3f);
}

// One command line and what must come of it. With error_has set, "want" and "warnings" are not
// looked at.
struct ServerCase {
  std::vector<std::string> args;
  std::string error_has;  // "" when the configuration is usable
  Value want;             // keys checked when usable
  std::vector<std::string> warnings;
};

TEST_F(Shell, DedicatedServerOptions) {
  // A bad port is the one option that stops the server; the others fall back and report it in a
  // warning. A number other than 0 turns the bots on, so 5 does as well, and a text leaves them on
  // with a warning. "0.0" counts as a number. "--upnp=yes" gives false without a warning.
  const ServerCase cases[] = {
      {{},
       "",
       Value::map({{"mode", "tdm"}, {"map", "freight"}, {"difficulty", 1}, {"fill_bots", true}, {"min_players", 1},
                   {"port", 24565}, {"public_ip", ""}, {"upnp", false}}),
       {}},
      {{"--port=abc"}, "not \"abc\"", {}, {}},
      {{"--port=0"}, "from 1 to 65535", {}, {}},
      {{"--port=65536"}, "from 1 to 65535", {}, {}},
      {{"--port=-5"}, "from 1 to 65535", {}, {}},
      {{"--port=2.5"}, "from 1 to 65535", {}, {}},
      {{"--port="}, "from 1 to 65535", {}, {}},
      {{"--port=30000", "--bots=0", "--upnp=1", "--skill=2", "--mode=gun", "--map=ferry"},
       "",
       Value::map({{"port", 30000}, {"fill_bots", false}, {"upnp", true}, {"difficulty", 2}, {"mode", "gun"},
                   {"map", "ferry"}}),
       {}},
      {{"--min-players=40"}, "", Value::map({{"min_players", 12}}), {"SERVER min-players 40 is outside 0..12; using 12"}},
      {{"--min-players=-1"}, "", Value::map({{"min_players", 0}}), {"SERVER min-players -1 is outside 0..12; using 0"}},
      {{"--min-players=12", "--skill=0"}, "", Value::map({{"min_players", 12}, {"difficulty", 0}}), {}},
      {{"--min-players=x"}, "", Value::map({{"min_players", 0}}), {"SERVER min-players \"x\" is not a number; using 0"}},
      {{"--min-players=0.0"}, "", Value::map({{"min_players", 0}}), {}},
      // The match keeps the skill as given and clamps it itself.
      {{"--skill=9"}, "", Value::map({{"difficulty", 9}}), {"SERVER skill 9 is outside 0..2; using 2"}},
      {{"--skill=abc"}, "", Value::map({{"difficulty", 0}}), {"SERVER skill \"abc\" is not a number; using 0"}},
      {{"--bots=abc"}, "", Value::map({{"fill_bots", true}}), {"SERVER bots \"abc\" is not a number; bots on"}},
      {{"--bots=5"}, "", Value::map({{"fill_bots", true}}), {}},
      {{"--mode=ctf", "--map=moon"},
       "",
       Value::map({{"mode", "tdm"}, {"map", "freight"}}),
       {"SERVER unknown mode \"ctf\", playing tdm", "SERVER unknown map \"moon\", playing freight"}},
      {{"--public-ip=my.host"},
       "",
       Value::map({{"public_ip", ""}}),
       {"SERVER public-ip \"my.host\" is not a dotted IPv4 address; ignored"}},
      {{"--public-ip=203.0.113.9"}, "", Value::map({{"public_ip", "203.0.113.9"}}), {}},
      {{"--upnp=yes", "--bots=off"},
       "",
       Value::map({{"upnp", false}, {"fill_bots", true}}),
       {"SERVER bots \"off\" is not a number; bots on"}},
  };
  for (const ServerCase& c : cases) {
    // The options live in global state, so without a reset each case would inherit the arguments
    // of the one before.
    G::reset();
    G::parse_args(c.args);
    std::string error;
    std::vector<std::string> warnings;
    Value cfg = Main::server_config(error, warnings);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    if (!c.error_has.empty()) {
      EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
      // rfind from position 0 can match only at the start, so this tests for a prefix: the message
      // must begin with these words.
      EXPECT_EQ(error.rfind("SERVER failed to start: ", 0), 0u);
      continue;
    }
    EXPECT_EQ(error, "");
    // Compares just the keys that the case lists. The first case, without arguments, is the one
    // that lists the defaults.
    for (const auto& [k, v] : c.want.as_map()) EXPECT_EQ(cfg.get(k), v) << k;
    // The whole list is compared, so an unexpected extra warning or a changed order fails as well.
    EXPECT_EQ(warnings, c.warnings);
  }
  G::reset();
  G::parse_args({"--map=random"});
  std::string error;
  std::vector<std::string> warnings;
  EXPECT_TRUE(G::is_map(Main::server_config(error, warnings).get("map").as_string()));
}

TEST_F(Shell, DedicatedServerWithBadPortEndsWithCode1) {
  G::parse_args({"--server", "--port=abc"});
  // The message is written during start-up, so capturing has to begin before the shell is started.
  testing::internal::CaptureStderr();
  start_shell();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "SERVER failed to start: the port must be a whole number from 1 to 65535, not \"abc\"\n");
  // The shell asks the tree to quit and sets the exit code; it does not end the process itself,
  // which is why the test can go on and look at the state.
  EXPECT_TRUE(tree->should_quit());
  EXPECT_EQ(tree->exit_code(), 1);
  EXPECT_EQ(console(), "");
  // The port is checked before anything is made: no arena is built, the shell has no children, and
  // no server host exists.
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(shell->child_count(), 0u);
  EXPECT_FALSE(net->server_host.get());
}

}  // namespace
}  // namespace quorl::test
