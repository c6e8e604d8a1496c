// The exploration driver: creation, the level switch with its light map,
// materials, environment, sun, water and sounds, travel, the mode's death,
// teardown and the order of each step.
#include "explore/driver/backrooms.h"

#include "arena/gfx.h"
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/io/console.h"
#include "engine/mesh/noise_texture.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/node3d.h"
#include "explore/creatures/br_entities.h"
#include "explore/levels/br_art.h"
#include "explore/levels/br_catalogue.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorl {
namespace {

constexpr const char* TORCH_HINT = "press FIRE to switch your flashlight";

// The seed is fixed, so each run gets the same images. Both are seamless because they tile across
// surfaces. For n_fbm, 0.012 per pixel becomes 0.012 * 256, about 3 features across the image.
ImageRef noise_image(NoiseTexture::Kind kind, float frequency, int octaves) {
  NoiseTexture::Settings s;
  s.width = s.height = 256;
  s.kind = kind;
  s.seed = 5;
  // Features across the image: the frequency is per pixel.
  s.frequency = frequency * 256.0f;
  s.octaves = octaves;
  s.seamless = true;
  s.mipmaps = true;
  return std::make_shared<const Image>(NoiseTexture::make(s));
}

// Packs the light map into one texel per cell: the lamp state goes in red and the variant in
// green. Dividing by 255 turns the byte into the 0..1 colour that set_pixel takes, so 51 becomes
// 0.2. The surface and water materials both read the result as light_tex.
ImageRef light_texture(const BrLightMap& m) {
  Image img(BrLightMap::SIDE, BrLightMap::SIDE, Image::Format::RGBA8);
  for (int j = 0; j < BrLightMap::SIDE; ++j)
    for (int i = 0; i < BrLightMap::SIDE; ++i)
      img.set_pixel(i, j, Vec4(m.state(i, j) / 255.0f, m.variant(i, j) / 255.0f, 0.0f, 1.0f));
  return std::make_shared<const Image>(std::move(img));
}

bool is_fixed(std::string_view gen) {
  return std::find(Backrooms::FIXED.begin(), Backrooms::FIXED.end(), gen) != Backrooms::FIXED.end();
}

}  // namespace

// The catalogue is a temporary whose tables are moved out. level_names must be filled after the
// move, since it reads the member and not cat; a level without a name or subtitle gets empty
// strings.
Backrooms::Backrooms(bool idle) : _idle(idle) {
  BrCatalogue cat;
  levels = std::move(cat.levels);
  order = std::move(cat.order);
  for (const auto& [id, l] : levels) level_names[id] = {l.name.value_or(""), l.sub.value_or("")};
}

void Backrooms::install_hook() {
  Match::hooks.make_backrooms = [](Match& m) -> std::unique_ptr<BackroomsApi> {
    return std::make_unique<Backrooms>(m.is_server());
  };
}

Backrooms::~Backrooms() {
  // Tasks still running hand back to a queue whose target is gone; waiting
  // here keeps them from outliving what they were given.
  for (const TaskRef& t : _tasks)
    if (t) t->wait();
}

// Random draws go through here, so an injected generator makes a level switch repeatable.
Rng& Backrooms::_rand() const { return rng ? *rng : G::rng; }

double Backrooms::_now() const {
  if (clock) return clock();
  using C = std::chrono::steady_clock;
  return std::chrono::duration<double>(C::now().time_since_epoch()).count();
}

// --- creation -----------------------------------------------------------------------

void Backrooms::_enter_tree() {
  if (!_idle && !_created) _create();
}

// Only waits: the handles stay in _tasks, and neither the chunks nor the level are freed here.
void Backrooms::_exit_tree() {
  for (const TaskRef& t : _tasks)
    if (t) t->wait();
}

// Reuses an existing child of that name, so repeated calls share one parent node.
Node3D* Backrooms::_world_node() {
  if (Node* n = find_child("World")) return static_cast<Node3D*>(n);
  return make_child<Node3D>("World");
}

