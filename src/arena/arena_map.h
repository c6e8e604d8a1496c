// ArenaMap: one arena. When it enters the running world it builds the arena
// named by `map_id` from code (boxes and collision through its GeoBatch, the
// layout, lights, minimap data) and then serves the match with a few values:
// the spawn table, the playable bounds, the zones of the two sides and the
// one secret door. Made by the application shell (the backdrop, also the
// arena of offline and client matches) and by the in-process server host.
//
// It also gives the layouts their vocabulary: primitives and props that add
// their half-turn mirror image by default, keeping the arena symmetric under
// (x, y, z) -> (-x, y, -z), and the door, which is never mirrored.
//
// In the server role (the dedicated server, or the host's never-drawn world)
// only what the match needs is built: collision, spawns, zones, bounds and
// the door. No meshes, footprints, lights, materials or scenery.
#pragma once

#include "engine/core/value.h"
#include "engine/math/rng.h"
#include "engine/mesh/aabb.h"
#include "engine/mesh/image.h"
#include "engine/mesh/material.h"
#include "engine/mesh/shader_material.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/reflection_probe_3d.h"
#include "engine/scene/world_environment.h"

#include "arena/map_layouts.h"
#include "core/api/arena_api.h"
#include "core/shell/arena_factory.h"
#include "core/config/g.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class GeoBatch;

// Feet positions of both sides, eight each; spawn number = side * 8 + index.
using SpawnTable = std::array<std::vector<Vec3>, 2>;

struct ProbeBox {
  Vec3 center{0.0f};
  Vec3 size{0.0f};
};

class ArenaMap : public Node3D {
 public:
  // colours used by props, the door and the layouts
  static constexpr Vec4 C_CONCRETE{0.63f, 0.63f, 0.61f, 1.0f};
  static constexpr Vec4 C_CONCRETE_D{0.42f, 0.43f, 0.44f, 1.0f};
  static constexpr Vec4 C_ASPHALT{0.2f, 0.21f, 0.23f, 1.0f};
  static constexpr Vec4 C_NAVY{0.16f, 0.22f, 0.3f, 1.0f};
  static constexpr Vec4 C_STEEL{0.3f, 0.32f, 0.35f, 1.0f};
  static constexpr Vec4 C_WOOD{0.6f, 0.45f, 0.28f, 1.0f};
  static constexpr Vec4 C_WHITE{0.82f, 0.82f, 0.8f, 1.0f};
  static constexpr Vec4 C_YELLOW{0.95f, 0.72f, 0.1f, 1.0f};
  static constexpr Vec4 C_ORANGE{0.95f, 0.42f, 0.1f, 1.0f};
  static const std::array<Vec4, 7> CONTAINER_COLORS;

  // surface keys, in the order materials are made
  static const std::array<const char*, 9> SURFACE_KEYS;
  // keys that may get a high-detail material, in order
  static const std::array<const char*, 8> HD_MATS;

  static constexpr int SPAWNS_PER_SIDE = 8;
  static constexpr uint64_t SCENERY_SEED = 2025;

  // set-up: the creator sets the id (and the role) before the arena enters
  // the world. The server role defaults to the dedicated server's flag; a
  // match hosted from the menu passes true for its server world.
  explicit ArenaMap(std::string id = "freight", bool server_role = G::server_mode);
  ~ArenaMap() override;
  // How the shell makes arenas and reads them back (width, description).
  static ArenaFactory factory();

  void set_server_role(bool on) { _server_role = on; }
  bool server_role() const { return _server_role; }
  // Whether visual pieces (meshes, footprints, lights, scenery) are made.
  bool builds_visuals() const { return !_server_role; }

  // The whole start-up; runs once (entering the world calls it). Collision
  // goes to the PhysicsWorld of the arena's World3D, so the arena must sit
  // under one (in or outside a running tree).
  void build();
  // The same start-up with another layout in place of the one of `map_id`
  // (small arenas for tests and tools).
  void build_with(const std::function<void(ArenaMap&)>& layout);
  bool is_built() const { return _built; }

  // --- public values (final once built)
  std::string map_id = "freight";
  SpawnTable spawns;
  Aabb bounds{Vec3(-32.0f, 0.0f, -24.0f), Vec3(64.0f, 8.0f, 48.0f)};
  float zone_x = 18.0f;
  Vec3 secret_door_pos{22.5f, 1.1f, -23.7f};
  Value theme;  // sky, sun and fog look values (see default_theme)
  std::vector<ProbeBox> probe_boxes;
  // Minimap pixels (4 per metre over bounds); empty in the server role.
  ImageRef minimap_tex;

  static Value default_theme();

