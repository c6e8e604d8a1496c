// Log luminance of the lit image into the small exposure image (its mipmaps
// then give the scene's mean).
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_hdr;
void main() {
  vec3 c = texture(u_hdr, v_uv).rgb;
  float l = max(dot(c, vec3(0.2126, 0.7152, 0.0722)), 1e-4);
  frag_color = vec4(log2(l), 0.0, 0.0, 1.0);
}
