// The froxel grid's cells: where a cell lies in the world, and what last
// frame's grid held at a point. Slices are spaced as depth = length * slice ^ spread.
#include "fog_atlas.glsl"
uniform mat4 u_inv_proj;
uniform mat4 u_inv_view;
uniform float u_slice;  // slice centre, 0..1
uniform float u_vol_length;
uniform float u_vol_spread;
uniform int u_has_prev;
uniform sampler2D u_prev_grid;
uniform vec4 u_grid;  // width, height, slices, columns of the flat layout
uniform mat4 u_prev_view;
uniform mat4 u_prev_view_proj;

// the point of a grid cell: screen position and view depth
vec3 cell_world(vec2 uv, float depth) {
  vec4 a = u_inv_proj * vec4(uv * 2.0 - 1.0, -1.0, 1.0);
  vec4 b = u_inv_proj * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
  vec3 pa = a.xyz / a.w, pb = b.xyz / b.w;
  float t = (depth + pa.z) / max(pa.z - pb.z, 1e-6);
  vec3 p = mix(pa, pb, clamp(t, 0.0, 1.0));
  return (u_inv_view * vec4(p, 1.0)).xyz;
}

// last frame's cell at this point; false where it was out of that grid
// (`cell` then holds the nearest cell of it)
bool previous(vec3 world, out vec4 cell) {
  cell = vec4(0.0);
  if (u_has_prev == 0) return false;
  vec4 pc = u_prev_view_proj * vec4(world, 1.0);
  float pd = -(u_prev_view * vec4(world, 1.0)).z;
  if (pc.w <= 1e-4 || pd <= 0.0) return false;
  vec3 uvw = vec3(pc.xy / pc.w * 0.5 + 0.5, pow(clamp(pd / u_vol_length, 0.0, 1.0), 1.0 / u_vol_spread));
  bool inside = all(greaterThanEqual(uvw, vec3(0.0))) && all(lessThanEqual(uvw, vec3(1.0)));
  cell = fog_atlas_sample(u_prev_grid, u_grid, clamp(uvw, 0.0, 1.0));
  return inside;
}

