/*
 * Gives voice chat a microphone capture and a set of keyed playback streams through the audio
 * server. A null _capture stands for closed, and the frame counts are then 0. Streams belong to a
 * map, and an unknown key yields null, 0 or false.
 */
#include "frontend/sound/sfx_voice_io.h"

#include "engine/audio/audio_server.h"

namespace quorl {

int SfxVoiceIo::mix_rate() const { return _server.mix_rate(); }

bool SfxVoiceIo::open_capture(float buffer_seconds) {
  _capture = _server.open_capture(_server.mix_rate(), buffer_seconds);
  // A capture that exists but is not available is dropped, so a failed open leaves _capture null.
  if (!_capture || !_capture->is_available()) {
    _capture.reset();
    return false;
  }
  _capture->start();
  return true;
}

void SfxVoiceIo::close_capture() {
  if (_capture) _capture->stop();
  _capture.reset();
}

int SfxVoiceIo::capture_available() const { return _capture ? _capture->available_frames() : 0; }

int SfxVoiceIo::capture_read(std::span<float> out) { return _capture ? _capture->read(out) : 0; }

void SfxVoiceIo::open_stream(int key, int rate, float buffer_seconds) {
  auto s = std::make_unique<SoundStream>(_server, rate, buffer_seconds, "Voice");
  s->play();
  // Reopening a key destroys its old stream here, after the new one has started.
  _streams[key] = std::move(s);
}

void SfxVoiceIo::close_stream(int key) { _streams.erase(key); }

const SoundStream* SfxVoiceIo::stream(int key) const {
  auto it = _streams.find(key);
  return it == _streams.end() ? nullptr : it->second.get();
}

int SfxVoiceIo::stream_free(int key) const {
  const SoundStream* s = stream(key);
  return s ? s->free_frames() : 0;
}

bool SfxVoiceIo::stream_push(int key, std::span<const float> samples) {
  auto it = _streams.find(key);
  return it != _streams.end() && it->second->push(samples);
}

}  // namespace quorl
