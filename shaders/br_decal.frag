// render_mode: blend_mix, shadows_off
// Pictures from the decal atlas on walls and floors: the baked light (its
// alpha carries the decal's own fade) times the picture; glowing decals
// (exit signs) light themselves.
uniform sampler2D tex;
uniform bool glow = false;
uniform float power = 1.0;
uniform vec3 amb_col = vec3(0.0);

void material(inout MaterialOut m) {
  vec4 t = texture(tex, v_uv);
  if (t.a < 0.05) discard;
  m.albedo = t.rgb;
  m.alpha = t.a * clamp(v_color.a, 0.0, 1.0);
  if (glow) {
    m.emission = t.rgb * 2.0 * (0.03 + 0.97 * power);
    m.unshaded = true;
  } else {
    m.emission = t.rgb * (v_color.rgb * (0.03 + 0.97 * power) + amb_col);
  }
  m.roughness = 0.9;
}
