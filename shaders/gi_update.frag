// Global illumination, probe update: one layer of one cascade's probe grid,
// for one of the six directions of each probe's ambient cube. Rays over the
// hemisphere of that direction march the cascade's distance field; a hit
// takes the surface's colour lit by the sun (its shadow map) and, by the
// bounce feedback, by last frame's probes there; a ray that leaves the box
// sees the sky when asked. The result blends into last frame's value; alpha
// holds how far the probe sees along the direction itself, for the lit
// shaders' occlusion test.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;

uniform sampler3D u_gi_sdf;
uniform sampler3D u_gi_albedo;
uniform sampler3D u_gi_prev;  // every cascade's probes, last frame
uniform vec3 u_gi_box_origin;
uniform vec3 u_gi_box_extent;
uniform int u_gi_cascade;
uniform int u_gi_dir;       // 0..5: +x -x +y -y +z -z
uniform int u_gi_pz;
uniform vec2 u_gi_block;  // where the slice's block starts in the target
uniform int u_gi_rays;
uniform float u_gi_blend;   // weight of the new value
uniform float u_gi_bounce;
uniform float u_gi_spin;
uniform float u_view_far;   // the camera's shadow reach in view depth
uniform mat4 u_view;

#include "sky.glsl"
#include "lighting.glsl"

const vec3 DIRS[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1));

vec3 prev_at(vec3 uvw, vec3 n) {
  // the bounce must not bring back light the occlusion keeps out
  if (u_gi_occlusion != 0)
    return gi_occluded(u_gi_prev, u_gi_cascade, u_gi_box_origin, u_gi_box_extent, u_gi_box_origin + uvw * u_gi_box_extent, n);
  float p = float(u_gi_probes);
  vec3 sum = vec3(0.0);
  vec3 n2 = n * n;
  for (int axis = 0; axis < 3; ++axis) {
    int dir = axis * 2 + (n[axis] >= 0.0 ? 0 : 1);
    float z = (float((u_gi_cascade * 6 + dir) * u_gi_probes) + clamp(uvw.z * p, 0.5, p - 0.5)) /
              float(u_gi_cascades * 6 * u_gi_probes);
    sum += texture(u_gi_prev, vec3(uvw.xy, z)).rgb * n2[axis];
  }
  return sum;
}

// How far the probe sees along `d` before a surface; open space as far as
// the march tells nothing.
float open_along(vec3 probe, vec3 d, float step_min, float reach) {
  vec3 p = probe;
  float dist = 0.0;
  for (int k = 0; k < 48; ++k) {
    vec3 uvw = (p - u_gi_box_origin) / u_gi_box_extent;
    if (any(lessThan(uvw, vec3(0.0))) || any(greaterThan(uvw, vec3(1.0)))) return reach;
    float sd = texture(u_gi_sdf, uvw).r;
    // the march stops short of the surface by about a cell
    if (sd < step_min * 0.6) return dist + step_min;
    float adv = max(sd, step_min * 0.5);
    p += d * adv;
    dist += adv;
  }
  return reach;
}

void main() {
  ivec2 xy = ivec2(gl_FragCoord.xy - u_gi_block);
  int layer = (u_gi_cascade * 6 + u_gi_dir) * u_gi_probes + u_gi_pz;
  vec4 before = texelFetch(u_gi_prev, ivec3(xy, layer), 0);
  vec3 cell = u_gi_box_extent / float(textureSize(u_gi_sdf, 0).x);
  float step_min = min(cell.x, min(cell.y, cell.z));
  vec3 probe = u_gi_box_origin + (vec3(xy, u_gi_pz) + 0.5) / float(u_gi_probes) * u_gi_box_extent;
  vec3 axis = DIRS[u_gi_dir];
  vec3 up = abs(axis.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 T = normalize(cross(up, axis));
  vec3 B = cross(axis, T);
  float reach = length(u_gi_box_extent);
  vec3 sum = vec3(0.0);
  int n = clamp(u_gi_rays, 1, 64);
  for (int r = 0; r < n; ++r) {
    // cosine-weighted spiral over the hemisphere
    float t = (float(r) + 0.5) / float(n);
    float a = float(r) * 2.39996323 + u_gi_spin;
    float s = sqrt(t);
    vec3 d = normalize(T * (cos(a) * s) + B * (sin(a) * s) + axis * sqrt(max(1.0 - t, 0.0)));
    vec3 p = probe + d * step_min;
    float dist = step_min;
    bool hit = false, out_of_box = false;
    for (int k = 0; k < 32; ++k) {
      vec3 uvw = (p - u_gi_box_origin) / u_gi_box_extent;
      if (any(lessThan(uvw, vec3(0.0))) || any(greaterThan(uvw, vec3(1.0)))) {
        out_of_box = true;
        break;
      }
      float sd = texture(u_gi_sdf, uvw).r;
      if (sd < step_min * 0.6) {
        hit = true;
        break;
      }
      float adv = max(sd, step_min * 0.5);
      p += d * adv;
      dist += adv;
      if (dist > reach) break;
    }
    if (hit) {
      vec3 uvw = (p - u_gi_box_origin) / u_gi_box_extent;
      vec3 e = 1.0 / vec3(textureSize(u_gi_sdf, 0));
      vec3 g = vec3(texture(u_gi_sdf, uvw + vec3(e.x, 0, 0)).r - texture(u_gi_sdf, uvw - vec3(e.x, 0, 0)).r,
                    texture(u_gi_sdf, uvw + vec3(0, e.y, 0)).r - texture(u_gi_sdf, uvw - vec3(0, e.y, 0)).r,
                    texture(u_gi_sdf, uvw + vec3(0, 0, e.z)).r - texture(u_gi_sdf, uvw - vec3(0, 0, e.z)).r);
      vec3 nrm = dot(g, g) > 1e-12 ? normalize(g) : -d;
      if (dot(nrm, d) > 0.0) nrm = -nrm;
      vec3 albedo = texture(u_gi_albedo, uvw).rgb;
      vec3 light = vec3(0.0);
      if (u_dir_on != 0) {
        float nl = max(dot(nrm, u_dir_to_light), 0.0);
        float depth = clamp(-(u_view * vec4(p, 1.0)).z, 0.0, u_view_far);
        light += u_dir_color * nl * directional_shadow(p + nrm * step_min, nrm, depth);
      }
      light += prev_at(uvw, nrm) * u_gi_bounce;
      sum += albedo * light;
    } else if (out_of_box || dist > reach) {
      if (u_gi_sky_in != 0) sum += sky_color(d);
    }
  }
  vec3 now = sum / float(n);
  frag_color = vec4(mix(before.rgb, now, clamp(u_gi_blend, 0.0, 1.0)), open_along(probe, axis, step_min, reach));
}
