/*
 * Checks voice from microphone samples to packets and from packets to per-speaker streams, without
 * a sound device or real waiting. FakeVoiceIo holds both ends: tests fill its captured queue,
 * which capture_step() drains into packets, and play() pushes decoded packets into its streams. A
 * packet is two bytes of sample rate, low byte first, then one byte per sample, so 480 samples
 * make 482 bytes. The VoiceChat tests hand the fake and the time in directly; the NetVoice tests
 * reach it through VoiceIo::install() and must take it out again afterwards.
 */
#include "core/net/voice_chat.h"

#include "core/config/g.h"
#include "core/net/net.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <numbers>

namespace quorl {
namespace {

// A sound layer that tests feed and watch.
class FakeVoiceIo : public VoiceIo {
 public:
  // capacity counts samples. Nothing ever takes from queued, so a stream fills up as if its sound
  // were never played.
  struct Stream {
    int rate = 0;
    int capacity = 0;
    std::vector<float> queued;
    int opened = 0;  // times this key was (re)opened
  };
  int rate = 44100;
  bool mic = true;
  bool capture_open = false;
  std::deque<float> captured;
  std::map<int, Stream> streams;
  int opens = 0;

  int mix_rate() const override { return rate; }
  bool capture_needs_display() const override { return false; }
  bool open_capture(float) override { return capture_open = mic; }
  void close_capture() override { capture_open = false; }
  int capture_available() const override { return capture_open ? static_cast<int>(captured.size()) : 0; }
  int capture_read(std::span<float> out) override {
    size_t n = 0;
    for (; n < out.size() && !captured.empty(); ++n) {
      out[n] = captured.front();
      captured.pop_front();
    }
    return static_cast<int>(n);
  }
  void open_stream(int key, int r, float seconds) override {
    ++opens;
    Stream& s = streams[key];
    // The old stream is replaced, queue included; only the count of openings carries over, which
    // lets a test tell a reopened stream from one that was kept.
    s = Stream{r, static_cast<int>(seconds * r), {}, s.opened + 1};
  }
  void close_stream(int key) override { streams.erase(key); }
  int stream_free(int key) const override {
    auto it = streams.find(key);
    return it == streams.end() ? 0 : it->second.capacity - static_cast<int>(it->second.queued.size());
  }
  bool stream_push(int key, std::span<const float> s) override {
    // at() throws for a key with no stream, so a push after close_stream() fails the test. The
    // capacity is not checked here: the caller has to ask stream_free() first.
    Stream& st = streams.at(key);
    st.queued.insert(st.queued.end(), s.begin(), s.end());
    return true;
  }
  void feed(double seconds, float amp, double freq = 440.0) {
    const int n = static_cast<int>(seconds * rate);
    for (int i = 0; i < n; ++i)
      captured.push_back(amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / rate)));
  }
};

std::vector<uint8_t> packet(int rate, size_t samples, uint8_t byte = 140) {
  std::vector<uint8_t> p{static_cast<uint8_t>(rate & 0xFF), static_cast<uint8_t>(rate >> 8)};
  p.insert(p.end(), samples, byte);
  return p;
}

int rate_of(const std::vector<uint8_t>& p) { return p[0] | (p[1] << 8); }

TEST(VoiceCodec, EndsSilenceAndBrokenSamples) {
  VoiceChat v;
  EXPECT_FLOAT_EQ(v.decode_sample(0), -0.5f);
  EXPECT_FLOAT_EQ(v.decode_sample(255), 0.5f);
  // A straight scale would put byte 127 at 127/255 - 0.5, about -0.002. The much smaller value
  // expected here means the steps are finer near silence.
  EXPECT_NEAR(v.decode_sample(127), -0.00004, 0.00002);
  struct Case {
    float s;
    uint8_t byte;
  };
  // Finite samples beyond the ends are clamped, but NaN and both infinities become 127, the byte
  // of silence, not full volume.
  for (const Case& c : {Case{0.0f, 127}, Case{NAN, 127}, Case{INFINITY, 127}, Case{-INFINITY, 127}, Case{0.5f, 255},
                        Case{9.0f, 255}, Case{-0.5f, 0}, Case{-9.0f, 0}})
    EXPECT_EQ(VoiceChat::encode_sample(c.s), c.byte) << c.s;
}

