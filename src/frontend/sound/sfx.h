// Sfx: the process-wide sound service. It makes the mixer buses "SFX",
// "Voice" and "Mic" (muted: the microphone is captured, never heard), a pool
// of 12 flat and one of 24 positional one-shot players taken strictly in
// turn, hands out looping players, applies the effect and voice volumes, and
// synthesises every sound on one worker thread when it enters the tree.
// Until the worker publishes the finished table every request plays nothing.
// Main thread only, apart from the worker, which sees nothing but its own
// table; it keeps running while the game is paused.
//
// A client installs it with `Sfx::install_client`; a dedicated server keeps
// the silent default (no SoundService at all) and synthesises nothing.
#pragma once

#include "core/api/sound_service.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/sound_buffer.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"
#include "frontend/sound/sound_loop.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorl {

class AudioServer;
struct MainHooks;

class Sfx : public Node, public SoundService {
 public:
  static constexpr int SR = 22050;
  static constexpr int FLAT_PLAYERS = 12;
  static constexpr int POSITIONAL_PLAYERS = 24;
  static constexpr float UNIT_DISTANCE = 7.0f;
  static constexpr float MAX_DISTANCE = 80.0f;
  static constexpr float LOWPASS_HZ = 9000.0f;
  static constexpr float WIND_DB = -22.0f;

  struct Stream {
    std::shared_ptr<const SoundBuffer> buffer;
    bool loop = false;
  };
  using Table = std::unordered_map<std::string, Stream>;

  // The client's sound, in one call: opens the sound device (silence when
  // there is none), adds the service under `parent`, installs it as the
  // SoundService (synthesis starts as it enters the tree), and fills the
  // shell's wind loop and volume hooks and G's master-bus hook, applying the
  // current master volume, and installs voice chat's VoiceIo on the same
  // device. Returns the service, owned by `parent`.
  static Sfx* install_client(Node& parent, MainHooks& hooks);

  // `server` must outlive the service (install_client keeps its own).
  explicit Sfx(AudioServer& server);
  ~Sfx() override;
  // The installed service while one exists.
  static Sfx* get();

  // SoundService
  void play(std::string_view sname, float vol_db = 0.0f, float pitch = 1.0f) override;
  void play3d(std::string_view sname, const Vec3& pos, float vol_db = 0.0f, float pitch = 1.0f,
              float max_dist = MAX_DISTANCE) override;

  bool has_stream(std::string_view sname) const override { return stream(sname) != nullptr; }
  // A loop player on "SFX" that its owner keeps; its sound attaches once it
  // is synthesised.
  std::unique_ptr<LoopPlayer> make_loop_player(bool positional, float unit_size, float max_dist) override;

  // loops: a new, stopped loop that the caller adds to its part of the tree.
  // `positional` is accepted for the callers' sake; loops are flat.
  std::unique_ptr<SoundLoop> make_loop(std::string_view sname, float vol_db = 0.0f, bool positional = false);
  // Attaches the remembered sound once it exists and starts the loop when it
  // is not playing (a loop paused with its subtree stays paused).
  void ensure_loop(SoundLoop& loop);

  // volumes: "vol_sfx" on "SFX" (0.0001..1), "vol_voice" on "Voice" (0.0001..1.5).
  void apply_volume();
  // 20 log10 of a setting clamped to 0.0001..most; a missing or broken value counts as `fallback`.
  static float setting_db(const char* key, double most, double fallback);

  // synthesis: starts the worker once (entering the tree does it); `wait`
  // joins it. `streams` is the published table, or nullptr before.
  void start_synthesis();
  void wait_synthesis();
  const Table* streams() const { return _streams.load(std::memory_order_acquire); }
  // The published stream of an id, or nullptr.
  const Stream* stream(std::string_view sname) const;

  // queries
  AudioServer& server() { return *_server; }
  int next_flat() const { return _i2; }
  int next_positional() const { return _i3; }
  AudioPlayer& flat_player(int i) { return *_pool2d[static_cast<size_t>(i)]; }
  AudioPlayer& positional_player(int i) { return *_pool3d[static_cast<size_t>(i)]; }

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _process(double dt) override;

 private:
  void _join();

  AudioServer* _server;
  std::unique_ptr<AudioServer> _own_server;  // install_client's device
  std::array<std::unique_ptr<AudioPlayer>, FLAT_PLAYERS> _pool2d;
  std::array<std::unique_ptr<AudioPlayer>, POSITIONAL_PLAYERS> _pool3d;
  int _i2 = 0;
  int _i3 = 0;
  std::vector<NodeRef<SoundLoop>> _loops;
  std::thread _thread;
  // Owned: made by the worker, freed by the destructor after the join.
  std::atomic<const Table*> _streams{nullptr};
};

}  // namespace quorl
