/*
 * Turns sound ids into playing audio. Entering the tree starts a worker that synthesises every
 * sound into a table and publishes it through one atomic pointer; one-shots and loops look their
 * ids up there and stay silent until it is set. One-shots go to two round-robin pools, while loops
 * are either SoundLoop nodes that pause with their subtree or LoopPlayer objects driven by their
 * owner. Volumes pass from G::settings through setting_db to the mixer buses. Teardown joins the
 * worker before freeing the table and drops the pools before the server.
 */
#include "frontend/sound/sfx.h"

#include "core/config/g.h"
#include "core/shell/main_hooks.h"
#include "engine/audio/audio_server.h"
#include "frontend/sound/sfx_voice_io.h"
#include "frontend/sound/sound_synth.h"

#include <cmath>

namespace quorl {

Sfx* Sfx::install_client(Node& parent, MainHooks& hooks) {
  auto device = std::make_unique<AudioServer>(AudioBackend::DEVICE);
  auto owned = std::make_unique<Sfx>(*device);
  // Moving the pointer leaves the server where it is on the heap, so the reference the constructor
  // took stays valid.
  owned->_own_server = std::move(device);
  Sfx* sfx = owned.get();
  // The tree owns the node; the service registry only points at it.
  SoundService::install(std::shared_ptr<SoundService>(sfx, [](SoundService*) {}));
  parent.add_child(std::move(owned));

  // The hooks may be called after the node is gone. The NodeRef then yields null and they do
  // nothing, where a raw pointer would dangle.
  NodeRef<Sfx> ref(sfx);
  hooks.make_wind = [ref]() -> std::unique_ptr<Node> {
    Sfx* s = ref.get();
    if (!s) return nullptr;
    return s->make_loop("wind", WIND_DB);
  };
  hooks.ensure_wind = [ref](Node& wind) {
    Sfx* s = ref.get();
    if (auto* loop = dynamic_cast<SoundLoop*>(&wind); s && loop) s->ensure_loop(*loop);
  };
  hooks.apply_volume = [ref] {
    if (Sfx* s = ref.get()) s->apply_volume();
  };
  G::hooks.set_master_db = [ref](double db) {
    if (Sfx* s = ref.get(); s && std::isfinite(db)) s->server().set_bus_volume_db("Master", static_cast<float>(db));
  };
  // Voice chat plays and captures through the same device.
  VoiceIo::install(std::make_shared<SfxVoiceIo>(*sfx->_own_server));
  // G applied its settings before the sound existed.
  G::hooks.set_master_db(setting_db("vol_master", 1.0, 0.8));
  sfx->apply_volume();
  return sfx;
}

Sfx::Sfx(AudioServer& server) : Node("Sfx"), _server(&server) {
  // _process must run during a pause as well, because it is what pauses the loops and updates the
  // server.
  set_process_mode(ProcessMode::ALWAYS);
  _server->add_bus("SFX");
  _server->add_bus("Voice");
  _server->add_bus("Mic");
  _server->set_bus_mute("Mic", true);
  for (auto& p : _pool2d) p = std::make_unique<AudioPlayer>(server, false, "SFX");
  for (auto& p : _pool3d) {
    p = std::make_unique<AudioPlayer>(server, true, "SFX");
    p->set_unit_distance(UNIT_DISTANCE);
    p->set_max_distance(MAX_DISTANCE);
    p->set_lowpass(LOWPASS_HZ);
  }
}

Sfx::~Sfx() {
  // Comes first: a worker still running could publish its table after the delete below, and nobody
  // would free it.
  _join();
  delete _streams.load(std::memory_order_acquire);
  if (SoundService::get() == this) SoundService::install(nullptr);
  // Voice streams made on our device go with it.
  if (_own_server) VoiceIo::install(nullptr);
  // Players go before a server we own.
  for (auto& p : _pool2d) p.reset();
  for (auto& p : _pool3d) p.reset();
}

Sfx* Sfx::get() { return dynamic_cast<Sfx*>(SoundService::get()); }

void Sfx::_enter_tree() { start_synthesis(); }

// Blocks until a running synthesis is done. The table stays, so entering the tree again does not
// synthesise twice.
void Sfx::_exit_tree() { _join(); }

void Sfx::start_synthesis() {
  // The first test covers a worker not yet joined, the second one that was joined after
  // publishing.
  if (_thread.joinable() || streams()) return;
  _thread = std::thread([this] {
    SoundSynth synth;
    std::vector<SoundSynth::Sound> sounds = synth.generate();
    // Filled while only the worker can see it. The release store pairs with the acquire load in
    // streams(), so a reader finds either no table or a complete one.
    auto* table = new Table();
    for (SoundSynth::Sound& s : sounds) {
      const bool loop = s.loop;
      Stream st{SoundBuffer::from_int16(std::move(s.samples), SR), loop};
      if (st.buffer) table->emplace(std::move(s.id), std::move(st));
    }
    _streams.store(table, std::memory_order_release);
  });
}

void Sfx::wait_synthesis() { _join(); }

void Sfx::_join() {
  if (_thread.joinable()) _thread.join();
}

// The result stays valid until the service is destroyed, since the table is not changed once
// published.
const Sfx::Stream* Sfx::stream(std::string_view sname) const {
  const Table* t = streams();
  if (!t) return nullptr;
  auto it = t->find(std::string(sname));
  return it == t->end() ? nullptr : &it->second;
}

void Sfx::play(std::string_view sname, float vol_db, float pitch) {
  const Stream* s = stream(sname);
  if (!s) return;
  AudioPlayer& p = *_pool2d[static_cast<size_t>(_i2)];
  // Moves on only when a sound was found. With 12 players the 13th sound takes over the first
  // player, even if that one is still sounding.
  _i2 = (_i2 + 1) % FLAT_PLAYERS;
  p.set_buffer(s->buffer);
  p.set_volume_db(vol_db);
  p.set_pitch(pitch);
  p.play();
}

void Sfx::play3d(std::string_view sname, const Vec3& pos, float vol_db, float pitch, float max_dist) {
  const Stream* s = stream(sname);
  if (!s) return;
  AudioPlayer& p = *_pool3d[static_cast<size_t>(_i3)];
  _i3 = (_i3 + 1) % POSITIONAL_PLAYERS;
  p.set_buffer(s->buffer);
  p.set_position(pos);
  // Set on every shot, because the player still carries the distance of its previous sound.
  p.set_max_distance(max_dist);
  p.set_volume_db(vol_db);
  p.set_pitch(pitch);
  p.play();
}

std::unique_ptr<SoundLoop> Sfx::make_loop(std::string_view sname, float vol_db, bool /*positional*/) {
  auto loop = std::make_unique<SoundLoop>(*_server, std::string(sname), vol_db);
  if (const Stream* s = stream(sname)) loop->player().set_buffer(s->buffer);
  // Only a reference is kept, for pausing in _process; the caller owns the loop. If the sound was
  // not ready above, ensure_loop attaches it later.
  _loops.emplace_back(loop.get());
  return loop;
}

namespace {

class SfxLoopPlayer : public LoopPlayer {
 public:
  SfxLoopPlayer(Sfx& sfx, bool positional, float unit_size, float max_dist)
      : _sfx(&sfx), _player(std::make_unique<AudioPlayer>(sfx.server(), positional, "SFX")) {
    _player->set_loop(true);
    if (positional) {
      _player->set_unit_distance(unit_size);
      _player->set_max_distance(max_dist);
    }
  }
  // Asking for the sound already attached leaves it playing. Otherwise the old one stops and the
  // new name is remembered even when false is returned, so a later call can attach it.
  bool set_stream(std::string_view sname) override {
    if (sname == _sname && _player->buffer()) return true;
    _player->stop();
    _sname = std::string(sname);
    _player->set_buffer(nullptr);
    return _attach();
  }
  // Not a pure query: it attaches the sound if it has become available, hence the const_cast.
  bool has_stream() const override { return const_cast<SfxLoopPlayer*>(this)->_attach(); }
  void set_volume_db(float db) override { _player->set_volume_db(db); }
  float volume_db() const override { return _player->volume_db(); }
  void set_pitch(float p) override { _player->set_pitch(p); }
  float pitch() const override { return _player->pitch(); }
  void set_position(const Vec3& pos) override { _player->set_position(pos); }
  Vec3 position() const override { return _player->position(); }
  void play() override {
    // A request made before the sound exists is dropped, not queued, so the owner has to call
    // again.
    if (_attach()) _player->play();
  }
  void stop() override { _player->stop(); }
  bool playing() const override { return _player->is_playing(); }

