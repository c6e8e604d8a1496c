/*
 * Plays sounds through a loopback audio server and judges them by the loudness and pitch of the
 * rendered output, along with player and bus state. Most tests build an Sfx on the fixture's
 * server, call ready() to wait for the synthesized sounds, start a sound and then render a stretch
 * of time to measure it. Rendering is what moves playback on, so the order and length of the
 * render calls decide which part of a sound is measured. The last tests cover the hooks that the
 * client installs and the voice streams, which bypass the sound table.
 */
#include "frontend/sound/sfx.h"

#include "core/config/g.h"
#include "core/shell/main_hooks.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_test_util.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl {
namespace {

using namespace audio_test;

// Converts an amplitude ratio, not a power ratio, hence the factor 20: a ratio of 0.5 gives about
// -6.02 dB.
double db(double ratio) { return 20.0 * std::log10(ratio); }

class SfxLoopback : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    // The base set-up may skip or fail without leaving this function, so the flags are checked
    // before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    G::reset();
    sfx = std::make_unique<Sfx>(*server);
  }
  void TearDown() override {
    sfx.reset();
    G::reset();
  }
  // Kept out of SetUp so that a test can also look at the state before the sounds exist. A failed
  // assertion here returns from this helper only.
  void ready() {
    sfx->start_synthesis();
    sfx->wait_synthesis();
    ASSERT_NE(sfx->streams(), nullptr);
  }
  // Measuring also consumes time: two calls in a row cover successive stretches of the output, not
  // the same one.
  double level(float seconds) {
    auto out = render_seconds(seconds);
    return rms(out, server->channels(), 0, out.size() / server->channels());
  }

  std::unique_ptr<Sfx> sfx;
};

// The next-player index shows whether a play was accepted, since it moves on only when a player is
// taken.
TEST_F(SfxLoopback, NothingPlaysBeforeTheTableIsPublished) {
  sfx->play("beep");
  sfx->play3d("beep", {0, 0, -1});
  EXPECT_EQ(sfx->next_flat(), 0) << "an unready play must not take a player";
  EXPECT_EQ(sfx->next_positional(), 0);
  EXPECT_LT(level(0.1f), 1e-4);

  ready();
  sfx->play("no_such_sound");
  EXPECT_EQ(sfx->next_flat(), 0) << "an unknown id must not take a player";
  sfx->play("beep");
  EXPECT_EQ(sfx->next_flat(), 1);
  EXPECT_TRUE(sfx->flat_player(0).is_playing());
  EXPECT_GT(level(0.1f), 0.01);
}

// The flat players are used in turn. "win" takes player 0, the first eleven "dry" sounds take 1 to
// 11, and the twelfth wraps round to 0, which leaves the index at 1.
TEST_F(SfxLoopback, TheThirteenthFlatSoundCutsOffTheFirst) {
  ready();
  sfx->play("win");  // 1.15 s long
  for (int i = 0; i < 12; ++i) sfx->play("dry");  // 25 ms each
  EXPECT_EQ(sfx->next_flat(), 1);
  // Outlasts the 25 ms sounds but not "win", so anything still audible afterwards would be the
  // first sound.
  render_seconds(0.1f);
  EXPECT_LT(level(0.2f), 1e-4) << "the long first sound should have been cut off by the 13th";
}

TEST_F(SfxLoopback, VolumeInDecibels) {
  ready();
  sfx->play("beep", 0.0f);
  const double full = level(0.12f);
  // Lets the rest of the first beep pass, so that it does not add to the second measurement.
  render_seconds(0.2f);
  sfx->play("beep", -6.0f);
  const double quieter = level(0.12f);
  ASSERT_GT(full, 0.01);
  EXPECT_NEAR(db(quieter / full), -6.0, 0.3);
}

TEST_F(SfxLoopback, PositionalSoundsFallOffWithDistance) {
  ready();
  server->add_listener(Transform());
  // A low sound, so the distance filter barely touches it.
  auto at = [&](float d, float max_dist = Sfx::MAX_DISTANCE) {
    sfx->play3d("hum", {0, 0, -d}, 0.0f, 1.0f, max_dist);
    const double l = level(0.3f);
    // The index already points past the player just used. Adding the pool size less one before the
    // modulo steps back by one without going negative, even from 0. Stopping that player keeps its
    // sound out of the next measurement.
    sfx->positional_player((sfx->next_positional() + Sfx::POSITIONAL_PLAYERS - 1) % Sfx::POSITIONAL_PLAYERS).stop();
    return l;
  };
  const double at7 = at(7.0f);
  const double at14 = at(14.0f);
  ASSERT_GT(at7, 0.01);
  // Level falls as 7 m over the distance: 7/14 gives 0.5 here, and 7/100 gives the 0.07 expected
  // below.
  EXPECT_NEAR(at14 / at7, 0.5, 0.05);
  EXPECT_LT(at(81.0f), 1e-4) << "beyond 80 m nothing is heard";
  EXPECT_NEAR(at(100.0f, 120.0f) / at7, 0.07, 0.01) << "a longer range was asked for";
}

