// Interleaved gradient noise: a per-pixel value in [0, 1) that turns sample
// patterns from pixel to pixel without a texture.
float ign(vec2 p) { return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715)))); }
