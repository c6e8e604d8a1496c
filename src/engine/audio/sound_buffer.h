// Mono sample data made at run time (synthesised sounds), 16-bit signed at a
// given rate.  Immutable once made, so a worker can build it and the main
// thread can share it between players; the sound server uploads it to the
// mixer on first use and drops the upload when the last holder lets go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quorl {

class SoundBuffer {
 public:
  static constexpr int MIN_RATE = 1000;
  static constexpr int MAX_RATE = 192000;
  // Upper bound on the length of one buffer (about 25 minutes at 44.1 kHz).
  static constexpr size_t MAX_FRAMES = size_t{1} << 26;

  // construction: an empty buffer, a rate outside MIN_RATE..MAX_RATE or more
  // than MAX_FRAMES samples give none.  Reals are clamped to -1..1, NaN is 0.
  static std::shared_ptr<const SoundBuffer> from_int16(std::vector<int16_t> samples, int rate);
  static std::shared_ptr<const SoundBuffer> from_float(std::span<const float> samples, int rate);

  // queries
  int rate() const { return _rate; }
  size_t frames() const { return _samples.size(); }
  float duration() const { return static_cast<float>(_samples.size()) / static_cast<float>(_rate); }
  const std::vector<int16_t>& samples() const { return _samples; }
  // Unique for the life of the process; the server keys its uploads by it.
  uint64_t id() const { return _id; }

  // A real sample in -1..1 as 16-bit (rounded, clamped, NaN as 0).
  static int16_t to_int16(float s);

 private:
  SoundBuffer(std::vector<int16_t> samples, int rate);
  std::vector<int16_t> _samples;
  int _rate = 0;
  uint64_t _id = 0;
};

}  // namespace quorl
