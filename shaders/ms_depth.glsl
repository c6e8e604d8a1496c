// The opaque depth of a multisampled pass, copied sample for sample before
// the lit draws (u_ms_samples is what the driver stored, which may be more
// than was asked for).
uniform sampler2DMS u_ms_depth;
uniform int u_ms_samples;

// the farthest depth of any sample in the pixel
float ms_farthest(ivec2 px) {
  float back = texelFetch(u_ms_depth, px, 0).r;
  for (int i = 1; i < u_ms_samples; ++i) back = max(back, texelFetch(u_ms_depth, px, i).r);
  return back;
}
