// Background pass: drawn after the opaque objects at the far plane.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform mat4 u_inv_view_proj;
uniform vec3 u_cam_pos;
uniform int u_bg_sky;  // 0: flat colour
uniform vec3 u_bg_color;
uniform float u_fog_sky_affect;
uniform int u_fog_on;
uniform vec3 u_fog_color;
uniform vec2 u_target_size;
uniform float u_vfog_sky_affect;
// u_ms_samples > 0: the opaque depth's samples are readable
#include "ms_depth.glsl"
#include "sky.glsl"
#include "volumetric.glsl"
void main() {
  if (u_ms_samples > 0) {
    // covered at every sample: the background shows nowhere in this pixel
    if (ms_farthest(ivec2(gl_FragCoord.xy)) < 1.0) discard;
  }
  vec4 far = u_inv_view_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
  vec4 near = u_inv_view_proj * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  vec3 c = u_bg_sky != 0 ? sky_color(dir) : u_bg_color;
  if (u_fog_on != 0) c = mix(c, u_fog_color, clamp(u_fog_sky_affect, 0.0, 1.0));
  if (u_vfog_on != 0) {
    // the whole depth of the grid lies in front of the background
    vec4 f = volumetric_fog(gl_FragCoord.xy / u_target_size, u_vfog_length);
    c = mix(c, c * f.a + f.rgb, clamp(u_vfog_sky_affect, 0.0, 1.0));
  }
  frag_color = vec4(c, 1.0);
}
