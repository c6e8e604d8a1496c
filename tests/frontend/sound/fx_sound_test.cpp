// An explosion is heard through the installed sound service: louder near
// the listener than far off, and not at all beyond its 120 m reach.
#include "arena/fx.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_test_util.h"
#include "frontend/sound/sfx.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorl {
namespace {

using namespace audio_test;

class FxSound : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    G::reset();
    sfx = std::make_unique<Sfx>(*server);
    sfx->start_synthesis();
    sfx->wait_synthesis();
    ASSERT_NE(sfx->streams(), nullptr);
    SoundService::install(std::shared_ptr<SoundService>(sfx.get(), [](SoundService*) {}));
    server->add_listener(Transform());
  }
  void TearDown() override {
    SoundService::install(nullptr);
    sfx.reset();
    G::reset();
  }
  // The loudness of an explosion `d` metres ahead, over its first half second.
  double blast_at(float d) {
    fx.explosion(Vec3(0.0f, 0.0f, -d));
    auto out = render_seconds(0.5f);
    const double l = rms(out, server->channels(), 0, out.size() / size_t(server->channels()));
    render_seconds(3.0f);  // let it ring out
    return l;
  }

  std::unique_ptr<Sfx> sfx;
  Fx fx{Fx::Options{}};
};

TEST_F(FxSound, ExplosionsFallOffAndStopAtTheirReach) {
  const double near = blast_at(10.0f);
  const double far = blast_at(110.0f);
  const double beyond = blast_at(125.0f);
  EXPECT_GT(near, 0.01);
  EXPECT_GT(far, 1e-4) << "still heard at 110 m";
  EXPECT_GT(near, far * 5.0);
  EXPECT_LT(beyond, 1e-5) << "nothing beyond 120 m";
}

}  // namespace
}  // namespace quorl
