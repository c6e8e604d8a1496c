#include "engine/audio/audio_server.h"
#include "engine/audio/sound_stream.h"

#include "engine/audio/audio_test_util.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

using namespace audio_test;

constexpr int VOICE_RATE = 11025;  // a quarter of the mix rate: 4 frames per sample
constexpr int BLOCK = 480;
constexpr size_t BLOCK_FRAMES = BLOCK * 4;

class Streams : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    server->add_bus("Voice");
    stream = std::make_unique<SoundStream>(*server, VOICE_RATE, 0.4f, "Voice");
    signal = tone(440.0f, 10.0f, VOICE_RATE, 0.5f);
  }
  // The next block of one long continuous tone.
  std::span<const float> next_block() {
    std::span<const float> b(signal.data() + fed, BLOCK);
    fed += BLOCK;
    return b;
  }
  // Longest run of near-silent frames in [from, to).
  static size_t longest_quiet_run(const std::vector<float>& out, size_t from, size_t to) {
    size_t best = 0, run = 0;
    for (size_t i = from; i < to; ++i) {
      run = std::fabs(out[i]) < 0.02f ? run + 1 : 0;
      best = std::max(best, run);
    }
    return best;
  }

  std::unique_ptr<SoundStream> stream;
  std::vector<float> signal;
  size_t fed = 0;
};

// Fed one block per block played, with two blocks of lead, the stream plays
// the tone without a gap and the queue stays small and recycled.
TEST_F(Streams, PlaysWhatIsFedWithoutGaps) {
  ASSERT_TRUE(stream->push(next_block()));
  ASSERT_TRUE(stream->push(next_block()));
  stream->play();
  std::vector<float> all;
  constexpr int BLOCKS = 60;
  for (int i = 0; i < BLOCKS; ++i) {
    ASSERT_TRUE(stream->push(next_block())) << "block " << i;
    auto out = render_frames(BLOCK_FRAMES);
    all.insert(all.end(), out.begin(), out.end());
    EXPECT_LE(stream->queued_frames(), 3 * BLOCK) << "block " << i;
    EXPECT_GE(stream->queued_frames(), BLOCK) << "block " << i;
  }
  // A 440 Hz sine at 44.1 kHz and amplitude 0.5 stays under 0.02 for about
  // one frame at each zero crossing; a dropped block is 1920 silent frames.
  EXPECT_LE(longest_quiet_run(all, 0, all.size()), 4u);
  EXPECT_NEAR(rms(all, 1, 0, all.size()), sine_rms(0.5), 0.01);
  EXPECT_NEAR(crossing_frequency(all, 1, 0, all.size(), RATE), 440.0, 1.0);
  EXPECT_LE(stream->buffer_count(), 5) << "played blocks are reused";
  EXPECT_TRUE(stream->is_playing());
}

// What is queued counts down as it plays; a block that does not fit is
// refused whole and changes nothing.
TEST_F(Streams, QueueQueriesAndCapacity) {
  EXPECT_EQ(stream->capacity_frames(), 4410);
  EXPECT_EQ(stream->queued_frames(), 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stream->push(next_block()));
  EXPECT_EQ(stream->queued_frames(), 3 * BLOCK);
  render_frames(BLOCK_FRAMES);
  EXPECT_EQ(stream->queued_frames(), 3 * BLOCK) << "nothing plays before play()";
  stream->play();
  render_frames(BLOCK_FRAMES);
  EXPECT_NEAR(stream->queued_frames(), 2 * BLOCK, 2);
  EXPECT_EQ(stream->free_frames(), stream->capacity_frames() - stream->queued_frames());

  while (stream->free_frames() >= BLOCK) ASSERT_TRUE(stream->push(next_block()));
  int queued = stream->queued_frames();
  EXPECT_FALSE(stream->push(next_block())) << "no room for a whole block";
  EXPECT_EQ(stream->queued_frames(), queued);
  EXPECT_FALSE(stream->push(std::span<const float>{}));
  std::vector<int16_t> huge(static_cast<size_t>(stream->capacity_frames()) + 1, 0);
  EXPECT_FALSE(stream->push(huge));

  stream->stop();
  EXPECT_EQ(stream->queued_frames(), 0) << "stop drops the queue";
  EXPECT_FALSE(stream->is_playing());
}

// Starved, the stream falls silent; the next block starts it again.
TEST_F(Streams, ResumesAfterRunningDry) {
  stream->play();
  ASSERT_TRUE(stream->push(next_block()));
  auto out = render_frames(3 * BLOCK_FRAMES);
  EXPECT_GT(peak(out, 0, BLOCK_FRAMES - 8), 0.4f);
  EXPECT_LT(peak(out, BLOCK_FRAMES + 16), 1e-4f);
  EXPECT_EQ(stream->queued_frames(), 0);
  EXPECT_FALSE(stream->is_playing());

  std::vector<int16_t> loud(BLOCK);
  for (int i = 0; i < BLOCK; ++i) loud[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 ? 16000 : -16000);
  ASSERT_TRUE(stream->push(loud));
  EXPECT_TRUE(stream->is_playing());
  out = render_frames(BLOCK_FRAMES);
  EXPECT_GT(peak(out), 0.4f);
}

// The stream's bus gain applies like any player's.
TEST_F(Streams, BusVolumeApplies) {
  server->set_bus_volume_db("Voice", -6.0f);
  stream->play();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stream->push(next_block()));
  auto out = render_frames(2 * BLOCK_FRAMES);
  EXPECT_NEAR(rms(out, 1, 0, out.size()), sine_rms(0.5) * 0.50119, 0.01);
  server->set_bus_mute("Voice", true);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(stream->push(next_block()));
  out = render_frames(3 * BLOCK_FRAMES);
  EXPECT_LT(peak(out, 2560), 1e-4f) << "after the mixer's fade of one 2048-frame block";
}

}  // namespace
}  // namespace quorl
