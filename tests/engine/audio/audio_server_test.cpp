/*
 * Checks the sound engine by its output: most tests set up buses and players on a loopback server,
 * play, render a stretch into memory and measure its level, pitch or silence. Rendering is what
 * moves the loopback's time on, so a sound advances or ends only through the render calls between
 * two checks. The remaining tests need no loopback: they cover the decibel conversions, buffer
 * validation, a server without a device, and the real device path, where just the results that
 * hold with or without hardware are asserted.
 */
#include "engine/audio/audio_capture.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/decibels.h"
#include "engine/audio/player_pool.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_stream.h"

#include "engine/audio/audio_test_util.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorl {
namespace {

using namespace audio_test;

constexpr int SR = 22050;  // rate of the generated sounds
// A sine of amplitude 0.5 has an RMS of about 0.354, the level expected at 0 dB throughout.
constexpr float AMP = 0.5f;

// Adds two sibling buses under Master and a shared one-second tone to the loopback server. Tests
// that play the tone without looping must render less than its length, or silence enters the
// measurement.
class Mixing : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    // A skip or a failed assertion in the base SetUp() returns from that function alone. Without
    // this check a skipped run would go on to use a null server.
    if (IsSkipped() || HasFatalFailure()) return;
    server->add_bus("SFX", "Master");
    server->add_bus("Music", "Master");
    a440 = SoundBuffer::from_float(tone(440.0f, 1.0f, SR, AMP), SR);
    ASSERT_TRUE(a440);
  }
  std::shared_ptr<const SoundBuffer> a440;
};

// The level that comes out is the product of the bus chain and the player's
// own volume; 440 Hz stays 440 Hz after the mixer's resampling.
TEST_F(Mixing, BusChainSetsLevelAndKeepsFrequency) {
  // The gain column is 10^(sum of dB / 20): -6 on Master and -6 on SFX make -12 dB, or 0.25119,
  // while +6 and -6 cancel to 1.
  struct Case {
    float master_db, sfx_db, player_db, gain;
  } cases[] = {
      {0, 0, 0, 1.0f},
      {0, -6, 0, 0.50119f},
      {-6, -6, 0, 0.25119f},
      {0, 0, -6, 0.50119f},
      {0, 6, -6, 1.0f},
      {-20, 0, 0, 0.1f},
  };
  AudioPlayer p(*server, false, "SFX");
  p.set_buffer(a440);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "master " << c.master_db << " sfx " << c.sfx_db << " player " << c.player_db);
    server->set_bus_volume_db("Master", c.master_db);
    server->set_bus_volume_db("SFX", c.sfx_db);
    p.set_volume_db(c.player_db);
    // Starting again for each case keeps the 0.25 s window inside the one-second tone; six cases
    // in a row would otherwise run past its end.
    p.play();
    auto out = render_seconds(0.25f);
    double level = rms(out, 1, 0, out.size());
    // The tolerance is 2% of the expected level, so the -20 dB case is held as tightly as the loud
    // ones: 0.0354 give or take 0.0007.
    EXPECT_NEAR(level, sine_rms(AMP) * c.gain, 0.02 * sine_rms(AMP) * c.gain);
    EXPECT_NEAR(crossing_frequency(out, 1, 0, out.size(), RATE), 440.0, 1.0);
  }
}

// -6 dB on a bus halves the level against the same sound at 0 dB.
TEST_F(Mixing, MinusSixDbIsHalfTheReference) {
  AudioPlayer p(*server, false, "SFX");
  p.set_buffer(a440);
  p.play();
  auto ref = render_seconds(0.25f);
  server->set_bus_volume_db("SFX", -6.0f);
  p.play();
  auto out = render_seconds(0.25f);
  double r = rms(ref, 1, 0, ref.size());
  // The reference is the divisor below, so a silent one must stop the test here. About 0.354 is
  // expected.
  ASSERT_GT(r, 0.3);
  EXPECT_NEAR(rms(out, 1, 0, out.size()) / r, 0.5, 0.01);
}

