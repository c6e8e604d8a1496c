// Creature models built in code from primitive meshes, and their animation.
// Plain scene data: builds and animates without a window.
#pragma once

#include "engine/math/rng.h"
#include "engine/mesh/image.h"
#include "explore/creatures/br_creature.h"

namespace quorl {

class Mesh;
class MeshInstance3D;
class Node3D;

// What the builders need of the manager.
struct BrModelContext {
  Rng* rng = nullptr;     // the manager's generator: clothes colours, balloon, clump, rats
  ImageRef atlas;         // the driver's decal atlas (grin tiles); may be null headless
};

// The shader program of every creature part.
inline constexpr const char* BR_ENT_SHADER = "shaders/br_ent";

// A capsule of radius r and height max(h, 2 r): 10 radial segments, 4 rings.
std::shared_ptr<Mesh> br_cap(float r, float h);

// Builds the model of e under e.node: a jointed figure, or the kind's own
// special model when its look names one. Fills rig, body, limbs, key,
// balloon and mats of e.
void br_build_model(BrCreature& e, const BrModelContext& ctx);
// The same figure builder for a body-less figure (the horde): the model goes
// under parent instead of e.node.
void br_build_figure(BrCreature& e, Node3D* parent, const BrModelContext& ctx);

// One step of animation; hv is the creature's horizontal speed in m/s.
void br_animate(BrCreature& e, float delta, float hv);

// Sets `amb` of every material of e.
void br_set_amb(BrCreature& e, const Vec3& amb);

}  // namespace quorl
