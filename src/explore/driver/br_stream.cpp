// Chunk streaming of the exploration driver: the square of chunks kept around
// each player inside, the worker tasks that build them, their assembly into
// scene objects, the lamps and falling panels, and the light at a point.
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "explore/driver/backrooms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorl {
namespace {

// Materials whose surfaces never cast a shadow.
bool shadowless(std::string_view k) {
  for (std::string_view s : {"glow", "glass", "decal", "decalg", "lake", "glitch"})
    if (k == s) return true;
  return false;
}

// Floor rather than a plain cast, so negative positions get their own chunks: with a size of 16, v
// = -1 gives -1 where truncation would give 0.
int64_t floor_key(double v, double size) { return int64_t(std::floor(v / size)); }

}  // namespace

BrKey Backrooms::key_of(const Vec3& p) const {
  return {int(floor_key(p.x, csize)), int(floor_key(p.z, csize))};
}

// The pointer leads into the chunk list itself, so it must not be held across a call that adds or
// removes chunks. Null means not loaded, which includes chunks still being built.
BrLoadedChunk* Backrooms::chunk(BrKey key) {
  for (auto& [k, c] : chunks)
    if (k == key) return &c;
  return nullptr;
}

bool Backrooms::is_queued(BrKey key) const { return std::find(queued.begin(), queued.end(), key) != queued.end(); }

// --- streaming ------------------------------------------------------------------------