// Pitch scales playback speed, so length changes along with frequency: at 2.0 the tone is 880 Hz
// and lasts 0.5 s, still longer than the 0.25 s rendered.
TEST_F(Mixing, PitchChangesFrequency) {
  AudioPlayer p(*server, false, "SFX");
  p.set_buffer(a440);
  for (float pitch : {1.0f, 2.0f, 0.5f}) {
    p.set_pitch(pitch);
    p.play();
    auto out = render_seconds(0.25f);
    EXPECT_NEAR(crossing_frequency(out, 1, 0, out.size(), RATE), 440.0 * pitch, 1.5) << "pitch " << pitch;
  }
}

// Muting a bus or any bus it sends to silences its players; unmuting, or a
// volume change, reaches a sound that is already playing.  The mixer fades a
// change of gain over one block of 2048 frames, so levels are read after it.
TEST_F(Mixing, MuteAndChangesReachPlayingSounds) {
  AudioPlayer sfx(*server, false, "SFX");
  sfx.set_buffer(a440);
  sfx.set_loop(true);
  sfx.play();
  render_seconds(0.05f);
  // The 2048 frames of the fade plus 512 to spare.
  constexpr size_t FADE = 2560;
  for (const char* bus : {"SFX", "Master"}) {
    server->set_bus_mute(bus, true);
    EXPECT_TRUE(server->is_bus_mute(bus));
    // The gain reported for SFX covers the whole chain, so it is zero in the Master round too,
    // when SFX itself is not muted.
    EXPECT_EQ(server->bus_gain("SFX"), 0.0f);
    auto muted = render_seconds(0.1f);
    EXPECT_LT(peak(muted, FADE), 1e-4f) << bus << " muted";
    server->set_bus_mute(bus, false);
    auto back = render_seconds(0.1f);
    EXPECT_NEAR(rms(back, 1, FADE, back.size()), sine_rms(AMP), 0.01) << bus << " unmuted";
  }
  // A muted sibling does not touch SFX.
  server->set_bus_mute("Music", true);
  server->set_bus_volume_db("SFX", -6.0f);
  auto quieter = render_seconds(0.1f);
  EXPECT_NEAR(rms(quieter, 1, FADE, quieter.size()), sine_rms(AMP) * 0.50119, 0.01);
  EXPECT_TRUE(sfx.is_playing());
}

TEST_F(Mixing, LoopingRepeatsAndOneShotEnds) {
  // At 22050 samples a second a 441 Hz period is exactly 50 samples. The 1102 samples hold 22
  // periods and 2 samples over, so the loop joins almost smoothly and its level stays close to a
  // steady sine's.
  auto blip = SoundBuffer::from_float(tone(441.0f, 0.05f, SR, AMP), SR);
  AudioPlayer once(*server, false, "SFX");
  once.set_buffer(blip);
  once.play();
  EXPECT_TRUE(once.is_playing());
  auto out = render_seconds(0.3f);
  // The first 20 ms lie well within the 50 ms sound; the silence check starts at 100 ms, well
  // after its end.
  EXPECT_GT(peak(out, 0, RATE / 50), 0.4f);
  EXPECT_LT(peak(out, RATE / 10), 1e-4f) << "a one-shot is silent after its end";
  EXPECT_FALSE(once.is_playing());

  AudioPlayer loop(*server, false, "SFX");
  loop.set_buffer(blip);
  loop.set_loop(true);
  loop.play();
  out = render_seconds(0.5f);
  // The window from 0.4 to 0.5 s holds the ninth and tenth passes of the 0.05 s sound.
  EXPECT_NEAR(rms(out, 1, RATE * 4 / 10, out.size()), sine_rms(AMP), 0.02) << "a loop still sounds 10 lengths on";
  EXPECT_TRUE(loop.is_playing());
  loop.stop();
  EXPECT_FALSE(loop.is_playing());
}

