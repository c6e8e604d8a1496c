// Glow strips and lamp heads: the vertex colour, over-bright by "energy",
// unlit, so the tone mapper's glow picks it up.
uniform float energy = 1.0;

void material(inout MaterialOut m) {
  m.albedo = v_color.rgb * energy;
  m.alpha = v_color.a;
  m.unshaded = true;
}
