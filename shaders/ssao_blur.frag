// One direction of the depth-aware blur of occlusion or indirect light:
// neighbours at another depth count less, the more so the sharper the setting.
// The source carries its value in rgb and the view distance in alpha, so a
// tap is one fetch and no depth reconstruction.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_src;
uniform vec2 u_dir;  // (1, 0) or (0, 1)
uniform float u_sharpness;

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(u_src, 0) - 1;
  ivec2 dir = ivec2(u_dir);
  vec4 c = texelFetch(u_src, p, 0);
  float z0 = c.a;
  float k = mix(2.0, 200.0, clamp(u_sharpness, 0.0, 1.0)) / max(z0, 1e-3);
  vec3 sum = c.rgb;
  float wsum = 1.0;
  for (int i = 1; i <= 3; ++i) {
    float g = exp(-float(i * i) * 0.15);
    vec4 a = texelFetch(u_src, clamp(p + dir * i, ivec2(0), last), 0);
    vec4 b = texelFetch(u_src, clamp(p - dir * i, ivec2(0), last), 0);
    float wa = g * exp(-abs(a.a - z0) * k);
    float wb = g * exp(-abs(b.a - z0) * k);
    sum += a.rgb * wa + b.rgb * wb;
    wsum += wa + wb;
  }
  frag_color = vec4(sum / max(wsum, 1e-5), z0);
}
