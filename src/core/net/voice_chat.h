// VoiceChat: the logic of voice chat that Net runs, apart from the network
// and the sound layer so that it can be tested headless. Capture: mono
// samples from the VoiceIo at the mix rate, averaged down by `_dec` to about
// 11 kHz, cut into packets of 480, let through by push-to-talk or by the
// voice-activity gate with its hang, coded one byte per sample by mu-law
// companding. Playback: one fed stream per speaker byte, replaced when the
// speaker's rate changes; the times of the last packets give the speakers
// line. Main thread only.
#pragma once

#include "core/api/voice_io.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorl {

class VoiceChat {
 public:
  static constexpr float CAPTURE_SECONDS = 0.5f;
  static constexpr int TARGET_RATE = 11025;
  static constexpr int PACKET_SAMPLES = 480;
  static constexpr double GATE_RMS = 0.012;
  static constexpr double HANG_S = 0.35;
  static constexpr int MIN_RATE = 6000;
  static constexpr int MAX_RATE = 24000;
  static constexpr float PLAYBACK_SECONDS = 0.4f;
  static constexpr double SHOWN_MS = 400.0;
  static constexpr double MU = 255.0;

  struct Speaker {
    int rate = 0;
    double t = 0.0;  // millisecond clock of its last packet
  };

  VoiceChat();

  // coding: a packet is the rate (uint16, little-endian), then one byte per sample.
  static uint8_t encode_sample(float s);
  float decode_sample(uint8_t b) const { return _mu_dec[b] * 0.5f; }
  static std::vector<uint8_t> encode_voice(std::span<const float> samples, int rate);
  // The samples of a packet (its bytes after the rate); empty below 3 bytes.
  std::vector<float> decode_voice(std::span<const uint8_t> bytes) const;
  // Mix rate / 11025, rounded, at least 1.
  static int decimation(int mix_rate);

  // capture
  // Opens the microphone of `io` (false without one; nothing is kept then).
  bool start(VoiceIo& io);
  // Closes the capture and every speaker's stream of `io` (which may be
  // null when it is gone) and forgets the speakers.
  void stop(VoiceIo* io);
  bool capturing() const { return _capturing; }
  int dec() const { return _dec; }
  int rate() const { return _rate; }
  // Reads what `io` captured; returns the packets to send.
  std::vector<std::vector<uint8_t>> capture_step(VoiceIo& io, bool push_to_talk);
  // The same for samples at the mix rate handed in directly.
  std::vector<std::vector<uint8_t>> take_samples(std::span<const float> mono, bool push_to_talk);
  void set_talk(bool t) { _talk = t; }
  bool talk() const { return _talk; }
  double hang() const { return _hang; }

  // playback of one relayed packet of speaker `aid` at `now_ms`; `io` may be null
  void play(uint8_t aid, std::span<const uint8_t> bytes, double now_ms, VoiceIo* io);
  const std::map<uint8_t, Speaker>& speakers() const { return _voices; }

  // The speakers line: "◖ name" for each speaker heard within SHOWN_MS whom
  // `name_of` knows, then "◖ (you)" while `you` holds; joined by line breaks.
  std::string speakers_text(double now_ms, const std::function<std::optional<std::string>(uint8_t)>& name_of,
                            bool you) const;

 private:
  std::array<float, 256> _mu_dec{};
  bool _capturing = false;
  int _mix_rate = 0;
  int _dec = 1;
  int _rate = TARGET_RATE;
  std::vector<float> _acc;
  std::vector<float> _read;
  bool _talk = false;
  double _hang = 0.0;
  std::map<uint8_t, Speaker> _voices;
};

}  // namespace quorl