// play() restarts from the beginning: a second play half-way through makes
// the sound last its full length from then on.
TEST_F(Mixing, PlayRestartsFromTheBeginning) {
  auto blip = SoundBuffer::from_float(tone(441.0f, 0.2f, SR, AMP), SR);
  AudioPlayer p(*server, false, "SFX");
  p.set_buffer(blip);
  p.play();
  render_seconds(0.1f);
  p.play();
  auto out = render_seconds(0.3f);
  // Without a restart the sound would have only 0.1 s left and be silent in this window. The next
  // check, from 0.21 s, shows that it plays its 0.2 s once and no longer.
  EXPECT_GT(peak(out, RATE * 15 / 100, RATE * 19 / 100), 0.4f);
  EXPECT_LT(peak(out, RATE * 21 / 100), 1e-4f);
}

TEST_F(Mixing, PoolHandsOutFreePlayersThenStealsTheOldest) {
  PlayerPool pool(*server, 3, false, "SFX");
  ASSERT_EQ(pool.size(), 3);
  std::vector<AudioPlayer*> got;
  for (int i = 0; i < 3; ++i) {
    AudioPlayer& p = pool.acquire();
    p.set_buffer(a440);
    p.play();
    got.push_back(&p);
  }
  EXPECT_NE(got[0], got[1]);
  EXPECT_NE(got[1], got[2]);
  EXPECT_NE(got[0], got[2]);
  // All three play: the fourth sound takes the first one's player.
  AudioPlayer& fourth = pool.acquire();
  EXPECT_EQ(&fourth, got[0]);
  // Makes the stolen player busy again, so the next acquire() has to steal the next oldest.
  // Nothing is rendered in this test, so no sound ends by itself.
  fourth.play();
  EXPECT_EQ(&pool.acquire(), got[1]);
  // A player that has finished is free again, before any steal.
  got[2]->stop();
  EXPECT_EQ(&pool.acquire(), got[2]);
}

// A sound buffer's upload goes once no player holds the buffer.
TEST_F(Mixing, UploadsAreDroppedWhenUnheld) {
  AudioPlayer p(*server, false, "SFX");
  {
    // The test's own reference ends with this block, leaving the player's as the one that keeps
    // the buffer.
    auto temp = SoundBuffer::from_float(tone(300.0f, 0.05f, SR), SR);
    p.set_buffer(temp);
    p.play();
  }
  render_seconds(0.1f);
  // The 0.05 s sound is over after 0.1 s, yet the upload stays: holding the buffer counts, not
  // playing it.
  EXPECT_EQ(server->uploaded_buffer_count(), 1);
  p.set_buffer(nullptr);
  server->update();
  EXPECT_EQ(server->uploaded_buffer_count(), 0);
}

// Each server renders only its own sounds, whichever context was made last.
TEST_F(Mixing, TwoServersKeepTheirOwnSounds) {
  AudioServer other(AudioBackend::LOOPBACK, 1);
  ASSERT_EQ(other.backend(), AudioBackend::LOOPBACK);
  AudioPlayer here(*server, false);
  AudioPlayer there(other, false);
  here.set_buffer(a440);
  there.set_buffer(SoundBuffer::from_float(tone(1000.0f, 1.0f, SR, AMP), SR));
  there.play();
  here.play();
  std::vector<float> a(RATE / 4), b(RATE / 4);
  ASSERT_TRUE(server->render(a));
  ASSERT_TRUE(other.render(b));
  EXPECT_NEAR(crossing_frequency(a, 1, 0, a.size(), RATE), 440.0, 1.0);
  EXPECT_NEAR(crossing_frequency(b, 1, 0, b.size(), RATE), 1000.0, 2.0);
}

