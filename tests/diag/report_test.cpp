/*
 * Pins the report's text character by character, so a change of format or spacing fails here. The
 * plain tests call the line builders directly, sharing one sample match that a test may alter
 * first. The fixture tests put a Tester in a scene tree and read back its output, quit flag and
 * exit code.
 */
#include "diag/test_report.h"
#include "diag/tester.h"

#include "core/net/net.h"
#include "engine/io/console.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorl {
namespace {

ReportMatch two_actors() {
  ReportMatch m;
  m.state = "play";
  m.time_left = 431.7;
  m.scores = {3, 5};
  m.nav = 2684;
  m.fps = 59.6;
  m.actors.push_back({"Player", 0, 'L', 2, 1, 87.4f, Vec3(-13.94f, 0.02f, 8.0f)});
  m.actors.push_back({"Kestrel", 1, 'B', 0, 2, -12.0f, Vec3(5.0f, 1.25f, -0.04f)});
  return m;
}

// Number formats differ by field: time_left drops its fraction (431.7 gives 431), while fps rounds
// (59.6 gives 60). Positions keep one decimal, so -0.04 prints as -0.0 with its sign.
TEST(Report, MatchLinesExactlyInOrder) {
  const std::vector<std::string> l = match_lines(two_actors());
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "TEST state=play time_left=431 scores=[3, 5] nav=2684 fps=60");
  EXPECT_EQ(l[1],
            "TEST actors: Player[t0 L k2 d1 hp87 pos(-13.9,0.0,8.0)]  Kestrel[t1 B k0 d2 hp-12 pos(5.0,1.2,-0.0)]");
}

TEST(Report, NoGraphAndNoActors) {
  ReportMatch m;
  m.state = "lobby";
  const std::vector<std::string> l = match_lines(m);
  EXPECT_EQ(l[0], "TEST state=lobby time_left=0 scores=[0, 0] nav=-1 fps=0");
  EXPECT_EQ(l[1], "TEST actors: ");
}

TEST(Report, OutsideTextComesOutClean) {
  ReportMatch m = two_actors();
  m.actors[1].name = "Evil\x1b[2J\nFAILED: forged";
  const std::string line = match_lines(m)[1];
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Only the control bytes go: the printable rest of the escape sequence, [2J, stays in the name.
  EXPECT_NE(line.find("Evil[2JFAILED: forged[t1"), std::string::npos);
  EXPECT_EQ(no_game_line("lost\r\nFAILED: x\x07"), "TEST no game. net status: lostFAILED: x");
}

TEST(Report, CollectedLine) {
  EXPECT_EQ(collected_line(5.0833, "sprint speed=7.00"), "5.08 sprint speed=7.00");
  EXPECT_EQ(collected_line(0.0, ""), "0.00 ");
}

struct RunnerFixture : ::testing::Test {
  // The stream and console stand before the tree so that they are destroyed after it: the runner
  // in the tree is given the console's address.
  std::ostringstream out;
  Console console{out};
  SceneTree tree;
  Tester* runner = nullptr;

  void SetUp() override {
    auto* net = tree.root()->make_child<Net>();
    net->status = "Could not reach\n\x1b[31mthe server";
    auto t = std::make_unique<Tester>(nullptr);
    t->set_console(&console);
    runner = static_cast<Tester*>(tree.root()->add_child(std::move(t)));
  }
};

TEST_F(RunnerFixture, FinishPrintsOnceAndQuits) {
  runner->t = 1.25;
  runner->_say("first");
  runner->t = 2.5;
  runner->_say("FAILED: second");
  runner->_finish();
  // The status line comes ahead of both said lines, and a FAILED line leaves the exit code at 0.
  EXPECT_EQ(out.str(), "TEST no game. net status: Could not reach[31mthe server\nTEST 1.25 first\nTEST 2.50 FAILED: second\n");
  EXPECT_TRUE(tree.should_quit());
  EXPECT_EQ(tree.exit_code(), 0);
  const std::string once = out.str();
  runner->_say("late");
  runner->_finish();
  EXPECT_EQ(out.str(), once);
}

TEST_F(RunnerFixture, StepsAfterTheMatchesAndWhilePaused) {
  EXPECT_EQ(runner->physics_priority(), -8);
  tree.set_paused(true);
  EXPECT_TRUE(runner->can_process());
}

}  // namespace
}  // namespace quorl
