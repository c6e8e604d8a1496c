// render_mode: cull_disabled
// Wheat cards: stalk colour darkening toward the root (second UV's height
// fraction), ears lighter; cut out along the card's grass silhouette.
uniform vec3 amb = vec3(0.0);
uniform vec3 tint = vec3(0.86, 0.68, 0.3);
uniform float power = 1.0;
uniform vec3 amb_col = vec3(0.0);

void material(inout MaterialOut m) {
  float h = clamp(v_uv2.y, 0.0, 1.0);
  float blade = abs(fract(v_uv.x * 7.0) - 0.5);
  if (blade > 0.12 + 0.3 * (1.0 - h)) discard;
  vec3 c = tint * mix(0.35, 1.1, h) * v_color.rgb;
  m.albedo = c;
  m.emission = c * (amb + amb_col) * (0.03 + 0.97 * power);
  m.roughness = 0.9;
}