// Runs once and builds what outlives a level switch. Nodes start hidden because no level is set
// yet; _level_env later shows the sun and water that the level's record asks for.
void Backrooms::_create() {
  _created = true;
  n_fbm = noise_image(NoiseTexture::Kind::SIMPLEX, 0.012f, 5);
  n_cell = noise_image(NoiseTexture::Kind::CELLULAR, 0.03f, 2);
  {
    // Filled through a non-const pointer first, since atlas holds an image that can no longer be
    // changed.
    auto img = std::make_shared<Image>(BrArt::paint_atlas());
    img->mipmaps = true;
    atlas = img;
  }
  env = start_env();
  cam_attr = std::make_shared<CameraAttributes>();
  Node3D* w = _world_node();

  auto* s = w->make_child<DirectionalLight3D>("Sun");
  s->edit().cull_mask = G::VL_BACKROOMS;
  s->edit().shadow_max_distance = 90.0f;
  s->set_visible(false);
  sun = s;

  water_mat = std::make_shared<ShaderMaterial>("shaders/br_water");
  water_mat->set_texture("n_fbm", n_fbm);
  water_mat->render_priority = 1;
  // One plane, 700 units on a side, serves every level that has water; _level_env only moves it to
  // the level's height and rewrites its parameters.
  auto* wp = w->make_child<MeshInstance3D>("Water", PrimitiveMesh::mesh(PrimitiveMesh::plane(Vec2(700.0f), 8, 8)));
  wp->set_layers(G::VL_BACKROOMS);
  wp->set_cast_shadows(false);
  wp->set_physics_interpolated(false);
  wp->set_material_override(water_mat);
  wp->set_visible(false);
  water = wp;

  auto black = std::make_shared<SurfaceMaterial>();
  black->unshaded = true;
  black->albedo = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  auto* th = w->make_child<MeshInstance3D>("Thing", PrimitiveMesh::mesh(PrimitiveMesh::sphere(0.5f, 1.0f)));
  // The sphere is one unit across, so the scale is also the size: an ellipsoid 90 by 9 by 22.
  th->set_scale(Vec3(90.0f, 9.0f, 22.0f));
  th->set_layers(G::VL_BACKROOMS);
  th->set_physics_interpolated(false);
  th->set_material_override(black);
  th->set_visible(false);
  thing = th;

  _create_sounds();

  // Shared meshes of unit length or diameter, so that whoever places one can set its real size by
  // scale alone.
  meshes["pipe"] = PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.08f, 0.08f, 1.0f, 12, 1));
  meshes["cone"] = PrimitiveMesh::mesh(PrimitiveMesh::cylinder(0.08f, 0.0f, 1.0f, 10, 1));
  meshes["ball"] = PrimitiveMesh::mesh(PrimitiveMesh::sphere(0.5f, 1.0f, 14, 8));
  meshes["wheat"] = PrimitiveMesh::mesh(BrArt::wheat_mesh());
  // Created once and kept across levels, unlike most of mats, so _make_mats has to rewrite its
  // colours on each switch.
  wheat_mat = std::make_shared<ShaderMaterial>("shaders/br_wheat");

  ents = make_child<BrEntities>(this);
}

void Backrooms::_create_sounds() {
  amb_player = SoundService::loop_player(false);
  music = SoundService::loop_player(false);
  beacon = SoundService::loop_player(true, 9.0f, 90.0f);
}

// --- the calls of the match and the front end --------------------------------------------

Vec3 Backrooms::entry_point() {
  if (_idle) return BackroomsApi::entry_point();
  if (cur_id.empty()) {
    health = 1.0f;
    sanity = 1.0f;
    thirst = 0.0f;
    bottles = 0;
    notice.clear();
    _fade_to.clear();
    set_level("0");
    say(TORCH_HINT, 8.0f);
  }
  return entry_pos();
}

std::string Backrooms::step_snd() const { return L.step.empty() ? "step" : L.step; }

// L survives teardown, so the title is empty only until the first level has been set.
std::array<std::string, 2> Backrooms::level_title() const {
  if (L.id.empty()) return {"", ""};
  return {L.name.value_or(""), L.sub.value_or("")};
}

// The key decides, not the text: a second call with the same key is silent even if the wording
// differs. set_level clears _said, so each visit to a level can say it again.
void Backrooms::say_once(const std::string& key, const std::string& text) {
  if (!_said.insert(key).second) return;
  say(text);
}

