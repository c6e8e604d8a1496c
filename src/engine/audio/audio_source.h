// What players and streams share: one mixer source on one bus with a volume.
// The source belongs to the AudioServer it was made on; when the server goes
// first, the object stays usable and silent.  Main thread only; neither
// copied nor moved, because the server keeps its address.
#pragma once

#include <string>
#include <string_view>

namespace quorl {

class AudioServer;

class AudioSource {
 public:
  virtual ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // mixing: an unknown bus name means "Master"; NaN volumes are ignored.
  void set_bus(std::string_view name);
  const std::string& bus() const { return _bus_name; }
  void set_volume_db(float db);
  float volume_db() const { return _volume_db; }
  // The gain the mixer gets now: bus chain x volume x distance gain.
  float effective_gain() const;

  // playback
  virtual void stop() = 0;
  virtual bool is_playing() const;
  // Whether a mixer source backs this object (false without a device, after
  // the server is gone, or when the mixer ran out of sources).
  bool has_source() const { return _source != 0; }

 protected:
  AudioSource(AudioServer& server, std::string_view bus);
  // Called before the server tears its device down: free mixer objects.
  virtual void release();
  // Called when listeners move (positional players only care).
  virtual void on_listeners_changed() {}
  void apply_gain();
  // Our server's context is current and a source exists.
  bool ready() const;

  AudioServer* _server = nullptr;
  unsigned int _source = 0;
  float _distance_gain = 1.0f;

 private:
  friend class AudioServer;
  int _bus = 0;
  std::string _bus_name = "Master";
  float _volume_db = 0.0f;
};

}  // namespace quorl
