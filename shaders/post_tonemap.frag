// HDR to display: glow blend, exposure, tone mapping, colour adjustment,
// sRGB encoding and debanding (a little noise before 8-bit quantisation).
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_hdr;
uniform sampler2D u_glow;
uniform int u_glow_on;
uniform int u_glow_bicubic;
uniform vec2 u_glow_size;
uniform float u_glow_intensity;
uniform int u_glow_blend;  // additive, screen, soft light, replace, mix
uniform int u_mapper;      // linear, reinhard, filmic, aces, agx
uniform float u_exposure;
uniform int u_auto_exposure;
uniform sampler2D u_exposure_tex;  // 1x1, the adapted exposure
uniform float u_white;
uniform float u_contrast;
uniform int u_adjust;
uniform vec3 u_bcs;  // brightness, contrast, saturation
uniform int u_deband;

// The renderer compiles one variant per view's choices; without its
// defines the uniforms decide.
#ifndef T_SET
#define T_GLOW (u_glow_on != 0)
#define T_GLOW_BICUBIC (u_glow_bicubic != 0)
#define T_GLOW_BLEND u_glow_blend
#define T_MAPPER u_mapper
#define T_AUTO_EXPOSURE (u_auto_exposure != 0)
#define T_ADJUST (u_adjust != 0)
#define T_DEBAND (u_deband != 0)
#endif

vec4 cubic_w(float v) {
  vec4 n = vec4(1.0, 2.0, 3.0, 4.0) - v;
  vec4 s = n * n * n;
  float x = s.x;
  float y = s.y - 4.0 * s.x;
  float z = s.z - 4.0 * s.y + 6.0 * s.x;
  float w = 6.0 - x - y - z;
  return vec4(x, y, z, w) * (1.0 / 6.0);
}
vec3 bicubic(sampler2D t, vec2 uv, vec2 size) {
  vec2 tc = uv * size - 0.5;
  vec2 f = fract(tc);
  tc -= f;
  vec4 xc = cubic_w(f.x), yc = cubic_w(f.y);
  vec4 c = tc.xxyy + vec2(-0.5, 1.5).xyxy;
  vec4 s = vec4(xc.xz + xc.yw, yc.xz + yc.yw);
  vec4 off = (c + vec4(xc.yw, yc.yw) / s) / size.xxyy;
  vec3 a = texture(t, off.xz).rgb, b = texture(t, off.yz).rgb, d = texture(t, off.xw).rgb, e = texture(t, off.yw).rgb;
  float sx = s.x / (s.x + s.y), sy = s.z / (s.z + s.w);
  return mix(mix(e, d, sx), mix(b, a, sx), sy);
}

vec3 hable(vec3 x) {
  const float A = 0.22, B = 0.30, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
vec3 aces(vec3 x) {
  const mat3 m_in = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
  const mat3 m_out = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
  vec3 v = m_in * x;
  vec3 a = v * (v + 0.0245786) - 0.000090537;
  vec3 b = v * (0.983729 * v + 0.4329510) + 0.238081;
  return m_out * (a / b);
}
vec3 agx(vec3 c, float contrast) {
  const mat3 m_in = mat3(0.842479, 0.0423303, 0.0423757, 0.0784336, 0.878468, 0.0784336, 0.0792237, 0.0791661, 0.879142);
  const mat3 m_out = mat3(1.19688, -0.0528969, -0.0529716, -0.0980209, 1.15190, -0.0980435, -0.0990297, -0.0989612, 1.15107);
  c = m_in * max(c, vec3(1e-10));
  c = clamp((log2(c) + 12.47393) / 16.5, 0.0, 1.0);
  vec3 x2 = c * c, x4 = x2 * x2;
  c = 15.5 * x4 * x2 - 40.14 * x4 * c + 31.96 * x4 - 6.868 * x2 * c + 0.4298 * x2 + 0.1191 * c - 0.00232;
  c = pow(max(c, 0.0), vec3(contrast));
  c = m_out * c;
  return pow(max(c, 0.0), vec3(2.2));  // back to linear; encoded below
}

vec3 to_srgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

void main() {
  vec3 c = texture(u_hdr, v_uv).rgb;
  if (T_GLOW) {
    vec3 g = (T_GLOW_BICUBIC ? bicubic(u_glow, v_uv, u_glow_size) : texture(u_glow, v_uv).rgb) * u_glow_intensity;
    if (T_GLOW_BLEND == 0) c += g;
    else if (T_GLOW_BLEND == 1) c = max(c + g - c * g, vec3(0.0));
    else if (T_GLOW_BLEND == 2) c = c + g * (1.0 - min(c, vec3(1.0))) * 0.8 + g * 0.2;
    else if (T_GLOW_BLEND == 3) c = g;
    else c = mix(c, g, 0.5);
  }
  c *= u_exposure;
  if (T_AUTO_EXPOSURE) c *= texelFetch(u_exposure_tex, ivec2(0), 0).r;
  float w = max(u_white, 1e-3);
  if (T_MAPPER == 1) c = c * (1.0 + c / (w * w)) / (1.0 + c);
  else if (T_MAPPER == 2) c = hable(c * 2.0) / hable(vec3(w));
  else if (T_MAPPER == 3) c = aces(c) / aces(vec3(w)).r;
  else if (T_MAPPER == 4) c = agx(c, u_contrast);
  if (T_ADJUST) {
    c *= u_bcs.x;
    c = mix(vec3(0.18), c, u_bcs.y);
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(l), c, u_bcs.z);
  }
  c = to_srgb(max(c, vec3(0.0)));
  if (T_DEBAND) {
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    c += (n - 0.5) / 255.0;
  }
  frag_color = vec4(c, 1.0);
}
