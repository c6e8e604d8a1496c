// Plain records of the physics platform: body ids, static box parts, height
// field samples and the results of ray, overlap and sweep queries.
#pragma once

#include "engine/math/transform.h"
#include "engine/scene/node_id.h"

#include <cstdint>
#include <vector>

namespace quorl {

using BodyId = uint32_t;
inline constexpr BodyId NO_BODY = 0;
inline constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;

// One box of a static compound body: rotation and centre in the body's frame
// (any scale in the basis is ignored) and full edge lengths.
struct BoxPart {
  Transform placement;
  Vec3 size{1.0f};
};

// A grid of heights over the x/z plane: sample (ix, iz) lies at
// origin + (ix * cell, heights[iz * width + ix], iz * cell).
struct HeightField {
  int width = 0;  // samples along x, at least 2
  int depth = 0;  // samples along z, at least 2
  float cell = 1.0f;
  Vec3 origin{0.0f};
  std::vector<float> heights;
};

struct RayHit {
  Vec3 position{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};  // unit, facing the ray's origin side
  float fraction = 0.0f;          // along from..to
  BodyId body = NO_BODY;
  int child = -1;                 // box index in a compound body, else -1
  NodeId owner = NO_NODE;
};

// One penetration found by a shape overlap query.
struct ShapeContact {
  Vec3 point{0.0f};   // on the other body
  Vec3 normal{0.0f};  // unit, from the other body toward the query shape
  float depth = 0.0f; // penetration, positive
  BodyId body = NO_BODY;
  int child = -1;
  NodeId owner = NO_NODE;
};

struct SweepResult {
  bool hit = false;
  // The shape at from + (to - from) * fraction overlaps nothing it moved into.
  float fraction = 1.0f;
  Vec3 point{0.0f};   // contact point, valid when hit
  Vec3 normal{0.0f};  // unit, from the obstacle toward the moving shape
  BodyId body = NO_BODY;
  int child = -1;
  NodeId owner = NO_NODE;
};

}  // namespace quorl
