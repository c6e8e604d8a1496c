// Composes a view's finished picture into its rectangle of the window.
#version 330 core
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_src;
void main() { frag_color = vec4(texture(u_src, v_uv).rgb, 1.0); }
