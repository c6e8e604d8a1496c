// Arena surfaces with high-detail textures. The albedo texture brings
// detail relative to its own mean brightness ("detail_ref"), so the vertex
// colour still decides each box's colour; the face coordinates in custom0
// (metres along the face and the face size) place the tiling, the face's u
// axis and sign in custom1 give the tangent frame of the normal map.
// Weathering is laid on top: rounded and worn edges, grime toward the foot
// of a face, rain streaks, dust on top faces and puddles on the ground, all
// broken up by the large-scale macro texture.
uniform sampler2D albedo_tex;
uniform sampler2D normal_tex;
uniform sampler2D orm_tex;  // occlusion, roughness, metallic
uniform sampler2D macro_tex;
uniform vec2 tile = vec2(2.0);  // metres per repeat of the detail textures
uniform float detail_ref = 0.25;
uniform float stochastic = 0.0;
uniform float bevel = 0.0;  // metres
uniform float edge_wear = 0.0;
uniform vec3 wear_color = vec3(0.5);
uniform float wear_metal = 0.0;
uniform float grime = 0.0;
uniform float streaks = 0.0;
uniform float dust_top = 0.0;
uniform float puddles = 0.0;
uniform float macro = 0.0;

const float MACRO_SIZE = 23.0;  // metres per repeat of the macro texture

vec3 hd_linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }

float hd_hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

// Stochastic tiling: a second reading, turned and shifted by a random offset
// per cell of a coarser grid, mixed in where the macro texture says. Its
// weight falls to nothing at the cell borders, where the offset jumps, and
// both readings use the plain tiling's screen derivatives.
struct HdTile {
  vec2 uv, uv2, gx, gy;
  float w;
};

HdTile hd_tile(vec2 uv, float amount) {
  HdTile t;
  t.uv = uv;
  t.gx = dFdx(uv);
  t.gy = dFdy(uv);
  vec2 g = uv * 0.5;
  vec2 cell = floor(g);
  vec2 f = fract(g);
  vec2 off = vec2(hd_hash(cell), hd_hash(cell + 17.0));
  t.uv2 = vec2(uv.x * 0.866 - uv.y * 0.5, uv.x * 0.5 + uv.y * 0.866) + off * 4.0;
  vec2 edge = min(f, 1.0 - f);
  t.w = clamp(amount, 0.0, 1.0) * smoothstep(0.0, 0.12, min(edge.x, edge.y));
  return t;
}

vec4 hd_sample(sampler2D s, HdTile t) {
  return mix(textureGrad(s, t.uv, t.gx, t.gy), textureGrad(s, t.uv2, t.gx, t.gy), t.w);
}

void material(inout MaterialOut m) {
  vec2 face = v_custom0.xy;
  vec2 size = v_custom0.zw;
  bool has_face = size.x > 0.0 && size.y > 0.0;
  if (!has_face) {
    face = v_world.xz + v_world.yy;
    size = vec2(1e4);
  }
  vec3 n = normalize(m.normal);
  vec2 uv = face / max(tile, vec2(1e-3));
  float mac = texture(macro_tex, v_world.xz / MACRO_SIZE + v_world.y * 0.013).r;
  float mac2 = texture(macro_tex, v_world.zx / (MACRO_SIZE * 0.31) + 0.5).r;

  HdTile ti = hd_tile(uv, stochastic * smoothstep(0.35, 0.65, mac2));
  vec3 alb = hd_linear(hd_sample(albedo_tex, ti).rgb);
  vec3 orm = hd_sample(orm_tex, ti).rgb;
  vec3 tn = hd_sample(normal_tex, ti).xyz * 2.0 - 1.0;

  vec3 c = v_color.rgb * clamp(alb / max(detail_ref, 1e-3), 0.0, 4.0);
  c *= mix(1.0, 0.7 + 0.6 * mac, macro);
  float rough = orm.g;
  float metal = orm.b;
  float ao = orm.r;

  // distance to the nearest edge of the face, and which way it lies
  vec2 to_lo = face, to_hi = size - face;
  vec2 d2 = min(to_lo, to_hi);
  float edge_d = min(d2.x, d2.y);

  // tangent frame: the face's u axis, v = n x u times the sign
  vec3 t = v_custom1.xyz;
  bool has_t = dot(t, t) > 1e-6;
  if (has_t) {
    t = normalize(t - n * dot(n, t));
    vec3 b = cross(n, t) * (v_custom1.w < 0.0 ? -1.0 : 1.0);
    vec3 nm = normalize(mat3(t, b, n) * normalize(tn));
    // rounded edges lean the normal out over the last `bevel` metres
    if (bevel > 0.0 && has_face) {
      vec2 lean = vec2(to_lo.x < to_hi.x ? -1.0 : 1.0, to_lo.y < to_hi.y ? -1.0 : 1.0);
      vec2 k = vec2(1.0) - smoothstep(vec2(0.0), vec2(bevel), d2);
      nm = normalize(nm + (t * lean.x * k.x + b * lean.y * k.y) * 0.9);
    }
    n = nm;
  }

  // worn edges show the wear colour, bare metal where asked
  if (edge_wear > 0.0 && has_face) {
    float band = max(bevel, 0.004) * 3.0 + 0.03 * mac;
    float worn = edge_wear * (1.0 - smoothstep(0.0, band, edge_d)) * smoothstep(0.3, 0.6, mac2 + 0.25 * alb.r);
    c = mix(c, wear_color, worn);
    metal = mix(metal, 1.0, worn * wear_metal);
    rough = mix(rough, 0.35, worn * wear_metal);
  }

  float up = v_normal.y;
  float side = 1.0 - abs(up);
  // grime gathers toward the foot of a face and in the low parts of the macro
  if (grime > 0.0) {
    float foot = 1.0 - smoothstep(0.0, 1.2, v_world.y);
    float g = grime * (0.55 * foot * side + 0.45 * smoothstep(0.4, 0.8, 1.0 - mac));
    c *= 1.0 - 0.45 * g;
    rough = mix(rough, 1.0, 0.3 * g);
  }
  // rain streaks run down the vertical faces from their top
  if (streaks > 0.0 && side > 0.5) {
    float col = texture(macro_tex, vec2(face.x * 0.37, v_world.y * 0.02)).r;
    float from_top = has_face ? clamp((size.y - face.y) / max(size.y, 0.5), 0.0, 1.0) : 0.5;
    float s = streaks * smoothstep(0.55, 0.8, col) * (1.0 - 0.6 * from_top) * side;
    c *= 1.0 - 0.35 * s;
  }
  // dust settles on faces that look up
  if (dust_top > 0.0 && up > 0.6) {
    float d = dust_top * smoothstep(0.6, 0.95, up) * smoothstep(0.3, 0.7, mac2);
    c = mix(c, vec3(0.42, 0.39, 0.35), 0.5 * d);
    rough = mix(rough, 1.0, d);
  }
  // puddles: dark, smooth and flat where the ground dips in the macro texture
  if (puddles > 0.0 && up > 0.9 && v_world.y < 0.3) {
    float wet = puddles * smoothstep(0.62, 0.7, 1.0 - mac);
    c *= 1.0 - 0.45 * wet;
    rough = mix(rough, 0.04, wet);
    n = normalize(mix(n, normalize(v_normal), wet));
  }

  m.albedo = clamp(c, 0.0, 1.0);
  m.roughness = clamp(rough, 0.04, 1.0);
  m.metallic = clamp(metal, 0.0, 1.0);
  m.ao = ao;
  m.normal = n;
}