void Backrooms::_stream(const std::vector<Actor*>& inside, Actor& lead) {
  // Levels with a fixed generator do not stream at all: they leave before anything is queued,
  // freed or moved.
  if (std::find(FIXED.begin(), FIXED.end(), L.gen.value_or("grid")) != FIXED.end()) return;
  const int r = std::max(0, L.radius);
  std::vector<BrKey> around;
  around.reserve(inside.size());
  for (const Actor* a : inside) {
    // The square around each player is 2r + 1 chunks wide, so r = 2 asks for 25 of them.
    // Overlapping squares of several players add a key once, thanks to the test against the loaded
    // and queued lists.
    const BrKey pk = key_of(a->feet());
    around.push_back(pk);
    for (int dx = -r; dx <= r; ++dx)
      for (int dz = -r; dz <= r; ++dz) {
        const BrKey k{pk.first + dx, pk.second + dz};
        if (!chunk(k) && !is_queued(k)) queued.push_back(k);
      }
  }

  // At most one job starts per call, which spreads the cost of the hand-over when a player enters
  // a new area.
  if (jobs < MAX_JOBS && !queued.empty()) {
    const BrKey lk = key_of(lead.feet());
    size_t best = 0;
    // A distance of -1 stands for none chosen yet. The chunk nearest to the lead goes first, and
    // on a tie the one queued earlier.
    int64_t best_d = -1;
    for (size_t i = 0; i < queued.size(); ++i) {
      const int64_t dx = queued[i].first - lk.first, dz = queued[i].second - lk.second;
      const int64_t d = dx * dx + dz * dz;
      if (best_d < 0 || d < best_d) best = i, best_d = d;
    }
    const BrKey key = queued[best];
    queued.erase(queued.begin() + std::ptrdiff_t(best));
    // A key whose job is still running is in neither list, so it can be queued a second time. This
    // test drops it if the chunk has arrived meanwhile, and _finish drops the later of two
    // results.
    if (!chunk(key)) {
      ++jobs;
      // The worker gets its own copies of the level and the epochs and a share in the light map,
      // so the main thread can change or replace its members while the job runs.
      auto level = std::make_shared<const BrLevel>(L);
      auto map = lmap;
      BrEpochs epochs = eps;
      // The generation is taken at submission; comparing it on return tells results of an earlier
      // generation from current ones.
      const int64_t gid = gen_id;
      // The worker fills this buffer and the hand-back empties it. Both closures hold a share, so
      // it outlives whichever ends first.
      auto out = std::make_shared<BrChunkData>();
      TaskPool& p = pool ? *pool : TaskPool::shared();
      std::shared_ptr<MainQueue> q = tree() ? tree()->shared_main_queue() : nullptr;
      // The hand-back runs only while this node lives (the queue checks the id).
      TaskRef t = p.submit([out, key, gid, level, map, epochs] { *out = _job(key, gid, level, map, epochs); }, q,
                           id(), [this, key, gid, out](bool failed) {
                             if (failed)
                               _failed(key, gid);
                             else
                               _finish(key, gid, std::move(*out));
                           });
      _tasks.push_back(std::move(t));
      _prune_tasks();
    }
  }

  // The index advances only when a chunk is kept, because an erase moves the next one into the
  // same slot.
  for (size_t i = 0; i < chunks.size();) {
    const BrKey k = chunks[i].first;
    // The pinned landmark chunk stays whatever the distance. Others are kept one chunk beyond the
    // loading radius, so stepping back and forth over a border does not rebuild them: with r = 2 a
    // chunk is built at distance 2 and freed at 4.
    bool near = k == PIN;
    for (const BrKey& pk : around)
      if (std::abs(k.first - pk.first) <= r + 1 && std::abs(k.second - pk.second) <= r + 1) near = true;
    if (near) {
      ++i;
      continue;
    }
    // The node and the physics bodies are released separately, as freeing one does not stand in
    // for the other here. NO_BODY marks a chunk that never had that body.
    if (Node3D* n = chunks[i].second.node.get()) n->queue_free();
    if (World3D* w = world(); w && chunks[i].second.body != NO_BODY)
      PhysicsWorld::of(*w).remove_body(chunks[i].second.body);
    if (World3D* w = world(); w && chunks[i].second.hbody != NO_BODY)
      PhysicsWorld::of(*w).remove_body(chunks[i].second.hbody);
    chunks.erase(chunks.begin() + std::ptrdiff_t(i));
    // On a shifting level each unloading raises the chunk's epoch. BrBuild::ep mixes it into the
    // hashes, so the chunk can come back with another layout.
    if (L.shift) {
      ++eps[k];
      _probe_dirty = true;
    }
  }
  // The probe holds its own copy of the epochs and must be rebuilt to match the new ones. The flag
  // makes this happen once, however many chunks were dropped above.
  if (_probe_dirty) {
    probe = std::make_unique<BrOut>(_probe_level, lmap, eps);
    _probe_dirty = false;
  }
  if (MeshInstance3D* w = water.get(); w && w->is_visible()) {
    const Vec3 f = lead.feet();
    Vec3 p = w->position();
    // The water follows the lead in steps of 16 rather than continuously: x = 25 gives round(1.56)
    // = 2, so 32.
    p.x = 16.0f * std::round(f.x / 16.0f);
    p.z = 16.0f * std::round(f.z / 16.0f);
    w->set_position(p);
  }
}

void Backrooms::_prune_tasks() {
  // Only finished handles go: a running task is waited for on leaving.
  if (_tasks.size() <= TASKS_KEPT) return;
  _tasks.erase(std::remove_if(_tasks.begin(), _tasks.end(), [](const TaskRef& t) { return !t || t->done(); }),
               _tasks.end());
}

// This reads its arguments and no member that the main thread may change, so _stream can run it on
// a worker while _build_now calls it directly.
BrChunkData Backrooms::_job(BrKey key, int64_t /*gid*/, std::shared_ptr<const BrLevel> level,
                            std::shared_ptr<const BrLightMap> map, BrEpochs epochs) {
  BrOut b(std::move(level), std::move(map), std::move(epochs));
  return key == PIN ? b.landmark() : b.gen(key);
}

void Backrooms::_finish(BrKey key, int64_t gid, BrChunkData data) {
  // The slot is given back before the checks, so a result that is thrown away still makes room for
  // another job.
  --jobs;
  if (gid != gen_id || chunk(key)) return;
  _make_chunk(key, std::move(data));
}

