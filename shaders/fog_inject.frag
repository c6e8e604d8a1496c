// Volumetric fog, first step: one slice of the froxel grid. Each cell gets
// the fog's density (the environment's plus every fog volume around it) and
// the light it scatters toward the camera: the sun and the positional lights
// (shadowed, each by its fog energy, through a Henyey-Greenstein phase),
// ambient light, global illumination and emission. With the temporal
// filter, the cell blends with where its point was in last frame's grid.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;

uniform float u_density;
uniform vec3 u_albedo;
uniform vec3 u_emission;
uniform float u_anisotropy;
uniform float u_ambient_inject;
uniform float u_gi_inject;
uniform float u_sun_fog_energy;
uniform float u_light_fog_energy[32];
// the lights whose sphere reaches this slice's plane, by their place in the light table
uniform int u_slice_light_count;
uniform int u_slice_lights[32];
uniform int u_volume_count;
uniform mat4 u_volume_inv[16];   // world to the volume's unit shape (-1..1)
uniform vec4 u_volume_params[16]; // shape (0 ellipsoid, 1 box), edge fade, height falloff, density
uniform vec4 u_volume_albedo[16]; // rgb, density texture slot (-1 none)
uniform vec3 u_volume_emission[16];
uniform sampler3D u_volume_tex0;
uniform sampler3D u_volume_tex1;
uniform sampler3D u_volume_tex2;
uniform sampler3D u_volume_tex3;
uniform float u_temporal;
// the sun's shadow split that holds this slice, and how far the slice has
// faded out of the shadow's reach (1: not shadowed)
uniform mat4 u_fog_sun;
uniform vec4 u_fog_sun_tile;
uniform float u_fog_sun_fade;

// a cell is bigger than any penumbra: one shadow tap per light
#define V_POS_ONE_TAP 1
#include "sky.glsl"
#include "lighting.glsl"
#include "fog_cells.glsl"

// Henyey-Greenstein scattering toward the camera, in the surfaces' units
// (light energy 1 on a white matte face gives 1, which is pi times the
// radiance): a quarter for every angle when g is 0. A cell scatters no more
// of the light than it takes in.
float phase(float cos_t, float g) {
  float g2 = g * g;
  return 0.25 * (1.0 - g2) / pow(max(1.0 + g2 - 2.0 * g * cos_t, 1e-4), 1.5);
}

// One compared fetch from one split: a cell is wider than any filter, and
// the grid blurs what the split blend would have smoothed.
float sun_shadow(vec3 world) {
  if (u_fog_sun_fade >= 1.0) return 1.0;
  vec4 p = u_fog_sun * vec4(world, 1.0);
  p.xyz /= p.w;
  float s = p.z >= 1.0 ? 1.0
                       : texture(u_dir_atlas, vec3(clamp(p.xy, u_fog_sun_tile.xy, u_fog_sun_tile.zw), p.z - u_dir_bias * 0.002));
  return mix(s, 1.0, u_fog_sun_fade);
}

float volume_texture(int slot, vec3 uvw) {
  if (slot == 0) return texture(u_volume_tex0, uvw).r;
  if (slot == 1) return texture(u_volume_tex1, uvw).r;
  if (slot == 2) return texture(u_volume_tex2, uvw).r;
  if (slot == 3) return texture(u_volume_tex3, uvw).r;
  return 1.0;
}

void main() {
  float depth = u_vol_length * pow(u_slice, u_vol_spread);
  vec3 world = cell_world(v_uv, depth);
  vec3 view_dir = normalize(world - u_cam_pos);
  vec4 before;
  bool has_before = u_temporal > 0.0 && previous(world, before);

  float density = u_density;
  vec3 albedo = u_albedo * u_density;
  vec3 emission = u_emission * u_density;
  for (int i = 0; i < u_volume_count; ++i) {
    vec3 q = (u_volume_inv[i] * vec4(world, 1.0)).xyz;
    vec4 pr = u_volume_params[i];
    float r = pr.x < 0.5 ? length(q) : max(abs(q.x), max(abs(q.y), abs(q.z)));
    if (r >= 1.0) continue;
    float edge = clamp(pr.y, 1e-3, 1.0);
    float d = pr.w * clamp((1.0 - r) / edge, 0.0, 1.0);
    // height falloff: thinner towards the top of the shape
    d *= exp(-pr.z * max(q.y + 1.0, 0.0));
    int slot = int(u_volume_albedo[i].w);
    if (slot >= 0) d *= volume_texture(slot, q * 0.5 + 0.5);
    density += d;
    albedo += u_volume_albedo[i].rgb * d;
    emission += u_volume_emission[i] * d;
  }
  density = max(density, 0.0);
  vec3 tint = density > 1e-6 ? albedo / density : vec3(0.0);

  vec3 light = ambient_at(-view_dir) * u_ambient_inject;
  vec3 gi;
  if (u_gi_on != 0 && u_gi_inject > 0.0 && gi_irradiance(world, -view_dir, gi)) light += gi * u_gi_inject;
  if (u_dir_on != 0 && u_sun_fog_energy > 0.0) {
    float sh = sun_shadow(world);
    light += u_dir_color * sh * u_sun_fog_energy * phase(dot(view_dir, u_dir_to_light), u_anisotropy);
  }
  for (int j = 0; j < min(u_slice_light_count, 32); ++j) {
    int k = clamp(u_slice_lights[j], 0, 31);
    float fe = u_light_fog_energy[k];
    int li = k * 4;
    vec4 t0 = texelFetch(u_lights, li);
    vec3 dl = t0.xyz - world;
    float dist = length(dl);
    if (dist >= t0.w) continue;
    vec4 t1 = texelFetch(u_lights, li + 1);
    vec4 t2 = texelFetch(u_lights, li + 2);
    vec4 t3 = texelFetch(u_lights, li + 3);
    vec3 L = dl / max(dist, 1e-4);
    float nd = dist / t0.w;
    nd *= nd;
    nd *= nd;
    nd = max(1.0 - nd, 0.0);
    float att = nd * nd * pow(max(dist, 1e-4), -t1.w);
    bool omni = t2.w < -1.5;
    if (!omni) {
      float c = dot(-L, t2.xyz);
      if (c <= t2.w) continue;
      float rim = max(1e-4, (1.0 - c) / max(1.0 - t2.w, 1e-4));
      att *= 1.0 - pow(rim, max(t3.x, 1e-3));
    }
    if (att <= 0.0) continue;
    float sh = positional_shadow(int(t3.y), t0.xyz, world, vec3(0.0), omni, t0.w);
    light += t1.rgb * att * sh * fe * phase(dot(view_dir, L), u_anisotropy);
  }
  vec4 cell = vec4(light * tint * density + emission, density);

  if (has_before) cell = mix(cell, before, clamp(u_temporal, 0.0, 0.99));
  frag_color = cell;
}
