// Owner of the sound device and the mixer state: buses, listeners, the
// uploads of sound buffers, and every player made on it.  Main thread only.
//
// Back ends: DEVICE opens the system's default output; LOOPBACK renders into
// memory when asked (tests); NONE has no device.  When a device cannot be
// opened the server falls back to NONE: every call still works, nothing is
// heard, players never report playing, and queries give their set values.
//
// Buses are gains we apply on each source: a source's gain is the product of
// its bus's chain up to "Master" (0 when any of them is muted), its own volume
// and, for positional players, its distance gain.  Every source is re-set when
// a bus changes.
//
// Listeners: one per local view.  The mixer has a single listener, so each
// positional player is heard from the listener nearest to it: its distance
// gain and its direction (panning) come from that one.  With no listener, a
// listener at the origin facing -z is assumed.
#pragma once

#include "engine/math/transform.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class AudioCapture;
class AudioSource;
class SoundBuffer;

enum class AudioBackend { NONE, DEVICE, LOOPBACK };

class AudioServer {
 public:
  static constexpr int LOOPBACK_RATE = 44100;
  // Rate reported when there is no device.
  static constexpr int NOMINAL_RATE = 44100;
  static constexpr int MAX_BUSES = 64;

  // set-up: `loopback_channels` (1 or 2) sets the rendered layout of LOOPBACK.
  explicit AudioServer(AudioBackend backend = AudioBackend::DEVICE, int loopback_channels = 2);
  ~AudioServer();
  AudioServer(const AudioServer&) = delete;
  AudioServer& operator=(const AudioServer&) = delete;

  // Whether this OpenAL can render to memory.
  static bool loopback_available();

  // queries
  AudioBackend backend() const { return _backend; }  // NONE after a failed open
  bool is_silent() const { return _backend == AudioBackend::NONE; }
  int mix_rate() const { return _mix_rate; }
  int channels() const { return _channels; }
  const std::string& device_name() const { return _device_name; }

  // buses: "Master" (index 0) always exists.  `add_bus` sends the new bus to
  // `send` ("Master" when that is unknown); a name already there keeps its
  // bus and returns its index; an empty name, or one past MAX_BUSES, gives 0.  Unknown names in the setters are ignored and
  // the getters give 0 dB, not muted.
  int add_bus(std::string_view name, std::string_view send = "Master");
  int bus_index(std::string_view name) const;  // -1 when absent
  int bus_count() const { return static_cast<int>(_buses.size()); }
  void set_bus_volume_db(std::string_view name, float db);  // NaN ignored
  float bus_volume_db(std::string_view name) const;
  void set_bus_mute(std::string_view name, bool mute);
  bool is_bus_mute(std::string_view name) const;
  // The gain a source on this bus gets from the bus chain (0 when muted).
  float bus_gain(std::string_view name) const;

  // listeners: ids are never reused; unknown ids are ignored.
  int add_listener(const Transform& t = Transform());
  void set_listener(int id, const Transform& t);  // non-finite origins ignored
  void remove_listener(int id);
  int listener_count() const { return static_cast<int>(_listeners.size()); }
  // The listener a sound at `pos` is heard from: the nearest, or the origin one.
  Transform nearest_listener(const Vec3& pos) const;

  // per frame: drops uploads of sound buffers nobody holds any more.
  void update();
  int uploaded_buffer_count() const { return static_cast<int>(_uploads.size()); }

  // LOOPBACK: mixes out.size() / channels() frames, interleaved (left, right).
  // Other back ends fill zeros and return false.
  bool render(std::span<float> out);

  // Microphone at `rate` Hz mono, holding `buffer_seconds` of samples.  Only
  // the DEVICE back end tries a real microphone; the object is always made
  // and reports whether it is available.
  std::unique_ptr<AudioCapture> open_capture(int rate, float buffer_seconds = 0.5f);

 private:
  friend class AudioSource;
  friend class AudioPlayer;
  friend class SoundStream;

  struct Bus {
    std::string name;
    int send = -1;  // parent bus index; -1 for Master
    float volume_db = 0.0f;
    bool mute = false;
  };
  struct Listener {
    int id = 0;
    Transform t;
  };
  struct Upload {
    uint64_t id = 0;
    std::weak_ptr<const SoundBuffer> owner;
    unsigned int al_buffer = 0;
  };
  struct Device;

  // for sources
  bool bind();  // makes our context current; false without a device
  float bus_gain_at(int index) const;
  unsigned int buffer_for(const std::shared_ptr<const SoundBuffer>& buffer);
  void attach(AudioSource* s);
  void detach(AudioSource* s);
  void refresh_gains();
  void refresh_spatial();
  void open_device(AudioBackend backend, int loopback_channels);
  void close_device();

  AudioBackend _backend = AudioBackend::NONE;
  int _mix_rate = NOMINAL_RATE;
  int _channels = 2;
  std::string _device_name;
  std::unique_ptr<Device> _device;
  std::vector<Bus> _buses;
  std::vector<Listener> _listeners;
  int _next_listener = 1;
  std::vector<Upload> _uploads;
  std::vector<AudioSource*> _sources;
};

}  // namespace quorl
