// A flat player fed at run time (received voice): the caller pushes blocks
// of mono samples and they play in order with no gap as long as the next
// block arrives before the queued ones run out.  Played blocks are recycled.
// When the queue runs dry the stream waits and resumes with the next block.
#pragma once

#include "engine/audio/audio_source.h"

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace quorl {

class SoundStream : public AudioSource {
 public:
  static constexpr int MIN_RATE = 1000;
  static constexpr int MAX_RATE = 192000;

  // `rate` is clamped to MIN_RATE..MAX_RATE, `buffer_seconds` to 0.01..10
  // (NaN gives 0.4): together they bound what may wait in the queue.
  SoundStream(AudioServer& server, int rate, float buffer_seconds, std::string_view bus = "Master");
  ~SoundStream() override;

  // set-up
  int rate() const { return _rate; }
  int capacity_frames() const { return _capacity; }

  // feeding: a block is taken whole or not at all (false when it does not
  // fit or is empty).  Without a device blocks are taken and dropped.
  bool push(std::span<const float> samples);
  bool push(std::span<const int16_t> samples);
  // Samples fed and not yet played, and the room left.
  int queued_frames() const;
  int free_frames() const { return _capacity - queued_frames(); }

  // playback: `play` starts (or keeps) playing what is fed; `stop` stops and
  // drops the queue.
  void play();
  void stop() override;
  bool is_started() const { return _started; }
  // Mixer buffers made so far (played ones are reused, so this stays small).
  int buffer_count() const { return static_cast<int>(_all.size()); }

 protected:
  void release() override;

 private:
  struct Queued {
    unsigned int al_buffer;
    int frames;
  };
  void recycle() const;
  bool push_block(const int16_t* data, int frames);

  int _rate = 11025;
  int _capacity = 0;
  bool _started = false;
  mutable std::deque<Queued> _queue;
  mutable std::vector<unsigned int> _free;
  std::vector<unsigned int> _all;
  std::vector<int16_t> _scratch;
};

}  // namespace quorl
