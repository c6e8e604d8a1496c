/*
 * Builds one arena: collision boxes and, where visuals are wanted, meshes, materials, lights, sky
 * and a minimap image. Building happens once, on the first entry to a world or through an earlier
 * direct call. A layout feeds boxes through the builder methods into one shared batch, which then
 * becomes scene instances and a physics body. That body is dropped and made again as the arena
 * leaves and enters worlds. Quality can be applied again at any later time and changes lights,
 * environment and material overrides in place, with no new geometry. Many builder methods can add
 * a second copy, turned half way round the vertical axis.
 */
#include "arena/arena_map.h"

#include "arena/geo_batch.h"
#include "arena/gfx.h"
#include "engine/core/convert.h"
#include "engine/mesh/simplex_noise.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/reflection_probe_3d.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"

#include <algorithm>
#include <cmath>

namespace quorl {

const std::array<Vec4, 7> ArenaMap::CONTAINER_COLORS = {
    Vec4(0.62f, 0.2f, 0.14f, 1.0f), Vec4(0.12f, 0.42f, 0.48f, 1.0f), Vec4(0.78f, 0.58f, 0.12f, 1.0f),
    Vec4(0.22f, 0.32f, 0.5f, 1.0f), Vec4(0.3f, 0.45f, 0.25f, 1.0f),  Vec4(0.55f, 0.55f, 0.56f, 1.0f),
    Vec4(0.7f, 0.36f, 0.12f, 1.0f)};

const std::array<const char*, 9> ArenaMap::SURFACE_KEYS = {"asphalt", "concrete", "metal", "plain", "paint",
                                                           "wood",    "dirt",     "floor", "glow"};
// The surface keys without "glow": hd_rows() has no row for it either, so glowing boxes keep the
// plain glow shader when high detail is on.
const std::array<const char*, 8> ArenaMap::HD_MATS = {"asphalt", "concrete", "metal", "plain",
                                                      "paint",   "wood",     "dirt",  "floor"};

namespace {

// The half turn about the vertical axis through the origin.
Vec3 mirror(const Vec3& p) { return {-p.x, p.y, -p.z}; }

// Truncates toward zero; NaN gives 0 and huge values saturate.
int saturating_int(float v) { return real_to_int<int>(static_cast<double>(v)); }

}  // namespace

// Builds nothing yet, so the caller can still replace theme before build() or the first
// _enter_tree() reads it.
ArenaMap::ArenaMap(std::string id, bool server_role)
    : Node3D("ArenaMap"), map_id(std::move(id)), theme(default_theme()), _server_role(server_role) {}

// Callers hold the arena as a plain Node3D, so the queries cast back to ArenaMap. A node of
// another type gets a width of 64 and an empty ArenaApi.
ArenaFactory ArenaMap::factory() {
  ArenaFactory f;
  f.make = [](const std::string& id) -> std::unique_ptr<Node3D> { return std::make_unique<ArenaMap>(id); };
  f.width_x = [](const Node3D& n) {
    const auto* a = dynamic_cast<const ArenaMap*>(&n);
    return a ? a->bounds.size.x : 64.0f;
  };
  f.describe = [](const Node3D& n) {
    const auto* a = dynamic_cast<const ArenaMap*>(&n);
    return a ? a->api() : ArenaApi{};
  };
  return f;
}

// Covers an arena destroyed while it still has a body; after _exit_tree() the id is already
// NO_BODY and this does nothing.
ArenaMap::~ArenaMap() { _release_body(); }

// sun_rot is in degrees and is turned into radians when the sun is made. sun_mul scales the sun
// energy that apply_quality() picks, so 1.0 leaves it at 2.6 on ultra and 1.7 below.
Value ArenaMap::default_theme() {
  return Value::map({{"sun_rot", Vec3(-37.0f, -128.0f, 0.0f)},
                     {"sun_col", Vec3(1.0f, 0.92f, 0.8f)},
                     {"sun_mul", 1.0},
                     {"sky_top", Vec3(0.16f, 0.33f, 0.6f)},
                     {"sky_hor", Vec3(0.9f, 0.74f, 0.58f)},
                     {"fog_col", Vec3(0.82f, 0.72f, 0.62f)},
                     {"turbidity", 9.0}});
}

// --- start-up ----------------------------------------------------------------

void ArenaMap::_enter_tree() {
  if (!_built) {
    build();
    return;
  }
  // Back in a world after leaving one: collide again.
  World3D* w = world();
  // Relies on the batch still holding its shapes after the build, so the layout need not run
  // again. The NO_BODY test keeps a second body from being added over one that exists.
  if (_body == NO_BODY && w && _geo && !_geo->shapes.empty()) {
    _body = PhysicsWorld::of(*w).add_boxes(_geo->shapes, Transform(), G::L_WORLD, id());
    _body_world = w->id();
  }
}

void ArenaMap::_exit_tree() { _release_body(); }

// The world is remembered by id, not by pointer, because it may be gone before the arena is. The
// lookup then finds nothing and only the two fields are reset. The reset also makes a repeated
// call do nothing and tells _enter_tree() that a new body is needed.
void ArenaMap::_release_body() {
  if (_body == NO_BODY) return;
  if (auto* w = dynamic_cast<World3D*>(Node::from_id(_body_world))) {
    if (PhysicsWorld* pw = PhysicsWorld::find(w)) pw->remove_body(_body);
  }
  _body = NO_BODY;
  _body_world = NO_NODE;
}

void ArenaMap::build() { _run(nullptr); }

void ArenaMap::build_with(const std::function<void(ArenaMap&)>& layout) { _run(&layout); }

void ArenaMap::_run(const std::function<void(ArenaMap&)>* layout) {
  if (_built) return;
  // Set before any work, so a layout that calls build() again returns at once. A later
  // build_with() is ignored too, even if it brings a different layout.
  _built = true;
  // The fixed seed makes a layout's random draws repeat from build to build, as long as the order
  // of the draws stays the same. Adding a draw in the middle shifts the ones after it.
  _rng.set_seed(SCENERY_SEED);
  if (builds_visuals()) _make_materials();
  // The batch must exist before the layout runs: add_box(), wall() and blocker() silently drop
  // their input while _geo is null.
  _geo = std::make_unique<GeoBatch>(!G::mobile, builds_visuals());
  // Applies to a custom layout as well. An unknown id is replaced for good, so api() reports
  // "freight" afterwards.
  if (!G::is_map(map_id)) map_id = "freight";
  if (layout && *layout) {
    (*layout)(*this);
  } else if (map_id == "freight") {
    _layout_freight();
  } else {
    MapLayouts::build(*this, map_id);
  }
  _body = _build_geometry();
  if (builds_visuals()) {
    _build_minimap();
    _build_environment();
    // Has to come last: it returns early until _build_environment() has made the sun and
    // environment nodes, and it sets material overrides on the instances of the finished batch.
    apply_quality();
  }
}

void ArenaMap::_layout_freight() { MapLayouts::_freight(*this); }

BodyId ArenaMap::_build_geometry() {
  // The server keeps no footprints: nothing there draws a minimap.
  if (!builds_visuals()) _geo->minimap.clear();
  World3D* w = world();
  // Stored with the body because _release_body() needs both; without the world id it could not
  // find the PhysicsWorld to remove the body from.
  _body_world = w ? w->id() : NO_NODE;
  return _geo->build(this, _mats);
}

void ArenaMap::_build_minimap() {
  constexpr float PX = 4.0f;  // pixels per metre
  const int w = saturating_int(bounds.size.x * PX);
  const int h = saturating_int(bounds.size.z * PX);
  auto img = std::make_shared<Image>(w, h, Image::Format::RGBA8);
  // Bounds without area give an empty image. It is still stored, so minimap_tex is not left null.
  if (img->is_empty()) {
    minimap_tex = img;
    return;
  }
  img->fill(Vec4(0.07f, 0.09f, 0.11f, 0.86f));
  const Vec4 tall(0.62f, 0.68f, 0.74f, 0.95f);
  const Vec4 low(0.34f, 0.39f, 0.44f, 0.95f);
  for (const GeoBatch::Footprint& f : _geo->minimap) {
    // Only what stands between knee and head height shows.
    if (f.top < 0.45f || f.bottom > 2.0f || f.size_x > 70.0f) continue;
    // Footprints carry their low corner, taken here relative to the corner of the bounds. With
    // bounds starting at x = -32, an edge at x = -10 is 22 m in and lands on pixel 88. World +z
    // runs down the image.
    const int left = saturating_int((f.x - bounds.position.x) * PX);
    const int top = saturating_int((f.z - bounds.position.z) * PX);
    // A wall 0.1 m thick is 0.4 pixels and would truncate to 0, so at least one pixel is drawn.
    const int pw = std::max(saturating_int(f.size_x * PX), 1);
    const int ph = std::max(saturating_int(f.size_z * PX), 1);
    img->fill_rect(left, top, pw, ph, f.top > 1.4f ? tall : low);
  }
  minimap_tex = img;
}

// --- queries -----------------------------------------------------------------

int ArenaMap::zone_of(const Vec3& pos) const {
  // The strip from -zone_x to zone_x, both ends included, belongs to neither side and gives -1.
  if (pos.x < -zone_x) return 0;
  if (pos.x > zone_x) return 1;
  return -1;
}

// Side 0 takes the numbers from 0 and side 1 those from SPAWNS_PER_SIDE, so a list must not be
// longer than that or the two ranges overlap. The point has to compare equal to a stored one; pass
// a spawn itself, not an actor's current position. Of duplicates, the first one wins.
int ArenaMap::spawn_number(const Vec3& p) const {
  for (int side = 0; side < 2; ++side) {
    const auto& list = spawns[static_cast<size_t>(side)];
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == p) return side * SPAWNS_PER_SIDE + static_cast<int>(i);
  }
  return -1;
}

