// Lighting of the forward pass: one directional light with cascaded shadows,
// omni and spot lights from the view's cluster lists (with shadows from the
// positional atlas), ambient light from a colour or the sky, sky reflections
// (or screen-space ones where found), screen-space indirect light,
// depth/height fog and volumetric fog. Needs sky.glsl and the forward inputs.

// Without the renderer's variant defines every feature is compiled in and
// the uniforms decide; a variant compiles out what its view does not use.
#ifndef V_SET
#define V_SSAO 1
#define V_SSR 1
#define V_SSIL 1
#define V_GI 1
#define V_PROBES 1
#define V_VFOG 1
#define V_FOG 1
#define V_DECALS 1
#define V_DIR 1
#define V_DIR_SHADOW 1
#define V_CSM_BLEND 1
#define V_POSITIONAL 1
#define V_ROUGH_LIMIT 1
#define V_SKY_REFLECT 1
#define V_PROJECTOR 1
#define V_POS_SHADOW 1
#define V_DIR_TAPS u_dir_taps
#define V_CSM_COUNT u_csm_count
#endif

uniform vec3 u_cam_pos;
uniform uint u_layers;  // render layers of the object drawn
uniform int u_receive_shadows;

// directional light
uniform int u_dir_on;
uniform vec3 u_dir_to_light;
uniform vec3 u_dir_color;
uniform uint u_dir_mask;
uniform int u_dir_shadow;
uniform int u_csm_count;
uniform vec4 u_csm_far;        // view depth where each split ends
uniform mat4 u_csm[4];         // world -> atlas uv and depth
uniform vec4 u_csm_tile[4];    // uv rectangle of each split
uniform vec4 u_csm_texel;      // world size of one texel, per split
uniform float u_dir_normal_bias;
uniform float u_dir_bias;
uniform int u_dir_taps;
uniform float u_dir_radius;    // filter radius in texels
uniform float u_csm_fade_from;
uniform float u_csm_max;
uniform int u_csm_blend;
uniform sampler2DShadow u_dir_atlas;

// clustered positional lights
uniform samplerBuffer u_lights;         // 4 texels per light
uniform usamplerBuffer u_cluster_grid;  // light offset, count, decal offset, count
uniform usamplerBuffer u_cluster_items;
uniform ivec3 u_cluster_dims;
uniform vec2 u_target_size;
uniform float u_cluster_near;
uniform float u_cluster_far;
uniform int u_cluster_ortho;
uniform samplerBuffer u_shadow_mats;    // 6 texels per matrix: columns, uv rectangle, penumbra
uniform sampler2DShadow u_pos_atlas;
uniform int u_pos_taps;
uniform float u_pos_texel;              // one atlas texel in uv
uniform float u_pos_radius;
// one spot light per view may project a picture along its cone
uniform int u_projector_light;  // its index in the light table; -1 none
uniform mat4 u_projector;       // world -> its projection
uniform sampler2D u_projector_tex;

// ambient and reflections
uniform int u_ambient_mode;  // 0 none, 1 colour, 2 sky (mixed with the colour)
uniform vec3 u_ambient_color;
uniform float u_ambient_sky_mix;
uniform float u_ambient_energy;
uniform vec3 u_amb_up;
uniform vec3 u_amb_hor;
uniform vec3 u_amb_down;
uniform int u_reflect_sky;

// screen-space ambient occlusion, drawn before this pass
uniform int u_ssao_on;
uniform sampler2D u_ssao_tex;
uniform float u_ssao_light_affect;
uniform float u_ssao_channel_affect;
// screen-space reflections (colour, trust) and indirect light, drawn before this pass
uniform int u_ssr_on;
uniform sampler2D u_ssr_tex;
uniform int u_ssil_on;
uniform sampler2D u_ssil_tex;

// reflection probes: cube captures, six layers each, faces +x -x +y -y +z -z
uniform int u_positional_on;
uniform int u_probe_count;
uniform mat4 u_probe_inv[8];     // world to the box's unit cube (-1..1)
uniform vec4 u_probe_origin[8];  // capture point, first layer
uniform vec4 u_probe_params[8];  // box projection, intensity, blend distance (metres), interior
uniform vec4 u_probe_half[8];    // half extents (metres), ambient mode (0 environment, 1 none, 2 colour)
uniform vec3 u_probe_ambient[8];
uniform sampler2DArray u_probe_tex;
uniform float u_probe_lods;