// Players and streams that outlive their server become silent objects.
TEST_F(Mixing, ObjectsOutliveTheirServer) {
  auto p = std::make_unique<AudioPlayer>(*server, true, "SFX");
  auto st = std::make_unique<SoundStream>(*server, 11025, 0.4f, "SFX");
  p->set_buffer(a440);
  p->play();
  st->play();
  std::vector<float> block(480, 0.25f);
  EXPECT_TRUE(st->push(block));
  render_seconds(0.05f);
  // The objects are on the heap so that the server can go first and they can be used, then
  // destroyed, afterwards.
  server.reset();
  EXPECT_FALSE(p->has_source());
  EXPECT_FALSE(p->is_playing());
  p->play();
  p->set_position({1, 2, 3});
  p->set_bus("Master");
  p->set_volume_db(-3.0f);
  // A push still reports success, but the block is dropped, as the empty queue shows.
  EXPECT_TRUE(st->push(block));
  EXPECT_EQ(st->queued_frames(), 0);
  st->stop();
  p.reset();
  st.reset();
}

TEST(Decibels, Conversions) {
  EXPECT_NEAR(db_to_linear(-6.0f), 0.50119f, 1e-5f);
  EXPECT_NEAR(db_to_linear(-80.0f), 1e-4f, 1e-9f);
  EXPECT_EQ(db_to_linear(-std::numeric_limits<float>::infinity()), 0.0f);
  // 10^(24 / 20) is 15.849.
  EXPECT_NEAR(db_to_linear(100.0f), 15.849f, 1e-3f);  // capped at +24 dB
  // NaN becomes unity gain here and 0 dB in the other direction, so a bad value cannot spread into
  // the mix.
  EXPECT_EQ(db_to_linear(std::nanf("")), 1.0f);
  EXPECT_NEAR(linear_to_db(1.5f), 3.5218f, 1e-3f);
  EXPECT_NEAR(linear_to_db(0.0001f), -80.0f, 1e-3f);
  EXPECT_EQ(linear_to_db(0.0f), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(linear_to_db(std::nanf("")), 0.0f);
}

TEST(SoundBufferMake, ValidatesAndConverts) {
  EXPECT_FALSE(SoundBuffer::from_float({}, SR));
  std::vector<float> one{0.5f};
  EXPECT_FALSE(SoundBuffer::from_float(one, 999));
  EXPECT_FALSE(SoundBuffer::from_float(one, 192001));
  EXPECT_FALSE(SoundBuffer::from_int16({}, SR));

  std::vector<float> s{0.0f, 1.0f, -1.0f, 2.0f, -2.0f, std::nanf(""), 0.5f};
  auto b = SoundBuffer::from_float(s, SR);
  ASSERT_TRUE(b);
  // Samples are clamped to [-1, 1] and scaled by 32767, so -1 gives -32767, not -32768. NaN
  // becomes 0, and 0.5 gives 16383.5, rounded to 16384.
  EXPECT_EQ(b->samples(), (std::vector<int16_t>{0, 32767, -32767, 32767, -32767, 0, 16384}));
  EXPECT_EQ(b->rate(), SR);
  EXPECT_FLOAT_EQ(b->duration(), 7.0f / SR);
  auto c = SoundBuffer::from_int16({1, 2}, 8000);
  ASSERT_TRUE(c);
  EXPECT_NE(b->id(), c->id());
}

// Without a device every call is accepted and nothing is ever heard.
TEST(NullBackend, AcceptsEveryCall) {
  AudioServer s(AudioBackend::NONE);
  EXPECT_EQ(s.backend(), AudioBackend::NONE);
  EXPECT_TRUE(s.is_silent());
  EXPECT_EQ(s.mix_rate(), AudioServer::NOMINAL_RATE);
  EXPECT_EQ(s.add_bus("SFX"), 1);
  EXPECT_EQ(s.add_bus("SFX"), 1);
  // An unknown parent does not stop the bus from being made. Index 2 also shows that adding SFX
  // twice made one bus.
  EXPECT_EQ(s.add_bus("Voice", "nowhere"), 2);
  s.set_bus_volume_db("SFX", -6.0f);
  s.set_bus_volume_db("SFX", std::nanf(""));
  s.set_bus_mute("Voice", true);
  s.set_bus_volume_db("nowhere", 3.0f);
  // The NaN set after -6 was ignored.
  EXPECT_FLOAT_EQ(s.bus_volume_db("SFX"), -6.0f);
  EXPECT_TRUE(s.is_bus_mute("Voice"));
  EXPECT_FLOAT_EQ(s.bus_volume_db("nowhere"), 0.0f);
  EXPECT_NEAR(s.bus_gain("SFX"), 0.50119f, 1e-4f);
  EXPECT_EQ(s.bus_gain("Voice"), 0.0f);

  int l = s.add_listener(Transform(Vec3(1, 2, 3)));
  s.set_listener(l, Transform(Vec3(0, 0, 0)));
  s.set_listener(99, Transform());
  s.remove_listener(99);

  auto buf = SoundBuffer::from_float(tone(440.0f, 0.1f, SR), SR);
  PlayerPool pool(s, 4, true, "SFX");
  AudioPlayer& p = pool.acquire();
  p.set_buffer(buf);
  p.set_pitch(2.0f);
  p.set_loop(true);
  p.set_position({0, 0, -14});
  p.set_unit_distance(7.0f);
  p.play();
  EXPECT_FALSE(p.is_playing());
  EXPECT_FALSE(p.has_source());
  // Gain is unit distance over distance, 7 / 14. The listener must have moved to the origin for
  // this: from (1, 2, 3) the distance would be about 17.1 and the gain 0.41.
  EXPECT_FLOAT_EQ(p.distance_gain(), 0.5f);
  EXPECT_NE(&pool.acquire(), &p) << "pool order still rotates";
  p.stop();
  pool.stop_all();
  s.remove_listener(l);

  SoundStream st(s, 11025, 0.4f, "Voice");
  st.play();
  std::vector<int16_t> block(480, 100);
  EXPECT_TRUE(st.push(block));
  EXPECT_EQ(st.queued_frames(), 0);
  EXPECT_EQ(st.free_frames(), st.capacity_frames());
  st.stop();

  // Filled with ones so that the peak check proves render() writes silence even when it returns
  // false.
  std::vector<float> out(64, 1.0f);
  EXPECT_FALSE(s.render(out));
  EXPECT_EQ(peak(out), 0.0f);

  auto mic = s.open_capture(11025);
  // The capture object exists even without a microphone, so callers ask is_available() instead of
  // testing for null.
  ASSERT_TRUE(mic);
  EXPECT_FALSE(mic->is_available());
  mic->start();
  EXPECT_FALSE(mic->is_capturing());
  std::vector<float> got(100);
  EXPECT_EQ(mic->read(got), 0);
  EXPECT_EQ(mic->available_frames(), 0);
  s.update();
}

// The real device path: OpenAL's silent output here, or no device at all.
TEST(DeviceBackend, OpensOrFallsBackToSilence) {
  AudioServer s(AudioBackend::DEVICE);
  EXPECT_TRUE(s.backend() == AudioBackend::DEVICE || s.backend() == AudioBackend::NONE);
  EXPECT_GT(s.mix_rate(), 0);
  AudioPlayer p(s, false);
  p.set_buffer(SoundBuffer::from_float(tone(440.0f, 0.1f, SR), SR));
  p.play();
  if (s.backend() == AudioBackend::DEVICE) {
    EXPECT_TRUE(p.has_source());
    std::vector<float> out(16, 1.0f);
    EXPECT_FALSE(s.render(out)) << "only the loopback renders to memory";
  }
  // A missing microphone is simply unavailable.
  auto mic = s.open_capture(11025, 0.5f);
  mic->start();
  std::vector<float> got(256);
  int n = mic->read(got);
  // How much has been captured by now depends on the machine, so just the bounds of the buffer are
  // checked.
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 256);
  mic->stop();
}

}  // namespace
}  // namespace quorl
