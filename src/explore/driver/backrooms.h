// Backrooms: the driver of the exploration mode, one per match (a server's
// stays idle with only its catalogue). It holds the level catalogue, the
// current level with its light map, materials, environment, sun, water and
// sounds, and the survival stats of the local players inside; it switches
// levels, moves the players between them, streams the chunks around them
// and runs the rules of each step.
//
// Files: backrooms.cpp (creation, level switch, materials, travel, teardown),
// br_stream.cpp (chunk streaming, assembly, lamps and fallers), br_rules.cpp
// and the rule files beside it (survival, interaction points, exits,
// hazards, ambience).
//
// Main thread only, except the chunk tasks, which get their own copy of the
// level record and of the epochs and share the level's light map.
#pragma once

#include "core/api/sound_service.h"
#include "core/match/backrooms_api.h"
#include "engine/math/rng.h"
#include "engine/mesh/image.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/shader_material.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/node_ref.h"
#include "engine/thread/task_pool.h"
#include "explore/grid/br_build.h"
#include "explore/grid/br_chunk_data.h"
#include "explore/levels/br_level.h"
#include "explore/levels/br_light_map.h"
#include "explore/outdoor/br_out.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl {

class Actor;
class BrEntities;
class DirectionalLight3D;
class MeshInstance3D;
class Node3D;
class OmniLight3D;

// A loaded lamp: its light, its bulb (flickering lamps only) and what the
// per-step update reads.
struct BrLampState {
  NodeRef<OmniLight3D> light;
  NodeRef<MeshInstance3D> bulb;  // none unless the mode is "flicker"
  std::string mode;              // "flicker", "auto" or other (always on)
  Vec3 pos{0.0f};
  Vec3 ext{0.0f};
  float e = 1.0f;     // energy
  float seed = 0.0f;  // 0..100, drawn at assembly
  bool on = true;
};

// A falling ceiling panel of a loaded chunk.
struct BrFallerState {
  NodeRef<MeshInstance3D> node;
  Vec3 pos{0.0f};   // floor point
  Vec3 size{0.0f};
  int state = 0;    // 0 hanging, 1 falling, 2 down
  float t = 0.0f;   // seconds since the fall began
  BodyId body = NO_BODY;  // the chunk's static body
};

// A chunk in the world.
struct BrLoadedChunk {
  NodeRef<Node3D> node;  // holds everything of the chunk
  std::vector<BrExitPoint> exits;
  std::vector<BrLampState> lamps;
  std::vector<BrFallerState> fallers;
  BodyId body = NO_BODY;  // its static body (boxes and height field)
  BodyId hbody = NO_BODY; // the height field, when the chunk has one
};

// A supply crate dropped near the lead.
struct BrDynCrate {
  NodeRef<MeshInstance3D> node;
  Vec3 pos{0.0f};
  float life = 0.0f;  // seconds left
  BrExitPoint exit;   // its point, using the level's exit tagged "crate"
};

// The nearest usable point of a position: a placed exit point, or a crate.
struct BrNearPoint {
  bool found = false;
  BrExitPoint point;
  int crate = -1;  // index into _dyn when the point is a crate
  float d = 0.0f;  // its distance
};

// What the hazards of one step share: the lead, its cell, the power and the
// extra ambient colour they build up.
struct BrHazStep {
  double dt = 0.0;
  Actor* lead = nullptr;
  std::pair<int, int> c{0, 0};  // the lead's cell
  double pw = 1.0;
  Vec3 amb_add{0.0f};
};

class Backrooms : public BackroomsApi {
 public:
  static constexpr double BASE_Y = BrBuild::BASE_Y;
  static constexpr std::array<std::string_view, 2> FIXED = {"atrium", "house"};
  static constexpr BrKey PIN{99999, 99999};
  static constexpr int MAX_JOBS = 2;
  static constexpr size_t TASKS_KEPT = 64;  // handles kept before pruning

  // A server's driver (`idle`) holds only the catalogue: no texture, sound,
  // scene object or chunk, and its step does nothing.
  explicit Backrooms(bool idle = false);
  ~Backrooms() override;
  // The match's hook: an idle driver for a server's match.
  static void install_hook();

  // what tests and tools inject
  // Where chunk tasks run; null: the process-wide pool.
  TaskPool* pool = nullptr;
  // Monotonic seconds for the lamp flicker; empty: the steady clock.
  std::function<double()> clock;
  // The generator of every random draw; null: G's.
  Rng* rng = nullptr;

