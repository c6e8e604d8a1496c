// Decals of the forward pass: box projectors from the view's cluster lists,
// blended into the material before it is lit. Needs lighting.glsl (the
// cluster lookup) and the forward inputs.

uniform int u_decals_on;
uniform samplerBuffer u_decals;        // 6 texels per decal
uniform sampler2DArray u_decal_tex;    // one picture per layer, sRGB-encoded

vec3 decal_linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }

void apply_decals(inout MaterialOut m, vec3 world, float depth) {
#if !V_DECALS
  return;
#endif
  if (u_decals_on == 0 || m.unshaded) return;
  uvec4 oc = texelFetch(u_cluster_grid, cluster_index(depth));
  vec4 w = vec4(world, 1.0);
  for (uint k = 0u; k < oc.w; ++k) {
    int di = int(texelFetch(u_cluster_items, int(oc.z + k)).r) * 6;
    vec4 r0 = texelFetch(u_decals, di);
    vec4 r1 = texelFetch(u_decals, di + 1);
    vec4 r2 = texelFetch(u_decals, di + 2);
    vec3 p = vec3(dot(r0, w), dot(r1, w), dot(r2, w));  // -0.5 .. 0.5 inside the box
    if (any(greaterThan(abs(p), vec3(0.5)))) continue;
    vec4 tint = texelFetch(u_decals, di + 3);
    vec4 t4 = texelFetch(u_decals, di + 4);  // albedo layer, normal layer, upper and lower fade
    vec4 t5 = texelFetch(u_decals, di + 5);  // normal fade, distance fade begin and length, layers
    if ((uint(t5.w) & u_layers) == 0u) continue;
    vec3 up = normalize(r1.xyz);  // away from the marked surface
    float a = tint.a;
    float h = p.y * 2.0;
    if (h > 0.0) a *= t4.z > 0.0 ? clamp((1.0 - h) / t4.z, 0.0, 1.0) : 1.0;
    else a *= t4.w > 0.0 ? clamp((1.0 + h) / t4.w, 0.0, 1.0) : 1.0;
    a *= mix(1.0, clamp(dot(m.normal, up), 0.0, 1.0), t5.x);
    if (t5.y >= 0.0) a *= clamp(1.0 - (length(world - u_cam_pos) - t5.y) / t5.z, 0.0, 1.0);
    vec2 uv = vec2(p.x, -p.z) + 0.5;
    vec3 c = tint.rgb;
    if (t4.x >= 0.0) {
      vec4 s = texture(u_decal_tex, vec3(uv, t4.x));
      c *= decal_linear(s.rgb);
      a *= s.a;
    }
    if (a <= 0.0) continue;
    m.albedo = mix(m.albedo, c, a);
    if (t4.y >= 0.0) {
      vec3 tn = texture(u_decal_tex, vec3(uv, t4.y)).xyz * 2.0 - 1.0;
      vec3 n = normalize(normalize(r0.xyz) * tn.x - normalize(r2.xyz) * tn.y + up * tn.z);
      m.normal = normalize(mix(m.normal, n, a));
    }
  }
}