TEST(VoiceCodec, SineSurvivesTheRoundTrip) {
  std::vector<float> s(480);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / 12000.0));
  VoiceChat v;
  const std::vector<uint8_t> p = VoiceChat::encode_voice(s, 12000);
  ASSERT_EQ(p.size(), 482u);
  EXPECT_EQ(rate_of(p), 12000);
  const std::vector<float> back = v.decode_voice(p);
  ASSERT_EQ(back.size(), s.size());
  for (size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(back[i], s[i], 0.02) << "sample " << i;
  EXPECT_TRUE(v.decode_voice(std::vector<uint8_t>{0x11, 0x2B}).empty());
}

// The mix rate sets the averaging, the packets' rate and how many go out.
TEST(VoiceCapture, DecimationAndPacketRate) {
  // A packet holds 480 averaged samples. At 44100 Hz groups of 4 give 11025 a second, and 11025 /
  // 480 is 22.97, so 22 whole packets go out and the rest has to wait.
  struct Case {
    int mix;
    int dec;
    int rate;
    int packets_per_s;  // whole packets in one second
  };
  for (const Case& c : {Case{48000, 4, 12000, 25}, Case{44100, 4, 11025, 22}, Case{22050, 2, 11025, 22},
                        Case{8000, 1, 8000, 16}}) {
    SCOPED_TRACE(c.mix);
    FakeVoiceIo io;
    io.rate = c.mix;
    VoiceChat v;
    ASSERT_TRUE(v.start(io));
    EXPECT_EQ(v.dec(), c.dec);
    io.feed(1.0, 0.2f, 0.0);  // a constant, loud enough for the gate
    // At 0 Hz feed() writes only zeros, so it serves for the number of samples and the level is
    // set here.
    for (float& s : io.captured) s = 0.2f;
    const auto sent = v.capture_step(io, false);
    ASSERT_EQ(static_cast<int>(sent.size()), c.packets_per_s);
    EXPECT_EQ(rate_of(sent[0]), c.rate);
    EXPECT_EQ(sent[0].size(), 482u);
    // The mean of each group, not its sum.
    EXPECT_NEAR(v.decode_voice(sent[0])[100], 0.2, 0.01);
  }
}

TEST(VoiceCapture, NoMicrophoneCapturesNothing) {
  FakeVoiceIo io;
  io.mic = false;
  VoiceChat v;
  EXPECT_FALSE(v.start(io));
  io.feed(1.0, 0.3f);
  EXPECT_TRUE(v.capture_step(io, false).empty());
}

// One loud packet holds the gate open for about 0.35 s of quiet ones.
TEST(VoiceCapture, GateHangsOpenAfterSpeech) {
  FakeVoiceIo io;  // 44100: packets of 1920 samples, 43.5 ms
  VoiceChat v;
  ASSERT_TRUE(v.start(io));
  io.feed(1.0, 0.001f);
  EXPECT_TRUE(v.capture_step(io, false).empty()) << "quiet packets stay home";
  io.captured.clear();
  const double packet_s = 1920.0 / 44100.0;
  io.feed(packet_s, 0.3f);
  io.feed(1.0, 0.001f);
  const auto sent = v.capture_step(io, false);
  ASSERT_GE(sent.size(), 1u);
  const double quiet_s = static_cast<double>(sent.size() - 1) * packet_s;
  // The tolerance is just over one packet: 8 quiet packets (0.348 s) or 9 (0.392 s) pass, 7 (0.305
  // s) do not.
  EXPECT_NEAR(quiet_s, 0.35, 0.045);
}

TEST(VoiceCapture, PushToTalkSendsExactlyWhileHeld) {
  FakeVoiceIo io;
  VoiceChat v;
  ASSERT_TRUE(v.start(io));
  const double packet_s = 1920.0 / 44100.0;
  // The extra millisecond guards against rounding: feed() cuts the count down to a whole number,
  // and one sample short of 5760 would leave only two full packets.
  io.feed(3 * packet_s + 0.001, 0.001f);  // quiet, but held
  v.set_talk(true);
  EXPECT_EQ(v.capture_step(io, true).size(), 3u);
  v.set_talk(false);
  io.feed(3 * packet_s, 0.4f);  // loud, not held
  // In this mode loudness does not open the gate; only the held key does.
  EXPECT_TRUE(v.capture_step(io, true).empty());
}

