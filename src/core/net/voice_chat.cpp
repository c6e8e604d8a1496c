/*
 * Turns microphone samples into coded packets, and received packets into sound queued per speaker.
 * Outgoing audio passes from capture_step to take_samples, which work only after a successful
 * start; an unfinished packet waits in _acc for the next call. Incoming audio goes through play,
 * which needs no start. Its entries in _voices tell speakers_text who was heard and stay until
 * stop clears them.
 */
#include "core/net/voice_chat.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {
const char* const SPEAKER_MARK = "\xE2\x97\x96 ";  // "◖ "
}  // namespace

// Tabulates the inverse of the curve in encode_sample, where 256 is 1 + MU. Byte 255 gives 1, and
// byte 127 about -0.00009, so coded silence decodes to almost zero.
VoiceChat::VoiceChat() {
  for (int b = 0; b < 256; ++b) {
    const double y = b / 255.0 * 2.0 - 1.0;
    const double v = (std::pow(256.0, std::fabs(y)) - 1.0) / 255.0;
    _mu_dec[static_cast<size_t>(b)] = static_cast<float>(y < 0.0 ? -v : v);
  }
}

uint8_t VoiceChat::encode_sample(float s) {
  // A sample that is not finite is silence: NaN must never reach the cast.
  if (!std::isfinite(s)) return 127;
  // Doubling makes 0.5 full scale, so louder input clips; decode_sample halves to undo it. For s =
  // 0.25, x is 0.5, m about 0.876 and the byte 239, which decodes to about 0.248.
  const double x = std::clamp(2.0 * static_cast<double>(s), -1.0, 1.0);
  const double m = std::log(1.0 + MU * std::fabs(x)) / std::log(256.0);
  const double y = x < 0.0 ? -m : m;
  return static_cast<uint8_t>(std::clamp((y * 0.5 + 0.5) * 255.0, 0.0, 255.0));
}

std::vector<uint8_t> VoiceChat::encode_voice(std::span<const float> samples, int rate) {
  std::vector<uint8_t> out;
  out.reserve(samples.size() + 2);
  const auto r = static_cast<uint16_t>(std::clamp(rate, 0, 65535));
  out.push_back(static_cast<uint8_t>(r & 0xFF));
  out.push_back(static_cast<uint8_t>(r >> 8));
  for (float s : samples) out.push_back(encode_sample(s));
  return out;
}

std::vector<float> VoiceChat::decode_voice(std::span<const uint8_t> bytes) const {
  std::vector<float> out;
  if (bytes.size() < 3) return out;
  out.reserve(bytes.size() - 2);
  for (size_t i = 2; i < bytes.size(); ++i) out.push_back(decode_sample(bytes[i]));
  return out;
}

// 48000 / 11025 is about 4.35, so four samples are averaged into one and packets carry the rate
// 12000.
int VoiceChat::decimation(int mix_rate) {
  const long d = std::lround(static_cast<double>(mix_rate) / TARGET_RATE);
  return d < 1 ? 1 : static_cast<int>(d);
}

bool VoiceChat::start(VoiceIo& io) {
  if (_capturing) return true;
  if (!io.open_capture(CAPTURE_SECONDS)) return false;
  _capturing = true;
  _mix_rate = std::max(1, io.mix_rate());
  _dec = decimation(_mix_rate);
  _rate = _mix_rate / _dec;
  _acc.clear();
  _hang = 0.0;
  return true;
}

void VoiceChat::stop(VoiceIo* io) {
  if (io) {
    if (_capturing) io->close_capture();
    // Streams are closed even without a capture, because play opens them on its own.
    for (const auto& [aid, sp] : _voices) io->close_stream(aid);
  }
  _capturing = false;
  _acc.clear();
  _hang = 0.0;
  _voices.clear();
}

std::vector<std::vector<uint8_t>> VoiceChat::capture_step(VoiceIo& io, bool push_to_talk) {
  if (!_capturing) return {};
  const int avail = io.capture_available();
  if (avail < _dec) return {};
  // Only whole groups of _dec are requested, because take_samples keeps no partial group: with
  // 1003 available and _dec at 4, three samples are left unread.
  _read.resize(static_cast<size_t>(avail - avail % _dec));
  const int got = io.capture_read(_read);
  _read.resize(static_cast<size_t>(std::clamp(got, 0, static_cast<int>(_read.size()))));
  return take_samples(_read, push_to_talk);
}

std::vector<std::vector<uint8_t>> VoiceChat::take_samples(std::span<const float> mono, bool push_to_talk) {
  std::vector<std::vector<uint8_t>> out;
  if (!_capturing) return out;
  const size_t dec = static_cast<size_t>(_dec);
  for (size_t g = 0; g + dec <= mono.size(); g += dec) {
    double sum = 0.0;
    for (size_t k = 0; k < dec; ++k) sum += static_cast<double>(mono[g + k]);
    _acc.push_back(static_cast<float>(sum / static_cast<double>(dec)));
  }
  const double packet_s = static_cast<double>(PACKET_SAMPLES) * _dec / _mix_rate;
  size_t at = 0;
  while (_acc.size() - at >= static_cast<size_t>(PACKET_SAMPLES)) {
    std::span<const float> p(_acc.data() + at, PACKET_SAMPLES);
    at += PACKET_SAMPLES;
    bool send = false;
    if (push_to_talk) {
      send = _talk;
    } else {
      double e = 0.0;
      for (float s : p) e += static_cast<double>(s) * s;
      // A loud packet sets the hang to 0.35 s and is itself sent. At 48000 Hz with _dec at 4 a
      // packet lasts 0.04 s, so the next eight quiet packets still go out and the ninth does not.
      if (std::sqrt(e / PACKET_SAMPLES) > GATE_RMS) _hang = HANG_S;
      send = _hang > 0.0;
      _hang -= packet_s;
    }
    if (send) out.push_back(encode_voice(p, _rate));
  }
  // Erased once after the loop, because p points into _acc.
  _acc.erase(_acc.begin(), _acc.begin() + static_cast<std::ptrdiff_t>(at));
  return out;
}

void VoiceChat::play(uint8_t aid, std::span<const uint8_t> bytes, double now_ms, VoiceIo* io) {
  if (bytes.size() < 3) return;
  const int rate = bytes[0] | (bytes[1] << 8);
  if (rate < MIN_RATE || rate > MAX_RATE) return;
  auto it = _voices.find(aid);
  if (it == _voices.end() || it->second.rate != rate) {
    if (io) io->open_stream(aid, rate, PLAYBACK_SECONDS);  // replaces an older one
    it = _voices.insert_or_assign(aid, Speaker{rate, now_ms}).first;
  }
  // Set before the space check, so a speaker whose packet is dropped still counts as heard.
  it->second.t = now_ms;
  if (!io) return;
  const std::vector<float> samples = decode_voice(bytes);
  // A packet that does not fit is dropped whole.
  if (io->stream_free(aid) < static_cast<int>(samples.size())) return;
  io->stream_push(aid, samples);
}

std::string VoiceChat::speakers_text(double now_ms,
                                     const std::function<std::optional<std::string>(uint8_t)>& name_of,
                                     bool you) const {
  std::string out;
  auto line = [&out](const std::string& s) {
    if (!out.empty()) out += '\n';
    out += SPEAKER_MARK;
    out += s;
  };
  for (const auto& [aid, sp] : _voices) {
    if (!(now_ms - sp.t < SHOWN_MS)) continue;
    if (std::optional<std::string> name = name_of ? name_of(aid) : std::nullopt) line(*name);
  }
  if (you) line("(you)");
  return out;
}

}  // namespace quorl
