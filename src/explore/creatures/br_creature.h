// One live creature of the exploration mode: its kind, body, behaviour state
// and the parts of its model that the animation moves.
#pragma once

#include "engine/math/math.h"
#include "engine/mesh/shader_material.h"
#include "engine/scene/node_ref.h"
#include "explore/creatures/br_kind.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorl {

class CharacterBody;
class Node3D;

struct BrCreature {
  std::string type;                 // the kind id
  const BrKind* spec = nullptr;     // its row, never null for a live creature
  NodeRef<CharacterBody> node;      // the body; the model hangs under it
  std::vector<std::shared_ptr<ShaderMaterial>> mats;  // every material of the model, relit together

  int state = 0;         // 0 at spawn; 1 and 2 as the kind's behaviour says
  float t = 0.0f;        // seconds in the current state, also the clock of periodic sounds
  float life = 0.0f;     // seconds since spawn
  float phase = 0.0f;    // animation phase, uniform 0..6 at spawn
  bool see = false;      // it sees the lead
  float see_t = 0.0f;    // seconds to the next sight test
  float alert = 0.0f;    // seconds of pursuit left
  float aggr = 0.0f;     // aggression (smiler)
  float crowd = 0.0f;    // seconds of crowding (faceling)
  float seen_t = 0.0f;   // seconds it has been watched (peek)
  Vec3 wander{0.0f};     // the current wander velocity
  float wt = 0.0f;       // seconds to the next wander choice
  float path_t = 0.0f;   // seconds to the next path plan
  std::optional<Vec3> way;  // the current waypoint
  float amb_t = 0.0f;    // seconds to the next relight
  float step_t = 0.0f;   // time gathered for the next stop-motion move

  // From the model builder.
  NodeRef<Node3D> rig;    // the model's root under the body; its yaw is the heading; faces -z
  NodeRef<Node3D> body;   // figures: the torso node at hip height
  std::vector<NodeRef<Node3D>> limbs;  // the animated parts, in the builder's fixed order
  NodeRef<Node3D> key;      // boxy figures: the wind-up key's plate
  NodeRef<Node3D> balloon;  // balloon figures: the hand that carries it, kept upright
};

}  // namespace quorl
