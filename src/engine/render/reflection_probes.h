// ReflectionProbes: the cube captures of the box reflection probes, one
// array texture of six layers per slot, made while some view draws a probe,
// and the rows of the probe table the lit shaders read.
#pragma once

#include "engine/math/math.h"
#include "engine/render/scene_collector.h"

#include <cstdint>
#include <functional>

namespace quorl {

// captured at once, and the edge of each cube face
constexpr int MAX_PROBES = 8;
constexpr int PROBE_SIZE = 128;

struct ProbeStore {
  uint32_t tex = 0, depth = 0, fbo = 0;
  struct Slot {
    NodeId id = NO_NODE;
    uint64_t key = 0;  // what the capture was taken of (0: nothing yet)
    uint64_t last_used = 0;
  };
  Slot slots[MAX_PROBES];
  int objects() const { return (tex ? 1 : 0) + (depth ? 1 : 0) + (fbo ? 1 : 0); }
  bool ensure();
  void drop();
  // A probe keeps its slot; a new one takes the slot unused longest. The
  // slot is marked used in `frame`.
  int slot_for(NodeId id, uint64_t frame);
  // Draws the six faces of `slot` seen from `origin`, `draw_face` drawing
  // each with the face's view matrix into the bound, cleared target, then
  // makes the mipmaps.
  void capture(int slot, const Vec3& origin, const std::function<void(const Mat4& view)>& draw_face);
};

// What a capture is taken of: the probe's settings and its transform.
uint64_t probe_capture_key(const ProbeItem& pi);
// The point a probe is seen from.
Vec3 probe_origin(const ProbeItem& pi);

// One probe's row of the table the lit shaders read.
struct ProbeRow {
  Mat4 inv{1.0f};  // world -> the box's unit cube
  Vec4 origin{0.0f};  // xyz: capture point, w: first layer
  Vec4 params{0.0f};  // box projection, intensity, blend distance, interior
  Vec4 half{0.0f};    // xyz: half size, w: ambient mode
  Vec3 ambient{0.0f};
};
ProbeRow probe_row(const ProbeItem& pi, const Vec3& half, int slot);

}  // namespace quorl