// Reverses spawn_number(): SPAWNS_PER_SIDE + 2 is side 1, index 2. The -1 for "not found" gives
// null, and so does a number past the end of a short list. The pointer leads into spawns, so do
// not keep it across a set_spawns() call.
const Vec3* ArenaMap::spawn_point(int number) const {
  if (number < 0) return nullptr;
  const int side = number / SPAWNS_PER_SIDE;
  const int index = number % SPAWNS_PER_SIDE;
  if (side > 1) return nullptr;
  const auto& list = spawns[static_cast<size_t>(side)];
  return static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

// --- builder primitives ----------------------------------------------------------

void ArenaMap::add_box(const Vec3& c, const Vec3& size, std::string_view mat, const Vec4& color, bool collide,
                       const Basis& basis, bool sym) {
  // A box that does not collide is decoration only, so it is skipped where nothing is drawn.
  if (!_geo || (!collide && !builds_visuals())) return;
  _geo->add_box(c, size, mat, color, collide, basis, sym);
}

void ArenaMap::wall(char axis, float fixed, float a0, float a1, float y0, float y1, float th, std::string_view mat,
                    const Vec4& color, const WallOpenings& openings, bool sym) {
  if (!_geo) return;
  std::vector<GeoBatch::Opening> ops;
  ops.reserve(openings.size());
  for (const WallOpening& o : openings) ops.push_back({o.from, o.to, o.bottom, o.top});
  _geo->wall(axis, fixed, a0, a1, y0, y1, th, mat, color, ops, sym);
}

void ArenaMap::box(const Vec3& c, const Vec3& size, std::string_view mat, const Vec4& color, bool collide, bool sym) {
  add_box(c, size, mat, color, collide, Basis(), sym);
}

// Lays a sloped slab whose top face runs through a and b, the centres of its two ends. From (0, 0,
// 0) to (4, 3, 0) the run is 4, the angle atan2(3, 4) or about 0.64 rad, and the length 5 + 0.12.
// The slope follows one axis only: the smaller horizontal offset shifts the middle but does not
// turn the slab.
void ArenaMap::ramp(const Vec3& a, const Vec3& b, float width, std::string_view mat, const Vec4& color, bool sym,
                    bool rails) {
  const Vec3 d = b - a;
  // Equal extents run along z.
  const bool along_x = std::fabs(d.x) > std::fabs(d.z);
  const float run = along_x ? std::fabs(d.x) : std::fabs(d.z);
  const float angle = std::atan2(d.y, run);
  // The extra 0.12 lets the slab reach 0.06 past each end, so it overlaps what it joins instead of
  // leaving a gap.
  const float length = std::sqrt(run * run + d.y * d.y) + 0.12f;
  Basis rot;
  Vec3 size;
  Vec3 across;
  if (along_x) {
    const float s = d.x < 0.0f ? -1.0f : 1.0f;
    rot = Basis::from_axis_angle(Vec3(0.0f, 0.0f, 1.0f), angle * s);
    size = Vec3(length, 0.2f, width);
    across = Vec3(0.0f, 0.0f, 1.0f);
  } else {
    const float s = d.z < 0.0f ? -1.0f : 1.0f;
    // The sign is opposite to the x case because a positive turn about +x lowers the +z end, while
    // a positive turn about +z raises the +x end.
    rot = Basis::from_axis_angle(Vec3(1.0f, 0.0f, 0.0f), -angle * s);
    size = Vec3(width, 0.2f, length);
    across = Vec3(1.0f, 0.0f, 0.0f);
  }
  const Vec3 mid = (a + b) * 0.5f;
  const Vec3 up = rot.y();
  // Moved down by half the 0.2 thickness along the slab's own up axis, which puts the walking
  // surface, not the middle of the slab, on the line from a to b.
  add_box(mid - up * 0.1f, size, mat, color, true, rot, sym);
  if (!rails) return;
  const Vec3 rail_size = along_x ? Vec3(length, 0.9f, 0.06f) : Vec3(0.06f, 0.9f, length);
  for (float side : {-1.0f, 1.0f}) {
    // The 0.03 is half the rail's thickness, so its outer face ends flush with the ramp edge. Half
    // the rail's height along the tilted up axis stands it on the walking surface.
    const Vec3 c = mid + across * (side * (width / 2.0f - 0.03f)) + up * 0.45f;
    add_box(c, rail_size, "plain", C_YELLOW, true, rot, sym);
  }
}

// Adds collision without a mesh, for visual and non-visual builds alike.
void ArenaMap::blocker(const Vec3& c, const Vec3& size, bool sym) {
  if (!_geo) return;
  _geo->add_shape(Transform(Basis(), c), size);
  // Turning the centre is not enough for the copy; the basis gets the same half turn so the pair
  // matches as a whole.
  if (sym) _geo->add_shape(Transform(Basis::from_axis_angle(Vec3(0.0f, 1.0f, 0.0f), PI), mirror(c)), size);
}

void ArenaMap::room_light(const Vec3& pos, const Vec4& color, float energy, float range, bool sym) {
  if (!builds_visuals()) return;
  // Kept in _room_lights so that apply_quality() can switch shadows and light size on these later.
  if (OmniLight3D* l = _omni(pos, color, energy, range)) _room_lights.emplace_back(l);
  if (!sym) return;
  if (OmniLight3D* l = _omni(mirror(pos), color, energy, range)) _room_lights.emplace_back(l);
}

// Index i on side 1 is the turned counterpart of index i on side 0: (10, 0, 4) gives (-10, 0, -4).
void ArenaMap::set_spawns(const std::vector<Vec3>& pts) {
  spawns[0] = pts;
  spawns[1].clear();
  spawns[1].reserve(pts.size());
  for (const Vec3& p : pts) spawns[1].push_back(mirror(p));
}

// n is the direction the door faces and must be a horizontal unit vector along x or z, since the
// sizes are built from its absolute parts. The parts pass sym as false, so the door has no
// counterpart on the other side.
void ArenaMap::secret_door(const Vec3& at, const Vec3& n) {
  // For n = (0, 0, -1), along is (1, 0, 0) and thin is (0, 0, 1). The absolute values keep box
  // sizes positive whichever way the door faces.
  const Vec3 along(std::fabs(n.z), 0.0f, std::fabs(n.x));
  const Vec3 thin(std::fabs(n.x), 0.0f, std::fabs(n.z));
  // Half the panel's 0.08 thickness, so its front face lies exactly in the plane through at.
  const Vec3 w = at - n * 0.04f;
  // (along, height, thin) sizes turned into world axes.
  auto sz = [&](float a, float h, float t) { return along * a + Vec3(0.0f, h, 0.0f) + thin * t; };
  const Basis id;
  add_box(w + Vec3(0.0f, 1.1f, 0.0f), sz(1.0f, 2.2f, 0.08f), "plain", {0.78f, 0.74f, 0.55f, 1.0f}, true, id, false);
  add_box(w + Vec3(0.0f, 2.25f, 0.0f), sz(1.2f, 0.1f, 0.1f), "plain", C_CONCRETE_D, false, id, false);
  for (float s : {-1.0f, 1.0f})
    add_box(w + along * (0.55f * s) + Vec3(0.0f, 1.1f, 0.0f), sz(0.1f, 2.3f, 0.1f), "plain", C_CONCRETE_D, false, id,
            false);
  add_box(w + along * 0.4f + n * 0.06f + Vec3(0.0f, 1.05f, 0.0f), sz(0.05f, 0.14f, 0.06f), "plain",
          {0.7f, 0.6f, 0.3f, 1.0f}, false, id, false);
  add_box(at + n * 0.02f + Vec3(0.0f, 0.02f, 0.0f), sz(0.94f, 0.035f, 0.04f), "glow", {1.0f, 0.82f, 0.3f, 1.0f}, false,
          id, false);
  // Halfway up the panel and 0.2 in front of it, not inside the wall.
  secret_door_pos = at + Vec3(0.0f, 1.1f, 0.0f) + n * 0.2f;
  set_door_light(_omni(at + n * 0.5f + Vec3(0.0f, 0.35f, 0.0f), {1.0f, 0.8f, 0.3f, 1.0f}, 0.9f, 2.8f));
}

// --- props ---------------------------------------------------------------------

void ArenaMap::_container(float cx, float cz, bool along_x, float length, float y0, const Vec4& color, bool sym,
                          bool collide) {
  const Vec3 c(cx, y0 + 1.3f, cz);
  auto sz = [&](float l, float h, float w) { return MapLayouts::_sz(l, h, w, along_x); };
  add_box(c, sz(length, 2.6f, 2.44f), "metal", color, collide, Basis(), sym);
  // The trim below has no collision, so only the main box counts for physics.
  if (!builds_visuals()) return;
  const Vec4 dark(color.r * 0.55f, color.g * 0.55f, color.b * 0.55f, color.a);
  for (float y : {y0 + 0.07f, y0 + 2.6f - 0.07f})
    add_box({cx, y, cz}, sz(length + 0.06f, 0.14f, 2.5f), "plain", dark, false, Basis(), sym);
  // Puts the corner posts 0.06 inside the edges; at 0.18 wide they stick out 0.03 past the body.
  // For a length of 6 they end at 3.03, the same as the top and bottom frames at half of 6.06.
  const float dl = length / 2.0f - 0.06f;
  const float dw = 2.44f / 2.0f - 0.06f;
  for (float sl : {-1.0f, 1.0f}) {
    for (float sw : {-1.0f, 1.0f}) {
      const Vec3 p = along_x ? Vec3(cx + sl * dl, c.y, cz + sw * dw) : Vec3(cx + sw * dw, c.y, cz + sl * dl);
      add_box(p, {0.18f, 2.6f, 0.18f}, "plain", dark, false, Basis(), sym);
    }
  }
}

void ArenaMap::_crate(const Vec3& c, const Vec3& s, bool sym, const Vec4& color) {
  add_box(c, s, "wood", color, true, Basis(), sym);
}

void ArenaMap::_barrier(float cx, float cz, bool along_x, float length, bool sym) {
  auto sz = [&](float l, float h, float w) { return MapLayouts::_sz(l, h, w, along_x); };
  add_box({cx, 0.2f, cz}, sz(length, 0.4f, 0.62f), "concrete", C_CONCRETE, true, Basis(), sym);
  add_box({cx, 0.7f, cz}, sz(length, 0.6f, 0.34f), "concrete", C_CONCRETE, true, Basis(), sym);
  add_box({cx, 0.82f, cz}, sz(0.9f * length, 0.12f, 0.36f), "plain", C_ORANGE, false, Basis(), sym);
}

void ArenaMap::_lamp_post(float x, float z, const Vec3& toward, bool sym) {
  add_box({x, 3.6f, z}, {0.22f, 7.2f, 0.22f}, "plain", C_STEEL, true, Basis(), sym);
  // toward should be a unit vector along x or z: (1, 0, 0) gives an arm 1.74 long and 0.14 thick.
  // The arm box is not rotated, so a diagonal would come out as a wide plate.
  const Vec3 arm_size(0.14f + std::fabs(toward.x) * 1.6f, 0.14f, 0.14f + std::fabs(toward.z) * 1.6f);
  add_box(Vec3(x, 7.1f, z) + toward * 0.8f, arm_size, "plain", C_STEEL, false, Basis(), sym);
  add_box(Vec3(x, 6.98f, z) + toward * 1.5f, {0.5f, 0.1f, 0.5f}, "glow", {1.0f, 0.9f, 0.7f, 1.0f}, false, Basis(),
          sym);
}

// --- materials -------------------------------------------------------------------

std::shared_ptr<ShaderMaterial> ArenaMap::surface_mat(const ImageRef& noise, const Value& p) {
  auto m = std::make_shared<ShaderMaterial>("shaders/surface");
  m->set_texture("noise_tex", noise);
  for (const auto& [k, v] : p.as_map()) m->set_param(k, v);
  return m;
}

Image ArenaMap::make_noise_tex() {
  constexpr int N = 128;
  SimplexNoise src(7);
  src.frequency = 1.0f;
  src.octaves = 4;
  Image img(N, N, Image::Format::L8);
  // a and b run once around the circle across the image, so it tiles.
  for (int y = 0; y < N; ++y) {
    const double b = static_cast<double>(y) / N * 2.0 * M_PI;
    for (int x = 0; x < N; ++x) {
      const double a = static_cast<double>(x) / N * 2.0 * M_PI;
      // The two samples read different parts of the noise, and mixing a and b in each keeps rows
      // and columns from repeating one simple pattern.
      const float v = src.get3(std::cos(a) * 0.9 + std::sin(b) * 0.4, std::sin(a) * 0.9 + std::cos(b) * 0.4,
                               std::sin(b) * 0.9 + std::cos(a) * 0.3);
      const float w = src.get3(std::cos(b) * 0.9 + 5.0, std::sin(b) * 0.9 + std::sin(a) * 0.5, std::cos(a) * 0.5 + 3.0);
      // The weights add up to 1.2, so strong peaks are clipped for more contrast: v = w = 1 gives
      // 1.1 and is cut to 1.
      const float px = clampf(0.5f + 0.5f * (0.6f * v + 0.6f * w), 0.0f, 1.0f);
      img.set_pixel(x, y, Vec4(px, px, px, 1.0f));
    }
  }
  img.mipmaps = true;
  return img;
}

void ArenaMap::_make_materials() {
  _noise = std::make_shared<const Image>(make_noise_tex());
  _mats["asphalt"] = surface_mat(_noise, Value::map({{"tex_scale", 0.13}, {"grime", 0.55}, {"rough", 0.95},
                                                     {"contact", 0.0}}));
  _mats["concrete"] = surface_mat(_noise, Value::map({{"tex_scale", 0.2}, {"grime", 0.4}, {"rough", 0.9},
                                                      {"panel", 0.7}, {"panel_size", 2.4}}));
  _mats["metal"] = surface_mat(_noise, Value::map({{"tex_scale", 0.3}, {"grime", 0.35}, {"rough", 0.55},
                                                   {"metal", 0.25}, {"ribs", 1.0}, {"rib_freq", 3.6}}));
  _mats["plain"] = surface_mat(_noise, Value::map({{"tex_scale", 0.3}, {"grime", 0.22}, {"rough", 0.7},
                                                   {"contact", 0.15}}));
  // The same material object under two keys, so a parameter changed on one shows on both.
  _mats["paint"] = _mats["plain"];
  _mats["wood"] = surface_mat(_noise, Value::map({{"tex_scale", 0.6}, {"grime", 0.5}, {"rough", 0.85},
                                                  {"panel", 0.9}, {"panel_size", 0.6}}));
  _mats["dirt"] = surface_mat(_noise, Value::map({{"tex_scale", 0.16}, {"grime", 0.75}, {"rough", 1.0},
                                                  {"contact", 0.0}}));
  _mats["floor"] = surface_mat(_noise, Value::map({{"tex_scale", 0.1}, {"grime", 0.3}, {"rough", 0.5},
                                                   {"contact", 0.0}, {"panel", 0.5}, {"panel_size", 3.0}}));
  auto glow = std::make_shared<ShaderMaterial>("shaders/glow");
  glow->set_param("energy", 2.6);
  _mats["glow"] = glow;
}

}  // namespace quorl

