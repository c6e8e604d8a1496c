#include "engine/audio/audio_source.h"

#include "engine/audio/audio_server.h"
#include "engine/audio/decibels.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>

namespace quorl {

namespace {
// The mixer clamps a source at its maximum gain; ours may exceed 1 (buses up
// to +24 dB), so lift the clamp to what the mixer can do.
constexpr float SOURCE_MAX_GAIN = 16.0f;
}  // namespace

AudioSource::AudioSource(AudioServer& server, std::string_view bus) : _server(&server) {
  set_bus(bus);
  server.attach(this);
  if (!server.bind()) return;
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR) return;  // out of sources: stays silent
  _source = s;
  // Placed relative to the listener: flat sources sit on it, positional ones
  // are set to their direction from the nearest listener.
  alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(_source, AL_MAX_GAIN, SOURCE_MAX_GAIN);
  alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
  apply_gain();
}

AudioSource::~AudioSource() {
  if (!_server) return;
  if (_source && _server->bind()) AudioSource::release();
  _server->detach(this);
}

void AudioSource::release() {
  if (!_source) return;
  alSourceStop(_source);
  alDeleteSources(1, &_source);
  _source = 0;
}

bool AudioSource::ready() const { return _source != 0 && _server && _server->bind(); }

void AudioSource::set_bus(std::string_view name) {
  int i = _server ? _server->bus_index(name) : -1;
  _bus = i < 0 ? 0 : i;
  _bus_name = _server && i >= 0 ? std::string(name) : std::string("Master");
  apply_gain();
}

void AudioSource::set_volume_db(float db) {
  if (std::isnan(db)) return;
  _volume_db = db > MAX_VOLUME_DB ? MAX_VOLUME_DB : db;
  apply_gain();
}

float AudioSource::effective_gain() const {
  float bus = _server ? _server->bus_gain_at(_bus) : 1.0f;
  return bus * db_to_linear(_volume_db) * _distance_gain;
}

void AudioSource::apply_gain() {
  if (!ready()) return;
  float g = effective_gain();
  alSourcef(_source, AL_GAIN, g > SOURCE_MAX_GAIN ? SOURCE_MAX_GAIN : g);
}

bool AudioSource::is_playing() const {
  if (!ready()) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(_source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

}  // namespace quorl
