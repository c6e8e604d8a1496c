/*
 * Opens a playback or in-memory OpenAL device and keeps the buses, listeners and buffer uploads
 * that its sources depend on. Sources register through attach and have changes pushed to them: bus
 * setters end in refresh_gains, listener changes in refresh_spatial. Sample data becomes an AL
 * buffer in buffer_for on first request and is found again by id until update drops it. AL calls
 * act on the current context, so work on sources and buffers goes through bind first and is
 * skipped when that fails.
 */
#include "engine/audio/audio_server.h"

#include "engine/audio/audio_capture.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/decibels.h"
#include "engine/audio/sound_buffer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorl {

namespace {
// The context made current last; AL calls go to whichever is current, so a
// server makes its own current before it touches sources or buffers.
ALCcontext* g_current = nullptr;

struct LoopbackApi {
  LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
};

// Gives all three entry points or none, so callers need only test open. The queries pass a null
// device because the functions are needed before a loopback device exists.
LoopbackApi loopback_api() {
  LoopbackApi api;
  if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return api;
  api.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  api.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  api.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!api.open || !api.supported || !api.render) return {};
  return api;
}
}  // namespace

struct AudioServer::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
};

bool AudioServer::loopback_available() { return loopback_api().open != nullptr; }

AudioServer::AudioServer(AudioBackend backend, int loopback_channels) {
  // Master must be the first bus: index 0 is the fallback for unknown sends and names, and its
  // send of -1 ends the walk in bus_gain_at.
  _buses.push_back(Bus{"Master", -1, 0.0f, false});
  if (backend != AudioBackend::NONE) open_device(backend, loopback_channels);
}

AudioServer::~AudioServer() {
  // Sources that outlive us become silent objects; their mixer objects go now,
  // while our context still exists.
  if (bind()) {
    // Sources go before uploads because OpenAL refuses to delete a buffer that is still attached
    // to a source.
    for (AudioSource* s : _sources) s->release();
    for (const Upload& u : _uploads) alDeleteBuffers(1, &u.al_buffer);
  }
  // Runs even when bind failed. With _server null, a source destroyed later skips both its AL
  // clean-up and detach, so it never reaches back into this object.
  for (AudioSource* s : _sources) {
    s->_server = nullptr;
    s->_source = 0;
  }
  _sources.clear();
  _uploads.clear();
  close_device();
}

// Fills a local Device and moves it into _device only once its context is current, so every early
// return leaves the server on the NONE back end. Each failure path closes by hand what it opened,
// since Device has no destructor that does it.
void AudioServer::open_device(AudioBackend backend, int loopback_channels) {
  auto d = std::make_unique<Device>();
  std::vector<ALCint> attrs;
  if (backend == AudioBackend::LOOPBACK) {
    LoopbackApi api = loopback_api();
    if (!api.open) return;
    d->device = api.open(nullptr);
    if (!d->device) return;
    ALCint layout = loopback_channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    if (api.supported(d->device, LOOPBACK_RATE, layout, ALC_FLOAT_SOFT) != ALC_TRUE) {
      alcCloseDevice(d->device);
      return;
    }
    attrs = {ALC_FORMAT_CHANNELS_SOFT, layout, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, LOOPBACK_RATE};
    d->render = api.render;
    _channels = loopback_channels == 1 ? 1 : 2;
  } else {
    d->device = alcOpenDevice(nullptr);
    if (!d->device) return;
    _channels = 2;
  }
  // Rendered levels must be what we asked for: no head-related filtering and
  // no limiter squashing loud mixes.  A real device keeps the user's setup.
  if (backend == AudioBackend::LOOPBACK) {
    if (alcIsExtensionPresent(d->device, "ALC_SOFT_HRTF") == ALC_TRUE) {
      attrs.push_back(ALC_HRTF_SOFT);
      attrs.push_back(ALC_FALSE);
    }
    if (alcIsExtensionPresent(d->device, "ALC_SOFT_output_limiter") == ALC_TRUE) {
      attrs.push_back(ALC_OUTPUT_LIMITER_SOFT);
      attrs.push_back(ALC_FALSE);
    }
  }
  attrs.push_back(0);
  d->context = alcCreateContext(d->device, attrs.data());
  if (!d->context) {
    alcCloseDevice(d->device);
    _channels = 2;
    return;
  }
  if (alcMakeContextCurrent(d->context) != ALC_TRUE) {
    alcDestroyContext(d->context);
    alcCloseDevice(d->device);
    _channels = 2;
    return;
  }
  g_current = d->context;
  ALCint freq = 0;
  alcGetIntegerv(d->device, ALC_FREQUENCY, 1, &freq);
  _mix_rate = freq > 0 ? freq : NOMINAL_RATE;
  const ALCchar* name = alcGetString(d->device, ALC_DEVICE_SPECIFIER);
  _device_name = name ? name : "";
  // Our players attenuate by themselves; the mixer only pans.
  alDistanceModel(AL_NONE);
  alListenerf(AL_GAIN, 1.0f);
  alGetError();
  _device = std::move(d);
  _backend = backend;
}