void Backrooms::_failed(BrKey key, int64_t gid) {
  --jobs;
  // A failed chunk goes back to the queue and is tried again, unless its generation is over or it
  // has been loaded or queued by other means.
  if (gid != gen_id || chunk(key) || is_queued(key)) return;
  queued.push_back(key);
}

// Builds on the calling thread, past the queue and the job count. If a job for the same key is
// already running, its result is dropped in _finish.
void Backrooms::_build_now(BrKey key) {
  if (chunk(key)) return;
  _make_chunk(key, _job(key, gen_id, std::make_shared<const BrLevel>(L), lmap, eps));
}

// Running jobs are not cancelled here and still count in jobs. What keeps their results out is a
// changed gen_id, so clearing the lists alone does not stop a late chunk.
void Backrooms::_free_chunks() {
  World3D* w = world();
  for (auto& [k, c] : chunks) {
    if (Node3D* n = c.node.get()) n->queue_free();
    if (w && c.body != NO_BODY) PhysicsWorld::of(*w).remove_body(c.body);
    if (w && c.hbody != NO_BODY) PhysicsWorld::of(*w).remove_body(c.hbody);
  }
  chunks.clear();
  queued.clear();
}

void Backrooms::_free_dyn() {
  for (BrDynCrate& c : _dyn)
    if (MeshInstance3D* n = c.node.get()) n->queue_free();
  _dyn.clear();
}

// --- assembly -------------------------------------------------------------------------