// Depends on csize, and for grid levels on the probe, so set_level calls it only after both are
// renewed. With a chunk size of 36, suburb gives z = 18. A missing generator counts as grid, and
// an unlisted one gets the last line.
Vec3 Backrooms::entry_pos() const {
  const std::string gen = L.gen.value_or("grid");
  const float b = float(BASE_Y), cs = float(csize);
  if (gen == "grid") return probe ? probe->entry_pos() : Vec3(0.0f, b + 0.2f, 0.0f);
  if (gen == "ocean") return {4.6f, b - 0.5f, 6.0f};
  if (gen == "suburb") return {3.0f, b + 0.2f, cs * 0.5f};
  if (gen == "city") return {2.5f, b + 0.2f, 2.5f};
  if (gen == "field") return {cs * 0.5f, b + 0.2f, 2.0f};
  if (gen == "motion") return {0.0f, b + 0.2f, 8.0f};
  if (gen == "atrium") return {6.0f, b + 0.1f, 10.0f};
  if (gen == "house") return {3.0f, b + 0.1f, 3.6f};
  return {0.0f, b + 0.2f, 0.0f};
}

// --- the level switch ----------------------------------------------------------------------

bool Backrooms::set_level(const std::string& id) {
  auto it = levels.find(id);
  // Tested before anything is touched, so an unknown id leaves the running level as it was.
  if (it == levels.end()) {
    Console::stdout_console().line("exploration: no level \"" + Console::outside(id) + "\"; levels are " +
                                   BrCatalogue().id_list());
    return false;
  }
  // 1. the old level goes
  _free_chunks();
  eps.clear();
  if (BrEntities* e = ents.get()) e->clear();
  _free_dyn();
  // Moves on with each switch and each teardown. Chunk tasks carry the value as gid, which ties
  // their result to the level it was built for.
  ++gen_id;

  // 2. "prev" never leads to the running level, nor to the fun level
  if (!cur_id.empty() && cur_id != id && cur_id != "!" && cur_id != "fun") prev_id = cur_id;
  cur_id = id;
  // 3. the run's length is a setting
  if (id == "!") BrCatalogue::apply_run_length(it->second, int(G::settings.get("br_run").as_int(0)));
  L = it->second;
  level_keys = Value::map({{"torch", L.torch},
                           {"stopmo", L.stopmo},
                           {"cast", L.cast},
                           {"grain", L.grain}});

  // 4. the state of the level
  if (std::find(visited.begin(), visited.end(), id) == visited.end()) visited.push_back(id);
  walked = 0.0;
  t_level = 0.0;
  // The stored position belongs to the old level and means nothing in the new one.
  _last.reset();
  _last_lead = NO_NODE;
  chase_x = -45.0f;
  chase_dark = 0.0f;
  power = 1.0f;
  dark_now = fog_on = night = false;
  power_t = 0.0f;
  tilt = 0.0f;
  const BrEventTiming ev = L.blackout ? *L.blackout : (L.fogwave ? *L.fogwave : BrEventTiming{40.0, 80.0, 0, 0});
  // The gap before the first event comes from the blackout's timing, else the fog wave's, else 40
  // to 80. This draw and the next two happen in a fixed order on every switch, so adding or moving
  // one shifts the results of an injected generator.
  _ev = _rand().randf_range(float(ev.gap_min), float(ev.gap_max));
  _ev_left = 0.0;
  _flood = _rand().randf_range(120.0f, 260.0f);
  _swell = _rand().randf_range(20.0f, 50.0f);
  _crate_t = 12.0;
  _linger = 0.0;
  _said.clear();
  _used.clear();
  torch_on = L.torch == "on" || L.torch == "dim";

  // 5. the light map
  ++_depth;
  const int idx = std::max(0, int(std::find(order.begin(), order.end(), id) - order.begin()));
  lmap = BrLightMap::make(L, idx, _depth);

  if (!_idle) {
    // Must come before the materials and the environment, which both bind ltex.
    ltex = light_texture(*lmap);
    _make_mats();  // 6
    _level_env();  // 7 to 9
  }

  // 10. the probe answers queries on the main thread
  _probe_level = std::make_shared<const BrLevel>(L);
  probe = std::make_unique<BrOut>(_probe_level, lmap, eps);
  _probe_dirty = false;
  // Needed before entry_pos below, which places some arrivals by half a chunk.
  csize = probe->chunk_size();

  if (_idle) return true;
  _level_sounds();  // 11

  // 12. the landmark and the chunk of the arrival point, at once
  if (L.landmark) _build_now(PIN);
  const Vec3 e = entry_pos();
  // Built now and not left to streaming, so there is ground when the players are placed. The two
  // FIXED generators get no chunk by position here.
  if (!is_fixed(L.gen.value_or("grid"))) _build_now(key_of(e));
  _start = e;
  // The materials are new and have no power yet; _make_mats left _pw_set at -1, so this call
  // always passes the threshold.
  _set_power(power);
  return true;
}

