// Screen-space indirect light: points on screen within a radius of each
// pixel send it last frame's lit colour (reprojected), by the cosine at the
// pixel, how much their own normal faces it (normal rejection) and distance.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_normal;
uniform sampler2D u_prev;
uniform mat3 u_view_rot;
uniform mat4 u_reproject;  // view space of this frame to last frame's clip space
uniform float u_radius;
uniform float u_intensity;
uniform float u_normal_rejection;
uniform float u_fade_from;
uniform float u_fade_to;
uniform int u_samples;   // the count, or with u_adaptive 2 the fewest a pixel takes
uniform int u_adaptive;  // 0 a fixed count, 1 the importance estimate, 2 counts by the estimate

#include "screen_space.glsl"

void main() {
  // alpha: the view distance, which the blur weighs neighbours by
  float d = texture(u_depth, v_uv).r;
  vec3 P = view_at(v_uv, d);
  frag_color = vec4(0.0, 0.0, 0.0, u_adaptive == 1 ? 0.0 : -P.z);
  if (d >= 1.0) return;
  vec3 N = normalize(u_view_rot * (texture(u_normal, v_uv).xyz * 2.0 - 1.0));
  float dist = length(P);
  if (dist >= u_fade_to) return;
  // the radius as seen on screen at this depth
  vec4 c0 = u_proj * vec4(P, 1.0);
  vec4 c1 = u_proj * vec4(P + vec3(u_radius, 0.0, 0.0), 1.0);
  float screen_r = abs(c1.x / c1.w - c0.x / c0.w) * 0.5;
  vec2 reach = vec2(1.0, u_proj[1][1] / u_proj[0][0]) * screen_r;
  float spin = ign(gl_FragCoord.xy) * 6.2831853;
  vec2 turn = vec2(cos(spin), sin(spin));
  vec3 sum = vec3(0.0);
  int n = clamp(u_adaptive == 2 ? adaptive_count(u_samples) : u_samples, 1, 64);
  for (int i = 0; i < n; ++i) {
    float t = (float(i) + 0.5) / float(n);
    vec2 uv = v_uv + turn * reach * sqrt(t);
    turn = golden_turn(turn);
    // Samples off screen, on the sky, out of reach, behind the pixel's
    // surface or new this frame send nothing. A select, not `continue`: a
    // software rasteriser runs a skipped sample masked anyway, and pays for
    // the masks of each exit from the loop on top.
    bool ok = !(any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))));
    float dq = texture(u_depth, uv).r;
    ok = ok && !(dq >= 1.0);
    vec3 Q = view_at(uv, dq);
    vec3 v = Q - P;
    float vv = dot(v, v);
    ok = ok && !(vv < 1e-6 || vv > u_radius * u_radius);
    vec3 dir = v * inversesqrt(vv);
    float cos_p = max(dot(N, dir), 0.0);
    ok = ok && !(cos_p <= 0.0);
    vec3 NQ = normalize(u_view_rot * (texture(u_normal, uv).xyz * 2.0 - 1.0));
    float facing = mix(1.0, max(dot(NQ, -dir), 0.0), clamp(u_normal_rejection, 0.0, 1.0));
    vec4 pc = u_reproject * vec4(Q, 1.0);
    ok = ok && !(pc.w <= 1e-4);
    vec2 puv = pc.xy / pc.w * 0.5 + 0.5;
    ok = ok && !(any(lessThan(puv, vec2(0.0))) || any(greaterThan(puv, vec2(1.0))));
    float fall = 1.0 - vv / (u_radius * u_radius);
    vec3 light = texture(u_prev, puv).rgb * cos_p * facing * fall;
    sum += ok ? light : vec3(0.0);
  }
  // a surround of even light gives back about that light: the mean of the
  // cosine and of the falloff over the disc are each about a half
  vec3 il = sum * (4.0 / float(n)) * u_intensity;
  il *= 1.0 - smoothstep(u_fade_from, max(u_fade_to, u_fade_from + 1e-3), dist);
  il = min(il, vec3(64.0));
  frag_color = vec4(il, -P.z);
  if (u_adaptive == 1) {
    // the estimate's importance: the indirect light against the light the
    // pixel had last frame, so it counts where it shows whatever the exposure
    vec4 pc = u_reproject * vec4(P, 1.0);
    vec2 puv = pc.xy / max(pc.w, 1e-4) * 0.5 + 0.5;
    const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);
    float here = dot(texture(u_prev, puv).rgb, LUMA);
    float l = dot(il, LUMA);
    frag_color.a = clamp(8.0 * l / (l + here + 0.01), 0.0, 1.0);
  }
}
