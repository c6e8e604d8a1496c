// SfxVoiceIo: voice chat's sound on the AudioServer: the microphone through
// open_capture at the mix rate and one SoundStream per speaker on "Voice".
// Installed as the VoiceIo by Sfx::install_client. Main thread only.
#pragma once

#include "core/api/voice_io.h"
#include "engine/audio/audio_capture.h"
#include "engine/audio/sound_stream.h"

#include <map>
#include <memory>

namespace quorl {

class AudioServer;

class SfxVoiceIo : public VoiceIo {
 public:
  // `server` must outlive this object.
  explicit SfxVoiceIo(AudioServer& server) : _server(server) {}

  int mix_rate() const override;
  bool open_capture(float buffer_seconds) override;
  void close_capture() override;
  int capture_available() const override;
  int capture_read(std::span<float> out) override;

  void open_stream(int key, int rate, float buffer_seconds) override;
  void close_stream(int key) override;
  int stream_free(int key) const override;
  bool stream_push(int key, std::span<const float> samples) override;

  // queries
  int stream_count() const { return static_cast<int>(_streams.size()); }
  const SoundStream* stream(int key) const;

 private:
  AudioServer& _server;
  std::unique_ptr<AudioCapture> _capture;
  std::map<int, std::unique_ptr<SoundStream>> _streams;
};

}  // namespace quorl
