// Scene fragment stage shared by every material: the material function
// (the standard material, or a game shader file spliced in below)
// fills a MaterialOut, decals mark it, then lighting and fog apply.
#version 330 core

in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_uv2;
in vec4 v_custom0;
in vec4 v_custom1;
in vec3 v_local;
in vec3 v_local_normal;
in float v_view_depth;

out vec4 frag_color;

uniform int u_has_normals;
// soft particles: fade where the surface nears the opaque depth behind it
uniform float u_proximity_fade;
uniform int u_has_scene_depth;
uniform sampler2D u_scene_depth;
uniform float u_cam_near;
uniform float u_cam_far;
uniform int u_cam_ortho;
// screen-space roughness limiter: curvature seen on screen widens the highlight
uniform int u_rough_limit_on;
uniform float u_rough_limit_amount;
uniform float u_rough_limit_max;
uniform float u_time;
uniform mat4 u_model;

struct MaterialOut {
  vec3 albedo;
  float alpha;
  float roughness;
  float metallic;
  vec3 emission;
  vec3 normal;  // world space
  float ao;
  bool unshaded;
};

// set by the renderer for a standard material drawn unlit
#ifndef V_UNSHADED
#define V_UNSHADED 0
#endif
#ifndef V_NO_TEX
#define V_NO_TEX 0
#endif
#ifndef V_MS_CULL
#define V_MS_CULL 0
#endif
#if V_MS_CULL && !defined(PREPASS)
#include "ms_depth.glsl"
#endif

#include "sky.glsl"
#include "lighting.glsl"
#include "decals.glsl"

//@MATERIAL

float limit_roughness(vec3 n, float r) {
  vec3 dx = dFdx(n), dy = dFdy(n);
  float variance = u_rough_limit_amount * (dot(dx, dx) + dot(dy, dy));
  float kernel = min(2.0 * variance, u_rough_limit_max);
  float a = r * r;
  return sqrt(sqrt(clamp(a * a + kernel, 0.0, 1.0)));
}

void main() {
#if V_MS_CULL && !defined(PREPASS)
  {
    // The nearest this primitive's plane comes anywhere in the pixel; where
    // even that lies behind every sample's depth, no sample would pass the
    // depth test. The margin covers the depth buffer's rounding.
    float z = gl_FragCoord.z - 0.5 * fwidth(gl_FragCoord.z) - 1.0 / 1048576.0;
    if (z > ms_farthest(ivec2(gl_FragCoord.xy))) discard;
  }
#endif
  vec3 n;
  if (u_has_normals != 0) {
    n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
  } else {
    n = normalize(cross(dFdx(v_world), dFdy(v_world)));
  }
  MaterialOut m;
  m.albedo = vec3(1.0);
  m.alpha = 1.0;
  m.roughness = 1.0;
  m.metallic = 0.0;
  m.emission = vec3(0.0);
  m.normal = n;
  m.ao = 1.0;
  m.unshaded = false;
  material(m);
#ifndef PREPASS
  apply_decals(m, v_world, v_view_depth);
#endif
#if V_ROUGH_LIMIT
  if (u_rough_limit_on != 0) m.roughness = limit_roughness(normalize(m.normal), clamp(m.roughness, 0.0, 1.0));
#endif
#ifdef PREPASS
  // what the screen-space passes read: world normal and roughness
  frag_color = vec4(normalize(m.normal) * 0.5 + 0.5, clamp(m.roughness, 0.0, 1.0));
#else
#if V_UNSHADED
  vec3 col = m.albedo;
#else
  vec3 col = m.unshaded ? m.albedo
                        : shade(m.albedo, clamp(m.roughness, 0.02, 1.0), clamp(m.metallic, 0.0, 1.0), m.ao,
                                normalize(m.normal), v_world, v_view_depth);
#endif
  col += m.emission;
  col = apply_fog(col, v_world);
  col = apply_volumetric_fog(col, v_view_depth);
  float alpha = clamp(m.alpha, 0.0, 1.0);
  if (u_proximity_fade > 0.0 && u_has_scene_depth != 0) {
    float d = texelFetch(u_scene_depth, ivec2(gl_FragCoord.xy), 0).r;
    float behind = u_cam_ortho != 0 ? mix(u_cam_near, u_cam_far, d)
                                    : u_cam_near * u_cam_far / (u_cam_far - d * (u_cam_far - u_cam_near));
    alpha *= clamp((behind - v_view_depth) / u_proximity_fade, 0.0, 1.0);
  }
  frag_color = vec4(max(col, vec3(0.0)), alpha);
#endif
}
