// Screen-space reflections: each pixel's mirror ray is marched through the
// prepass depth in view space (steps growing with distance, then halved
// around the crossing); where it meets a surface, the colour is last frame's
// lit picture at that point, reprojected. Alpha is how far the hit is
// trusted: rough surfaces, rays leaving the screen, rays towards the camera
// and the ends of the ray fade it.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_normal;
uniform sampler2D u_prev;
uniform mat3 u_view_rot;
uniform mat4 u_reproject;  // view space of this frame to last frame's clip space
uniform int u_steps;
uniform float u_max_distance;
uniform float u_fade_in;   // curve of the fade in from the surface (exponent)
uniform float u_fade_out;  // curve of the fade out towards the ray's end (exponent)
uniform float u_tolerance; // thickness a surface is taken to have, metres

#include "screen_space.glsl"

vec2 to_uv(vec3 p, out bool ok) {
  float w;
  vec2 uv = screen_of(p, w);
  ok = w > 1e-4;
  return uv;
}

void main() {
  frag_color = vec4(0.0);
  float d = texture(u_depth, v_uv).r;
  vec4 nr = texture(u_normal, v_uv);
  float rough = nr.a;
  float gloss = 1.0 - smoothstep(0.25, 0.6, rough);
  vec3 P = view_at(v_uv, d);
  vec3 N = normalize(u_view_rot * (nr.xyz * 2.0 - 1.0));
  bool persp = u_proj[3][3] < 0.5;
  vec3 V = persp ? normalize(P) : vec3(0.0, 0.0, -1.0);
  vec3 R = reflect(V, N);
  float toward = persp ? smoothstep(0.3, -0.1, R.z) : 1.0;  // rays back at the camera see what the screen lacks
  bool sends = d < 1.0 && gloss > 0.0 && toward > 0.0;
#ifdef MARK
  // The stencil pass: the march runs only where this leaves a mark. A
  // software rasteriser runs code after a return masked, but skips the
  // whole shader for blocks of pixels that fail the stencil test.
  if (!sends) discard;
  return;
#endif
  if (!sends) return;
  vec3 O = P + N * 0.01 * max(-P.z, 1.0);  // off the surface, more so far away
  int steps = clamp(u_steps, 1, 512);
  float jitter = ign(gl_FragCoord.xy);
  // The march only finds the step that crosses a surface; the refinement and
  // the shading run once after it, not (masked) on every step.
  float prev_t = 0.0, a = 0.0, b = 0.0;
  bool hit = false;
  for (int i = 1; i <= steps; ++i) {
    float f = (float(i) - 1.0 + jitter) / float(steps);
    float t = u_max_distance * f * f + 0.01;
    vec3 S = O + R * t;
    if (persp && S.z > -0.01) break;
    bool ok;
    vec2 uv = to_uv(S, ok);
    if (!ok || any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) break;
    float scene = -view_pos(uv).z;
    float ray = -S.z;
    float thick = max(u_tolerance, t - prev_t);
    if (ray > scene && ray - scene < thick) {
      a = prev_t;
      b = t;
      hit = true;
      break;
    }
    prev_t = t;
  }
  if (!hit) return;
  // halve the last step around the crossing
  bool ok;
  for (int k = 0; k < 5; ++k) {
    float m = 0.5 * (a + b);
    vec3 M = O + R * m;
    vec2 muv = to_uv(M, ok);
    if (-M.z > -view_pos(muv).z) b = m; else a = m;
  }
  vec2 huv = to_uv(O + R * b, ok);
  vec3 H = view_pos(huv);
  vec4 pc = u_reproject * vec4(H, 1.0);
  if (pc.w <= 1e-4) return;
  vec2 puv = pc.xy / pc.w * 0.5 + 0.5;
  if (any(lessThan(puv, vec2(0.0))) || any(greaterThan(puv, vec2(1.0)))) return;
  vec2 edge = min(huv, 1.0 - huv);
  float border = clamp(min(edge.x, edge.y) * 10.0, 0.0, 1.0);
  float along = clamp(b / u_max_distance, 0.0, 1.0);
  float fade = pow(clamp(b / 0.25, 0.0, 1.0), max(u_fade_in, 0.0)) * (1.0 - pow(along, max(u_fade_out, 0.01)));
  frag_color = vec4(texture(u_prev, puv).rgb, clamp(gloss * toward * border * fade, 0.0, 1.0));
}
