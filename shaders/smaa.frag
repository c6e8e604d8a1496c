// Edge anti-aliasing of the tone-mapped picture: where the luma steps, find
// the edge's direction and how far it runs each way, estimate how much of
// this pixel the other side covers and blend toward it by that much.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_src;
uniform vec2 u_texel;

const int SEARCH = 12;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float luma_at(vec2 uv) { return luma(texture(u_src, uv).rgb); }
// A whole texel away: fetched, not filtered (a filtered read costs four
// fetches on a software rasteriser); clamped as the sampler would.
ivec2 g_px, g_last;
float luma_px(int dx, int dy) { return luma(texelFetch(u_src, clamp(g_px + ivec2(dx, dy), ivec2(0), g_last), 0).rgb); }

void main() {
  g_px = ivec2(gl_FragCoord.xy);
  g_last = textureSize(u_src, 0) - 1;
  vec3 cm = texelFetch(u_src, clamp(g_px, ivec2(0), g_last), 0).rgb;
  float m = luma(cm);
  float n = luma_px(0, 1), s = luma_px(0, -1);
  float e = luma_px(1, 0), w = luma_px(-1, 0);
  float lo = min(m, min(min(n, s), min(e, w))), hi = max(m, max(max(n, s), max(e, w)));
  float range = hi - lo;
  if (range < max(0.05, hi * 0.1)) {
    frag_color = vec4(cm, 1.0);
    return;
  }
  float ne = luma_px(1, 1), nw = luma_px(-1, 1);
  float se = luma_px(1, -1), sw = luma_px(-1, -1);
  float horiz = abs(nw + ne - 2.0 * n) + 2.0 * abs(w + e - 2.0 * m) + abs(sw + se - 2.0 * s);
  float vert = abs(nw + sw - 2.0 * w) + 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e);
  bool horizontal = horiz >= vert;  // the edge runs along x
  float l1 = horizontal ? s : w, l2 = horizontal ? n : e;
  float g1 = abs(l1 - m), g2 = abs(l2 - m);
  bool first = g1 >= g2;
  float grad = max(g1, g2) * 0.25;
  float step_len = horizontal ? u_texel.y : u_texel.x;
  if (first) step_len = -step_len;
  float edge_luma = 0.5 * (m + (first ? l1 : l2));
  vec2 uv = v_uv;
  if (horizontal) uv.y += step_len * 0.5; else uv.x += step_len * 0.5;
  vec2 along = horizontal ? vec2(u_texel.x, 0.0) : vec2(0.0, u_texel.y);
  // walk both ways until the edge ends
  vec2 p1 = uv - along, p2 = uv + along;
  float d1 = luma_at(p1) - edge_luma, d2 = luma_at(p2) - edge_luma;
  bool done1 = abs(d1) >= grad, done2 = abs(d2) >= grad;
  for (int i = 0; i < SEARCH && !(done1 && done2); ++i) {
    if (!done1) { p1 -= along; d1 = luma_at(p1) - edge_luma; done1 = abs(d1) >= grad; }
    if (!done2) { p2 += along; d2 = luma_at(p2) - edge_luma; done2 = abs(d2) >= grad; }
  }
  float dist1 = horizontal ? v_uv.x - p1.x : v_uv.y - p1.y;
  float dist2 = horizontal ? p2.x - v_uv.x : p2.y - v_uv.y;
  bool nearer1 = dist1 < dist2;
  float dmin = min(dist1, dist2), total = dist1 + dist2;
  bool m_below = m - edge_luma < 0.0;
  bool right_side = ((nearer1 ? d1 : d2) < 0.0) != m_below;
  float offset = right_side ? 0.5 - dmin / max(total, 1e-6) : 0.0;
  // a lone pixel step: blend by the local contrast instead
  float sub = abs((2.0 * (n + s + e + w) + ne + nw + se + sw) / 12.0 - m) / range;
  sub = smoothstep(0.0, 1.0, clamp(sub, 0.0, 1.0));
  offset = max(offset, sub * sub * 0.75);
  vec2 fuv = v_uv;
  if (horizontal) fuv.y += offset * step_len; else fuv.x += offset * step_len;
  frag_color = vec4(texture(u_src, fuv).rgb, 1.0);
}