// Needs env from _create, and L, cur_id and ltex already set for the new level. The environment is
// reused, so each branch must write the values that the other one may have left behind.
void Backrooms::_level_env() {
  Environment& e = *env;
  const BrFog fog = L.fog.value_or(BrFog{});
  e.fog.enabled = true;
  e.fog.light_color = fog.color;
  e.fog.density = float(fog.density);
  e.fog.height = float(BASE_Y + L.hfog.first);
  e.fog.height_density = float(L.hfog.second);
  if (L.sky) {
    e.background = Environment::Background::SKY;
    _set_sky(L.sky->top, L.sky->horizon);
    // With a sky the fog covers it only partly, so its colours still show; a plain background is
    // fogged in full.
    e.fog.sky_affect = 0.6f;
  } else {
    e.background = Environment::Background::COLOR;
    e.background_color = L.bg.value_or(Vec3(0.0f));
    e.fog.sky_affect = 1.0f;
  }

  if (DirectionalLight3D* s = sun.get()) {
    s->set_visible(L.sun.has_value());
    if (L.sun) {
      s->set_rotation(glm::radians(L.sun->rotation_deg));
      LightData& d = s->edit();
      d.color = L.sun->color;
      d.energy = float(L.sun->energy);
      // Shadows need both the level's wish and a quality setting of at least 1; a missing setting
      // counts as 3.
      d.shadow_enabled = L.sun->shadows && G::settings.get("quality").as_float(3.0) >= 1.0;
    }
  }
  apply_quality();

  if (MeshInstance3D* wp = water.get()) {
    wp->set_visible(L.water.has_value());
    if (L.water) {
      const BrWater& w = *L.water;
      water_mat->set_param("deep", Value(w.deep));
      water_mat->set_param("sky", Value(w.sky));
      water_mat->set_param("opacity", w.opacity);
      water_mat->set_param("panels", w.panels);
      water_mat->set_param("wave", w.wave);
      // The material is shared by all levels, so swell is cleared here to keep the last level's
      // waves from carrying over.
      water_mat->set_param("swell", Value(Vec3(0.0f)));
      water_mat->set_texture("light_tex", ltex);
      water_mat->set_param("cell", L.cell);
      water_mat->set_param("ceil_y", BASE_Y + L.h);
      water_mat->set_param("light_col", Value(L.lcol.value_or(Vec3(1.0f))));
      water_mat->set_param("light_energy", L.energy);
      wp->set_position(Vec3(0.0f, float(BASE_Y + w.y), 0.0f));
    }
  }
  if (MeshInstance3D* t = thing.get()) t->set_visible(false);
}

void Backrooms::_level_sounds() {
  // Stops first, so a level with no sound, or one whose stream does not exist, falls silent
  // instead of keeping the old loop.
  auto start = [](LoopPlayer& p, const std::optional<BrSound>& s) {
    p.stop();
    if (!s || s->id.empty() || !SoundService::stream_exists(s->id)) return;
    p.set_stream(s->id);
    p.set_volume_db(float(s->db));
    p.play();
  };
  if (amb_player) start(*amb_player, L.sound);
  if (music) start(*music, L.music);
  if (beacon) {
    beacon->stop();
    // A rule may have changed the pitch for its own sound, so it goes back to normal here.
    beacon->set_pitch(1.0f);
  }
}

void Backrooms::_set_sky(const Vec3& top, const Vec3& horizon) {
  Environment::ProceduralSky& s = env->sky.procedural;
  env->sky.kind = Environment::SkyKind::PROCEDURAL;
  s.top_color = top;
  s.horizon_color = horizon;
  // Horizon and ground share one colour, so no edge shows where the sky meets the ground.
  s.ground_horizon_color = horizon;
  s.ground_bottom_color = horizon;
  s.sun_angle_max = 0.0f;
}

