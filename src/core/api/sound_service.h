// SoundService: the sounds that the match and its actors ask for. The
// front end's Sfx implements it and installs itself at start-up; until one is
// installed (dedicated server, tests) every call plays nothing.
//
// Callers use the static helpers, which test for an installed service.
#pragma once

#include "engine/math/math.h"

#include <memory>
#include <string>
#include <string_view>

namespace quorl {

// A looping player that its owner keeps: flat, or positional with a unit
// size and a maximum distance. Without an installed service it is a silent
// one that only remembers its state.
class LoopPlayer {
 public:
  virtual ~LoopPlayer() = default;
  // Picks the loop to play; false (and no stream) for an unknown id.
  virtual bool set_stream(std::string_view sname) = 0;
  virtual bool has_stream() const = 0;
  virtual void set_volume_db(float db) = 0;
  virtual float volume_db() const = 0;
  virtual void set_pitch(float pitch) = 0;
  virtual float pitch() const = 0;
  virtual void set_position(const Vec3& pos) = 0;
  virtual Vec3 position() const = 0;
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual bool playing() const = 0;
};

// What a LoopPlayer does without a sound device: it remembers.
class SilentLoopPlayer : public LoopPlayer {
 public:
  bool set_stream(std::string_view sname) override {
    stream = std::string(sname);
    return true;
  }
  bool has_stream() const override { return !stream.empty(); }
  void set_volume_db(float db) override { _db = db; }
  float volume_db() const override { return _db; }
  void set_pitch(float p) override { _pitch = p; }
  float pitch() const override { return _pitch; }
  void set_position(const Vec3& pos) override { _pos = pos; }
  Vec3 position() const override { return _pos; }
  void play() override { _playing = has_stream(); }
  void stop() override { _playing = false; }
  bool playing() const override { return _playing; }

  std::string stream;

 private:
  float _db = 0.0f;
  float _pitch = 1.0f;
  Vec3 _pos{0.0f};
  bool _playing = false;
};

class SoundService {
 public:
  virtual ~SoundService() = default;

  // playback; unknown ids, or ids not synthesised yet, play nothing
  // Once, without position.
  virtual void play(std::string_view sname, float vol_db, float pitch) = 0;
  // Once, at a world point, audible up to max_dist metres.
  virtual void play3d(std::string_view sname, const Vec3& pos, float vol_db, float pitch, float max_dist) = 0;

  // Whether the sound table holds this id (synthesised or not).
  virtual bool has_stream(std::string_view /*sname*/) const { return false; }
  // A new loop player on the effects bus; positional ones attenuate by the
  // inverse distance from unit_size metres up to max_dist.
  virtual std::unique_ptr<LoopPlayer> make_loop_player(bool /*positional*/, float /*unit_size*/, float /*max_dist*/) {
    return nullptr;
  }

  // the process-wide service
  // nullptr uninstalls.
  static void install(std::shared_ptr<SoundService> service) { _installed = std::move(service); }
  static SoundService* get() { return _installed.get(); }

  static bool stream_exists(std::string_view sname) {
    const SoundService* s = get();
    return s && s->has_stream(sname);
  }
  // A loop player of the installed service, or a silent one.
  static std::unique_ptr<LoopPlayer> loop_player(bool positional = false, float unit_size = 1.0f,
                                                 float max_dist = 80.0f) {
    SoundService* s = get();
    std::unique_ptr<LoopPlayer> p = s ? s->make_loop_player(positional, unit_size, max_dist) : nullptr;
    return p ? std::move(p) : std::make_unique<SilentLoopPlayer>();
  }

  static void play_flat(std::string_view sname, float vol_db = 0.0f, float pitch = 1.0f) {
    if (SoundService* s = get()) s->play(sname, vol_db, pitch);
  }
  static void play_at(std::string_view sname, const Vec3& pos, float vol_db = 0.0f, float pitch = 1.0f,
                      float max_dist = 80.0f) {
    if (SoundService* s = get()) s->play3d(sname, pos, vol_db, pitch, max_dist);
  }

 private:
  inline static std::shared_ptr<SoundService> _installed;
};

}  // namespace quorl
