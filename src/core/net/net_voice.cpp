// Net's voice chat: capture from the welcome until the connection ends,
// sending, playback of relayed packets and the speakers line. The logic is
// VoiceChat's; the sound itself goes through the installed VoiceIo.
#include "core/actor/actor.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "engine/os/os.h"

namespace quorl {

namespace {
bool setting_on(const char* key) { return G::settings.get(key).as_bool(false); }
}  // namespace

bool Net::voice_active() const { return mode == "client" && setting_on("voice"); }

void Net::refresh_voice() {
  if (mode != "client") return;
  if (setting_on("voice"))
    _voice_start();
  else
    _voice_stop();
}

void Net::_voice_start() {
  VoiceIo* io = VoiceIo::get();
  if (!io || !setting_on("voice") || _voice.capturing()) return;
  if (io->capture_needs_display() && !OS::has_display()) return;
  // No microphone: nothing is captured; receiving works on its own.
  _voice.start(*io);
}

void Net::_voice_stop() { _voice.stop(VoiceIo::get()); }

void Net::_voice_step() {
  VoiceIo* io = VoiceIo::get();
  if (!io || mode != "client" || !_voice.capturing()) return;
  for (const std::vector<uint8_t>& p : _voice.capture_step(*io, setting_on("voice_ptt"))) send_voice(p);
}

void Net::send_voice(const std::vector<uint8_t>& bytes) {
  if (mode != "client" || !link) return;
  std::vector<uint8_t> out;
  out.reserve(bytes.size() + 1);
  out.push_back(NetLink::C_VOICE);
  out.insert(out.end(), bytes.begin(), bytes.end());
  link->send(NetLink::SERVER_PEER, out, false);
}

void Net::play_voice(int aid, std::span<const uint8_t> bytes) {
  if (!setting_on("voice")) return;
  _voice.play(static_cast<uint8_t>(aid & 0xFF), bytes, _now_ms(), VoiceIo::get());
}

std::string Net::speakers_text() const {
  const Match* m = game.get();
  auto name_of = [m](uint8_t aid) -> std::optional<std::string> {
    if (!m) return std::nullopt;
    for (const Actor* a : m->actor_list)
      if ((a->actor_id & 0xFF) == aid) return a->actor_name;
    return std::nullopt;
  };
  return _voice.speakers_text(_now_ms(), name_of, setting_on("voice_ptt") && _voice.talk());
}

}  // namespace quorl