// global illumination: every cascade's probe grid in one texture, six
// direction blocks of `u_gi_probes` layers per cascade, smallest cascade first
uniform int u_gi_on;
uniform int u_gi_cascades;
uniform int u_gi_probes;
uniform vec3 u_gi_origin[6];
uniform vec3 u_gi_extent[6];
uniform int u_gi_occlusion;  // probes behind a surface from the point give it nothing
uniform float u_gi_energy;
uniform int u_gi_sky_in;  // the probes gathered the sky
uniform sampler3D u_gi_tex;

// fog
uniform int u_fog_on;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_fog_height;
uniform float u_fog_height_density;
uniform float u_fog_aerial;

#include "volumetric.glsl"

const float L_PI = 3.14159265;

// The sky function of the view's own sky kind: both kinds would be worked
// out per fragment otherwise.
vec3 lit_sky_of(vec3 d, bool disc) {
#if !defined(V_SKY_PHYSICAL)
  return u_sky_kind == 1 ? sky_physical_of(d, disc) : sky_gradient_of(d, disc);
#elif V_SKY_PHYSICAL
  return sky_physical_of(d, disc);
#else
  return sky_gradient_of(d, disc);
#endif
}
vec3 lit_sky(vec3 d) { return lit_sky_of(d, true); }
const vec2 POISSON[32] = vec2[](
  vec2(-0.975402, -0.0711386), vec2(-0.920347, -0.41142), vec2(-0.883908, 0.217872), vec2(-0.884518, 0.568041),
  vec2(-0.811945, 0.90521), vec2(-0.792474, -0.779962), vec2(-0.614856, 0.386578), vec2(-0.580859, -0.208777),
  vec2(-0.53795, 0.716666), vec2(-0.515427, 0.0899991), vec2(-0.454634, -0.707938), vec2(-0.420942, 0.991272),
  vec2(-0.261147, 0.588488), vec2(-0.211219, 0.114841), vec2(-0.146336, -0.259194), vec2(-0.139439, -0.888668),
  vec2(0.0116886, 0.326395), vec2(0.0380566, 0.625477), vec2(0.0625935, -0.50853), vec2(0.125584, 0.0469069),
  vec2(0.169469, -0.997253), vec2(0.320597, 0.291055), vec2(0.359172, -0.633717), vec2(0.435713, -0.250832),
  vec2(0.507797, -0.916562), vec2(0.545763, 0.730216), vec2(0.56859, 0.11655), vec2(0.743156, -0.505173),
  vec2(0.736442, -0.189734), vec2(0.843562, 0.357036), vec2(0.865413, -0.763726), vec2(0.872423, 0.0228052));

#include "noise.glsl"

float pcf(sampler2DShadow atlas, vec3 p, vec4 tile, float radius_uv, int taps) {
  if (taps <= 1) return texture(atlas, vec3(clamp(p.xy, tile.xy, tile.zw), p.z));
  float a = ign(gl_FragCoord.xy) * 6.2831853;
  mat2 rot = mat2(cos(a), sin(a), -sin(a), cos(a));
  float s = 0.0;
  if (taps <= 8 || taps % 8 != 0) {
    for (int i = 0; i < taps; ++i) {
      vec2 o = rot * POISSON[i] * radius_uv;
      s += texture(atlas, vec3(clamp(p.xy + o, tile.xy, tile.zw), p.z));
    }
    return s / float(taps);
  }
  // Eight taps spread over the disc first: where they all agree the point
  // is wholly lit or wholly shadowed, and the rest would only agree too.
  int stride = taps / 8;
  for (int k = 0; k < 8; ++k) {
    vec2 o = rot * POISSON[k * stride] * radius_uv;
    s += texture(atlas, vec3(clamp(p.xy + o, tile.xy, tile.zw), p.z));
  }
  if (s <= 0.0 || s >= 8.0) return s / 8.0;
  for (int i = 0; i < taps; ++i) {
    if (i % stride == 0) continue;
    vec2 o = rot * POISSON[i] * radius_uv;
    s += texture(atlas, vec3(clamp(p.xy + o, tile.xy, tile.zw), p.z));
  }
  return s / float(8 * stride);
}

float cascade_shadow(int i, vec3 world, vec3 n) {
  vec3 wp = world + n * u_dir_normal_bias * u_csm_texel[i];
  vec4 p = u_csm[i] * vec4(wp, 1.0);
  p.xyz /= p.w;
  vec4 tile = u_csm_tile[i];
  if (p.z >= 1.0) return 1.0;
  float texel = (tile.z - tile.x) / max(float(textureSize(u_dir_atlas, 0).x) * (tile.z - tile.x), 1.0);
  p.z -= u_dir_bias * 0.002;
  return pcf(u_dir_atlas, p.xyz, tile, texel * u_dir_radius, V_DIR_TAPS);
}

