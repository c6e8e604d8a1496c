// render_mode: cull_disabled
// Creature parts: a flat tint lit by the light field at the creature (amb)
// and the real lights, with its own glow. Painted parts show one atlas tile;
// its clear texels are cut away so a face floats in the dark. Clay parts
// get thumbed, matte shading.
uniform vec3 tint = vec3(1.0);
uniform vec3 glow = vec3(0.0);
uniform bool clay = false;
uniform bool use_tex = false;
uniform sampler2D tex;
uniform vec4 uv_rect = vec4(0.0, 0.0, 1.0, 1.0);  // x, y, width, height in atlas units
uniform float rough = 0.75;
uniform vec3 amb = vec3(0.0);

void material(inout MaterialOut m) {
  vec3 a = tint;
  float r = rough;
  if (use_tex) {
    vec4 t = texture(tex, uv_rect.xy + clamp(v_uv, 0.0, 1.0) * uv_rect.zw);
    if (t.a < 0.5) discard;
    a *= t.rgb;
  }
  if (clay) {
    vec3 q = v_local * 23.0;
    float thumb = sin(q.x + 1.7 * sin(q.y)) * sin(q.y * 1.3 + 0.6) * sin(q.z * 0.9 + 2.1);
    a *= 0.92 + 0.1 * thumb;
    r = max(r, 0.92);
  }
  // The light field falls mostly from the ceiling: tops take more of it and
  // edges turned from the eye less, so a flat tint still reads as a body.
  vec3 n = normalize(m.normal);
  float facing = abs(dot(n, normalize(u_cam_pos - v_world)));
  float shape = 1.25 * (0.55 + 0.45 * (0.5 + 0.5 * n.y)) * (0.65 + 0.35 * facing);
  m.albedo = a;
  m.roughness = r;
  m.metallic = 0.0;
  m.emission = a * (amb * shape + glow);
}
