/*
 * Plays one sound buffer on an OpenAL source that it may lack at times. Setters store checked
 * values and pass them on only when ready() holds, and play() applies pitch and loop again from
 * the stored ones. For positional players update_spatial turns the distance to the nearest
 * listener into a volume gain and a treble gain, and gives the mixer a bare direction.
 */
#include "engine/audio/audio_player.h"

#include "engine/audio/audio_server.h"
#include "engine/audio/sound_buffer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <cmath>

namespace quorl {

namespace {
uint64_t g_play_serial = 0;  // main thread only

// The filter extension's entry points, looked up in the current context
// (all null where the mixer lacks it).
struct Efx {
  LPALGENFILTERS gen = nullptr;
  LPALDELETEFILTERS del = nullptr;
  LPALFILTERI filteri = nullptr;
  LPALFILTERF filterf = nullptr;
};

Efx efx() {
  Efx e;
  ALCdevice* dev = alcGetContextsDevice(alcGetCurrentContext());
  if (!dev || !alcIsExtensionPresent(dev, "ALC_EXT_EFX")) return e;
  e.gen = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
  e.del = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
  e.filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
  e.filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
  // The entry points are used together, so a partial set counts as none and callers need to test
  // only one of them.
  if (!e.gen || !e.del || !e.filteri || !e.filterf) return Efx{};
  return e;
}
}  // namespace

AudioPlayer::AudioPlayer(AudioServer& server, bool positional, std::string_view bus)
    : AudioSource(server, bus), _positional(positional) {
  update_spatial();
}

AudioPlayer::~AudioPlayer() {
  // OpenAL calls act on the current context, so release runs only if bind() succeeds.
  if (_server && _source && _server->bind()) release();
}

void AudioPlayer::release() {
  if (_source) {
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    if (_filter) {
      // The filter is taken off the source before it is deleted. Zeroing _filter makes
      // apply_lowpass create a new one when it next needs it.
      alSourcei(_source, AL_DIRECT_FILTER, AL_FILTER_NULL);
      if (Efx e = efx(); e.del) e.del(1, &_filter);
      _filter = 0;
    }
  }
  AudioSource::release();
}

void AudioPlayer::set_buffer(std::shared_ptr<const SoundBuffer> buffer) {
  if (ready()) {
    // Detach the old upload so the server may free it once unheld.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
  }
  _buffer = std::move(buffer);
}

void AudioPlayer::set_pitch(float pitch) {
  if (std::isnan(pitch)) return;
  _pitch = pitch < MIN_PITCH ? MIN_PITCH : (pitch > MAX_PITCH ? MAX_PITCH : pitch);
  if (ready()) alSourcef(_source, AL_PITCH, _pitch);
}

void AudioPlayer::set_loop(bool loop) {
  _loop = loop;
  if (ready()) alSourcei(_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioPlayer::play() {
  if (!_buffer) return;
  // Counted even when no source is ready, so the serial reflects the order of play requests, not
  // of sounds heard.
  _play_serial = ++g_play_serial;
  if (!ready()) return;
  alSourceStop(_source);
  unsigned int b = _server->buffer_for(_buffer);
  if (!b) return;
  alSourcei(_source, AL_BUFFER, static_cast<ALint>(b));
  alSourcef(_source, AL_PITCH, _pitch);
  alSourcei(_source, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
  alSourceRewind(_source);
  alSourcePlay(_source);
}

void AudioPlayer::stop() {
  if (ready()) alSourceStop(_source);
}

void AudioPlayer::pause() {
  if (ready() && is_playing()) alSourcePause(_source);
}

void AudioPlayer::resume() {
  if (ready() && is_paused()) alSourcePlay(_source);
}

bool AudioPlayer::is_paused() const {
  if (!ready()) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(_source, AL_SOURCE_STATE, &state);
  return state == AL_PAUSED;
}

void AudioPlayer::set_position(const Vec3& pos) {
  if (!_positional || !is_finite(pos)) return;
  _position = pos;
  update_spatial();
}

void AudioPlayer::set_unit_distance(float unit) {
  if (!_positional || std::isnan(unit)) return;
  _unit_distance = unit < 0.01f ? 0.01f : unit;
  update_spatial();
}

void AudioPlayer::set_max_distance(float max_dist) {
  if (!_positional || std::isnan(max_dist)) return;
  _max_distance = max_dist < 0.0f ? 0.0f : max_dist;
  update_spatial();
}

void AudioPlayer::set_lowpass(float cutoff_hz) {
  if (!_positional || std::isnan(cutoff_hz)) return;
  _lowpass_hz = cutoff_hz < 0.0f ? 0.0f : cutoff_hz;
  update_spatial();
}

float AudioPlayer::lowpass_gain_at(float distance, float unit, float max_dist, float cutoff_hz) {
  if (!(cutoff_hz > 0.0f)) return 1.0f;
  // The treble gain at full distance is the cutoff as a share of 20000. With cutoff 5000, unit 2
  // and maximum 10, far is 0.25, and at distance 6, halfway, the result is 1 - 0.75 * 0.5 = 0.625.
  const float far = cutoff_hz >= 20000.0f ? 1.0f : cutoff_hz / 20000.0f;
  if (!(distance > unit)) return 1.0f;
  if (!(distance < max_dist) || max_dist <= unit) return far;
  const float k = (distance - unit) / (max_dist - unit);
  return 1.0f + (far - 1.0f) * k;
}

void AudioPlayer::apply_lowpass() {
  if (!ready()) return;
  // Once a filter exists the work goes on even with the cutoff at 0, so that the gain returns to 1
  // instead of keeping its last value.
  if (!(_lowpass_hz > 0.0f) && !_filter) return;
  Efx e = efx();
  if (!e.gen) return;
  if (!_filter) {
    e.gen(1, &_filter);
    e.filteri(_filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
  }
  e.filterf(_filter, AL_LOWPASS_GAIN, 1.0f);
  e.filterf(_filter, AL_LOWPASS_GAINHF, _lowpass_gain);
  // OpenAL copies filter settings when they are attached, so the filter is attached again after
  // each change.
  alSourcei(_source, AL_DIRECT_FILTER, static_cast<ALint>(_filter));
}

float AudioPlayer::attenuation(float distance, float unit, float max_dist) {
  if (!(distance <= max_dist)) return 0.0f;  // also NaN
  if (distance <= unit) return 1.0f;
  // Inverse distance: with unit 2, a source at 6 plays at a third. Beyond max_dist it drops
  // straight to 0.
  return unit / distance;
}

void AudioPlayer::update_spatial() {
  if (!_positional) return;
  Transform l = _server ? _server->nearest_listener(_position) : Transform();
  Vec3 rel = _position - l.origin;
  float d = glm::length(rel);
  // Both gains are stored before the ready() test, so they are up to date even while no source is
  // held.
  _distance_gain = attenuation(d, _unit_distance, _max_distance);
  _lowpass_gain = lowpass_gain_at(d, _unit_distance, _max_distance, _lowpass_hz);
  if (!ready()) return;
  apply_lowpass();
  // Direction in the listener's own frame (-z ahead, +x right); the mixer's
  // listener never moves, so this is all it needs for panning.
  Vec3 dir = safe_normalized(l.basis.orthonormalized().transposed().xform(rel));
  alSource3f(_source, AL_POSITION, dir.x, dir.y, dir.z);
  apply_gain();
}

}  // namespace quorl
