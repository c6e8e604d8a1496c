// render_mode: blend_mix, shadows_off
// Panes of glass: faint blue-grey, clearer head-on than at a glance.
uniform vec3 tint = vec3(0.75, 0.82, 0.85);
uniform float power = 1.0;
uniform vec3 amb_col = vec3(0.0);

void material(inout MaterialOut m) {
  vec3 n = normalize(v_normal);
  vec3 view = normalize(v_world - u_cam_pos);
  float fres = pow(1.0 - abs(dot(view, n)), 3.0);
  m.albedo = tint;
  m.emission = tint * (v_color.rgb * (0.03 + 0.97 * power) + amb_col) * 0.4;
  m.roughness = 0.05;
  m.alpha = clamp(0.18 + 0.6 * fres, 0.0, 0.9);
}
