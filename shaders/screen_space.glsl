// View-space points from the prepass depth and back to the screen for the
// screen-space passes. The projection (perspective or orthographic, no skew,
// jitter allowed) is applied term by term: a few products a sample where a
// matrix would take sixteen, which a software rasteriser pays per pixel.
uniform sampler2D u_depth;
uniform mat4 u_proj;

vec3 view_at(vec2 uv, float d) {
  vec2 n = uv * 2.0 - 1.0;
  float zn = d * 2.0 - 1.0;
  float z = (u_proj[3][2] - u_proj[3][3] * zn) / (u_proj[2][3] * zn - u_proj[2][2]);
  float w = u_proj[2][3] * z + u_proj[3][3];
  vec2 xy = (n * w - vec2(u_proj[2][0], u_proj[2][1]) * z - vec2(u_proj[3][0], u_proj[3][1])) /
            vec2(u_proj[0][0], u_proj[1][1]);
  return vec3(xy, z);
}

vec3 view_pos(vec2 uv) { return view_at(uv, texture(u_depth, uv).r); }

// The screen position of a view-space point; `w` is its clip w (at or
// below zero behind the camera, where the position means nothing).
vec2 screen_of(vec3 p, out float w) {
  w = u_proj[2][3] * p.z + u_proj[3][3];
  vec2 c = vec2(u_proj[0][0], u_proj[1][1]) * p.xy + vec2(u_proj[2][0], u_proj[2][1]) * p.z +
           vec2(u_proj[3][0], u_proj[3][1]);
  return c / max(w, 1e-4) * 0.5 + 0.5;
}

#include "noise.glsl"

// Rotates `v` by the golden angle: a spiral's next direction without a sine
// and cosine each sample.
vec2 golden_turn(vec2 v) { return vec2(v.x * -0.73736888 - v.y * 0.67549029, v.x * 0.67549029 + v.y * -0.73736888); }

// Counts by importance (ULTRA): a quarter-size run of the same pass writes
// each 4 x 4 block's importance (0..1) in alpha, and a pixel takes from `lo`
// up to u_ceiling samples by the importance of its block, or the mean of a
// 2 x 2 group of blocks it is in where that is more, raised to u_spend.
// Every pixel of a block takes the same count: a software rasteriser runs a
// loop as long as any lane of its block needs it.
uniform sampler2D u_importance;
uniform int u_ceiling;
uniform float u_spend;

int adaptive_count(int lo) {
  ivec2 b = ivec2(gl_FragCoord.xy) / 4;
  vec2 texel = 1.0 / vec2(textureSize(u_importance, 0));
  vec2 c = (vec2(b) + 0.5) * texel;
  // linear taps on the corners between blocks: the neighbours' share
  float around = max(max(texture(u_importance, c + texel * vec2(-0.5, -0.5)).a,
                         texture(u_importance, c + texel * vec2(0.5, -0.5)).a),
                     max(texture(u_importance, c + texel * vec2(-0.5, 0.5)).a,
                         texture(u_importance, c + texel * vec2(0.5, 0.5)).a));
  float i = clamp(max(texelFetch(u_importance, b, 0).a, around), 0.0, 1.0);
  return lo + int(float(u_ceiling - lo) * pow(i, u_spend) + 0.5);
}
