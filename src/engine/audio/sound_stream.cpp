/*
 * Plays samples pushed block by block through a queue of AL buffers on one source. Both push
 * overloads end in push_block, which fills a buffer from _free, or a new one, and queues it;
 * recycle moves played buffers from _queue back to _free. _all lists each buffer made, so release
 * can delete them wherever they are. _started remembers that play was asked for, so a push
 * restarts a source that ran dry.
 */
#include "engine/audio/sound_stream.h"

#include "engine/audio/audio_server.h"
#include "engine/audio/sound_buffer.h"

#include <AL/al.h>

#include <cmath>

namespace quorl {

SoundStream::SoundStream(AudioServer& server, int rate, float buffer_seconds, std::string_view bus)
    : AudioSource(server, bus) {
  _rate = rate < MIN_RATE ? MIN_RATE : (rate > MAX_RATE ? MAX_RATE : rate);
  if (std::isnan(buffer_seconds)) buffer_seconds = 0.4f;
  if (buffer_seconds < 0.01f) buffer_seconds = 0.01f;
  if (buffer_seconds > 10.0f) buffer_seconds = 10.0f;
  // Rounded up to whole frames: 44100 Hz for 0.5 s gives 22050, the largest block push accepts.
  _capacity = static_cast<int>(std::ceil(static_cast<float>(_rate) * buffer_seconds));
}

// Calls release here because the base destructor runs only AudioSource::release, which would leave
// the buffers in _all undeleted. Afterwards _source is 0, so the base only detaches.
SoundStream::~SoundStream() {
  if (_server && _source && _server->bind()) release();
}

void SoundStream::release() {
  if (_source) {
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);  // empties the queue
  }
  if (!_all.empty()) alDeleteBuffers(static_cast<ALsizei>(_all.size()), _all.data());
  _all.clear();
  _free.clear();
  _queue.clear();
  AudioSource::release();
}

void SoundStream::recycle() const {
  if (!ready()) return;
  ALint done = 0;
  alGetSourcei(_source, AL_BUFFERS_PROCESSED, &done);
  // OpenAL returns buffers in the order they were queued, so the front of _queue is the one
  // unqueued.
  while (done-- > 0 && !_queue.empty()) {
    ALuint b = 0;
    alSourceUnqueueBuffers(_source, 1, &b);
    _queue.pop_front();
    _free.push_back(b);
  }
}

int SoundStream::queued_frames() const {
  if (!ready()) return 0;
  // Recycles first, so that the total and the offset below count from the same buffer.
  recycle();
  if (_queue.empty()) return 0;
  int64_t total = 0;
  for (const Queued& q : _queue) total += q.frames;
  ALint state = AL_STOPPED;
  alGetSourcei(_source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING || state == AL_PAUSED) {
    // Counted from the first buffer still in the queue, which is ours too.
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    if (offset > 0) total -= offset;
  }
  return total < 0 ? 0 : static_cast<int>(total);
}

bool SoundStream::push(std::span<const float> samples) {
  if (samples.empty() || samples.size() > static_cast<size_t>(_capacity)) return false;
  _scratch.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) _scratch[i] = SoundBuffer::to_int16(samples[i]);
  return push_block(_scratch.data(), static_cast<int>(_scratch.size()));
}

bool SoundStream::push(std::span<const int16_t> samples) {
  if (samples.empty() || samples.size() > static_cast<size_t>(_capacity)) return false;
  return push_block(samples.data(), static_cast<int>(samples.size()));
}

bool SoundStream::push_block(const int16_t* data, int frames) {
  if (!ready()) return true;  // silent: taken and dropped
  if (frames > free_frames()) return false;
  ALuint b = 0;
  if (!_free.empty()) {
    b = _free.back();
    _free.pop_back();
  } else {
    alGetError();
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return false;
    _all.push_back(b);
  }
  alGetError();
  alBufferData(b, AL_FORMAT_MONO16, data, static_cast<ALsizei>(frames * static_cast<int>(sizeof(int16_t))), _rate);
  alSourceQueueBuffers(_source, 1, &b);
  if (alGetError() != AL_NO_ERROR) {
    // The buffer is still listed in _all, so it is kept for reuse instead of being deleted.
    _free.push_back(b);
    return false;
  }
  _queue.push_back(Queued{b, frames});
  if (_started) {
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // After running dry the source stops; the new block starts it again.
    if (state != AL_PLAYING) alSourcePlay(_source);
  }
  return true;
}

void SoundStream::play() {
  // Set before the checks: with an empty queue, the next pushed block starts playback.
  _started = true;
  if (!ready() || _queue.empty()) return;
  ALint state = AL_STOPPED;
  alGetSourcei(_source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(_source);
}

void SoundStream::stop() {
  // Cleared so that later pushes only queue up until play is called.
  _started = false;
  if (!ready()) return;
  alSourceStop(_source);  // marks every queued buffer as played
  recycle();
}

}  // namespace quorl