float directional_shadow(vec3 world, vec3 n, float depth) {
  if (u_dir_shadow == 0 || u_receive_shadows == 0 || depth > u_csm_max) return 1.0;
  int i = 0;
  while (i < V_CSM_COUNT - 1 && depth > u_csm_far[i]) ++i;
  float s = cascade_shadow(i, world, n);
#if V_CSM_BLEND
  if (u_csm_blend != 0 && i < V_CSM_COUNT - 1) {
    float begin = u_csm_far[i] * 0.9;
    if (depth > begin) s = mix(s, cascade_shadow(i + 1, world, n), (depth - begin) / max(u_csm_far[i] - begin, 1e-3));
  }
#endif
  float fade = clamp((depth - u_csm_fade_from) / max(u_csm_max - u_csm_fade_from, 1e-3), 0.0, 1.0);
  return mix(s, 1.0, fade);
}

vec3 brdf(vec3 N, vec3 V, vec3 L, vec3 albedo, float rough, float metal, vec3 radiance) {
  float nl = dot(N, L);
  if (nl <= 0.0) return vec3(0.0);
  vec3 H = normalize(V + L);
  float nh = max(dot(N, H), 0.0);
  float nv = max(dot(N, V), 1e-4);
  float vh = max(dot(V, H), 0.0);
  float a = max(rough * rough, 0.002);
  float a2 = a * a;
  float d = nh * nh * (a2 - 1.0) + 1.0;
  float D = a2 / (L_PI * d * d);
  float k = (rough + 1.0) * (rough + 1.0) / 8.0;
  float G = (nv / (nv * (1.0 - k) + k)) * (nl / (nl * (1.0 - k) + k));
  vec3 F0 = mix(vec3(0.04), albedo, metal);
  vec3 F = F0 + (1.0 - F0) * pow(1.0 - vh, 5.0);
  // Light energy 1 on a white matte face gives 1: no 1/pi on the diffuse term.
  vec3 spec = D * G * F / (4.0 * nv * nl + 1e-4) * L_PI;
  vec3 kd = (1.0 - F) * (1.0 - metal);
  return (kd * albedo + spec) * radiance * nl;
}

float positional_shadow(int base, vec3 light_pos, vec3 world, vec3 n, bool omni, float range) {
  if (base < 0 || u_receive_shadows == 0) return 1.0;
  int m = base;
  vec3 d = world - light_pos;
  if (omni) {
    vec3 a = abs(d);
    if (a.x >= a.y && a.x >= a.z) m += d.x > 0.0 ? 0 : 1;
    else if (a.y >= a.z) m += d.y > 0.0 ? 2 : 3;
    else m += d.z > 0.0 ? 4 : 5;
  }
  int t = m * 6;
  mat4 mat = mat4(texelFetch(u_shadow_mats, t), texelFetch(u_shadow_mats, t + 1), texelFetch(u_shadow_mats, t + 2),
                  texelFetch(u_shadow_mats, t + 3));
  vec4 tile = texelFetch(u_shadow_mats, t + 4);
  float dist = length(d);
  vec4 p = mat * vec4(world + n * (0.02 + dist * 0.01), 1.0);
  if (p.w <= 0.0) return 1.0;
  p.xyz /= p.w;
  if (p.z >= 1.0) return 1.0;
  p.z -= 0.0005;
#if defined(V_POS_ONE_TAP)
  // the caller's cells are wider than any penumbra: the filter's set-up would be wasted
  return texture(u_pos_atlas, vec3(clamp(p.xy, tile.xy, tile.zw), p.z));
#else
  // blur, light size in metres, tangent of the tile's half angle
  vec4 pen = texelFetch(u_shadow_mats, t + 5);
  // A light of some size: without a blocker search, the blocker is taken
  // half way, which gives a penumbra as wide as the light on the receiver.
  float metre_uv = (tile.z - tile.x) / max(2.0 * dist * pen.z, 1e-4);
  float radius = u_pos_texel * u_pos_radius * pen.x + 0.5 * pen.y * metre_uv;
  int taps = pen.y > 0.0 ? 32 : u_pos_taps;  // a wide filter needs every tap to stay smooth
  return pcf(u_pos_atlas, p.xyz, tile, radius, taps);
#endif
}

