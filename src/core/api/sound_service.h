// SoundService: the sounds that the match and its actors ask for. The
// front end's Sfx implements it and installs itself at start-up; until one is
// installed (dedicated server, tests) every call plays nothing.
//
// Callers use the static helpers, which test for an installed service.
#pragma once

#include "engine/math/math.h"

#include <memory>
#include <string_view>

namespace quorl {

class SoundService {
 public:
  virtual ~SoundService() = default;

  // playback; unknown ids, or ids not synthesised yet, play nothing
  // Once, without position.
  virtual void play(std::string_view sname, float vol_db, float pitch) = 0;
  // Once, at a world point, audible up to max_dist metres.
  virtual void play3d(std::string_view sname, const Vec3& pos, float vol_db, float pitch, float max_dist) = 0;

  // the process-wide service
  // nullptr uninstalls.
  static void install(std::shared_ptr<SoundService> service) { _installed = std::move(service); }
  static SoundService* get() { return _installed.get(); }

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
