// Glow chain, downwards: the first level keeps what lies above the HDR
// threshold (plus a share of the whole picture for bloom); later levels
// halve the previous one with a 4-tap box of bilinear taps.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_src;
uniform vec2 u_src_texel;
uniform int u_first;
uniform float u_threshold;
uniform float u_bloom;
void main() {
  vec2 o = u_src_texel;
  vec3 c = (texture(u_src, v_uv + vec2(-o.x, -o.y)).rgb + texture(u_src, v_uv + vec2(o.x, -o.y)).rgb +
            texture(u_src, v_uv + vec2(-o.x, o.y)).rgb + texture(u_src, v_uv + vec2(o.x, o.y)).rgb) * 0.25;
  if (u_first != 0) {
    float lum = max(c.r, max(c.g, c.b));
    float k = max(lum - u_threshold, 0.0) / max(lum, 1e-4);
    c = c * k + c * u_bloom;
  }
  frag_color = vec4(min(c, vec3(64.0)), 1.0);
}