void Backrooms::_make_chunk(BrKey key, BrChunkData data) {
  BrLoadedChunk lc;
  Node3D* parent = _world_node();
  auto* node = parent->make_child<Node3D>("Chunk " + std::to_string(key.first) + "," + std::to_string(key.second));
  node->set_physics_interpolated(false);
  lc.node = node;
  const bool shadows = L.sun.has_value() || L.torch != "none";

  for (auto& [k, b] : data.surf) {
    auto m = mats.find(k);
    // A surface needs both vertices and a known material name; otherwise it is left out and the
    // rest of the chunk still appears.
    if (b.v.empty() || m == mats.end()) continue;
    MeshSurface s;
    // This is decided before the moves below, because the position list no longer has its size
    // afterwards. Coordinates that do not match the vertices one to one are left out.
    const bool uv = b.uv.size() == b.v.size();
    s.positions = std::move(b.v);
    s.normals = std::move(b.n);
    s.colors = std::move(b.c);
    s.indices = std::move(b.i);
    if (uv) s.uvs = std::move(b.uv);
    auto* mi = node->make_child<MeshInstance3D>(k, PrimitiveMesh::mesh(std::move(s)));
    mi->set_material_override(m->second);
    mi->set_layers(G::VL_BACKROOMS);
    mi->set_cast_shadows(shadows && !shadowless(k));
  }

  if (World3D* w = world()) {
    PhysicsWorld& pw = PhysicsWorld::of(*w);
    std::vector<BoxPart> parts;
    parts.reserve(data.shapes.size());
    for (const BrShape& sh : data.shapes) parts.push_back({sh.xf, sh.size});
    // All boxes of the chunk share one body. With no boxes it stays NO_BODY, and a fallen panel
    // may create it later in _lamps.
    if (!parts.empty()) lc.body = pw.add_boxes(parts, {}, G::L_WORLD, node->id());
    // The field is square, so the heights must number m * m, and one cell needs at least two
    // samples a side.
    if (!data.hmap.empty() && data.hmap.m >= 2 &&
        data.hmap.heights.size() == size_t(data.hmap.m) * size_t(data.hmap.m)) {
      HeightField f;
      f.width = f.depth = data.hmap.m;
      f.cell = 1.0f;
      // The origin is the corner, half the span from the centre: m = 17 at spacing 1 gives half =
      // 8, so a centre at x = 8 starts at 0.
      const float half = 0.5f * float(data.hmap.m - 1);
      f.origin = Vec3(data.hmap.centre.x - half, 0.0f, data.hmap.centre.z - half);
      f.heights = data.hmap.heights;
      lc.hbody = pw.add_height_field(f, G::L_WORLD, node->id());
    }
  }

  for (const auto& [k, list] : data.inst) {
    if (list.empty()) continue;
    // The key reads "mesh:material". The part before the colon picks the mesh and the part after
    // it the material; if either is unknown, the whole batch is skipped.
    const size_t colon = k.find(':');
    if (colon == std::string::npos) continue;
    auto mesh = meshes.find(std::string_view(k).substr(0, colon));
    auto mat = mats.find(std::string_view(k).substr(colon + 1));
    if (mesh == meshes.end() || mat == mats.end()) continue;
    auto* mm = node->make_child<MultiMeshInstance3D>(k);
    mm->set_mesh(mesh->second);
    // The count is set first, so that each index written in the loop below exists.
    mm->set_instance_count(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      mm->set_instance_transform(i, list[i].xf);
      mm->set_instance_color(i, list[i].col);
    }
    mm->set_material_override(mat->second);
    mm->set_layers(G::VL_BACKROOMS);
    mm->set_cast_shadows(false);
  }

  for (const BrLampDef& d : data.lamps) {
    BrLampState ls;
    auto* light = node->make_child<OmniLight3D>("Lamp");
    light->set_position(d.pos);
    LightData& ld = light->edit();
    ld.color = d.col;
    ld.energy = d.energy;
    ld.range = d.range;
    ld.cull_mask = G::VL_BACKROOMS;
    ld.shadow_enabled = false;
    ls.light = light;
    // Flickering lamps alone get a visible bulb, which _lamps shows and hides together with the
    // light. It is unshaded and three times the lamp colour, so it looks lit by itself.
    if (d.mode == "flicker") {
      auto bm = std::make_shared<SurfaceMaterial>();
      bm->unshaded = true;
      bm->albedo = Vec4(3.0f * d.col, 1.0f);
      auto* bulb = node->make_child<MeshInstance3D>("Bulb", PrimitiveMesh::mesh(PrimitiveMesh::box(d.ext)));
      bulb->set_position(d.pos);
      bulb->set_material_override(bm);
      bulb->set_layers(G::VL_BACKROOMS);
      bulb->set_cast_shadows(false);
      ls.bulb = bulb;
    }
    ls.mode = d.mode;
    ls.pos = d.pos;
    ls.ext = d.ext;
    ls.e = d.energy;
    // A random phase for each lamp keeps flickering lamps from blinking in step.
    ls.seed = _rand().randf_range(0.0f, 100.0f);
    lc.lamps.push_back(std::move(ls));
  }

  auto plain = mats.find("plain");
  for (const BrFallerDef& f : data.fallers) {
    BrFallerState fs;
    auto* panel = node->make_child<MeshInstance3D>("Faller", PrimitiveMesh::mesh(PrimitiveMesh::box(f.size)));
    // The panel hangs at the same height that _lamps uses as the top of the fall, so it does not
    // jump when it lets go.
    panel->set_position(f.pos + Vec3(0.0f, float(L.h) - 0.08f, 0.0f));
    if (plain != mats.end()) panel->set_material_override(plain->second);
    panel->set_layers(G::VL_BACKROOMS);
    fs.node = panel;
    fs.pos = f.pos;
    fs.size = f.size;
    fs.body = lc.body;
    lc.fallers.push_back(std::move(fs));
  }
  lc.exits = std::move(data.exits);
  chunks.emplace_back(key, std::move(lc));
}

// --- lamps and fallers ------------------------------------------------------------------

