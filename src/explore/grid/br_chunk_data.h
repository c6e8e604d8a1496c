// The chunk record every exploration builder returns: merged triangle
// buffers by material, collision boxes, interaction points, instances by
// mesh and material, real lamps, falling ceiling panels and at most one
// height field. Plain data: the streaming driver turns it into nodes on the
// main thread. Maps keep their keys sorted, so equal chunks compare and hash
// equal whatever order the builder filled them in.
#pragma once

#include "engine/math/math.h"
#include "engine/math/transform.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorl {

// Triangles of one material. "uv" is filled only by the decal buffers and is
// used only when it is as long as "v".
struct BrSurfBuffer {
  std::vector<Vec3> v;
  std::vector<Vec3> n;
  std::vector<Vec4> c;  // baked light
  std::vector<uint32_t> i;
  std::vector<Vec2> uv;
  bool operator==(const BrSurfBuffer&) const = default;
};

// A collision box: transform of its centre and full size.
struct BrShape {
  Transform xf;
  Vec3 size{0.0f};
  bool operator==(const BrShape&) const = default;
};

struct BrInstance {
  Transform xf;
  Vec4 col{1.0f};
  bool operator==(const BrInstance&) const = default;
};

// A real point light (no shadow); "flicker" also hangs a bulb box of size ext.
struct BrLampDef {
  Vec3 pos{0.0f};
  Vec3 col{1.0f};
  float energy = 1.0f;
  float range = 5.0f;
  std::string mode;
  Vec3 ext{0.0f};
  bool operator==(const BrLampDef&) const = default;
};

// A ceiling panel over a floor point until the hazard drops it.
struct BrFallerDef {
  Vec3 pos{0.0f};
  Vec3 size{0.0f};
  bool operator==(const BrFallerDef&) const = default;
};

// A placed interaction point: where, which entry of the level's exits, and
// its pick radius when it is not the driver's default.
struct BrExitPoint {
  Vec3 pos{0.0f};
  int exit = 0;
  std::optional<float> r;
  bool operator==(const BrExitPoint&) const = default;
};

// One height-field collider: centre (x, 0, z), m samples a side, m * m
// absolute heights row by row. Empty when m is 0.
struct BrHeightMap {
  Vec3 centre{0.0f};
  int m = 0;
  std::vector<float> heights;
  bool empty() const { return m == 0; }
  bool operator==(const BrHeightMap&) const = default;
};

struct BrChunkData {
  std::map<std::string, BrSurfBuffer> surf;
  std::vector<BrShape> shapes;
  std::vector<BrExitPoint> exits;
  std::map<std::string, std::vector<BrInstance>> inst;  // "mesh:material"
  std::vector<BrLampDef> lamps;
  std::vector<BrFallerDef> fallers;
  BrHeightMap hmap;
  bool operator==(const BrChunkData&) const = default;

  bool empty() const {
    return surf.empty() && shapes.empty() && exits.empty() && inst.empty() && lamps.empty() && fallers.empty() &&
           hmap.empty();
  }
};

// A digest of everything in a chunk, reals rounded to 1e-4, for comparing
// builds across threads and runs.
uint64_t br_chunk_hash(const BrChunkData& d);

}  // namespace quorl