int cluster_index(float depth) {
  ivec2 xy = ivec2(clamp(gl_FragCoord.xy / u_target_size * vec2(u_cluster_dims.xy), vec2(0.0),
                         vec2(u_cluster_dims.xy) - 1.0));
  float zf;
  if (u_cluster_ortho != 0)
    zf = (depth - u_cluster_near) / max(u_cluster_far - u_cluster_near, 1e-3);
  else
    zf = log(max(depth, u_cluster_near) / u_cluster_near) / log(u_cluster_far / u_cluster_near);
  int z = int(clamp(zf * float(u_cluster_dims.z), 0.0, float(u_cluster_dims.z - 1)));
  return (z * u_cluster_dims.y + xy.y) * u_cluster_dims.x + xy.x;
}

vec3 ambient_at(vec3 n) {
  if (u_ambient_mode == 0) return vec3(0.0);
  vec3 c = u_ambient_color;
  if (u_ambient_mode == 2) {
    vec3 sky = n.y >= 0.0 ? mix(u_amb_hor, u_amb_up, n.y) : mix(u_amb_hor, u_amb_down, -n.y);
    c = mix(c, sky, u_ambient_sky_mix);
  }
  return c * u_ambient_energy;
}

// The face and place on it of a direction, as the probe captures were taken.
vec3 probe_uv(vec3 d, int first) {
  vec3 a = abs(d);
  int face;
  vec3 fwd, up;
  if (a.x >= a.y && a.x >= a.z) {
    face = d.x > 0.0 ? 0 : 1;
    fwd = vec3(sign(d.x), 0.0, 0.0);
    up = vec3(0.0, 1.0, 0.0);
  } else if (a.y >= a.z) {
    face = d.y > 0.0 ? 2 : 3;
    fwd = vec3(0.0, sign(d.y), 0.0);
    up = vec3(0.0, 0.0, -sign(d.y));
  } else {
    face = d.z > 0.0 ? 4 : 5;
    fwd = vec3(0.0, 0.0, sign(d.z));
    up = vec3(0.0, 1.0, 0.0);
  }
  vec3 right = cross(fwd, up);
  float f = dot(d, fwd);
  return vec3(vec2(dot(d, right), dot(d, up)) / f * 0.5 + 0.5, float(first + face));
}

// How much each probe around the point counts (0 outside, 1 past its blend
// distance inside), and its reflection along R and its ambient light blended
// into the given ones.
void apply_probes(vec3 world, vec3 R, float rough, inout vec3 env, inout vec3 ambient) {
  for (int i = 0; i < min(u_probe_count, 8); ++i) {
    vec3 q = (u_probe_inv[i] * vec4(world, 1.0)).xyz;
    vec3 edge = (1.0 - abs(q)) * u_probe_half[i].xyz;
    float inside = min(edge.x, min(edge.y, edge.z));
    if (inside <= 0.0) continue;
    vec4 pr = u_probe_params[i];
    float w = clamp(inside / max(pr.z, 1e-3), 0.0, 1.0);
    vec3 dir = R;
    if (pr.x > 0.5) {
      // where the reflected ray leaves the box, seen from the capture point
      vec3 qd = (u_probe_inv[i] * vec4(R, 0.0)).xyz;
      vec3 t1 = (vec3(1.0) - q) / qd, t2 = (vec3(-1.0) - q) / qd;
      vec3 tf = max(t1, t2);
      float t = min(tf.x, min(tf.y, tf.z));
      dir = world + R * t - u_probe_origin[i].xyz;
    }
    vec3 c = textureLod(u_probe_tex, probe_uv(normalize(dir), int(u_probe_origin[i].w)), rough * u_probe_lods).rgb;
    env = mix(env, c * pr.y, w);
    float mode = u_probe_half[i].w;
    if (mode > 1.5) ambient = mix(ambient, u_probe_ambient[i], w);
    else if (mode > 0.5) ambient = mix(ambient, vec3(0.0), w);
  }
}

// One probe's ambient-cube texel of cascade c: rgb the light from around
// `dir`, a the free distance along it.
vec4 gi_probe(sampler3D tex, int c, ivec3 ip, int dir) {
  return texelFetch(tex, ivec3(ip.xy, (c * 6 + dir) * u_gi_probes + ip.z), 0);
}

