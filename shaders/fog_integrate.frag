// Volumetric fog, second step: one slice of the integrated grid, the light
// scattered toward the camera and the transmittance from the camera to the
// far side of this slice: the sum up to the slice before (kept in a flat
// image drawn in turn with this one) plus this slice's cell.
#version 330 core
in vec2 v_uv;
layout(location = 0) out vec4 total;
layout(location = 1) out vec4 carry;
uniform sampler3D u_grid;
uniform sampler2D u_before;  // the sum up to the slice before
uniform mat4 u_inv_proj;
uniform int u_slice;
uniform float u_vol_length;
uniform float u_vol_spread;

void main() {
  float slices = float(textureSize(u_grid, 0).z);
  // metres along the view ray per metre of view depth
  vec4 a = u_inv_proj * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
  vec4 b = u_inv_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
  vec3 ray = b.xyz / b.w - a.xyz / a.w;
  float stretch = length(ray) / max(abs(ray.z), 1e-6);
  vec4 sum = u_slice == 0 ? vec4(0.0, 0.0, 0.0, 1.0) : texelFetch(u_before, ivec2(gl_FragCoord.xy), 0);
  float d0 = u_vol_length * pow(float(u_slice) / slices, u_vol_spread);
  float d1 = u_vol_length * pow(float(u_slice + 1) / slices, u_vol_spread);
  vec4 c = texelFetch(u_grid, ivec3(ivec2(gl_FragCoord.xy), u_slice), 0);
  float ext = max(c.a, 1e-6);
  float tr = exp(-ext * (d1 - d0) * stretch);
  sum.rgb += sum.a * c.rgb * (1.0 - tr) / ext;
  sum.a *= tr;
  total = sum;
  carry = sum;
}