// Beyond the unit distance the high band falls faster than the low one.
TEST_F(SfxLoopback, DistantSoundsAreDuller) {
  ready();
  server->add_listener(Transform());
  AudioPlayer& p = sfx->positional_player(0);
  p.set_position({0, 0, -7});
  EXPECT_FLOAT_EQ(p.lowpass_gain(), 1.0f);
  p.set_position({0, 0, -79});
  EXPECT_LT(p.lowpass_gain(), 0.5f);
  // A long bright sound against a long low one, each at 7 m and at 70 m.
  auto ratio = [&](const char* id) {
    double l[2];
    for (int k = 0; k < 2; ++k) {
      sfx->play3d(id, {0, 0, k == 0 ? -7.0f : -70.0f});
      l[k] = level(0.3f);
      sfx->positional_player((sfx->next_positional() + Sfx::POSITIONAL_PLAYERS - 1) % Sfx::POSITIONAL_PLAYERS).stop();
    }
    return l[1] / l[0];
  };
  const double low = ratio("hum");
  const double bright = ratio("rain");
  // Distance alone gives 7/70 = 0.1, which the low sound should keep. The bright one has to end at
  // least 15 percent below the low one's ratio.
  EXPECT_NEAR(low, 0.1, 0.02);
  EXPECT_LT(bright, 0.85 * low) << "the distance filter should take more of the high band";
}

TEST_F(SfxLoopback, SettingsVolumesOnTheBuses) {
  struct Case {
    double vol_sfx, vol_voice, sfx_db, voice_db;
  };
  // A setting of 0.5 gives 20 log10(0.5) = -6.02 dB, and zero gives a floor of -80 dB instead of
  // minus infinity. Voice settings of 1.5 and 3.0 both give 3.52 dB, so the gain is capped at 1.5.
  for (const Case& c : {Case{0.0, 1.5, -80.0, 3.52}, Case{1.0, 3.0, 0.0, 3.52}, Case{0.5, 0.0, -6.02, -80.0}}) {
    G::settings.set("vol_sfx", c.vol_sfx);
    G::settings.set("vol_voice", c.vol_voice);
    sfx->apply_volume();
    EXPECT_NEAR(server->bus_volume_db("SFX"), c.sfx_db, 0.01) << c.vol_sfx;
    EXPECT_NEAR(server->bus_volume_db("Voice"), c.voice_db, 0.01) << c.vol_voice;
  }
  EXPECT_TRUE(server->is_bus_mute("Mic"));
  ready();
  G::settings.set("vol_sfx", 0.0);
  sfx->apply_volume();
  sfx->play("beep");
  EXPECT_LT(level(0.12f), 1e-4);
}

TEST_F(SfxLoopback, ALoopMadeEarlyStartsOnceTheSoundExistsAndLoopsOnItsOwn) {
  std::unique_ptr<SoundLoop> loop = sfx->make_loop("alarm", -3.0f);
  // Asking before the sounds exist leaves the loop silent but usable; the same call succeeds after
  // ready().
  sfx->ensure_loop(*loop);
  EXPECT_FALSE(loop->player().is_playing());
  ready();
  sfx->ensure_loop(*loop);
  EXPECT_TRUE(loop->player().is_playing());
  EXPECT_EQ(sfx->next_flat(), 0) << "loops do not take pool players";
  // Passes the end of the sound twice with no further ensure_loop call, so the player must be
  // repeating by itself.
  render_seconds(2.5f);  // the alarm is 1 s long
  EXPECT_TRUE(loop->player().is_playing());
  EXPECT_GT(level(0.3f), 0.01);
}

TEST_F(SfxLoopback, PausingASubtreePausesItsLoopButNotThePools) {
  SceneTree tree;
  // The tree takes ownership here, so the fixture's sfx is null from now on and only s may be
  // used.
  Sfx* s = static_cast<Sfx*>(tree.root()->add_child(std::move(sfx)));
  s->wait_synthesis();
  ASSERT_NE(s->streams(), nullptr) << "entering the tree starts the synthesis";
  Node* level_node = tree.root()->make_child<Node>("Level");
  SoundLoop* loop = static_cast<SoundLoop*>(level_node->add_child(s->make_loop("hum")));
  s->ensure_loop(*loop);
  s->play("win");
  level_node->set_paused_subtree(true);
  // The pause reaches the loop's player when the tree runs a frame, so one is run before each
  // check of its state.
  tree.run_frame(1.0 / 60.0);
  EXPECT_TRUE(loop->player().is_paused());
  EXPECT_TRUE(s->flat_player(0).is_playing());
  s->ensure_loop(*loop);
  EXPECT_TRUE(loop->player().is_paused()) << "a paused loop is not restarted";
  level_node->set_paused_subtree(false);
  tree.run_frame(1.0 / 60.0);
  EXPECT_TRUE(loop->player().is_playing());
  // The tree is torn down before the server.
  tree.root()->remove_child(level_node);
  tree.root()->remove_child(s);
}

}  // namespace
}  // namespace quorl