  // --- BackroomsApi
  Vec3 entry_point() override;
  std::string prompt(const Vec3& pos) const override;
  void use_exit(Actor& a) override;
  std::string step_snd() const override;
  std::array<std::string, 2> level_title() const override;
  void travel_all(const std::string& id, const std::string& why = "") override;
  void apply_quality() override;

  // --- levels and travel
  // Makes level id current; false (and one console line) for an unknown id.
  bool set_level(const std::string& id);
  Vec3 entry_pos() const;
  void say_once(const std::string& key, const std::string& text);
  // The mode's death: back to Level 0 with some of the stats restored.
  void collapse(const std::string& why);
  // Nobody inside: frees the chunks and stops the sounds; the stats stay.
  void teardown();
  bool idle() const { return _idle; }

  // --- survival, points and exits
  // `health` -= amount; with a reason, a fatal hurt makes it the pending collapse.
  void hurt(double amount, const std::string& why = "");
  // The pending collapse becomes `why` unless one is pending.
  void caught(const std::string& why);
  BrNearPoint _near(const Vec3& pos) const;
  std::pair<int, int> _cell_of(const Vec3& p) const;

  // --- streaming and the world
  // The baked light at pos, scaled by the power of this step.
  Vec3 light_at(const Vec3& pos) const;
  void _stream(const std::vector<Actor*>& inside, Actor& lead);
  // The body of one chunk task (any thread).
  static BrChunkData _job(BrKey key, int64_t gid, std::shared_ptr<const BrLevel> level,
                          std::shared_ptr<const BrLightMap> map, BrEpochs epochs);
  void _build_now(BrKey key);
  void _finish(BrKey key, int64_t gid, BrChunkData data);
  void _make_chunk(BrKey key, BrChunkData data);
  void _lamps(double dt, const std::vector<Actor*>& inside);
  BrLoadedChunk* chunk(BrKey key);
  bool is_queued(BrKey key) const;
  void _free_chunks();
  void _free_dyn();
  // The chunk key of a world point in the current level.
  BrKey key_of(const Vec3& p) const;

  // --- materials, light and quality
  void _make_mats();
  void _set_power(double pw, const Vec3& amb_add = Vec3(0.0f));
  void _set_sky(const Vec3& top, const Vec3& horizon);
  // A surface material of the level shader from a level's material entry.
  std::shared_ptr<ShaderMaterial> _surface_mat(const BrMatDef& def) const;

  // --- the step's parts
  // The actors of the match's views, in slot order, that exist, are inside
  // and alive.
  std::vector<Actor*> _inside() const;
  // Steps 4 and 5: walked, cap and swim reset, travel; true when it travelled.
  bool _pre_rules(double dt, const std::vector<Actor*>& inside, Actor& lead);
  // Survival, hazards and ambience; stops early once a collapse is pending.
  void _post_rules(double dt, const std::vector<Actor*>& inside, Actor& lead);
  void _survival(double dt, Actor& lead);
  void _hazards(BrHazStep& s, const std::vector<Actor*>& inside);
  void _crates(BrHazStep& s);
  void _sea(BrHazStep& s);
  void _auto_points(BrHazStep& s);
  void _darkness(BrHazStep& s);
  void _courtyard(BrHazStep& s);
  void _ambience(double dt, Actor& lead);
  Rng& _rand() const;
  double _now() const;

  // --- fields
  std::map<std::string, BrLevel, std::less<>> levels;
  std::string prev_id = "0";
  BrLevel L;  // the current level record; stays set after teardown

  // streaming
  std::vector<std::pair<BrKey, BrLoadedChunk>> chunks;  // load order
  std::vector<BrKey> queued;                            // insertion order
  int jobs = 0;
  int64_t gen_id = 0;
  BrEpochs eps;
  std::unique_ptr<BrOut> probe;
  double csize = 36.0;
  std::vector<TaskRef> _tasks;
  bool _probe_dirty = false;

  // look
  std::map<std::string, std::shared_ptr<ShaderMaterial>, std::less<>> mats;
  std::map<std::string, MeshRef, std::less<>> meshes;
  std::shared_ptr<const BrLightMap> lmap;
  ImageRef ltex;
  ImageRef atlas;
  ImageRef n_fbm;
  ImageRef n_cell;
  std::shared_ptr<ShaderMaterial> water_mat;
  std::shared_ptr<ShaderMaterial> wheat_mat;
  NodeRef<MeshInstance3D> water;
  NodeRef<DirectionalLight3D> sun;
  NodeRef<MeshInstance3D> thing;

