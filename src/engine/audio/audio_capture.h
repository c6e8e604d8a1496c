// The microphone: mono samples at the rate asked for, kept by the device in
// a ring of `buffer_seconds` until read.  Made by AudioServer::open_capture.
// With no microphone (or no permission, or no device) it is simply not
// available: every call works and reads nothing.
#pragma once

#include <memory>
#include <span>

namespace quorl {

class AudioCapture {
 public:
  static constexpr int MIN_RATE = 4000;
  static constexpr int MAX_RATE = 96000;

  // `try_device` false makes an unavailable capture (no device back end).
  // `rate` is clamped to MIN_RATE..MAX_RATE, `buffer_seconds` to 0.05..5.
  AudioCapture(bool try_device, int rate, float buffer_seconds);
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // queries
  bool is_available() const { return _device != nullptr; }
  int rate() const { return _rate; }
  bool is_capturing() const { return _capturing; }

  // capture
  void start();
  void stop();
  // Samples waiting to be read.
  int available_frames() const;
  // Reads up to out.size() samples in -1..1; returns how many.
  int read(std::span<float> out);

 private:
  void* _device = nullptr;
  int _rate = 11025;
  bool _capturing = false;
};

}  // namespace quorl