void Backrooms::_lamps(double dt, const std::vector<Actor*>& inside) {
  const double t = _now();
  const float top = float(L.h) - 0.08f;
  for (auto& [key, c] : chunks) {
    for (BrLampState& l : c.lamps) {
      bool on = true;
      if (l.mode == "flicker") {
        const double s = l.seed;
        // Three sines of different speed make an irregular rhythm, and the lamp is on while their
        // sum exceeds 0.1. With t = 0 and seed 0 the sum is 0, so the lamp is off.
        on = std::sin(1.3 * t + s) + 0.6 * std::sin(7.1 * t + 3.0 * s) + 0.3 * std::sin(23.0 * t + s) > 0.1;
      } else if (l.mode == "auto") {
        on = false;
        for (const Actor* a : inside) {
          const Vec3 d = a->feet() - l.pos;
          // An automatic lamp lights while anyone stands within its extent on x and z, with feet
          // from 4 below to 0.5 above it.
          if (std::abs(d.x) < l.ext.x && std::abs(d.z) < l.ext.z && d.y > -4.0f && d.y < 0.5f) on = true;
        }
      }
      l.on = on;
      if (OmniLight3D* n = l.light.get()) n->set_visible(on);
      if (MeshInstance3D* b = l.bulb.get()) b->set_visible(on);
    }
    for (BrFallerState& f : c.fallers) {
      // A panel goes from 0 (hanging) to 1 (falling) to 2 (landed) and never back. The distance
      // along x alone sets it off, whatever the z, and the fall itself begins on the next call.
      if (f.state == 0) {
        for (const Actor* a : inside) {
          if (std::abs(a->feet().x - f.pos.x) >= 11.0f) continue;
          if (f.state == 0) {
            f.state = 1;
            f.t = 0.0f;
          }
          SoundService::play_at("pop", f.pos + Vec3(0.0f, 2.0f, 0.0f), 0.0f, _rand().randf_range(0.8f, 1.1f), 40.0f);
        }
        continue;
      }
      if (f.state != 1) continue;
      f.t += float(dt);
      // The drop grows with the square of the time: from a top of 2.92 the panel needs about 0.36
      // seconds to reach the floor value of 0.1.
      const float y = std::max(0.1f, top - 9.8f * 2.2f * f.t * f.t);
      if (MeshInstance3D* n = f.node.get())
        n->set_transform(Transform(Basis::from_axis_angle(Vec3(0, 0, 1), 2.0f * f.t), f.pos + Vec3(0.0f, y, 0.0f)));
      // The limit lies just above the floor value of 0.1, so the clamped height passes the test in
      // spite of rounding.
      if (y > 0.11f) continue;
      // Setting the state here makes the sound, the collision box and the damage happen once.
      f.state = 2;
      if (MeshInstance3D* n = f.node.get())
        n->set_transform(Transform(Basis::from_axis_angle(Vec3(0, 0, 1), 0.2f), f.pos + Vec3(0.0f, y, 0.0f)));
      SoundService::play_at("crash", f.pos, 2.0f, _rand().randf_range(0.8f, 1.1f), 50.0f);
      if (World3D* w = world()) {
        // The box is 0.5 taller than the panel and raised by 0.3, so the wreck stands in the way.
        const BoxPart part{Transform(f.pos + Vec3(0.0f, 0.3f, 0.0f)), f.size + Vec3(0.0f, 0.5f, 0.0f)};
        PhysicsWorld& pw = PhysicsWorld::of(*w);
        // The wreck joins the chunk's own body, so it goes when the chunk is unloaded. A new body
        // must be stored in c.body, or the unloading would not find it.
        if (c.body == NO_BODY) c.body = pw.add_boxes({&part, 1}, {}, G::L_WORLD, c.node.id());
        else pw.add_box(c.body, part);
        f.body = c.body;
      }
      for (const Actor* a : inside)
        if (glm::distance(a->feet(), f.pos) <= 1.2f) hurt(0.2, "the ceiling came down on you");
    }
  }
}

Vec3 Backrooms::light_at(const Vec3& pos) const {
  // Without a probe everything is black. Otherwise the light is taken one unit above the position,
  // and 3% of it remains when power is 0.
  if (!probe) return Vec3(0.0f);
  const Vec4 c = probe->irr(pos + Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.5f, 0.0f));
  return Vec3(c) * (0.03f + 0.97f * power);
}

}  // namespace quorl