namespace quorl {

// --- high-detail materials and the live swap ----------------------------------------

namespace {

// One high-detail surface. The extra entries go to the shader by name after tile and detail_ref,
// so an entry with either name would replace that value.
struct HdRow {
  const char* key;
  double tile;
  double ref;
  Value::Map extra;
};

const std::vector<HdRow>& hd_rows() {
  static const std::vector<HdRow> rows = {
      {"asphalt", 4.0, 0.066,
       {{"stochastic", 1.0}, {"bevel", 0.0}, {"grime", 0.0}, {"puddles", 1.0}, {"macro", 0.4}}},
      {"concrete", 2.4, 0.296,
       {{"bevel", 0.016}, {"edge_wear", 0.5}, {"wear_color", Vec3(0.55f, 0.54f, 0.52f)}, {"grime", 0.75},
        {"streaks", 0.9}, {"dust_top", 0.5}, {"macro", 0.3}}},
      {"metal", 2.224, 0.239,
       {{"bevel", 0.012}, {"edge_wear", 1.0}, {"wear_color", Vec3(0.36f, 0.17f, 0.08f)}, {"grime", 0.7},
        {"streaks", 0.7}, {"dust_top", 0.9}, {"macro", 0.25}}},
      {"plain", 2.0, 0.25,
       {{"bevel", 0.008}, {"edge_wear", 0.6}, {"wear_color", Vec3(0.5f, 0.5f, 0.52f)}, {"wear_metal", 0.85},
        {"grime", 0.5}, {"streaks", 0.35}, {"dust_top", 0.6}, {"macro", 0.18}}},
      {"paint", 2.0, 0.572, {{"bevel", 0.0}, {"grime", 0.0}, {"puddles", 1.0}, {"macro", 0.3}}},
      {"wood", 1.2, 0.3, {{"bevel", 0.007}, {"grime", 0.45}, {"dust_top", 0.6}, {"macro", 0.15}}},
      {"dirt", 4.0, 0.19, {{"stochastic", 1.0}, {"bevel", 0.0}, {"grime", 0.0}, {"macro", 0.45}}},
      {"floor", 3.0, 0.22, {{"stochastic", 0.6}, {"bevel", 0.0}, {"grime", 0.0}, {"macro", 0.25}}},
  };
  return rows;
}

}  // namespace

bool ArenaMap::_make_hd_materials() {
  ImageRef macro = Gfx::load_tex("ultra/tex/macro.webp");
  if (!macro) return false;  // a later request tries again
  for (const HdRow& row : hd_rows()) {
    const std::string k = row.key;
    ImageRef albedo = Gfx::load_tex("ultra/tex/" + k + "_albedo.webp");
    ImageRef normal = Gfx::load_tex("ultra/tex/" + k + "_normal.webp");
    ImageRef orm = Gfx::load_tex("ultra/tex/" + k + "_orm.webp");
    // All three images are needed. A row that lacks one is skipped, and its boxes stay on their
    // basic material.
    if (!albedo || !normal || !orm) continue;
    auto m = std::make_shared<ShaderMaterial>("shaders/surface_hd");
    m->set_texture("albedo_tex", albedo);
    m->set_texture("normal_tex", normal);
    m->set_texture("orm_tex", orm);
    m->set_texture("macro_tex", macro);
    m->set_param("tile", Value::array({row.tile, row.tile}));
    m->set_param("detail_ref", row.ref);
    for (const auto& [name, v] : row.extra) m->set_param(name, v);
    _mats_hd[k] = m;
  }
  return true;
}

// Swaps looks through the override alone, so the material set at build time stays underneath and
// comes back when the override is cleared.
void ArenaMap::_apply_materials(bool hd) {
  if (!_geo) return;
  // Loaded on the first high-detail request, then reused. One loaded row is enough to stop further
  // attempts.
  if (hd && _mats_hd.empty()) _make_hd_materials();
  for (const auto& inst : _geo->instances) {
    MeshInstance3D* mi = inst.mesh.get();
    if (!mi) continue;
    // Stays null when high detail is off or the key has no such material, which clears an earlier
    // override.
    MaterialRef over;
    if (hd) {
      auto it = _mats_hd.find(inst.key);
      if (it != _mats_hd.end()) over = it->second;
    }
    if (mi->material_override() != over) mi->set_material_override(over);
  }
}

// --- lights ------------------------------------------------------------------------

namespace {

// Every render layer but the exploration mode's, which lights itself.
constexpr uint32_t ARENA_LIGHT_MASK = GeometryInstance3D::LAYER_MASK_ALL & ~G::VL_BACKROOMS;

}  // namespace

// Starts without shadows, and the door light keeps that state because it is not in _room_lights.
// Gives null where no visuals are built, so callers must check.
OmniLight3D* ArenaMap::_omni(const Vec3& pos, const Vec4& color, float energy, float range) {
  if (!builds_visuals()) return nullptr;
  auto* l = make_child<OmniLight3D>("Omni");
  l->set_position(pos);
  LightData& d = l->edit();
  d.color = Vec3(color);
  d.energy = energy;
  d.range = range;
  d.attenuation = 1.2f;
  d.shadow_enabled = false;
  d.cull_mask = ARENA_LIGHT_MASK;
  return l;
}

void ArenaMap::set_door_light(OmniLight3D* light) { _door_light = light; }

void ArenaMap::update_door_light(double dt) {
  OmniLight3D* l = _door_light.get();
  if (!l) return;
  _time += dt;
  const double t = _time;
  // Two sines of unlike speed make an uneven flicker between 0.5 and 1.0, so the energy moves
  // between 0.45 and 0.9. The drop below takes it to 0.135.
  double f = 0.75 + 0.25 * std::sin(37.0 * t) * std::sin(5.3 * t);
  if (std::fmod(t, 7.3) < 0.12) f = 0.15;  // a short drop about every 7.3 s
  l->edit().energy = static_cast<float>(0.9 * f);
}

void ArenaMap::_process(double dt) { update_door_light(dt); }

// --- environment, sun and quality ------------------------------------------------------

void ArenaMap::_build_environment() {
  // Sets what does not depend on the quality level, together with starting values for some that
  // do; apply_quality() then decides which effects are on. Tuning a value here has no effect if
  // that method writes it too.
  auto* we = make_child<WorldEnvironment>("WorldEnvironment");
  _we = we;
  Environment& e = we->edit_environment();
  e.background = Environment::Background::SKY;
  e.sky.radiance_size = 128;
  auto& ps = e.sky.procedural;
  ps.top_color = theme.get("sky_top").as_vec3();
  ps.horizon_color = theme.get("sky_hor").as_vec3();
  ps.curve = 0.12f;
  ps.ground_bottom_color = Vec3(0.08f, 0.09f, 0.1f);
  ps.ground_horizon_color = Vec3(0.72f, 0.62f, 0.52f);
  ps.sun_angle_max = 10.0f;
  ps.sun_curve = 0.08f;
  auto& phys = e.sky.physical;
  phys.rayleigh_coefficient = 1.6f;
  phys.rayleigh_color = Vec3(0.3f, 0.405f, 0.6f);
  phys.mie_coefficient = 0.008f;
  phys.mie_eccentricity = 0.82f;
  phys.mie_color = Vec3(0.78f, 0.74f, 0.7f);
  phys.turbidity = static_cast<float>(theme.get("turbidity").as_float(9.0));
  phys.sun_disk_scale = 1.2f;
  phys.ground_color = Vec3(0.16f, 0.14f, 0.12f);
  phys.energy_multiplier = 1.35f;
  phys.use_debanding = true;
  e.ambient.source = Environment::AmbientSource::SKY;
  e.ambient.color = Vec3(0.8f, 0.76f, 0.72f);
  e.reflection_source = Environment::ReflectionSource::SKY;
  e.tonemap.white = 5.0f;
  e.fog.enabled = true;
  e.fog.light_color = theme.get("fog_col").as_vec3();
  e.fog.sky_affect = 0.0f;
  e.adjustment.enabled = true;
  e.sdfgi.use_occlusion = true;
  e.sdfgi.read_sky_light = true;
  e.sdfgi.bounce_feedback = 0.45f;
  e.sdfgi.cascades = 6;
  e.sdfgi.min_cell_size = 0.16f;
  e.sdfgi.y_scale = 0.75f;
  e.sdfgi.energy = 1.0f;
  e.ssao.radius = 1.1f;
  e.ssao.intensity = 1.7f;
  e.ssao.power = 1.5f;
  e.ssao.detail = 0.6f;
  e.ssao.horizon = 0.06f;
  e.ssao.sharpness = 0.98f;
  e.ssao.light_affect = 0.12f;
  e.ssao.ao_channel_affect = 0.6f;
  e.ssil.radius = 6.0f;
  e.ssil.intensity = 0.9f;
  e.ssil.sharpness = 0.98f;
  e.ssil.normal_rejection = 1.0f;
  e.ssr.max_steps = 96;
  e.ssr.fade_in = 0.12f;
  e.ssr.fade_out = 2.5f;
  e.ssr.depth_tolerance = 0.25f;
  auto& vf = e.volumetric_fog;
  vf.density = 0.0016f;
  vf.albedo = Vec3(0.92f, 0.88f, 0.82f);
  vf.emission = Vec3(0.0f);
  vf.anisotropy = 0.45f;
  vf.length = 110.0f;
  vf.detail_spread = 2.0f;
  vf.gi_inject = 0.5f;
  vf.ambient_inject = 0.15f;
  vf.sky_affect = 0.1f;
  vf.temporal_reprojection = true;
  vf.temporal_reprojection_amount = 0.92f;
  CameraAttributes& cam = we->edit_camera_attributes();
  cam.auto_exposure_scale = 0.4f;
  cam.auto_exposure_speed = 0.5f;
  cam.auto_exposure_min_sensitivity = 75.0f;
  cam.auto_exposure_max_sensitivity = 230.0f;

  auto* sun = make_child<DirectionalLight3D>("Sun");
  _sun = sun;
  const Vec3 r = theme.get("sun_rot").as_vec3();
  sun->set_basis(Basis::from_euler(Vec3(deg_to_rad(r.x), deg_to_rad(r.y), deg_to_rad(r.z))));
  LightData& d = sun->edit();
  d.shadow_enabled = true;
  d.cull_mask = ARENA_LIGHT_MASK;
}

// Can run again whenever the level changes. It does nothing before the sun and environment nodes
// exist, so a build without visuals is unaffected.
void ArenaMap::apply_quality() {
  DirectionalLight3D* sun = _sun.get();
  WorldEnvironment* we = _we.get();
  if (!sun || !we) return;
  const int q = Gfx::level();
  const bool hd = Gfx::hd();
  const bool ultra = Gfx::ultra();
  const float sun_mul = static_cast<float>(theme.get("sun_mul").as_float(1.0));
  Environment& e = we->edit_environment();
  LightData& s = sun->edit();

  s.shadow_enabled = true;
  if (q <= 0) {
    s.shadow_mode = LightData::DirectionalShadowMode::ORTHOGONAL;
    s.shadow_max_distance = 45.0f;
    e.glow.enabled = false;
  } else if (q == 1) {
    s.shadow_mode = LightData::DirectionalShadowMode::PARALLEL_2_SPLITS;
    s.shadow_max_distance = 60.0f;
    e.glow.enabled = true;
  } else {
    s.shadow_mode = LightData::DirectionalShadowMode::PARALLEL_4_SPLITS;
    // Level 2 and up share four splits; ultra only stretches them from 80 to 120.
    s.shadow_max_distance = ultra ? 120.0f : 80.0f;
    e.glow.enabled = true;
  }
  s.shadow_blend_splits = hd;
  e.ssao.enabled = hd;
  e.ssil.enabled = ultra;
  e.ssr.enabled = ultra;
  e.sdfgi.enabled = ultra;
  e.volumetric_fog.enabled = ultra;
  s.size = ultra ? 0.55f : 0.0f;
  s.volumetric_fog_energy = 1.0f;

  for (const auto& ref : _room_lights) {
    if (OmniLight3D* l = ref.get()) {
      LightData& d = l->edit();
      d.shadow_enabled = ultra;
      d.size = ultra ? 0.25f : 0.0f;
    }
  }

  e.sky.kind = ultra ? Environment::SkyKind::PHYSICAL : Environment::SkyKind::PROCEDURAL;
  e.sky.radiance_size = ultra ? 256 : 128;
  if (ultra) e.sky.process = Environment::SkyProcess::QUALITY;
  if (ultra) {
    e.tonemap.mapper = Environment::ToneMapper::AGX;
    e.tonemap.exposure = 1.12f;
    e.tonemap.contrast = 1.2f;
    e.ambient.source = Environment::AmbientSource::SKY;
    e.ambient.sky_contribution = 1.0f;
    e.ambient.energy = 1.0f;
    e.fog.density = 0.0012f;
    e.fog.aerial_perspective = 0.35f;
    e.fog.sky_affect = 0.0f;
    e.glow.intensity = 0.35f;
    e.glow.bloom = 0.02f;
    e.glow.hdr_threshold = 1.4f;
    e.adjustment.contrast = 1.0f;
    e.adjustment.saturation = 1.05f;
    s.energy = 2.6f * sun_mul;
    s.shadow_bias = 0.03f;
    s.shadow_normal_bias = 1.0f;
  } else {
    // These values are written out again, not left alone, because the node may come from ultra and
    // would otherwise keep its exposure, fog, glow and sun bias.
    e.tonemap.mapper = Environment::ToneMapper::FILMIC;
    e.tonemap.exposure = 1.0f;
    e.ambient.sky_contribution = 0.45f;
    e.ambient.energy = 1.1f;
    e.fog.density = 0.002f;
    e.fog.aerial_perspective = 0.0f;
    e.glow.intensity = 0.55f;
    e.glow.bloom = 0.04f;
    e.glow.hdr_threshold = 1.1f;
    e.adjustment.contrast = 1.08f;
    e.adjustment.saturation = 1.1f;
    s.energy = 1.7f * sun_mul;
    s.shadow_bias = 0.04f;
    s.shadow_normal_bias = 1.2f;
  }
  e.glow.blend = Environment::GlowBlend::SOFT_LIGHT;
  s.shadow_blur = 1.0f;
  s.color = theme.get("sun_col").as_vec3(Vec3(1.0f));
  we->edit_camera_attributes().auto_exposure = ultra;
  // Probes are made on the first ultra request and afterwards only hidden or shown. They must
  // exist before the loop below sets their visibility.
  if (ultra) _make_probes();
  for (const auto& ref : _probes)
    if (ReflectionProbe3D* p = ref.get()) p->set_visible(ultra);
  _apply_materials(hd);
}

void ArenaMap::_make_probes() {
  if (_probes_made) return;
  // Set even when probe_boxes is empty, so the layout has to fill that list before the first ultra
  // request; boxes added later get no probe.
  _probes_made = true;
  for (const ProbeBox& b : probe_boxes) {
    auto* p = make_child<ReflectionProbe3D>("Probe");
    p->set_position(b.center);
    ReflectionProbeData& d = p->edit();
    d.size = b.size;
    d.box_projection = true;
    d.interior = true;  // no sky in the captures
    d.enable_shadows = true;
    d.update_mode = ReflectionProbeData::UpdateMode::ONCE;
    d.ambient_mode = ReflectionProbeData::AmbientMode::DISABLED;
    d.blend_distance = 0.6f;
    d.max_distance = 40.0f;
    d.cull_mask = ARENA_LIGHT_MASK;
    _probes.emplace_back(p);
  }
}

ArenaApi ArenaMap::api() const {
  ArenaApi a;
  a.map_id = map_id;
  a.spawns = spawns;
  a.bounds_pos = bounds.position;
  a.bounds_size = bounds.size;
  a.secret_door_pos = secret_door_pos;
  // Holds a node reference, not a bare pointer, because the returned function may outlive the
  // arena; it then answers -1, as for the middle strip. The cast is needed since this method is
  // const, and zone_of() changes nothing.
  NodeRef<ArenaMap> self(const_cast<ArenaMap*>(this));
  a.zone_fn = [self](const Vec3& p) {
    const ArenaMap* m = self.get();
    return m ? m->zone_of(p) : -1;
  };
  return a;
}

}  // namespace quorl
