#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/sound_buffer.h"

#include "engine/audio/audio_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl {
namespace {

using namespace audio_test;

constexpr int SR = 22050;
constexpr float UNIT = 7.0f;
constexpr float MAX_DIST = 80.0f;
// The mixer fades a change of gain over one block of 2048 frames.
constexpr size_t FADE = 2560;

class Positional : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    server->add_bus("SFX");
    a440 = SoundBuffer::from_float(tone(440.0f, 1.0f, SR, 0.5f), SR);
    player = std::make_unique<AudioPlayer>(*server, true, "SFX");
    player->set_buffer(a440);
    player->set_unit_distance(UNIT);
    player->set_max_distance(MAX_DIST);
  }
  // Level of the player placed at `pos`, heard from the start.
  double level_at(const Vec3& pos) {
    player->set_position(pos);
    player->play();
    auto out = render_seconds(0.2f);
    return rms(out, server->channels(), 0, out.size() / server->channels());
  }

  std::shared_ptr<const SoundBuffer> a440;
  std::unique_ptr<AudioPlayer> player;
};

// Inverse distance beyond the unit distance, full level inside it, silent
// beyond the maximum distance: the rendered level follows the formula.
TEST_F(Positional, LevelFollowsTheDistanceModel) {
  server->add_listener(Transform());
  double ref = level_at({0, 0, -1});
  ASSERT_NEAR(ref, sine_rms(0.5), 0.01) << "a sound ahead inside the unit distance is at full level";
  for (float d : {3.5f, 7.0f, 14.0f, 28.0f, 56.0f, 79.0f, 81.0f, 200.0f}) {
    double expected = d <= UNIT ? 1.0 : (d <= MAX_DIST ? UNIT / d : 0.0);
    EXPECT_FLOAT_EQ(AudioPlayer::attenuation(d, UNIT, MAX_DIST), static_cast<float>(expected)) << d;
    EXPECT_NEAR(level_at({0, 0, -d}) / ref, expected, 0.01 + 0.01 * expected) << "distance " << d;
    EXPECT_FLOAT_EQ(player->distance_gain(), static_cast<float>(expected));
  }
  // Twice as far is half as loud.
  double near = level_at({0, 0, -14});
  double far = level_at({0, 0, -28});
  EXPECT_NEAR(far / near, 0.5, 0.01);
}

TEST(Attenuation, Edges) {
  EXPECT_EQ(AudioPlayer::attenuation(0.0f, 7.0f, 80.0f), 1.0f);
  EXPECT_EQ(AudioPlayer::attenuation(80.0f, 7.0f, 80.0f), 7.0f / 80.0f);
  EXPECT_EQ(AudioPlayer::attenuation(std::nanf(""), 7.0f, 80.0f), 0.0f);
  EXPECT_EQ(AudioPlayer::attenuation(5.0f, 7.0f, 3.0f), 0.0f) << "beyond a maximum inside the unit distance";
}

// Each sound is heard from the nearest listener; with none, from the origin.
TEST_F(Positional, NearestListenerIsUsed) {
  double ref = level_at({0, 0, -1});  // no listener: the origin one
  ASSERT_GT(ref, 0.3);
  int a = server->add_listener(Transform(Vec3(0, 0, 0)));
  int b = server->add_listener(Transform(Vec3(200, 0, 0)));
  // 14 m from b, 200 m from a.
  EXPECT_NEAR(level_at({200, 0, -14}) / ref, 0.5, 0.01);
  server->remove_listener(b);
  EXPECT_LT(level_at({200, 0, -14}), 1e-4) << "only the far listener is left";
  server->set_listener(a, Transform(Vec3(200, 0, -42)));
  EXPECT_NEAR(level_at({200, 0, -14}) / ref, 0.25, 0.01) << "a moved listener, 28 m away";
}

// Moving a listener reaches a sound that is already playing.
TEST_F(Positional, ListenerMoveReachesPlayingSound) {
  int l = server->add_listener(Transform());
  player->set_loop(true);
  player->set_position({0, 0, -7});
  player->play();
  auto before = render_seconds(0.1f);
  server->set_listener(l, Transform(Vec3(0, 0, 21)));
  auto after = render_seconds(0.1f);
  EXPECT_NEAR(rms(after, 1, FADE, after.size()) / rms(before, 1, 0, before.size()), 0.25, 0.01);
  player->set_position({0, 0, 7});
  auto moved = render_seconds(0.1f);
  EXPECT_NEAR(rms(moved, 1, FADE, moved.size()) / rms(before, 1, 0, before.size()), 0.5, 0.01);
}

class Panning : public Positional {
 protected:
  int channels() const override { return 2; }
};

// A sound to the listener's right is louder on the right channel, whichever
// way the listener faces.
TEST_F(Panning, FollowsListenerOrientation) {
  struct Case {
    const char* name;
    Vec3 facing;
    Vec3 source;
    bool right;
  } cases[] = {
      {"facing -z, source +x", {0, 0, -1}, {3, 0, 0}, true},
      {"facing -z, source -x", {0, 0, -1}, {-3, 0, 0}, false},
      {"facing +x, source +z", {1, 0, 0}, {0, 0, 3}, true},
      {"facing +x, source -z", {1, 0, 0}, {0, 0, -3}, false},
      {"facing +z, source +x", {0, 0, 1}, {3, 0, 0}, false},
  };
  int l = server->add_listener();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->set_listener(l, Transform(Basis::looking_at(c.facing), Vec3(0.0f)));
    player->set_position(c.source);
    player->play();
    auto out = render_seconds(0.1f);
    size_t frames = out.size() / 2;
    double left = rms(out, 2, 0, frames, 0), right = rms(out, 2, 0, frames, 1);
    if (c.right)
      EXPECT_GT(right, 2.0 * left);
    else
      EXPECT_GT(left, 2.0 * right);
  }
}

TEST_F(Positional, FlatPlayersIgnorePosition) {
  AudioPlayer flat(*server, false, "SFX");
  flat.set_buffer(a440);
  flat.set_position({0, 0, -1000});
  flat.set_max_distance(1.0f);
  EXPECT_FALSE(flat.is_positional());
  EXPECT_EQ(flat.distance_gain(), 1.0f);
  flat.play();
  auto out = render_seconds(0.1f);
  EXPECT_NEAR(rms(out, 1, 0, out.size()), sine_rms(0.5), 0.01);
}

}  // namespace
}  // namespace quorl
