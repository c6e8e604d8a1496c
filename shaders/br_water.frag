// render_mode: blend_mix, shadows_off
// Exploration water: a deep colour under a sky reflection by the view angle,
// waves from the noise texture, the swell of the sea creature, and the
// ceiling lamps mirrored on indoor pools.
uniform sampler2D n_fbm;
uniform sampler2D light_tex;
uniform vec3 deep = vec3(0.05, 0.1, 0.1);
uniform vec3 sky = vec3(0.5);
uniform float opacity = 0.85;
uniform float panels = 0.0;
uniform float wave = 1.0;
uniform vec3 swell = vec3(0.0);  // x, z of the swell and its height 0..1
uniform float cell = 3.2;
uniform float ceil_y = -497.25;
uniform vec3 light_col = vec3(1.0);
uniform float light_energy = 3.0;
uniform float power = 1.0;
uniform vec3 amb_col = vec3(0.0);

void material(inout MaterialOut m) {
  vec3 p = v_world;
  float t = u_time;
  float w1 = texture(n_fbm, p.xz * 0.02 + vec2(t * 0.01, 0.0)).r;
  float w2 = texture(n_fbm, p.xz * 0.05 - vec2(0.0, t * 0.015)).r;
  vec3 nn = normalize(vec3((w1 - 0.5) * wave, 1.0, (w2 - 0.5) * wave));
  if (swell.z > 0.0) {
    float d = length(p.xz - swell.xy);
    nn = normalize(nn + vec3(0.0, 0.0, 0.3 * swell.z * sin(d * 0.2 - t)));
  }
  vec3 view = normalize(p - u_cam_pos);
  float fres = pow(1.0 - max(dot(-view, nn), 0.0), 4.0);
  vec3 col = mix(deep, sky, 0.2 + 0.6 * fres);
  if (panels > 0.0) {
    // the lamp above, seen in the surface
    vec2 cp = p.xz / cell;
    vec4 lt = texelFetch(light_tex, ivec2(mod(floor(cp), 64.0)), 0);
    vec2 d = abs(fract(cp + nn.xz * 0.3) - 0.5);
    float pan = step(d.x, 0.2) * step(d.y, 0.1) * step(0.1, lt.r);
    col += panels * pan * light_col * light_energy * 0.3 * power;
  }
  m.albedo = col;
  m.emission = col * (0.3 + amb_col);
  m.roughness = 0.08;
  m.metallic = 0.0;
  m.normal = nn;
  m.alpha = clamp(opacity + 0.3 * fres, 0.0, 1.0);
}