  // --- queries
  // 0 west of the neutral band, 1 east of it, -1 inside (edges included).
  // What a match reads of this arena; the zone test follows the arena while it lives.
  ArenaApi api() const;
  int zone_of(const Vec3& pos) const;
  // side * 8 + index of the spawn point equal to p, or -1.
  int spawn_number(const Vec3& p) const;
  // The point of a spawn number, or nullptr when out of range.
  const Vec3* spawn_point(int number) const;
  // The collision body made by the build (NO_BODY before).
  BodyId body() const { return _body; }

  // --- builder primitives (called by the layouts while the arena builds)
  void box(const Vec3& c, const Vec3& size, std::string_view mat, const Vec4& color, bool collide = true,
           bool sym = true);
  void ramp(const Vec3& a, const Vec3& b, float width, std::string_view mat, const Vec4& color, bool sym = true,
            bool rails = false);
  void blocker(const Vec3& c, const Vec3& size, bool sym = true);
  void room_light(const Vec3& pos, const Vec4& color, float energy, float range, bool sym = true);
  void set_spawns(const std::vector<Vec3>& pts);
  void secret_door(const Vec3& at, const Vec3& n);

  // The batcher's own pieces (no mirror unless asked). In the server role a
  // piece that does not collide is skipped.
  void add_box(const Vec3& c, const Vec3& size, std::string_view mat, const Vec4& color, bool collide = true,
               const Basis& basis = Basis(), bool sym = false);
  // axis 'x' or 'z'; every piece collides
  void wall(char axis, float fixed, float a0, float a1, float y0, float y1, float th, std::string_view mat,
            const Vec4& color, const WallOpenings& openings = {}, bool sym = false);

  // --- props (mirrored by default; sizes are for a prop along x)
  void _container(float cx, float cz, bool along_x, float length, float y0, const Vec4& color, bool sym = true,
                  bool collide = true);
  void _crate(const Vec3& c, const Vec3& s, bool sym = true, const Vec4& color = C_WOOD);
  void _barrier(float cx, float cz, bool along_x, float length = 3.0f, bool sym = true);
  void _lamp_post(float x, float z, const Vec3& toward, bool sym = true);

  // --- materials (data; the shaders come with the renderer)
  static std::shared_ptr<ShaderMaterial> surface_mat(const ImageRef& noise, const Value& p);
  static Image make_noise_tex();
  // Base material per surface key ("paint" shares "plain"'s object).
  const std::map<std::string, MaterialRef, std::less<>>& mats() const { return _mats; }
  const std::map<std::string, MaterialRef, std::less<>>& mats_hd() const { return _mats_hd; }
  void _apply_materials(bool hd);

  // --- quality and per-frame
  // Sun, room-light shadows and surface materials for the current level.
  void apply_quality();
  // Door-light flicker; the running time advances by dt.
  void update_door_light(double dt);

  // --- internals the layouts and tests read
  GeoBatch* geo() const { return _geo.get(); }
  Rng& rng() { return _rng; }
  const std::vector<NodeRef<OmniLight3D>>& room_lights() const { return _room_lights; }
  OmniLight3D* door_light() const { return _door_light.get(); }
  DirectionalLight3D* sun() const { return _sun.get(); }
  WorldEnvironment* world_environment() const { return _we.get(); }
  // One per probe box, made at the first update at ULTRA; shown only there.
  const std::vector<NodeRef<ReflectionProbe3D>>& probes() const { return _probes; }
  void set_door_light(OmniLight3D* light);
  // Makes an omni light under the arena (no shadow, every layer but the
  // exploration mode's).
  OmniLight3D* _omni(const Vec3& pos, const Vec4& color, float energy, float range);

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _process(double dt) override;

 private:
  void _run(const std::function<void(ArenaMap&)>* layout);
  BodyId _build_geometry();
  // Takes the collision body out of its world's physics (the arena is leaving).
  void _release_body();
  void _make_materials();
  bool _make_hd_materials();
  void _layout_freight();
  void _build_minimap();
  void _build_environment();
  void _make_probes();

  bool _server_role = false;
  bool _built = false;
  Rng _rng;
  std::unique_ptr<GeoBatch> _geo;
  BodyId _body = NO_BODY;
  NodeId _body_world = NO_NODE;  // the World3D whose physics holds _body
  ImageRef _noise;
  std::map<std::string, MaterialRef, std::less<>> _mats;
  std::map<std::string, MaterialRef, std::less<>> _mats_hd;
  std::vector<NodeRef<OmniLight3D>> _room_lights;
  NodeRef<OmniLight3D> _door_light;
  NodeRef<DirectionalLight3D> _sun;
  NodeRef<WorldEnvironment> _we;
  std::vector<NodeRef<ReflectionProbe3D>> _probes;
  bool _probes_made = false;
  double _time = 0.0;
};

}  // namespace quorl
