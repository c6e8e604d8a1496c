// Reading the integrated fog grid: in-scattered light (rgb) and
// transmittance (a) from the camera to a view depth, per screen position.
// Slices are spaced as depth = length * slice ^ spread.
#include "fog_atlas.glsl"
uniform int u_vfog_on;
uniform sampler2D u_vfog_tex;
uniform vec4 u_vfog_grid;  // width, height, slices, columns of its flat layout
uniform float u_vfog_length;
uniform float u_vfog_spread;

vec4 volumetric_fog(vec2 screen_uv, float view_depth) {
  float slices = u_vfog_grid.z;
  float s = pow(clamp(view_depth / u_vfog_length, 0.0, 1.0), 1.0 / u_vfog_spread) * slices;
  // slice k holds the light gathered up to its far side
  vec4 f = fog_atlas_sample(u_vfog_tex, u_vfog_grid, vec3(screen_uv, clamp((s - 0.5) / slices, 0.0, 1.0)));
  if (s < 1.0) f = mix(vec4(0.0, 0.0, 0.0, 1.0), f, s);
  return f;
}