// Called on each level switch and when the setting changes, so it also has to work with no level:
// the fog values that need L are then skipped.
void Backrooms::apply_quality() {
  if (_idle || !env) return;
  const bool u = Gfx::ultra();
  Environment& e = *env;
  e.ssr.enabled = u;
  e.ssr.max_steps = 72;
  e.ssr.fade_in = 0.1f;
  e.ssr.fade_out = 2.0f;
  e.ssr.depth_tolerance = 0.3f;
  e.volumetric_fog.enabled = u;
  if (u && !cur_id.empty()) {
    Environment::VolumetricFog& v = e.volumetric_fog;
    const BrFog fog = L.fog.value_or(BrFog{});
    // Held between 0.006 and 0.035: a fog density of 0.02 gives 0.009, 0.01 gives 0.0045 and is
    // raised to 0.006, and 0.1 gives 0.045 and is cut to 0.035.
    v.density = std::clamp(float(fog.density) * 0.45f, 0.006f, 0.035f);
    // Moves the fog colour 40 percent of the way to white, so 0.5 becomes 0.7; the next step takes
    // 35 percent of that into a warm base.
    const Vec3 light = fog.color + (Vec3(1.0f) - fog.color) * 0.4f;
    v.albedo = glm::mix(Vec3(0.9f, 0.88f, 0.82f), light, 0.35f);
    v.emission = Vec3(0.0f);
    v.anisotropy = 0.72f;
    v.length = 48.0f;
    v.detail_spread = 1.6f;
    v.ambient_inject = 0.0f;
    v.gi_inject = 0.0f;
    v.sky_affect = 0.0f;
    v.temporal_reprojection = true;
    v.temporal_reprojection_amount = 0.9f;
  }
  if (DirectionalLight3D* s = sun.get()) {
    LightData& d = s->edit();
    d.size = u ? 0.5f : 0.0f;
    d.volumetric_fog_energy = 1.4f;
  }
}

// --- materials --------------------------------------------------------------------------

std::shared_ptr<ShaderMaterial> Backrooms::_surface_mat(const BrMatDef& def) const {
  auto m = std::make_shared<ShaderMaterial>("shaders/br_pbr");
  m->set_param("kind", int64_t(def.kind));
  m->set_param("tint", Value(def.tint));
  m->set_param("tint2", Value(def.tint2));
  m->set_texture("n_fbm", n_fbm);
  m->set_texture("n_cell", n_cell);
  m->set_texture("light_tex", ltex);
  m->set_param("base_y", -500.0);
  m->set_param("height", L.h);
  m->set_param("cell", L.cell);
  m->set_param("light_col", Value(L.lcol.value_or(Vec3(1.0f))));
  m->set_param("light_col2", Value(L.lamp_color2()));
  m->set_param("light_energy", L.energy);
  m->set_param("wet", L.wet);
  m->set_param("fixtures", L.fixtures);
  auto ceil = L.mats.find("ceil");
  // On when the level has fixtures, or when its ceiling entry is of kind 2.
  m->set_param("reflect_panels", L.fixtures || (ceil != L.mats.end() && ceil->second.kind == 2));
  m->set_param("panel_w", L.panel.first);
  m->set_param("panel_d", L.panel.second);
  if (L.stopmo) m->set_param("tint_ref", double(L.amb.value_or(Vec3(0.0f)).g));
  if (def.opts) {
    if (def.opts->variant) m->set_param("variant", int64_t(*def.opts->variant));
    if (def.opts->door_style) m->set_param("door_style", int64_t(*def.opts->door_style));
    if (def.opts->clay) m->set_param("clay", *def.opts->clay);
  }
  return m;
}

