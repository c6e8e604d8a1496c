// Glow chain, upwards: each level adds the smaller one, sampled plainly or
// with a bicubic B-spline (four bilinear taps), which hides blockiness.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_src;
uniform vec2 u_src_size;
uniform int u_bicubic;
uniform float u_weight;

vec4 cubic_w(float v) {
  vec4 n = vec4(1.0, 2.0, 3.0, 4.0) - v;
  vec4 s = n * n * n;
  float x = s.x;
  float y = s.y - 4.0 * s.x;
  float z = s.z - 4.0 * s.y + 6.0 * s.x;
  float w = 6.0 - x - y - z;
  return vec4(x, y, z, w) * (1.0 / 6.0);
}

vec3 bicubic(sampler2D t, vec2 uv, vec2 size) {
  vec2 tc = uv * size - 0.5;
  vec2 f = fract(tc);
  tc -= f;
  vec4 xc = cubic_w(f.x), yc = cubic_w(f.y);
  vec4 c = tc.xxyy + vec2(-0.5, 1.5).xyxy;
  vec4 s = vec4(xc.xz + xc.yw, yc.xz + yc.yw);
  vec4 off = (c + vec4(xc.yw, yc.yw) / s) / size.xxyy;
  vec3 a = texture(t, off.xz).rgb, b = texture(t, off.yz).rgb, d = texture(t, off.xw).rgb, e = texture(t, off.yw).rgb;
  float sx = s.x / (s.x + s.y), sy = s.z / (s.z + s.w);
  return mix(mix(e, d, sx), mix(b, a, sx), sy);
}

void main() {
  vec3 c = u_bicubic != 0 ? bicubic(u_src, v_uv, u_src_size) : texture(u_src, v_uv).rgb;
  frag_color = vec4(c * u_weight, 1.0);
}
