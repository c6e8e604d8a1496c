// Volumetric fog, second step: the integrated grid, for each cell the light
// scattered toward the camera and the transmittance from the camera to the
// far side of its slice. A run of slices folds as
// (S1, T1) then (S2, T2) = (S1 + T1 * S2, T1 * T2), which groups freely, so
// the sums are made in two passes over the whole grid at once rather than
// slice after slice: first within each group of GROUP slices, then each cell
// takes the totals of the groups before its own.
#version 330 core
out vec4 frag_color;
uniform sampler2D u_grid;  // stage 0: the cells; stage 1: the sums within each group
uniform vec4 u_grid_size;  // width, height, slices, columns of the flat layout
uniform int u_stage;
uniform mat4 u_inv_proj;
uniform float u_vol_length;
uniform float u_vol_spread;

const int GROUP = 8;

vec4 fold(vec4 a, vec4 b) { return vec4(a.rgb + a.a * b.rgb, a.a * b.a); }

ivec2 texel(ivec2 xy, int k) {
  int cols = int(u_grid_size.w);
  return xy + ivec2(k % cols, k / cols) * ivec2(u_grid_size.xy);
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 size = ivec2(u_grid_size.xy);
  ivec2 tile = p / size;
  ivec2 xy = p - tile * size;
  int k = tile.y * int(u_grid_size.w) + tile.x;
  int slices = int(u_grid_size.z);
  vec4 sum = vec4(0.0, 0.0, 0.0, 1.0);
  if (k >= slices) {
    frag_color = sum;
    return;
  }
  int first = k - k % GROUP;
  if (u_stage == 0) {
    // metres along the view ray per metre of view depth
    vec2 uv = (vec2(xy) + 0.5) / u_grid_size.xy;
    vec4 a = u_inv_proj * vec4(uv * 2.0 - 1.0, -1.0, 1.0);
    vec4 b = u_inv_proj * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 ray = b.xyz / b.w - a.xyz / a.w;
    float stretch = length(ray) / max(abs(ray.z), 1e-6);
    float d0 = u_vol_length * pow(float(first) / float(slices), u_vol_spread);
    for (int j = first; j <= k; ++j) {
      float d1 = u_vol_length * pow(float(j + 1) / float(slices), u_vol_spread);
      vec4 c = texelFetch(u_grid, texel(xy, j), 0);
      float ext = max(c.a, 1e-6);
      float tr = exp(-ext * (d1 - d0) * stretch);
      sum = fold(sum, vec4(c.rgb * (1.0 - tr) / ext, tr));
      d0 = d1;
    }
  } else {
    for (int g = GROUP - 1; g < first; g += GROUP) sum = fold(sum, texelFetch(u_grid, texel(xy, g), 0));
    sum = fold(sum, texelFetch(u_grid, texel(xy, k), 0));
  }
  frag_color = sum;
}
