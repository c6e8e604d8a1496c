// Exploration surfaces: one procedural look per surface kind (0..24) in two
// tints, lit by the baked light in the vertex colour scaled by the power of
// the step, plus the real lights. Ceilings show the lamp panels of the
// level's light map: red is the lamp state, green its colour variant.
uniform int kind = 5;
uniform vec3 tint = vec3(1.0);
uniform vec3 tint2 = vec3(1.0);
uniform sampler2D n_fbm;
uniform sampler2D n_cell;
uniform sampler2D light_tex;
uniform float base_y = -500.0;
uniform float height = 2.75;
uniform float cell = 3.2;
uniform vec3 light_col = vec3(1.0);
uniform vec3 light_col2 = vec3(1.0);
uniform float light_energy = 3.0;
uniform float wet = 0.0;
uniform bool fixtures = false;
uniform bool reflect_panels = false;
uniform float panel_w = 0.4;
uniform float panel_d = 0.2;
uniform float power = 1.0;
uniform vec3 amb_col = vec3(0.0);
uniform float tint_ref = 0.0;
uniform int variant = 0;
uniform int door_style = 0;
uniform bool clay = false;

float fbm(vec2 q) { return texture(n_fbm, q).r; }
float cel(vec2 q) { return texture(n_cell, q).r; }
float line(float x, float w) { return step(1.0 - w, fract(x)) + step(fract(x), w * 0.5); }
float stripe(float x) { return step(0.5, fract(x)); }

// The look of one kind: albedo, roughness, metal.
vec3 look(int k, vec2 q, vec3 p, out float rough, out float metal) {
  float f = fbm(q * 0.15);
  float g = fbm(q * 1.7 + 0.3);
  float c = cel(q * 0.4);
  rough = 0.85;
  metal = 0.0;
  vec3 a = tint;
  if (k == 0) {  // wallpaper: stripes with faded chevrons, water stains
    float s = stripe(q.x * 4.0);
    float chev = step(0.8, fract(q.y * 5.0 + abs(fract(q.x * 4.0) - 0.5)));
    a = mix(tint, tint2, 0.35 * s + 0.25 * chev) * (0.9 + 0.2 * f);
    a *= 1.0 - 0.25 * smoothstep(0.6, 0.9, fbm(q * 0.05 + 0.7));
  } else if (k == 1) {  // carpet: damp speckled pile
    a = mix(tint, tint2, smoothstep(0.4, 0.8, f)) * (0.8 + 0.4 * fbm(q * 6.0));
    rough = 1.0;
  } else if (k == 2) {  // ceiling tiles with their grid
    float gl = max(line(q.x / 0.6, 0.04), line(q.y / 0.6, 0.04));
    a = mix(tint * (0.92 + 0.12 * fbm(q * 4.0)), tint2 * 0.55, gl);
  } else if (k == 3) {  // concrete
    a = tint * (0.7 + 0.45 * f) * (0.9 + 0.15 * g);
    a = mix(a, tint2 * a, 0.3 * c);
  } else if (k == 4) {  // brick
    vec2 b = q / vec2(0.24, 0.08);
    b.x += 0.5 * floor(b.y);
    float mortar = max(line(b.x, 0.08), line(b.y, 0.16));
    a = mix(tint * (0.75 + 0.5 * fbm(floor(b) * 0.13)), tint2 * 0.8, mortar);
  } else if (k == 5) {  // paint
    a = tint * (0.94 + 0.1 * f);
    rough = 0.7;
  } else if (k == 6) {  // hotel wallpaper: damask diamonds
    vec2 d = abs(fract(q * vec2(3.0, 2.0)) - 0.5);
    float m = step(d.x + d.y, 0.3) - step(d.x + d.y, 0.22);
    a = mix(tint, tint2, m + 0.15 * stripe(q.x * 12.0)) * (0.92 + 0.12 * f);
  } else if (k == 7) {  // hotel runner: bordered carpet
    float border = step(0.42, abs(fract(q.x / 2.0) - 0.5));
    vec2 d = abs(fract(q * 1.5) - 0.5);
    a = mix(tint, tint2, max(border, step(d.x + d.y, 0.18))) * (0.85 + 0.3 * fbm(q * 5.0));
    rough = 1.0;
  } else if (k == 8) {  // pool tiles
    float gl = max(line(q.x / 0.15, 0.1), line(q.y / 0.15, 0.1));
    a = mix(tint * (0.95 + 0.1 * fbm(floor(q / 0.15) * 0.31)), tint2 * 0.7, gl);
    rough = mix(0.15, 0.8, gl);
  } else if (k == 9) {  // rock
    a = mix(tint, tint2, c) * (0.6 + 0.6 * f);
    rough = 0.95;
  } else if (k == 10) {  // unused kind: a plain check
    a = mix(tint, tint2, mod(floor(q.x) + floor(q.y), 2.0));
  } else if (k == 11) {  // linoleum checks
    a = mix(tint, tint2, mod(floor(q.x / 0.3) + floor(q.y / 0.3), 2.0)) * (0.92 + 0.1 * g);
    rough = 0.45;
  } else if (k == 12) {  // brushed metal
    a = tint * (0.75 + 0.25 * fbm(vec2(q.x * 0.2, q.y * 9.0)));
    rough = 0.35;
    metal = 0.8;
  } else if (k == 13) {  // road: asphalt with worn lane marks
    a = tint * (0.6 + 0.5 * fbm(q * 3.0));
    float lane = step(abs(fract(q.x / 7.0) - 0.5), 0.012) * step(0.5, fract(q.y / 6.0));
    a = mix(a, tint2, lane * (0.7 + 0.3 * f));
  } else if (k == 14) {  // siding boards
    float b = fract(q.y / 0.22);
    a = tint * (0.85 + 0.15 * smoothstep(0.0, 0.15, b)) * (0.95 + 0.1 * f);
    a = mix(a, tint2, 0.2 * step(0.92, b));
  } else if (k == 15) {  // roof shingles
    vec2 b = q / vec2(0.35, 0.2);
    b.x += 0.5 * floor(b.y);
    a = mix(tint, tint2, 0.5 * fbm(floor(b) * 0.21)) * (0.7 + 0.3 * smoothstep(0.0, 0.6, fract(b.y)));
  } else if (k == 16) {  // facade with lit and dark windows
    vec2 w = fract(q / vec2(2.5, 3.2));
    float win = step(0.25, w.x) * step(w.x, 0.75) * step(0.3, w.y) * step(w.y, 0.8);
    float on = step(0.6, fbm(floor(q / vec2(2.5, 3.2)) * 0.37));
    a = mix(tint * (0.8 + 0.3 * f), tint2 * (0.3 + 1.2 * on), win);
  } else if (k == 17) {  // ground: grass and dirt
    a = mix(tint, tint2, smoothstep(0.35, 0.7, f)) * (0.75 + 0.45 * fbm(q * 4.0));
    rough = 1.0;
  } else if (k == 18) {  // wood grain
    float r = fract((q.x + 2.0 * f) * 6.0);
    a = mix(tint, tint2 * 0.6, 0.5 * smoothstep(0.3, 0.9, r)) * (0.85 + 0.2 * g);
    a *= vec3(0.62, 0.45, 0.3) * 1.4;
    rough = 0.6;
  } else if (k == 19) {  // glitch: crawling bands
    float band = step(0.5, fract(p.y * 7.0 + u_time * 1.7 + 3.0 * f));
    a = mix(tint, vec3(1.0) - tint, 0.5 * band) * (0.8 + 0.4 * fract(sin(dot(floor(q * 20.0), vec2(12.9, 78.2))) * 43758.5));
  } else if (k == 20) {  // marble veins
    float v = abs(sin((q.x + q.y) * 2.0 + 6.0 * f));
    a = mix(tint2 * 0.6, tint, smoothstep(0.0, 0.25, v));
    rough = 0.2;
  } else if (k == 21) {  // clay: soft, thumbed
    a = tint * (0.85 + 0.2 * c) * (0.95 + 0.1 * g);
    if (tint_ref > 0.0) a *= 0.9 + 0.2 * tint_ref;
    rough = 0.95;
  } else if (k == 22) {  // fabric weave
    float w = stripe(q.x * 40.0) * 0.5 + stripe(q.y * 40.0) * 0.5;
    a = mix(tint, tint2, 0.25 * w) * (0.85 + 0.3 * f);
    rough = 1.0;
  } else if (k == 23) {  // hedge leaves
    a = tint * (0.5 + 0.9 * cel(q * 2.5)) * (0.8 + 0.3 * f);
    rough = 0.9;
  } else {  // 24 belt: ribbed rubber
    a = mix(tint, tint2, step(0.8, fract(q.y * 8.0))) * (0.85 + 0.2 * f);
    rough = 0.75;
  }
  if (variant == 1) a *= vec3(0.9, 0.95, 1.05);
  if (clay) rough = max(rough, 0.9);
  return a;
}