// The level's own entries come first and win over the standard set, which only fills gaps. The
// glow, glass, decal, lake and wheat entries below are written last and replace any entry of the
// same name.
void Backrooms::_make_mats() {
  mats.clear();
  for (const auto& [k, def] : L.mats) mats[k] = _surface_mat(def);

  const Vec3 W(1.0f);
  auto wall = L.mats.find("wall");
  const Vec3 glitch_tint = wall != L.mats.end() ? wall->second.tint : Vec3(0.7f, 0.6f, 0.3f);
  BrMatOpts clay;
  clay.clay = true;
  const std::pair<const char*, BrMatDef> standard[] = {
      {"plain", {5, Vec3(0.9f), Vec3(0.9f), std::nullopt}},
      {"metal", {12, Vec3(0.8f), W, std::nullopt}},
      {"door", {12, Vec3(0.8f), W, std::nullopt}},
      {"wood", {18, Vec3(0.9f), W, std::nullopt}},
      {"fabric", {22, W, W, std::nullopt}},
      {"glitch", {19, glitch_tint, W, std::nullopt}},
      {"clay", {21, W, W, clay}},
      {"hedge", {23, Vec3(0.14f, 0.28f, 0.1f), W, std::nullopt}},
  };
  for (const auto& [k, def0] : standard) {
    if (mats.count(k)) continue;
    BrMatDef def = def0;
    // In a stopmo level the standard kinds all turn into kind 21 with the clay option but keep
    // their tints. The clay entry already has options and is left alone.
    if (L.stopmo && !def.opts) def = {21, def.tint, def.tint2, clay};
    mats[k] = _surface_mat(def);
  }
  // Switches fixtures off again for materials used on objects, including belt, runner and marble,
  // which exist only if the level defines them.
  for (const char* k : {"plain", "metal", "door", "wood", "fabric", "clay", "hedge", "glitch", "belt", "runner",
                        "marble"}) {
    auto m = mats.find(k);
    if (m != mats.end()) m->second->set_param("fixtures", false);
  }

  const std::pair<const char*, double> glows[] = {{"glow", 3.0}, {"hot", 1.6}, {"balloon", 1.0}, {"bone", 1.0}};
  for (const auto& [k, e] : glows) {
    auto m = std::make_shared<ShaderMaterial>("shaders/glow");
    m->set_param("energy", e);
    mats[k] = m;
  }
  mats["glass"] = std::make_shared<ShaderMaterial>("shaders/br_glass");
  for (const auto& [k, g] : {std::pair<const char*, bool>{"decal", false}, {"decalg", true}}) {
    auto m = std::make_shared<ShaderMaterial>("shaders/br_decal");
    m->set_texture("tex", atlas);
    m->set_param("glow", g);
    mats[k] = m;
  }
  auto lake = std::make_shared<ShaderMaterial>("shaders/br_water");
  lake->set_texture("n_fbm", n_fbm);
  lake->set_param("deep", Value(Vec3(0.05f, 0.1f, 0.1f)));
  lake->set_param("sky", Value(L.bg.value_or(Vec3(0.5f))));
  lake->set_param("opacity", 0.85);
  lake->set_param("wave", 0.2);
  lake->render_priority = 1;
  mats["lake"] = lake;
  if (wheat_mat) {
    wheat_mat->set_param("amb", Value(L.amb.value_or(Vec3(0.0f))));
    wheat_mat->set_param("tint", Value(L.wheat));
    mats["wheat"] = wheat_mat;
  }
  // No real power is near -1, so the next _set_power reaches the new materials whatever its value.
  _pw_set = -1.0;
}

void Backrooms::_set_power(double pw, const Vec3& amb_add) {
  // Compares with the last value sent, not the last one asked for, so a slow drift still gets
  // through: after 1.0, 0.998 is skipped but 0.995 is sent.
  if (std::abs(pw - _pw_set) < 0.004) return;
  _pw_set = pw;
  for (auto& [k, m] : mats) {
    m->set_param("power", pw);
    m->set_param("amb_col", Value(amb_add));
  }
}

// --- travel, collapse and teardown ----------------------------------------------------------

void Backrooms::travel_all(const std::string& id, const std::string& why) {
  if (_idle) return;
  // A copy, because set_level overwrites prev_id before it reads id for the last time; passing
  // prev_id itself would change the target midway.
  std::string to = id;
  // prev_id can equal cur_id after going from 1 to fun and back to 1; Level 0 is then the way out.
  if (to == "prev") to = prev_id == cur_id ? "0" : prev_id;
  if (!set_level(to)) return;
  notice = why;
  msg_t = 0.0f;
  if (L.hint && visited.size() <= 1) say(*L.hint, 7.0f);
  _place_views();
  SoundService::play_flat("glitch", -6.0f, 1.2f);
}

