/*
 * Builds a fixed number of players up front, then picks one for each request by play state and
 * play_serial.
 */
#include "engine/audio/player_pool.h"

namespace quorl {

PlayerPool::PlayerPool(AudioServer& server, int count, bool positional, std::string_view bus) {
  if (count < 1) count = 1;
  if (count > MAX_PLAYERS) count = MAX_PLAYERS;
  _players.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) _players.push_back(std::make_unique<AudioPlayer>(server, positional, bus));
}

AudioPlayer& PlayerPool::acquire() {
  AudioPlayer* free_one = nullptr;
  AudioPlayer* oldest = nullptr;
  for (auto& p : _players) {
    // Never-played players have serial 0 and go first; a paused one counts as not playing. If all
    // play, with serials 5, 3 and 9, the one with 3 is stolen.
    if (!p->is_playing() && (!free_one || p->play_serial() < free_one->play_serial())) free_one = p.get();
    if (!oldest || p->play_serial() < oldest->play_serial()) oldest = p.get();
  }
  return free_one ? *free_one : *oldest;
}

void PlayerPool::stop_all() {
  for (auto& p : _players) p->stop();
}

}  // namespace quorl