void material(inout MaterialOut m) {
  vec3 n = normalize(v_normal);
  vec3 p = v_world;
  vec2 q = abs(n.y) > 0.5 ? p.xz : vec2(abs(n.x) > abs(n.z) ? p.z : p.x, p.y - base_y);
  float rough, metal;
  vec3 a = look(kind, q, p, rough, metal);
  if (wet > 0.0) {
    float puddle = wet * smoothstep(0.55, 0.75, fbm(p.xz * 0.08));
    a *= 1.0 - 0.3 * puddle;
    rough = mix(rough, 0.08, puddle * step(0.5, n.y));
  }
  float pw = 0.03 + 0.97 * power;
  vec3 e = a * (v_color.rgb * pw + amb_col);

  // lamp panels on the ceiling, from the light map
  if (n.y < -0.5 && p.y > base_y + height - 0.06) {
    vec2 cp = p.xz / cell;
    ivec2 ci = ivec2(mod(floor(cp), 64.0));
    vec4 lt = texelFetch(light_tex, ci, 0);
    vec2 d = abs(fract(cp) - 0.5);
    float inside = step(d.x, 0.5 * panel_w) * step(d.y, 0.5 * panel_d);
    if (lt.r > 0.1 && inside > 0.0) {
      float st = lt.r > 0.75 ? 1.0 : 0.55;
      vec3 lc = mix(light_col, light_col2, step(0.5, lt.g));
      e = lc * light_energy * 0.6 * st * power;
      a = vec3(0.9);
      rough = reflect_panels ? 0.15 : 0.5;
    } else if (fixtures && inside > 0.0) {
      a *= 0.7;  // a dead fixture
    }
  }
  m.albedo = a;
  m.roughness = rough;
  m.metallic = metal;
  m.emission = e;
}
