// Ambient occlusion from the prepass: samples in the hemisphere over each
// pixel's normal (view space), each one occluding by how far above the
// horizon the surface it lands on rises, fading with distance from the pixel.
// A second, smaller set of samples adds the fine detail.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_normal;
uniform mat3 u_view_rot;
uniform float u_radius;
uniform float u_intensity;
uniform float u_power;
uniform float u_detail;
uniform float u_horizon;
uniform float u_fade_from;
uniform float u_fade_to;
uniform int u_samples;   // the count, or with u_adaptive 2 the fewest a pixel takes
uniform int u_adaptive;  // 0 a fixed count, 1 the importance estimate, 2 counts by the estimate

#include "screen_space.glsl"

float occlusion(vec3 P, vec3 N, mat3 tbn, float radius, int count, float spin) {
  float occ = 0.0;
  vec2 dir = vec2(cos(spin), sin(spin));
  for (int i = 0; i < count; ++i) {
    // spiral over the disc, lifted onto the hemisphere
    float t = (float(i) + 0.5) / float(count);
    float r = sqrt(t);
    vec3 h = vec3(dir * r, sqrt(max(1.0 - t, 0.0)));
    dir = golden_turn(dir);
    float scale = mix(0.15, 1.0, fract(t * 7.0 + spin * 0.159)) * radius;
    vec3 S = P + tbn * h * scale;
    // Samples behind the camera, off screen or on the point itself count
    // nothing. A select, not `continue`: a software rasteriser runs a
    // skipped sample masked anyway, and pays for the masks of each exit
    // from the loop on top.
    float cw;
    vec2 suv = screen_of(S, cw);
    bool ok = !(cw <= 1e-4) && !(any(lessThan(suv, vec2(0.0))) || any(greaterThan(suv, vec2(1.0))));
    vec3 Q = view_pos(suv);
    vec3 v = Q - P;
    float vv = dot(v, v);
    ok = ok && !(vv < 1e-6);
    float rise = dot(N, v) * inversesqrt(vv);
    float fall = clamp(1.0 - vv / (radius * radius), 0.0, 1.0);
    occ += ok ? max(rise - u_horizon, 0.0) * fall : 0.0;
  }
  return occ / float(max(count, 1));
}

void main() {
  // alpha: the view distance, which the blur weighs neighbours by
  float d = texture(u_depth, v_uv).r;
  vec3 P = view_at(v_uv, d);
  if (d >= 1.0) {
    frag_color = vec4(1.0, 1.0, 1.0, u_adaptive == 1 ? 0.0 : -P.z);
    return;
  }
  float z = -P.z;
  vec3 N = normalize(u_view_rot * (texture(u_normal, v_uv).xyz * 2.0 - 1.0));
  // lifted off its own surface: depth steps of a plane seen at a grazing
  // angle would otherwise occlude it in bands
  P += N * (0.01 + 0.004 * abs(P.z));
  float spin = ign(gl_FragCoord.xy) * 6.2831853;
  vec3 up = abs(N.z) < 0.99 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  vec3 T = normalize(cross(up, N));
  mat3 tbn = mat3(T, cross(N, T), N);
  int n = u_adaptive == 2 ? adaptive_count(u_samples) : u_samples;
  float occ = occlusion(P, N, tbn, u_radius, n, spin);
  if (u_detail > 0.0) occ += u_detail * occlusion(P, N, tbn, u_radius * 0.25, max(n / 2, 2), spin + 1.0);
  float ao = pow(clamp(1.0 - occ * u_intensity, 0.0, 1.0), max(u_power, 0.01));
  float dist = length(P);
  ao = mix(ao, 1.0, smoothstep(u_fade_from, max(u_fade_to, u_fade_from + 1e-3), dist));
  // the estimate's importance: how much the pixel darkens, where a few
  // samples more or less show; below a tenth, which the estimate's own
  // noise on open ground stays under, none
  frag_color = vec4(ao, ao, ao, u_adaptive == 1 ? clamp((0.9 - ao) * 4.0, 0.0, 1.0) : z);
}
