// VoiceIo: what voice chat asks of the sound layer, which the headless core
// cannot link: the microphone and one fed playback stream per speaker on the
// "Voice" bus. The front end installs one over AudioServer; tests install a
// fake that they feed. Until one is installed nothing is captured or heard.
// Main thread only.
#pragma once

#include <memory>
#include <span>

namespace quorl {

class VoiceIo {
 public:
  virtual ~VoiceIo() = default;

  // The mixer's rate in Hz; capture runs at it.
  virtual int mix_rate() const = 0;
  // Whether capture is only worth trying with a display (a real microphone).
  // A fed capture says no.
  virtual bool capture_needs_display() const { return true; }

  // capture: mono samples in -1..1 at mix_rate(). `open_capture` is false
  // when there is no microphone; every other call then does nothing.
  virtual bool open_capture(float buffer_seconds) = 0;
  virtual void close_capture() = 0;
  virtual int capture_available() const = 0;
  virtual int capture_read(std::span<float> out) = 0;

  // playback: `key` names the stream (a speaker); opening a key that is open
  // replaces its stream. A block is pushed whole or not at all.
  virtual void open_stream(int key, int rate, float buffer_seconds) = 0;
  virtual void close_stream(int key) = 0;
  virtual int stream_free(int key) const = 0;
  virtual bool stream_push(int key, std::span<const float> samples) = 0;

  // the process-wide one; nullptr uninstalls
  static void install(std::shared_ptr<VoiceIo> io) { _installed = std::move(io); }
  static VoiceIo* get() { return _installed.get(); }

 private:
  inline static std::shared_ptr<VoiceIo> _installed;
};

}  // namespace quorl