void AudioServer::close_device() {
  if (!_device) return;
  // The context has to stop being current before it is destroyed, and g_current is cleared with it
  // so that no later bind matches a dead pointer.
  if (g_current == _device->context) {
    alcMakeContextCurrent(nullptr);
    g_current = nullptr;
  }
  alcDestroyContext(_device->context);
  alcCloseDevice(_device->device);
  _device.reset();
  _backend = AudioBackend::NONE;
}

// Skips the switch when g_current already names our context. This relies on contexts being changed
// only together with g_current; a switch made elsewhere would go unnoticed and AL calls would hit
// the wrong context.
bool AudioServer::bind() {
  if (!_device) return false;
  if (g_current != _device->context) {
    if (alcMakeContextCurrent(_device->context) != ALC_TRUE) return false;
    g_current = _device->context;
  }
  return true;
}

// ---- buses

int AudioServer::bus_index(std::string_view name) const {
  for (size_t i = 0; i < _buses.size(); ++i)
    if (_buses[i].name == name) return static_cast<int>(i);
  return -1;
}

// Buses are only appended, so indices held by sources stay valid and a send is always below its
// own bus's index, which rules out loops.
int AudioServer::add_bus(std::string_view name, std::string_view send) {
  int have = bus_index(name);
  if (have >= 0) return have;
  if (name.empty() || static_cast<int>(_buses.size()) >= MAX_BUSES) return 0;
  int parent = bus_index(send);
  _buses.push_back(Bus{std::string(name), parent < 0 ? 0 : parent, 0.0f, false});
  return static_cast<int>(_buses.size()) - 1;
}

void AudioServer::set_bus_volume_db(std::string_view name, float db) {
  int i = bus_index(name);
  if (i < 0 || std::isnan(db)) return;
  _buses[static_cast<size_t>(i)].volume_db = std::min(db, MAX_VOLUME_DB);
  refresh_gains();
}

float AudioServer::bus_volume_db(std::string_view name) const {
  int i = bus_index(name);
  return i < 0 ? 0.0f : _buses[static_cast<size_t>(i)].volume_db;
}

void AudioServer::set_bus_mute(std::string_view name, bool mute) {
  int i = bus_index(name);
  if (i < 0) return;
  _buses[static_cast<size_t>(i)].mute = mute;
  refresh_gains();
}

bool AudioServer::is_bus_mute(std::string_view name) const {
  int i = bus_index(name);
  return i >= 0 && _buses[static_cast<size_t>(i)].mute;
}

float AudioServer::bus_gain(std::string_view name) const {
  int i = bus_index(name);
  return bus_gain_at(i < 0 ? 0 : i);
}

// Multiplies the linear gains from the given bus up to Master: a bus at -20 dB sending to Master
// at -20 dB gives 0.1 x 0.1 = 0.01. An index out of range gives 1.
float AudioServer::bus_gain_at(int index) const {
  float g = 1.0f;
  // Sends always point to earlier buses, so this ends.
  for (int i = index; i >= 0 && i < static_cast<int>(_buses.size()); i = _buses[static_cast<size_t>(i)].send) {
    const Bus& b = _buses[static_cast<size_t>(i)];
    if (b.mute) return 0.0f;
    g *= db_to_linear(b.volume_db);
  }
  return g;
}

void AudioServer::refresh_gains() {
  for (AudioSource* s : _sources) s->apply_gain();
}

// ---- listeners

int AudioServer::add_listener(const Transform& t) {
  int id = _next_listener++;
  _listeners.push_back(Listener{id, is_finite(t.origin) ? t : Transform()});
  refresh_spatial();
  return id;
}

