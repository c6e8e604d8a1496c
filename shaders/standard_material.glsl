// The standard material (SurfaceMaterial data as uniforms).
uniform vec4 u_albedo;
uniform int u_use_vcolor;
uniform int u_vcolor_srgb;
uniform sampler2D u_albedo_tex;
uniform int u_has_albedo_tex;
uniform float u_roughness;
uniform float u_metallic;
uniform sampler2D u_rough_tex;
uniform int u_has_rough_tex;
uniform sampler2D u_normal_tex;
uniform int u_has_normal_tex;
uniform float u_normal_scale;
uniform vec3 u_emission;
uniform vec3 u_uv_scale;
uniform vec3 u_uv_offset;
uniform int u_triplanar;
uniform int u_triplanar_world;
uniform float u_tri_sharp;
uniform int u_unshaded;
uniform float u_alpha_scissor;  // < 0: no scissor

vec3 srgb_to_linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }

vec3 tri_weights(vec3 n) {
  vec3 w = pow(abs(n), vec3(max(u_tri_sharp, 0.01)));
  return w / max(w.x + w.y + w.z, 1e-4);
}

vec4 tex_sample(sampler2D t, vec3 p, vec3 w, vec2 uv) {
  if (u_triplanar == 0) return texture(t, uv);
  vec3 q = p * u_uv_scale + u_uv_offset;
  return texture(t, q.zy) * w.x + texture(t, q.xz) * w.y + texture(t, q.xy) * w.z;
}

// Tangent frame from screen derivatives: meshes carry no tangents.
vec3 perturb(vec3 n, vec3 pos, vec2 uv, vec3 tn) {
  vec3 dp1 = dFdx(pos), dp2 = dFdy(pos);
  vec2 du1 = dFdx(uv), du2 = dFdy(uv);
  vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
  vec3 t = dp2perp * du1.x + dp1perp * du2.x;
  vec3 b = dp2perp * du1.y + dp1perp * du2.y;
  float inv = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-12));
  return normalize(mat3(t * inv, b * inv, n) * tn);
}

void material(inout MaterialOut m) {
  vec2 uv = v_uv * u_uv_scale.xy + u_uv_offset.xy;
  vec3 tp = u_triplanar_world != 0 ? v_world : v_local;
  vec3 tw = tri_weights(u_triplanar_world != 0 ? m.normal : v_local_normal);
  vec4 c = u_albedo;
  if (u_use_vcolor != 0) {
    vec4 vc = v_color;
    if (u_vcolor_srgb != 0) vc.rgb = srgb_to_linear(vc.rgb);
    c *= vc;
  }
#if !V_NO_TEX
  if (u_has_albedo_tex != 0) c *= tex_sample(u_albedo_tex, tp, tw, uv);
#endif
  if (u_alpha_scissor >= 0.0 && c.a < u_alpha_scissor) discard;
  m.albedo = c.rgb;
  m.alpha = c.a;
  m.roughness = u_roughness;
  m.metallic = u_metallic;
#if !V_NO_TEX
  if (u_has_rough_tex != 0) m.roughness *= tex_sample(u_rough_tex, tp, tw, uv).r;
  if (u_has_normal_tex != 0 && u_triplanar == 0) {
    vec3 tn = texture(u_normal_tex, uv).xyz * 2.0 - 1.0;
    tn.xy *= u_normal_scale;
    m.normal = perturb(m.normal, v_world, uv, normalize(tn));
  }
#endif
  m.emission = u_emission;
  m.unshaded = u_unshaded != 0;
}
