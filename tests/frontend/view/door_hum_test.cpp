// The hum near the arena's secret door, on the loopback sound device: it
// starts louder the nearer the door, decays below -60 dB and starts again;
// nothing beyond 7 m, for a dead actor or inside the exploration view, and
// it holds while the match is paused.
#include "view_fixture.h"

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_test_util.h"
#include "frontend/sound/sfx.h"
#include "frontend/sound/sound_loop.h"

namespace quorl::test {
namespace {

constexpr float DT = 1.0f / 60.0f;
const Vec3 DOOR{0.0f, 1.62f, -20.0f};  // at eye height: distances are along the floor

class DoorHum : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    if (!AudioServer::loopback_available()) GTEST_SKIP() << "no loopback sound device";
    server = std::make_unique<AudioServer>(AudioBackend::LOOPBACK, 1);
    // In the tree, as in the program: it pauses and resumes the loops with their subtrees.
    sfx = static_cast<Sfx*>(tree->root()->add_child(std::make_unique<Sfx>(*server)));
    sfx->wait_synthesis();
    SoundService::install(std::shared_ptr<SoundService>(sfx, [](SoundService*) {}));
    arena.secret_door_pos = DOOR;
    start(1);
    v = views[0];
    ASSERT_NE(v->hum, nullptr);
  }
  void TearDown() override {
    SoundService::install(nullptr);
    ViewTest::TearDown();  // the tree, with the sound service, goes before the server
    server.reset();
  }
  // Stands `d` metres from the door.
  void stand(float d) { place(*me, Vec3(0.0f, 0.0f, DOOR.z + d), 0.0f); }
  AudioPlayer& hum() { return v->hum->player(); }

  std::unique_ptr<AudioServer> server;
  Sfx* sfx = nullptr;
  PlayerView* v = nullptr;
};

TEST_F(DoorHum, StartsByDistanceAndDecaysBelowSixtyDecibels) {
  struct Case {
    float d;
    float db;
  };
  for (const Case& c : {Case{7.0f, -34.0f}, Case{3.0f, -26.0f}, Case{0.0f, -20.0f}}) {
    SCOPED_TRACE(c.d);
    hum().stop();
    stand(c.d);
    v->arena_frame(DT);
    ASSERT_TRUE(hum().is_playing());
    EXPECT_NEAR(hum().volume_db(), c.db, 1e-4f);
  }
  hum().stop();
  stand(7.0f);
  v->arena_frame(DT);
  int frames = 0;
  while (hum().is_playing() && frames < 100) {
    v->arena_frame(DT);
    ++frames;
  }
  EXPECT_EQ(frames, 13);
  v->arena_frame(DT);
  EXPECT_TRUE(hum().is_playing()) << "starts again at the next frame";
}

TEST_F(DoorHum, SilentFarAwayDeadOrExploring) {
  stand(7.2f);
  v->arena_frame(DT);
  EXPECT_FALSE(hum().is_playing()) << "beyond 7 m";
  stand(2.0f);
  me->set_alive_state(false);
  v->arena_frame(DT);
  EXPECT_FALSE(hum().is_playing()) << "dead";
  me->set_alive_state(true);
  v->arena_frame(DT);
  ASSERT_TRUE(hum().is_playing());
  v->set_backrooms(true);
  v->br_frame(DT);
  EXPECT_FALSE(hum().is_playing()) << "the exploration view stops it";
}

TEST_F(DoorHum, PausesWithThePausedMatchAndComesBack) {
  stand(1.0f);
  v->arena_frame(DT);
  ASSERT_TRUE(hum().is_playing());
  tree->set_paused(true);
  tree->run_frame(DT);
  EXPECT_FALSE(hum().is_playing());
  EXPECT_TRUE(hum().is_paused());
  tree->run_frame(DT);
  EXPECT_TRUE(hum().is_paused()) << "a paused hum is not restarted";
  tree->set_paused(false);
  tree->run_frame(DT);
  EXPECT_TRUE(hum().is_playing());
}

}  // namespace
}  // namespace quorl::test
