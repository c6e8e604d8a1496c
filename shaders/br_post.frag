// The exploration view's pass over its finished picture: screen sway, loss
// of colour, colour cast, underwater and injury tints, darkening with a
// faint phosphene glow, and film grain.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_src;
uniform float u_frame;
uniform vec2 u_rect_scale;  // the view's share of the window
uniform vec3 u_cast;
uniform float u_grain;
uniform float u_dark;
uniform float u_phos;
uniform vec4 u_under;
uniform float u_wobble;
uniform float u_desat;
uniform float u_hurt;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void main() {
  float t = u_frame / 60.0;
  vec2 uv = v_uv;
  if (u_wobble > 0.0) {
    uv += u_wobble * 0.012 * vec2(sin(uv.y * 9.0 + t * 1.7), cos(uv.x * 7.0 + t * 1.3));
    uv = clamp(uv, vec2(0.0), vec2(1.0));
  }
  vec3 c = texture(u_src, uv).rgb;
  float lum = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(c, vec3(lum), clamp(u_desat, 0.0, 1.0));
  c *= u_cast;
  c = mix(c, u_under.rgb, clamp(u_under.a, 0.0, 1.0));
  // Injury reddens the picture towards its edges.
  vec2 d = (v_uv - 0.5) * 2.0;
  float edge = clamp(dot(d, d) * 0.5, 0.0, 1.0);
  c = mix(c, vec3(lum * 0.9 + 0.1, 0.0, 0.0), clamp(u_hurt, 0.0, 1.0) * (0.25 + 0.55 * edge));
  c *= 1.0 - clamp(u_dark, 0.0, 1.0) * 0.97;
  if (u_phos > 0.0) {
    vec2 q = v_uv * u_rect_scale * 3.0;
    float blob = sin(q.x * 2.3 + t * 0.4) * sin(q.y * 1.9 - t * 0.3);
    c += u_phos * 0.035 * vec3(0.5, 0.45, 0.7) * clamp(blob, 0.0, 1.0);
  }
  if (u_grain > 0.0) {
    float n = hash(floor(v_uv * vec2(1280.0, 720.0) * u_rect_scale) + fract(t) * 97.0) - 0.5;
    c += n * u_grain * 0.5;
  }
  frag_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