namespace quorl {
namespace {

// The client's one call fills the shell's sound hooks and G's master hook.
TEST(SfxInstall, FillsTheShellHooks) {
  (void)audio_test::DRIVERS_SET;
  G::reset();
  // Both volumes are set before the install, which has to pick them up by itself: 0.5 gives -6.02
  // dB and 0.25 gives -12.04 dB.
  G::settings.set("vol_master", 0.5);
  G::settings.set("vol_sfx", 0.25);
  Node parent;
  MainHooks hooks;
  Sfx* sfx = Sfx::install_client(parent, hooks);
  ASSERT_NE(sfx, nullptr);
  EXPECT_EQ(Sfx::get(), sfx);
  EXPECT_EQ(SoundService::get(), sfx);
  ASSERT_TRUE(hooks.make_wind && hooks.ensure_wind && hooks.apply_volume && G::hooks.set_master_db);
  EXPECT_NEAR(sfx->server().bus_volume_db("Master"), -6.02, 0.01) << "the master volume set before the sound existed";
  EXPECT_NEAR(sfx->server().bus_volume_db("SFX"), -12.04, 0.01);
  G::hooks.set_master_db(-10.0);
  EXPECT_FLOAT_EQ(sfx->server().bus_volume_db("Master"), -10.0f);

  std::unique_ptr<Node> wind = hooks.make_wind();
  auto* loop = dynamic_cast<SoundLoop*>(wind.get());
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->sname(), "wind");
  EXPECT_FLOAT_EQ(loop->player().volume_db(), Sfx::WIND_DB);
  EXPECT_EQ(loop->player().bus(), "SFX");
  sfx->start_synthesis();
  sfx->wait_synthesis();
  hooks.ensure_wind(*wind);
  EXPECT_NE(loop->player().buffer(), nullptr) << "the wind gets its sound once it exists";

  // The wind is held by the test, not by the parent, so it is released by hand before the service
  // that made it.
  wind.reset();
  parent.remove_child(sfx);  // discards the service
  EXPECT_EQ(SoundService::get(), nullptr);
  G::reset();
}

}  // namespace
}  // namespace quorl

#include "frontend/sound/sfx_voice_io.h"

namespace quorl {
namespace {

using namespace audio_test;

class VoiceIoLoopback : public LoopbackTest {};

TEST_F(VoiceIoLoopback, SpeakersPlayOnTheVoiceBus) {
  Sfx sfx(*server);
  SfxVoiceIo io(*server);
  EXPECT_FALSE(io.open_capture(0.5f)) << "the loopback device has no microphone";
  EXPECT_EQ(io.capture_available(), 0);

  io.open_stream(3, 11025, 0.4f);
  // 11025 Hz times 0.4 s is 4410 free samples. The 0.3 s tone takes about 3307 of them, so a
  // second copy cannot fit in the rest.
  EXPECT_EQ(io.stream_free(3), 4410);
  const std::vector<float> a440 = tone(440.0f, 0.3f, 11025, 0.4f);
  ASSERT_TRUE(io.stream_push(3, a440));
  EXPECT_FALSE(io.stream_push(3, a440)) << "what does not fit is refused whole";
  // Shorter than the 0.3 s tone, so the stream does not run dry within the stretch measured for
  // pitch and level.
  const auto out = render_seconds(0.25f);
  EXPECT_NEAR(crossing_frequency(out, server->channels(), 0, out.size(), RATE), 440.0, 5.0);
  EXPECT_NEAR(rms(out, server->channels(), 2000, out.size()), sine_rms(0.4), 0.03);

  // With the bus muted, silence from a stream that accepted its samples shows that it is routed
  // through Voice.
  server->set_bus_mute("Voice", true);
  io.open_stream(3, 12000, 0.4f);  // replaces the 11025 Hz stream
  EXPECT_EQ(io.stream_count(), 1);
  EXPECT_EQ(io.stream(3)->rate(), 12000);
  ASSERT_TRUE(io.stream_push(3, tone(440.0f, 0.2f, 12000, 0.4f)));
  EXPECT_LT(rms(render_seconds(0.1f), server->channels(), 0, 4410), 1e-4) << "the stream plays on Voice";
  io.close_stream(3);
  EXPECT_EQ(io.stream_count(), 0);
}

}  // namespace
}  // namespace quorl