// The eight probes of cascade c (its box from `origin` over `extent`) around
// the point, each weighed by whether the point lies within the free space it
// saw along the axes, so light does not leak through a wall between them.
// No probe seeing it: the plain blend.
vec3 gi_occluded(sampler3D tex, int c, vec3 origin, vec3 extent, vec3 world, vec3 n) {
  float p = float(u_gi_probes);
  vec3 g = (world - origin) / extent * p - 0.5;
  ivec3 base = ivec3(floor(g));
  vec3 f = clamp(g - vec3(base), 0.0, 1.0);
  vec3 spacing = extent / p;
  // a distance-field cell: about what the march and the surface's thickness
  // take off the free distance; the point stands half a cell off its surface
  float bias = 0.25 * min(spacing.x, min(spacing.y, spacing.z));
  vec3 at = world + n * (0.5 * bias);
  vec3 n2 = n * n;
  vec3 sum = vec3(0.0), plain = vec3(0.0);
  float wsum = 0.0;
  for (int k = 0; k < 8; ++k) {
    ivec3 o = ivec3(k & 1, (k >> 1) & 1, (k >> 2) & 1);
    ivec3 ip = clamp(base + o, ivec3(0), ivec3(u_gi_probes - 1));
    vec3 tw = mix(1.0 - f, f, vec3(o));
    float w = tw.x * tw.y * tw.z;
    vec3 v = at - (origin + (vec3(ip) + 0.5) * spacing);
    vec3 irr = vec3(0.0);
    float vis = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
      // most faces are square to an axis: the other two add nothing
      if (n2[axis] > 0.0) irr += gi_probe(tex, c, ip, axis * 2 + (n[axis] >= 0.0 ? 0 : 1)).rgb * n2[axis];
      float open = gi_probe(tex, c, ip, axis * 2 + (v[axis] >= 0.0 ? 0 : 1)).a;
      vis *= clamp(1.5 - (abs(v[axis]) - open) / bias, 0.0, 1.0);
    }
    plain += irr * w;
    sum += irr * (w * vis);
    wsum += w * vis;
  }
  return wsum > 1e-3 ? sum / wsum : plain;
}

// Irradiance from the smallest cascade around the point, from its ambient cube.
bool gi_irradiance(vec3 world, vec3 n, out vec3 irr) {
  irr = vec3(0.0);
  float p = float(u_gi_probes);
  for (int c = 0; c < min(u_gi_cascades, 6); ++c) {
    vec3 uvw = (world - u_gi_origin[c]) / u_gi_extent[c];
    vec3 margin = vec3(0.5 / p);
    if (any(lessThan(uvw, margin)) || any(greaterThan(uvw, 1.0 - margin))) continue;
    if (u_gi_occlusion != 0) {
      irr = gi_occluded(u_gi_tex, c, u_gi_origin[c], u_gi_extent[c], world, n);
    } else {
      vec3 n2 = n * n;
      for (int axis = 0; axis < 3; ++axis) {
        if (n2[axis] == 0.0) continue;
        int dir = axis * 2 + (n[axis] >= 0.0 ? 0 : 1);
        float z = (float((c * 6 + dir) * u_gi_probes) + clamp(uvw.z * p, 0.5, p - 0.5)) / float(u_gi_cascades * 6 * u_gi_probes);
        irr += texture(u_gi_tex, vec3(uvw.xy, z)).rgb * n2[axis];
      }
    }
    irr *= u_gi_energy;
    return true;
  }
  return false;
}

