/*
 * Builds a scene node that owns a looping "SFX" player; it makes no play call.
 */
#include "frontend/sound/sound_loop.h"

namespace quorl {

SoundLoop::SoundLoop(AudioServer& server, std::string sname, float vol_db)
    : Node("SoundLoop"), _sname(std::move(sname)), _player(std::make_unique<AudioPlayer>(server, false, "SFX")) {
  _player->set_volume_db(vol_db);
  _player->set_loop(true);
}

}  // namespace quorl