TEST(VoicePlayback, StreamsPerSpeakerAndRate) {
  FakeVoiceIo io;
  VoiceChat v;
  for (int rate : {5000, 30000}) v.play(3, packet(rate, 480), 0.0, &io);
  v.play(3, std::vector<uint8_t>{0x11, 0x2B}, 0.0, &io);
  EXPECT_EQ(io.opens, 0) << "implausible rates and short packets make no stream";
  EXPECT_TRUE(v.speakers().empty());

  v.play(3, packet(11025, 480), 0.0, &io);
  ASSERT_EQ(io.streams.count(3), 1u);
  EXPECT_EQ(io.streams[3].rate, 11025);
  EXPECT_EQ(io.streams[3].queued.size(), 480u);
  v.play(3, packet(12000, 480), 10.0, &io);
  EXPECT_EQ(io.streams[3].rate, 12000) << "a new rate replaces the stream";
  EXPECT_EQ(io.streams[3].opened, 2);
  EXPECT_EQ(io.streams[3].queued.size(), 480u);

  // 0.4 s at 12000 Hz holds 4800 samples: ten packets, not an eleventh.
  for (int i = 0; i < 9; ++i) v.play(3, packet(12000, 480), 20.0, &io);
  // One packet after the rate change and nine more make 10 * 480 = 4800, exactly full.
  EXPECT_EQ(io.streams[3].queued.size(), 4800u);
  v.play(3, packet(12000, 480), 30.0, &io);
  EXPECT_EQ(io.streams[3].queued.size(), 4800u) << "a packet that does not fit is dropped whole";

  // Ids that share their low 8 bits share an entry; stop closes every stream.
  v.play(7, packet(11025, 10), 0.0, &io);
  EXPECT_EQ(io.streams.size(), 2u);
  v.stop(&io);
  EXPECT_TRUE(io.streams.empty());
  EXPECT_TRUE(v.speakers().empty());
}

TEST(VoiceSpeakers, ListedFor400MsAfterTheirLastPacket) {
  VoiceChat v;
  // Without a sound layer nothing is played, but the speaker is still noted with the time of the
  // packet.
  v.play(3, packet(11025, 480), 1000.0, nullptr);
  v.play(9, packet(11025, 480), 1000.0, nullptr);
  auto names = [](uint8_t aid) -> std::optional<std::string> {
    if (aid == 3) return std::string("Alice");
    return std::nullopt;  // 9 is nobody in the match
  };
  EXPECT_EQ(v.speakers_text(1399.0, names, false), "\xE2\x97\x96 Alice");
  EXPECT_EQ(v.speakers_text(1401.0, names, false), "");
  // Going back to 1399 finds Alice again, so the call for 1401 only left her out and did not
  // forget her.
  EXPECT_EQ(v.speakers_text(1399.0, names, true), "\xE2\x97\x96 Alice\n\xE2\x97\x96 (you)");
}

class NetVoice : public ::testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    io = std::make_shared<FakeVoiceIo>();
    VoiceIo::install(io);
    net.clock = [this] { return now; };
  }
  void TearDown() override {
    VoiceIo::install(nullptr);
    G::reset();
  }
  std::shared_ptr<FakeVoiceIo> io;
  Net net;
  double now = 5000.0;
};

TEST_F(NetVoice, VoiceOffPlaysNothing) {
  net.play_voice(3, packet(11025, 480));
  EXPECT_EQ(io->opens, 0);
  G::settings.set("voice", true);
  net.play_voice(3, packet(11025, 480));
  EXPECT_EQ(io->opens, 1);
}

TEST_F(NetVoice, OwnLineOnlyWhilePushToTalkIsHeld) {
  // The key is held before the setting changes: the own line appears with no new set_talk(), so
  // the setting is looked up when the text is made.
  net.set_talk(true);
  EXPECT_EQ(net.speakers_text(), "") << "with voice activity the own voice is never listed";
  G::settings.set("voice_ptt", true);
  EXPECT_EQ(net.speakers_text(), "\xE2\x97\x96 (you)");
  net.set_talk(false);
  EXPECT_EQ(net.speakers_text(), "");
}

TEST_F(NetVoice, RunsOnlyInAClientWithTheSettingOn) {
  EXPECT_FALSE(net.voice_active());
  net.mode = "client";
  EXPECT_FALSE(net.voice_active());
  G::settings.set("voice", true);
  EXPECT_TRUE(net.voice_active());
  // This call brings the microphone in line with voice_active(), opening it here and closing it
  // once the setting is off again.
  net.refresh_voice();
  EXPECT_TRUE(io->capture_open);
  G::settings.set("voice", false);
  net.refresh_voice();
  EXPECT_FALSE(io->capture_open);
}

}  // namespace
}  // namespace quorl