 private:
  // The sound may be synthesised after the stream was picked.
  bool _attach() {
    if (_player->buffer()) return true;
    if (_sname.empty()) return false;
    // Compares the pointer before using it, so a player that outlives the service does not touch
    // it.
    const Sfx::Stream* s = Sfx::get() == _sfx ? _sfx->stream(_sname) : nullptr;
    if (!s) return false;
    _player->set_buffer(s->buffer);
    return true;
  }

  Sfx* _sfx;
  std::unique_ptr<AudioPlayer> _player;
  std::string _sname;
};

}  // namespace

std::unique_ptr<LoopPlayer> Sfx::make_loop_player(bool positional, float unit_size, float max_dist) {
  return std::make_unique<SfxLoopPlayer>(*this, positional, unit_size, max_dist);
}

void Sfx::ensure_loop(SoundLoop& loop) {
  AudioPlayer& p = loop.player();
  if (!p.buffer()) {
    const Stream* s = stream(loop.sname());
    if (!s) return;
    p.set_buffer(s->buffer);
  }
  if (!p.is_playing() && !p.is_paused()) p.play();
}

float Sfx::setting_db(const char* key, double most, double fallback) {
  double v = G::settings.get(key).as_float(fallback);
  if (!std::isfinite(v)) v = fallback;
  // The floor keeps log10 away from zero, which would give minus infinity: 0 becomes 0.0001, or
  // -80 dB. A setting of 0.5 gives about -6 dB.
  v = v < 0.0001 ? 0.0001 : (v > most ? most : v);
  return static_cast<float>(20.0 * std::log10(v));
}

void Sfx::apply_volume() {
  _server->set_bus_volume_db("SFX", setting_db("vol_sfx", 1.0, 1.0));
  _server->set_bus_volume_db("Voice", setting_db("vol_voice", 1.5, 1.0));
}

void Sfx::_process(double /*dt*/) {
  // The tree tells nobody about a pause, so each live loop follows whether
  // its own subtree runs.
  std::erase_if(_loops, [](const NodeRef<SoundLoop>& r) { return !r.get(); });
  for (const NodeRef<SoundLoop>& r : _loops) {
    SoundLoop* loop = r.get();
    // A loop outside the tree has no subtree to follow, so its player is left as it is.
    if (!loop->is_inside_tree()) continue;
    if (loop->can_process())
      loop->player().resume();
    else
      loop->player().pause();
  }
  if (_own_server) _own_server->update();
}

}  // namespace quorl
