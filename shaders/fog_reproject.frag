// Volumetric fog with the temporal filter: a slice that is not lit anew this
// frame keeps what last frame's grid held where its cells' points were. A
// point that was outside that grid takes the nearest cell; the slice is lit
// again within a few frames.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;


#include "fog_cells.glsl"

void main() {
  vec3 world = cell_world(v_uv, u_vol_length * pow(u_slice, u_vol_spread));
  vec4 before;
  previous(world, before);
  frag_color = before;
}
