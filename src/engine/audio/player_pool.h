// A fixed set of players of one kind on one bus, for one-shot sounds.
// `acquire` hands out a player that is not playing (the one started longest
// ago among those), or else steals the one started longest ago; the caller
// sets its buffer and plays it at once.
#pragma once

#include "engine/audio/audio_player.h"

#include <memory>
#include <string_view>
#include <vector>

namespace quorl {

class PlayerPool {
 public:
  static constexpr int MAX_PLAYERS = 256;

  // `count` is clamped to 1..MAX_PLAYERS.
  PlayerPool(AudioServer& server, int count, bool positional, std::string_view bus = "Master");

  int size() const { return static_cast<int>(_players.size()); }
  AudioPlayer& player(int i) { return *_players[static_cast<size_t>(i)]; }  // 0 <= i < size()
  AudioPlayer& acquire();
  void stop_all();

 private:
  std::vector<std::unique_ptr<AudioPlayer>> _players;
};

}  // namespace quorl