vec3 shade(vec3 albedo, float rough, float metal, float ao, vec3 N, vec3 world, float depth) {
  vec3 V = normalize(u_cam_pos - world);
  float direct_ao = 1.0;
#if V_SSAO
  if (u_ssao_on != 0) {
    float s = texture(u_ssao_tex, gl_FragCoord.xy / u_target_size).r;
    direct_ao = mix(1.0, s, clamp(u_ssao_light_affect, 0.0, 1.0));
    ao = mix(min(ao, s), ao * s, clamp(u_ssao_channel_affect, 0.0, 1.0));
  }
#endif
  vec3 indirect = ambient_at(N);
#if V_GI
  vec3 gi;
  // probes that gather the sky stand for the ambient light; otherwise they add the bounces to it
  if (u_gi_on != 0 && gi_irradiance(world, N, gi)) indirect = u_gi_sky_in != 0 ? gi : indirect + gi;
#endif
  vec3 R = reflect(-V, N);
#if V_SKY_REFLECT
  vec3 env = u_reflect_sky != 0 ? mix(lit_sky(R), ambient_at(R), rough) : ambient_at(R);
#else
  vec3 env = ambient_at(R);
#endif
#if V_PROBES
  if (u_probe_count > 0) apply_probes(world, R, rough, env, indirect);
#endif
#if V_SSIL
  if (u_ssil_on != 0) indirect += texture(u_ssil_tex, gl_FragCoord.xy / u_target_size).rgb;
#endif
  vec3 col = indirect * albedo * (1.0 - metal) * ao;
  vec3 F0 = mix(vec3(0.04), albedo, metal);
  float nv = max(dot(N, V), 0.0);
  vec3 Fr = F0 + (max(vec3(1.0 - rough), F0) - F0) * pow(1.0 - nv, 5.0);
#if V_SSR
  if (u_ssr_on != 0) {
    vec4 ssr = texture(u_ssr_tex, gl_FragCoord.xy / u_target_size);
    env = mix(env, ssr.rgb, ssr.a);
  }
#endif
  col += env * Fr * ao * (1.0 - rough * 0.5);

#if V_DIR
  if (u_dir_on != 0 && (u_dir_mask & u_layers) != 0u) {
    float sh = 1.0;
#if V_DIR_SHADOW
    // a face turned from the light takes none of it, shadowed or not
    if (dot(N, u_dir_to_light) > 0.0) sh = directional_shadow(world, N, depth);
#endif
    col += brdf(N, V, u_dir_to_light, albedo, rough, metal, u_dir_color * sh * direct_ao);
  }
#endif

#if V_POSITIONAL
  int ci = cluster_index(depth);
  uvec2 oc = u_positional_on != 0 ? texelFetch(u_cluster_grid, ci).rg : uvec2(0u);
  for (uint k = 0u; k < oc.y; ++k) {
    int li = int(texelFetch(u_cluster_items, int(oc.x + k)).r) * 4;
    vec4 t0 = texelFetch(u_lights, li);
    vec4 t1 = texelFetch(u_lights, li + 1);
    vec4 t2 = texelFetch(u_lights, li + 2);
    vec4 t3 = texelFetch(u_lights, li + 3);
    if ((uint(t3.z) & u_layers) == 0u) continue;
    vec3 dl = t0.xyz - world;
    float dist = length(dl);
    if (dist >= t0.w) continue;
    vec3 L = dl / max(dist, 1e-4);
    float nd = dist / t0.w;
    nd *= nd;
    nd *= nd;
    nd = max(1.0 - nd, 0.0);
    float att = nd * nd * pow(max(dist, 1e-4), -t1.w);
    bool omni = t2.w < -1.5;
    if (!omni) {
      float c = dot(-L, t2.xyz);
      float sc = max(c, t2.w);
      float rim = max(1e-4, (1.0 - sc) / max(1.0 - t2.w, 1e-4));
      att *= 1.0 - pow(rim, max(t3.x, 1e-3));
      if (c <= t2.w) continue;
    }
    if (att <= 0.0 || dot(N, L) <= 0.0) continue;
    vec3 tint = vec3(1.0);
#if V_PROJECTOR
    if (li == u_projector_light * 4) {
      vec4 pc = u_projector * vec4(world, 1.0);
      tint = texture(u_projector_tex, pc.xy / max(pc.w, 1e-4) * 0.5 + 0.5).rgb;
    }
#endif
#if V_POS_SHADOW
    float sh = positional_shadow(int(t3.y), t0.xyz, world, N, omni, t0.w);
#else
    float sh = 1.0;
#endif
    col += brdf(N, V, L, albedo, rough, metal, t1.rgb * tint * att * sh * direct_ao);
  }
#endif
  return col;
}

vec3 apply_fog(vec3 col, vec3 world) {
#if !V_FOG
  return col;
#endif
  if (u_fog_on == 0) return col;
  vec3 ray = world - u_cam_pos;
  float d = length(ray);
  float dens = max(u_fog_density + u_fog_height_density * (u_fog_height - world.y), 0.0);
  float f = 1.0 - exp(-dens * d);
  vec3 fc = u_fog_color;
  if (u_fog_aerial > 0.0) fc = mix(fc, lit_sky_of(ray / max(d, 1e-4), false), u_fog_aerial);
  return mix(col, fc, clamp(f, 0.0, 1.0));
}

vec3 apply_volumetric_fog(vec3 col, float view_depth) {
#if !V_VFOG
  return col;
#endif
  if (u_vfog_on == 0) return col;
  vec4 f = volumetric_fog(gl_FragCoord.xy / u_target_size, view_depth);
  return col * f.a + f.rgb;
}
