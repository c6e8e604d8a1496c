// Arena surfaces: vertex colour broken up by the tiling noise texture, with
// grime, panel seams, ribs and a darker band near the floor. Face coordinates
// (metres along the face, and the face size) come in custom0.
uniform sampler2D noise_tex;
uniform float tex_scale = 0.3;
uniform float grime = 0.3;
uniform float rough = 0.8;
uniform float metal = 0.0;
uniform float contact = 0.0;
uniform float panel = 0.0;
uniform float panel_size = 2.0;
uniform float ribs = 0.0;
uniform float rib_freq = 3.0;

void material(inout MaterialOut m) {
  vec2 face = v_custom0.xy;
  if (v_custom0.z <= 0.0) face = v_world.xz + v_world.yy;  // no face data: world-space fallback
  float n1 = texture(noise_tex, face * tex_scale).r;
  float n2 = texture(noise_tex, face * tex_scale * 0.23 + 0.37).r;
  vec3 c = v_color.rgb * mix(1.0, 0.72 + 0.5 * n1, 0.6);
  c *= 1.0 - grime * 0.35 * smoothstep(0.35, 0.8, n2);
  if (panel > 0.0 && panel_size > 0.0) {
    vec2 g = abs(fract(face / panel_size) - 0.5);
    float seam = smoothstep(0.485, 0.5, max(g.x, g.y));
    c *= 1.0 - panel * 0.35 * seam;
  }
  if (ribs > 0.0) c *= 1.0 - ribs * 0.12 * (0.5 + 0.5 * sin(face.x * rib_freq * 6.2831853));
  if (contact > 0.0) c *= 1.0 - contact * (1.0 - smoothstep(0.0, 0.4, v_world.y));
  m.albedo = c;
  m.roughness = clamp(rough + (n1 - 0.5) * 0.2, 0.05, 1.0);
  m.metallic = metal;
}
