// A rectangle of the viewport (u_rect: its corners in normalised device
// coordinates) as two triangles, with the v_uv the full-viewport triangle
// gives the same pixels.
#version 330 core
uniform vec4 u_rect;
out vec2 v_uv;
void main() {
  int i = gl_VertexID;
  vec2 c = vec2(i == 1 || i == 4 || i == 5 ? 1.0 : 0.0, i == 2 || i == 3 || i == 5 ? 1.0 : 0.0);
  vec2 p = mix(u_rect.xy, u_rect.zw, c);
  v_uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
