// Interaction points: which one is in reach, its prompt, what using it does,
// and the automatic points that act when the lead comes near.
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"
#include "core/config/g.h"
#include "explore/driver/backrooms.h"
#include "explore/driver/br_point_rules.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/scene/mesh_instance_3d.h"

#include <cmath>
#include <cstdio>

namespace quorl {

std::pair<int, int> Backrooms::_cell_of(const Vec3& p) const {
  // The probe's cell size is preferred because the cells are looked up in it; the level's own is
  // the fallback while no probe exists.
  const double cell = probe ? probe->cell : L.cell;
  // Flooring keeps the cells on both sides of zero apart: with a cell of 3.2, x = -0.5 falls in
  // cell -1, not 0. The clamp must come before the cast, since an int cannot hold every float.
  auto f = [cell](float v) { return static_cast<int>(std::clamp(std::floor(v / cell), -2e9, 2e9)); };
  return {f(p.x), f(p.z)};
}

BrNearPoint Backrooms::_near(const Vec3& pos) const {
  BrNearPoint best;
  const int n = static_cast<int>(L.exits.size());
  for (const auto& [key, ch] : chunks) {
    for (const BrExitPoint& ep : ch.exits) {
      // The index comes from chunk data, so it is checked against the level's list before use.
      // Automatic points are passed over and get no prompt.
      if (ep.exit < 0 || ep.exit >= n || L.exits[static_cast<size_t>(ep.exit)].auto_) continue;
      const float d = std::hypot(ep.pos.x - pos.x, ep.pos.z - pos.z);
      // Reach is a flat circle with a separate height limit of 3, so a point on another storey
      // does not answer.
      if (d >= ep.r.value_or(2.2f) || std::abs(ep.pos.y - pos.y) >= 3.0f) continue;
      if (!best.found || d < best.d) best = {true, ep, -1, d};
    }
  }
  for (size_t i = 0; i < _dyn.size(); ++i) {
    const float d = glm::length(_dyn[i].pos - pos);
    // Dropped crates use the full 3D distance and carry their index in _dyn, which use_exit needs
    // to remove them. On an equal distance the placed point stays.
    if (d < 2.2f && (!best.found || d < best.d)) best = {true, _dyn[i].exit, static_cast<int>(i), d};
  }
  return best;
}

std::string Backrooms::prompt(const Vec3& pos) const {
  BrNearPoint np = _near(pos);
  // _near does not check the exit index of a dropped crate, so the range is tested here before
  // L.exits is read.
  if (!np.found || np.point.exit < 0 || np.point.exit >= static_cast<int>(L.exits.size())) return "";
  const BrExitDef& d = L.exits[static_cast<size_t>(np.point.exit)];
  return br_pts::prompt_of(d, _used.count(br_pts::used_key(np.point.pos)) > 0, power_t);
}

void Backrooms::use_exit(Actor& a) {
  // An empty prompt means nothing usable, which covers no point in reach, a bad index and a spent
  // supply. Past this line _near finds the same point again and its index is valid.
  if (prompt(a.feet()).empty()) return;
  BrNearPoint np = _near(a.feet());
  // This is a copy, so the definition stays whole whatever the act or the travel does to the
  // level.
  const BrExitDef d = L.exits[static_cast<size_t>(np.point.exit)];
  if (d.need_power && power_t <= 0.0f) {
    SoundService::play_flat("dry", -4.0f);
    return;
  }
  if (d.act) {
    // The key rounds to half units, so x = 1.3 is stored as 3. Each act is recorded, but prompt_of
    // blanks the prompt for supplies alone; a tap or a computer can be used again.
    _used.insert(br_pts::used_key(np.point.pos));
    _act(*d.act);
    if (np.crate >= 0) _drop_crate(static_cast<size_t>(np.crate));
    return;
  }
  if (!d.to) return;
  // The target is hashed from the point's position, so the same random exit leads to the same
  // level each time.
  std::string to = *d.to == "rand" ? br_pts::rand_target(np.point.pos) : *d.to;
  SoundService::play_flat("door", -2.0f);
  travel_all(to);
}

void Backrooms::_act(const std::string& act) {
  auto drink = [this](const char* text) {
    thirst = 0.0f;
    SoundService::play_flat("gulp", -4.0f);
    say(text);
  };
  if (act == "drink") {
    sanity = std::min(1.0f, sanity + 0.4f);
    drink("almond water: faintly sweet, nutty, a hint of vanilla");
  } else if (act == "bottle" || br_pts::is_supply(act)) {
    SoundService::play_flat(act == "bottle" ? "gulp" : "crate", -5.0f);
    if (bottles < 3) {
      bottles += 1;
      char buf[64];
      std::snprintf(buf, sizeof buf, "you take a bottle of almond water (%d of 3)", bottles);
      say(buf);
    } else {
      say("you cannot carry any more");
    }
  } else if (act == "tap") {
    drink("the tap runs. you drink");
  } else if (act == "lake") {
    drink("clear, with an earthy taste");
  } else if (act == "fridge") {
    drink(br_pts::fridge_text(t_level).c_str());
  } else if (act == "computer") {
    SoundService::play_flat("beep", -12.0f);
    say("it is online. there is no one to write to");
  } else if (act == "power") {
    // While this stays above zero, prompt_of and use_exit let points that need power through.
    power_t = 150.0f;
    SoundService::play_flat("door", 0.0f, 0.6f);
    say("the generator catches. somewhere a door unlocks");
  }
}

void Backrooms::_drop_crate(size_t i) {
  if (i >= _dyn.size()) return;
  if (MeshInstance3D* n = _dyn[i].node.get()) n->queue_free();
  // Erasing shifts the later crates down by one, so an index from _near must not be kept past this
  // call.
  _dyn.erase(_dyn.begin() + static_cast<std::ptrdiff_t>(i));
}
}  // namespace quorl

namespace quorl {

NodeRef<MeshInstance3D> Backrooms::_crate_node(const Vec3& at) {
  Node3D* world = _world_node();
  auto it = mats.find("wood");
  // Without a world node or the wood material the reference is empty, and _drop_crate copes with
  // that by testing the node.
  if (!world || it == mats.end()) return {};
  MeshSurface box = PrimitiveMesh::box(Vec3(0.8f, 0.6f, 0.6f));
  // The crate carries the light of where it stands, like the baked chunks.
  const Vec3 lit = glm::clamp(light_at(at), Vec3(0.02f), Vec3(1.5f));
  // One colour per vertex fixes the light at creation; the crate does not follow later changes.
  box.colors.assign(box.positions.size(), Vec4(lit, 1.0f));
  box.material = it->second;
  auto* n = world->make_child<MeshInstance3D>("Crate", std::make_shared<Mesh>(std::move(box)));
  n->set_layers(G::VL_BACKROOMS);
  n->set_position(at);
  return NodeRef<MeshInstance3D>(n);
}

}  // namespace quorl