void AudioServer::set_listener(int id, const Transform& t) {
  if (!is_finite(t.origin)) return;
  for (Listener& l : _listeners) {
    if (l.id == id) {
      l.t = t;
      refresh_spatial();
      return;
    }
  }
}

void AudioServer::remove_listener(int id) {
  auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const Listener& l) { return l.id == id; });
  if (it == _listeners.end()) return;
  _listeners.erase(it);
  refresh_spatial();
}

// Compares squared distances, which order the same as distances. The strict test keeps the earlier
// listener on a tie, and the !best test picks one even when the distance is infinite or NaN.
Transform AudioServer::nearest_listener(const Vec3& pos) const {
  const Listener* best = nullptr;
  float best_d = std::numeric_limits<float>::infinity();
  for (const Listener& l : _listeners) {
    Vec3 d = pos - l.t.origin;
    float d2 = glm::dot(d, d);
    if (!best || d2 < best_d) {
      best = &l;
      best_d = d2;
    }
  }
  return best ? best->t : Transform();
}

void AudioServer::refresh_spatial() {
  for (AudioSource* s : _sources) s->on_listeners_changed();
}

// ---- sources and buffers

void AudioServer::attach(AudioSource* s) { _sources.push_back(s); }

void AudioServer::detach(AudioSource* s) {
  // Order in _sources carries no meaning, so the last entry fills the gap instead of shifting the
  // rest.
  auto it = std::find(_sources.begin(), _sources.end(), s);
  if (it == _sources.end()) return;
  *it = _sources.back();
  _sources.pop_back();
}

// Returns the AL buffer for this sound, uploading it on the first request, or 0 on null, no device
// or an AL error. Uploads are matched by id and not by address, which a later SoundBuffer could
// reuse. The upload keeps just a weak reference, so the caller must hold the sound while the
// buffer is attached to a source.
unsigned int AudioServer::buffer_for(const std::shared_ptr<const SoundBuffer>& buffer) {
  if (!buffer || !bind()) return 0;
  for (const Upload& u : _uploads)
    if (u.id == buffer->id()) return u.al_buffer;
  update();
  ALuint b = 0;
  alGetError();
  alGenBuffers(1, &b);
  if (alGetError() != AL_NO_ERROR) return 0;
  const auto& s = buffer->samples();
  // SoundBuffer caps its length well below ALsizei's range.
  alBufferData(b, AL_FORMAT_MONO16, s.data(), static_cast<ALsizei>(s.size() * sizeof(int16_t)), buffer->rate());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  _uploads.push_back(Upload{buffer->id(), buffer, b});
  return b;
}

void AudioServer::update() {
  if (_uploads.empty() || !bind()) return;
  // A player holds its buffer while the buffer is attached to its source, so
  // an expired upload is attached nowhere and can go.
  for (size_t i = 0; i < _uploads.size();) {
    if (_uploads[i].owner.expired()) {
      alDeleteBuffers(1, &_uploads[i].al_buffer);
      // The last entry moves into slot i, so i stays put and that entry is tested next.
      _uploads[i] = _uploads.back();
      _uploads.pop_back();
    } else {
      ++i;
    }
  }
}

// ---- loopback and capture

bool AudioServer::render(std::span<float> out) {
  if (_backend != AudioBackend::LOOPBACK || !_device || !_device->render) {
    std::fill(out.begin(), out.end(), 0.0f);
    return false;
  }
  // Whole frames only: 7 floats in stereo make 3 frames, and the seventh float is zeroed.
  size_t frames = out.size() / static_cast<size_t>(_channels);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(frames * static_cast<size_t>(_channels)), out.end(), 0.0f);
  // Render in slices so a huge request never overflows ALCsizei.
  constexpr size_t SLICE = 1 << 16;
  for (size_t done = 0; done < frames;) {
    size_t n = std::min(SLICE, frames - done);
    _device->render(_device->device, out.data() + done * static_cast<size_t>(_channels), static_cast<ALCsizei>(n));
    done += n;
  }
  return true;
}

std::unique_ptr<AudioCapture> AudioServer::open_capture(int rate, float buffer_seconds) {
  return std::make_unique<AudioCapture>(_backend == AudioBackend::DEVICE, rate, buffer_seconds);
}

}  // namespace quorl
