/*
 * Records from the default microphone through OpenAL's capture extension and hands the samples out
 * as floats. The constructor either opens a device or leaves the handle null, and later calls
 * check that handle, directly or through available_frames.
 */
#include "engine/audio/audio_capture.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorl {

AudioCapture::AudioCapture(bool try_device, int rate, float buffer_seconds) {
  // Clamped before the early returns, so rate() is within range even without a device.
  _rate = std::clamp(rate, MIN_RATE, MAX_RATE);
  // NaN would pass through std::clamp unchanged and spoil the frame count, so it is replaced
  // first.
  if (std::isnan(buffer_seconds)) buffer_seconds = 0.5f;
  buffer_seconds = std::clamp(buffer_seconds, 0.05f, 5.0f);
  if (!try_device) return;
  if (alcIsExtensionPresent(nullptr, "ALC_EXT_CAPTURE") != ALC_TRUE) return;
  // Rounded up: 11025 * 0.5 = 5512.5 becomes 5513 frames.
  ALCsizei frames = static_cast<ALCsizei>(std::ceil(static_cast<float>(_rate) * buffer_seconds));
  // The device resamples to the rate we ask for.
  ALCdevice* d = alcCaptureOpenDevice(nullptr, static_cast<ALCuint>(_rate), AL_FORMAT_MONO16, frames);
  _device = d;
}

AudioCapture::~AudioCapture() {
  if (!_device) return;
  auto* d = static_cast<ALCdevice*>(_device);
  if (_capturing) alcCaptureStop(d);
  alcCaptureCloseDevice(d);
}

void AudioCapture::start() {
  if (!_device || _capturing) return;
  alcCaptureStart(static_cast<ALCdevice*>(_device));
  _capturing = true;
}

void AudioCapture::stop() {
  if (!_device || !_capturing) return;
  alcCaptureStop(static_cast<ALCdevice*>(_device));
  _capturing = false;
}

int AudioCapture::available_frames() const {
  if (!_device) return 0;
  ALCint n = 0;
  alcGetIntegerv(static_cast<ALCdevice*>(_device), ALC_CAPTURE_SAMPLES, 1, &n);
  return n > 0 ? n : 0;
}

int AudioCapture::read(std::span<float> out) {
  int n = available_frames();
  // A short buffer takes part of the samples; the rest stay in the device for the next call.
  if (static_cast<size_t>(n) > out.size()) n = static_cast<int>(out.size());
  if (n <= 0) return 0;
  std::vector<int16_t> raw(static_cast<size_t>(n));
  alcCaptureSamples(static_cast<ALCdevice*>(_device), raw.data(), n);
  for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = static_cast<float>(raw[static_cast<size_t>(i)]) / 32768.0f;
  return n;
}

}  // namespace quorl