// Moves each view's actor to the arrival point and stops it, so no speed is carried over. n counts
// only those moved, which spreads them out: offsets (0, 0), (0.5, 0.4), (1.0, 0.8) in x and z.
void Backrooms::_place_views() {
  Match* m = _match();
  if (!m) return;
  const Vec3 e = entry_pos();
  int n = 0;
  for (const NodeRef<Node>& ref : m->views) {
    auto* v = dynamic_cast<PlayerViewApi*>(ref.get());
    if (!v) continue;
    for (Actor* a : m->actor_list) {
      if (a->view() != v || !a->in_backrooms) continue;
      a->teleport(e + Vec3(0.5f * float(n), 0.0f, 0.4f * float(n)));
      a->vel = Vec3(0.0f);
      a->set_velocity(a->vel);
      if (L.yaw) a->yaw = float(*L.yaw);
      a->pitch = 0.0f;
      v->on_level();
      ++n;
      break;
    }
  }
}

// Sanity is raised to at least 0.6 and thirst lowered to at most 0.4, so better values are kept:
// sanity 0.2 becomes 0.6, while 0.8 stays.
void Backrooms::collapse(const std::string& why) {
  health = 1.0f;
  sanity = std::max(sanity, 0.6f);
  thirst = std::min(thirst, 0.4f);
  SoundService::play_flat("hurt", -2.0f, 0.7f);
  G::haptic(300, 1.0f);
  travel_all("0", why);
}

void Backrooms::teardown() {
  _free_chunks();
  if (BrEntities* e = ents.get()) e->clear();
  ++gen_id;
  // Marks the mode as empty: the step then does not tear down again, and the next entry_point
  // starts afresh.
  cur_id.clear();
  _fade_to.clear();
  if (MeshInstance3D* w = water.get()) w->set_visible(false);
  if (MeshInstance3D* t = thing.get()) t->set_visible(false);
  if (DirectionalLight3D* s = sun.get()) s->set_visible(false);
  for (LoopPlayer* p : {amb_player.get(), music.get(), beacon.get()})
    if (p) p->stop();
}

// --- the step -----------------------------------------------------------------------------

std::vector<Actor*> Backrooms::_inside() const {
  std::vector<Actor*> out;
  Match* m = _match();
  if (!m) return out;
  for (const NodeRef<Node>& ref : m->views) {
    auto* v = dynamic_cast<PlayerViewApi*>(ref.get());
    if (!v) continue;
    for (Actor* a : m->actor_list)
      if (a->view() == v) {
        if (a->in_backrooms && a->alive) out.push_back(a);
        break;
      }
  }
  return out;
}

void Backrooms::_physics_process(double dt) {
  if (_idle) {
    BackroomsApi::_physics_process(dt);
    return;
  }
  const std::vector<Actor*> inside = _inside();
  if (inside.empty()) {
    if (!cur_id.empty()) teardown();
    return;
  }
  Actor& lead = *inside.front();
  if (!_fade_to.empty()) {
    // Moved to a local before clearing, since collapse still needs the text after the field is
    // empty. A collapse set during one step is thus carried out at the start of the next.
    const std::string why = std::move(_fade_to);
    _fade_to.clear();
    collapse(why);
    return;
  }
  t_level += dt;
  msg_t = std::max(0.0f, msg_t - float(dt));
  _stream(inside, lead);
  auto restart = [](LoopPlayer* p, const std::optional<BrSound>& s) {
    if (p && s && !s->id.empty() && p->has_stream() && !p->playing()) p->play();
  };
  restart(amb_player.get(), L.sound);
  restart(music.get(), L.music);

  // After travel the level and positions have changed, so the rest of the step would mix old and
  // new state.
  if (_pre_rules(dt, inside, lead)) return;
  _lamps(dt, inside);
  _post_rules(dt, inside, lead);
  // a collapse that survival or a hazard made pending ends the step
  if (!_fade_to.empty()) return;
  if (BrEntities* e = ents.get()) e->tick(dt, lead);
}

}  // namespace quorl