  // sound
  std::unique_ptr<LoopPlayer> amb_player;
  std::unique_ptr<LoopPlayer> music;
  std::unique_ptr<LoopPlayer> beacon;

  NodeRef<BrEntities> ents;

  // state of the level
  float lum = 0.0f;
  float power = 1.0f;
  bool dark_now = false;
  bool fog_on = false;
  bool night = false;
  float power_t = 0.0f;
  float chase_x = -45.0f;
  float chase_dark = 0.0f;
  double t_level = 0.0;
  double walked = 0.0;
  std::string _fade_to;
  double _ev = 0.0, _ev_left = 0.0, _flood = 0.0, _swell = 0.0, _linger = 0.0, _dig = 0.0, _crate_t = 0.0,
         _noise_t = 0.0, _touch_t = 0.0, _lum_t = 0.0, _hurt_t = 0.0;
  std::set<std::string> _said;
  std::set<std::array<int, 3>> _used;  // point positions doubled and rounded
  std::vector<BrDynCrate> _dyn;
  std::optional<Vec3> _last;
  NodeId _last_lead = NO_NODE;  // whose position _last is
  Vec3 _start{0.0f};
  int _depth = 0;
  double _pw_set = -1.0;
  bool _torn = true;  // torn down (or never entered)

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _physics_process(double dt) override;

 private:
  void _create();
  void _create_sounds();
  void _level_env();
  void _level_sounds();
  void _place_views(const std::string& id);
  void _place_views();
  // A task's hand-back when its work threw: the key is asked for again.
  void _failed(BrKey key, int64_t gid);
  void _prune_tasks();
  // The record the probe reads (the live one may change under it).
  std::shared_ptr<const BrLevel> _probe_level;
  NodeRef<Node3D> _world;
  Node3D* _world_node();

  bool _idle = false;
  bool _created = false;

  // --- rules: members of the survival, point and hazard rules go below ---
  // interaction points (br_points.cpp)
  void _act(const std::string& act);
  void _drop_crate(size_t i);
  NodeRef<MeshInstance3D> _crate_node(const Vec3& at);
  void _thin_floor(BrHazStep& s);
  // one rule per hazard keyword (br_hazards.cpp)
  void _hz_transit(BrHazStep& s);
  void _hz_hum(BrHazStep& s);
  void _hz_red(BrHazStep& s);
  void _hz_blackout(BrHazStep& s);
  void _hz_fogwave(BrHazStep& s);
  void _hz_event(BrHazStep& s, bool blackout);
  void _hz_scald(BrHazStep& s);
  void _hz_heat(BrHazStep& s);
  void _hz_burst(BrHazStep& s);
  void _hz_flood(BrHazStep& s);
  void _hz_tilt(BrHazStep& s);
  void _hz_dig(BrHazStep& s);
  void _hz_rain(BrHazStep& s);
  void _hz_daynight(BrHazStep& s);
  void _hz_chase(BrHazStep& s);
  void _hz_muffle(BrHazStep& s);
  void _hz_hotel(BrHazStep& s);
  void _hz_knocks(BrHazStep& s);
  void _hz_pound(BrHazStep& s);
  void _hz_chitter(BrHazStep& s);
  void _noise_far(BrHazStep& s, const char* id, double db, double every);
  // shared by the rules
  bool _chance(double p);
  double _uni(double lo, double hi);
  // A point dist metres from c in a random horizontal direction, up metres higher.
  Vec3 _around(const Vec3& c, double dist, double up);
  void _beacon_play(const std::string& id, const Vec3& pos, double db, double pitch);
  void _beacon_stop();
  double _level_fog() const;
  void _ease_fog(double to, double k);
  void _ease_amb(double to_db, double k);
  void _fx_at_least(const char* key, double v);
  float _sun_energy() const;
  // Timers of the rules that the level switch does not know; reset when
  // `_depth` moves on.
  void _rules_level();
  int _rules_depth = -1;
  double _steam_t = 0.0;   // until the next steam hiss
  double _bubble_t = 0.0;  // until the next bubbles
  double _chase_t = 30.0;  // until the next distance message
  double _gram_t = 0.0;    // gramophone time left
  std::string _beacon_id;  // the stream the beacon holds
};

}  // namespace quorl
