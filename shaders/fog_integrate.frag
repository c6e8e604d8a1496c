// Volumetric fog, second step: the integrated grid, for each cell the light
// scattered toward the camera and the transmittance from the camera to the
// far side of its slice. A run of slices folds as
// (S1, T1) then (S2, T2) = (S1 + T1 * S2, T1 * T2), which groups freely, so
// the sums are made over the whole grid at once rather than slice after
// slice: first within each group of GROUP slices, then for each group the
// fold of the groups before it, then each cell from the two.
#version 330 core
out vec4 frag_color;
uniform sampler2D u_grid;    // stage 0: the cells; then the sums within each group
uniform sampler2D u_groups;  // stage 2: each group's fold of the groups before it
uniform vec4 u_grid_size;    // width, height, slices, columns of the flat layout
uniform vec4 u_group_size;   // the same for the groups' image
uniform int u_stage;
uniform mat4 u_inv_proj;
uniform float u_vol_length;
uniform float u_vol_spread;

const int GROUP = 8;  // EffectBuffers::FOG_GROUP

vec4 fold(vec4 a, vec4 b) { return vec4(a.rgb + a.a * b.rgb, a.a * b.a); }

// Tile places in floats: a software rasteriser divides vectors of integers
// one lane at a time.
#include "fog_atlas.glsl"

vec4 cell_at(vec2 xy, int k) { return texelFetch(u_grid, ivec2(fog_tile(float(k), u_grid_size) + xy), 0); }

void main() {
  // stage 1 draws the groups' image, the others the grid
  vec4 layout_of = u_stage == 1 ? u_group_size : u_grid_size;
  vec2 tile = floor(gl_FragCoord.xy / layout_of.xy);
  vec2 xy = floor(gl_FragCoord.xy - tile * layout_of.xy);
  int k = int(tile.y * layout_of.w + tile.x);
  vec4 sum = vec4(0.0, 0.0, 0.0, 1.0);
  if (k >= int(layout_of.z)) {
    frag_color = sum;
    return;
  }
  if (u_stage == 0) {
    int slices = int(u_grid_size.z);
    int first = k - k % GROUP;
    // metres along the view ray per metre of view depth
    vec2 uv = (xy + 0.5) / u_grid_size.xy;
    vec4 a = u_inv_proj * vec4(uv * 2.0 - 1.0, -1.0, 1.0);
    vec4 b = u_inv_proj * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 ray = b.xyz / b.w - a.xyz / a.w;
    float stretch = length(ray) / max(abs(ray.z), 1e-6);
    float d0 = u_vol_length * pow(float(first) / float(slices), u_vol_spread);
    for (int j = first; j <= k; ++j) {
      float d1 = u_vol_length * pow(float(j + 1) / float(slices), u_vol_spread);
      vec4 c = cell_at(xy, j);
      float ext = max(c.a, 1e-6);
      float tr = exp(-ext * (d1 - d0) * stretch);
      sum = fold(sum, vec4(c.rgb * (1.0 - tr) / ext, tr));
      d0 = d1;
    }
  } else if (u_stage == 1) {
    // k is a group here: the totals of the whole groups before it
    for (int g = 0; g < k; ++g) sum = fold(sum, cell_at(xy, g * GROUP + GROUP - 1));
  } else {
    vec4 before = texelFetch(u_groups, ivec2(fog_tile(float(k / GROUP), u_group_size) + xy), 0);
    sum = fold(before, cell_at(xy, k));
  }
  frag_color = sum;
}
