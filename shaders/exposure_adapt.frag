// The exposure eases toward scale / mean luminance at the camera's speed,
// held inside the camera's sensitivity range (ISO 100 = exposure 1).
#version 330 core
out vec4 frag_color;
uniform sampler2D u_luminance;
uniform sampler2D u_previous;
uniform int u_has_previous;
uniform int u_top_level;
uniform float u_scale;
uniform float u_min_exposure;
uniform float u_max_exposure;
uniform float u_blend;  // 0 keeps the previous value, 1 jumps to the target
void main() {
  float mean = exp2(textureLod(u_luminance, vec2(0.5), float(u_top_level)).r);
  float target = clamp(u_scale / max(mean, 1e-4), u_min_exposure, u_max_exposure);
  float prev = u_has_previous != 0 ? texelFetch(u_previous, ivec2(0), 0).r : 1.0;
  // adapt in stops so brightening and darkening take the same time
  float e = exp2(mix(log2(max(prev, 1e-6)), log2(target), u_blend));
  frag_color = vec4(e, 0.0, 0.0, 1.0);
}
