// SoundLoop: a looping sound that its maker places in the object tree. Made
// by Sfx::make_loop, which remembers the sound id so that Sfx::ensure_loop can
// attach the sound once it is synthesised. It is paused and resumed with its
// subtree: Sfx looks at every live loop once a frame.
#pragma once

#include "engine/audio/audio_player.h"
#include "engine/scene/node.h"

#include <memory>
#include <string>

namespace quorl {

class SoundLoop : public Node {
 public:
  SoundLoop(AudioServer& server, std::string sname, float vol_db);

  const std::string& sname() const { return _sname; }
  AudioPlayer& player() { return *_player; }
  const AudioPlayer& player() const { return *_player; }

 private:
  std::string _sname;
  std::unique_ptr<AudioPlayer> _player;
};

}  // namespace quorl
