/*
 * Checks and converts samples into an immutable buffer with its own id; both factories return null
 * on bad input.
 */
#include "engine/audio/sound_buffer.h"

#include <atomic>
#include <cmath>

namespace quorl {

namespace {
// Buffers may be made on a worker thread.
std::atomic<uint64_t> g_next_id{1};
}  // namespace

// Relaxed order is enough, since ids must only be distinct.
SoundBuffer::SoundBuffer(std::vector<int16_t> samples, int rate)
    : _samples(std::move(samples)), _rate(rate), _id(g_next_id.fetch_add(1, std::memory_order_relaxed)) {}

int16_t SoundBuffer::to_int16(float s) {
  // NaN passes both clamps below unchanged, so it needs its own test before the conversion.
  if (std::isnan(s)) return 0;
  if (s > 1.0f) s = 1.0f;
  if (s < -1.0f) s = -1.0f;
  // Scaling by 32767 is symmetric: 1 gives 32767, -1 gives -32767, and -32768 is never produced.
  return static_cast<int16_t>(std::lrint(s * 32767.0f));
}

std::shared_ptr<const SoundBuffer> SoundBuffer::from_int16(std::vector<int16_t> samples, int rate) {
  if (samples.empty() || samples.size() > MAX_FRAMES || rate < MIN_RATE || rate > MAX_RATE) return nullptr;
  return std::shared_ptr<const SoundBuffer>(new SoundBuffer(std::move(samples), rate));
}

std::shared_ptr<const SoundBuffer> SoundBuffer::from_float(std::span<const float> samples, int rate) {
  if (samples.empty() || samples.size() > MAX_FRAMES || rate < MIN_RATE || rate > MAX_RATE) return nullptr;
  std::vector<int16_t> s(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) s[i] = to_int16(samples[i]);
  return from_int16(std::move(s), rate);
}

}  // namespace quorl
