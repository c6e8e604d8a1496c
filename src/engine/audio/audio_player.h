// A player of one SoundBuffer, flat or positional, on a bus.  Made through
// `AudioPlayer(server, positional, bus)` or handed out by a PlayerPool.
//
// Positional players attenuate by inverse distance, clamped to full level
// inside the unit distance and silent beyond the maximum distance:
//   gain(d) = 1            for d <= unit
//           = unit / d     for unit < d <= max
//           = 0            for d > max
// where d is the distance to the nearest listener, which also gives the
// direction the sound comes from.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/math/math.h"

#include <cstdint>
#include <memory>

namespace quorl {

class SoundBuffer;

class AudioPlayer : public AudioSource {
 public:
  static constexpr float DEFAULT_UNIT_DISTANCE = 1.0f;
  static constexpr float DEFAULT_MAX_DISTANCE = 80.0f;
  static constexpr float MIN_PITCH = 1.0f / 64.0f;
  static constexpr float MAX_PITCH = 8.0f;

  AudioPlayer(AudioServer& server, bool positional, std::string_view bus = "Master");
  ~AudioPlayer() override;

  // sound: setting a buffer stops what plays.  Pitch also changes the speed
  // (clamped to MIN_PITCH..MAX_PITCH, NaN ignored).
  void set_buffer(std::shared_ptr<const SoundBuffer> buffer);
  const std::shared_ptr<const SoundBuffer>& buffer() const { return _buffer; }
  void set_pitch(float pitch);
  float pitch() const { return _pitch; }
  void set_loop(bool loop);
  bool is_looping() const { return _loop; }

  // playback: `play` starts from the beginning (cutting off what played);
  // without a buffer it does nothing.
  void play();
  void stop() override;
  // Holds playback where it is; `resume` goes on from there. Neither does
  // anything to a player that is not playing (or paused), nor without a device.
  void pause();
  void resume();
  bool is_paused() const;
  // Order of the last `play` among all players of the process (0: never).
  uint64_t play_serial() const { return _play_serial; }

  // position (positional players only; ignored by flat ones).  Non-finite
  // positions are ignored; the unit distance is at least 0.01 m.
  bool is_positional() const { return _positional; }
  void set_position(const Vec3& pos);
  const Vec3& position() const { return _position; }
  void set_unit_distance(float unit);
  float unit_distance() const { return _unit_distance; }
  void set_max_distance(float max_dist);
  float max_distance() const { return _max_distance; }
  // Distance gain applied now (1 for flat players).
  float distance_gain() const { return _distance_gain; }
  // Distance low-pass (positional players, where the mixer has its filter
  // extension): `cutoff_hz` > 0 turns it on, 0 off. Inside the unit distance
  // the high band is whole; beyond it the high band's gain falls linearly to
  // cutoff_hz / 20000 at the maximum distance, so farther sounds are duller.
  void set_lowpass(float cutoff_hz);
  float lowpass() const { return _lowpass_hz; }
  // The high-band gain applied now (1 without the filter).
  float lowpass_gain() const { return _lowpass_gain; }
  static float lowpass_gain_at(float distance, float unit, float max_dist, float cutoff_hz);

  // The attenuation law above.
  static float attenuation(float distance, float unit, float max_dist);

 protected:
  void release() override;
  void on_listeners_changed() override { update_spatial(); }

 private:
  void update_spatial();
  void apply_lowpass();

  std::shared_ptr<const SoundBuffer> _buffer;
  bool _positional = false;
  bool _loop = false;
  float _pitch = 1.0f;
  uint64_t _play_serial = 0;
  Vec3 _position{0.0f};
  float _unit_distance = DEFAULT_UNIT_DISTANCE;
  float _max_distance = DEFAULT_MAX_DISTANCE;
  float _lowpass_hz = 0.0f;
  float _lowpass_gain = 1.0f;
  unsigned int _filter = 0;
};

}  // namespace quorl
