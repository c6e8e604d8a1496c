// One direction of the depth-aware blur of occlusion or indirect light:
// neighbours at another depth count less, the more so the sharper the setting.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_src;
uniform sampler2D u_depth;
uniform mat4 u_inv_proj;
uniform vec2 u_step;  // one texel of the source along the blur
uniform float u_sharpness;

float view_z(vec2 uv) {
  vec4 p = u_inv_proj * vec4(uv * 2.0 - 1.0, texture(u_depth, uv).r * 2.0 - 1.0, 1.0);
  return -p.z / p.w;
}

void main() {
  float z0 = view_z(v_uv);
  float k = mix(2.0, 200.0, clamp(u_sharpness, 0.0, 1.0)) / max(z0, 1e-3);
  vec3 sum = vec3(0.0);
  float wsum = 0.0;
  for (int i = -3; i <= 3; ++i) {
    vec2 uv = v_uv + u_step * float(i);
    float w = exp(-float(i * i) * 0.15) * exp(-abs(view_z(uv) - z0) * k);
    sum += texture(u_src, uv).rgb * w;
    wsum += w;
  }
  frag_color = vec4(sum / max(wsum, 1e-5), 1.0);
}
