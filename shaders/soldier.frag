// Skinned soldier and first-person arms. `part` is the material's index in
// the soldier's part list: cloth parts (uniform, balaclava, vest, gear) are
// printed with the palette's four camouflage colours picked by the camo
// texture and take the fabric normal map; gloves and boots take the leather
// one; the team part glows in the soldier colour.
uniform int part = 0;
uniform sampler2D camo_tex;
uniform sampler2D fabric_tex;
uniform sampler2D leather_tex;
uniform vec3 camo0 = vec3(0.36, 0.38, 0.3);
uniform vec3 camo1 = vec3(0.25, 0.29, 0.21);
uniform vec3 camo2 = vec3(0.12, 0.13, 0.1);
uniform vec3 camo3 = vec3(0.5, 0.46, 0.36);
uniform vec3 base_col = vec3(0.3);
uniform vec3 team_col = vec3(1.0);
uniform float team_glow = 0.0;

vec3 camo_colour(vec2 uv) {
  float k = texture(camo_tex, uv).r;
  vec3 c = camo0;
  c = mix(c, camo1, step(0.25, k));
  c = mix(c, camo2, step(0.5, k));
  c = mix(c, camo3, step(0.75, k));
  return c;
}

// Small tangent-space detail from a normal map, turned about the surface
// normal without tangents (screen-space derivatives give the frame).
vec3 detail_normal(sampler2D tex, vec2 uv, vec3 n, float strength) {
  vec3 t = texture(tex, uv).xyz * 2.0 - 1.0;
  vec3 dp1 = dFdx(v_world), dp2 = dFdy(v_world);
  vec2 du1 = dFdx(uv), du2 = dFdy(uv);
  vec3 tx = dp1 * du2.y - dp2 * du1.y;
  if (dot(tx, tx) < 1e-12) return n;
  tx = normalize(tx - n * dot(n, tx));
  vec3 bx = cross(n, tx);
  return normalize(n + (tx * t.x + bx * t.y) * strength);
}

void material(inout MaterialOut m) {
  bool cloth = part == 0 || part == 3 || part == 5 || part == 6;
  bool leather = part == 1 || part == 2;
  vec3 c = base_col;
  if (cloth) c = mix(base_col, camo_colour(v_uv), part == 0 ? 1.0 : 0.55);
  m.albedo = c;
  m.roughness = leather ? 0.6 : (part == 4 ? 0.5 : (part == 8 ? 0.15 : 0.85));
  m.metallic = part == 8 ? 0.3 : 0.0;
  if (cloth) m.normal = detail_normal(fabric_tex, v_uv * 4.0, m.normal, 0.5);
  if (leather) m.normal = detail_normal(leather_tex, v_uv * 3.0, m.normal, 0.4);
  if (part == 9) {
    m.albedo = team_col;
    m.emission = team_col * team_glow;
  }
}
