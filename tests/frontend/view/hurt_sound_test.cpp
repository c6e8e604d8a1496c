// The view's damage feedback through the real sound service on the loopback
// device: being hurt plays the synthesised "hurt" once, at a pitch of 0.9 to
// 1.1, and it is heard.
#include "view_fixture.h"

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_test_util.h"
#include "frontend/sound/sfx.h"

namespace quorl::test {
namespace {

class HurtSound : public ViewTest {
 protected:
  void SetUp() override {
    if (!AudioServer::loopback_available())
      GTEST_SKIP() << "OpenAL has no ALC_SOFT_loopback here: cannot render sound to memory";
    server = std::make_unique<AudioServer>(AudioBackend::LOOPBACK, 1);
    ASSERT_EQ(server->backend(), AudioBackend::LOOPBACK);
    ViewTest::SetUp();
    sfx = std::make_unique<Sfx>(*server);
    sfx->start_synthesis();
    sfx->wait_synthesis();
    ASSERT_NE(sfx->streams(), nullptr);
    SoundService::install(std::shared_ptr<SoundService>(sfx.get(), [](SoundService*) {}));
    start(1);
  }
  void TearDown() override {
    ViewTest::TearDown();
    sfx.reset();
    server.reset();
  }
  double level(float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * AudioServer::LOOPBACK_RATE));
    server->render(out);
    return audio_test::rms(out, 1, 0, out.size());
  }

  std::unique_ptr<AudioServer> server;
  std::unique_ptr<Sfx> sfx;
};

TEST_F(HurtSound, DamagePlaysHurt) {
  EXPECT_LT(level(0.05f), 1e-4);
  ASSERT_EQ(sfx->next_flat(), 0);
  views[0]->on_damage(Vec3(5.0f, 1.0f, 0.0f), 20.0f);
  ASSERT_EQ(sfx->next_flat(), 1) << "one flat sound";
  const AudioPlayer& p = sfx->flat_player(0);
  EXPECT_EQ(p.buffer(), sfx->streams()->at("hurt").buffer);
  EXPECT_GE(p.pitch(), 0.9f);
  EXPECT_LE(p.pitch(), 1.1f);
  EXPECT_GT(level(0.1f), 0.003);
}

}  // namespace
}  // namespace quorl::test
