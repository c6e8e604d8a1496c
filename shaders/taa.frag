// Temporal anti-aliasing: this frame (drawn with a sub-pixel offset) blends
// into the history, which is reprojected to where each pixel's point was
// last frame and clamped to the colours around the pixel now, so what moved
// or appeared does not smear.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_current;
uniform sampler2D u_history;
uniform sampler2D u_depth;
uniform mat4 u_reproject;  // this frame's clip space to last frame's
uniform int u_has_history;
uniform vec2 u_texel;
uniform float u_feedback;

void main() {
  vec3 c = texture(u_current, v_uv).rgb;
  if (u_has_history == 0) {
    frag_color = vec4(c, 1.0);
    return;
  }
  float d = texture(u_depth, v_uv).r;
  vec4 prev = u_reproject * vec4(v_uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
  vec2 puv = prev.xy / prev.w * 0.5 + 0.5;
  if (prev.w <= 0.0 || any(lessThan(puv, vec2(0.0))) || any(greaterThan(puv, vec2(1.0)))) {
    frag_color = vec4(c, 1.0);
    return;
  }
  vec3 lo = c, hi = c;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      if (x == 0 && y == 0) continue;  // the centre is c
      vec3 n = texture(u_current, v_uv + vec2(x, y) * u_texel).rgb;
      lo = min(lo, n);
      hi = max(hi, n);
    }
  vec3 h = clamp(texture(u_history, puv).rgb, lo, hi);
  frag_color = vec4(mix(c, h, u_feedback), 1.0);
}
