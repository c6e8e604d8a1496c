// The fog grids are laid out flat: slice k is the tile at column k % cols and
// row k / cols of one 2D image, each tile the grid's width by its height. A
// whole grid is then one target, which a tiled software rasteriser splits
// over all its threads, where a slice alone would keep most of them idle.
// `grid`: width, height, slices, columns.

// where slice k's tile starts, in texels
vec2 fog_tile(float k, vec4 grid) {
  float row = floor((k + 0.5) / grid.w);
  return vec2(k - row * grid.w, row) * grid.xy;
}

// linear in all three axes and clamped to the grid's edges, as a 3D texture would be
vec4 fog_atlas_sample(sampler2D atlas, vec4 grid, vec3 uvw) {
  vec2 uv = clamp(uvw.xy * grid.xy, vec2(0.5), grid.xy - 0.5);
  float z = clamp(uvw.z * grid.z - 0.5, 0.0, grid.z - 1.0);
  float z0 = floor(z);
  float z1 = min(z0 + 1.0, grid.z - 1.0);
  vec2 inv = 1.0 / vec2(textureSize(atlas, 0));
  vec4 a = textureLod(atlas, (fog_tile(z0, grid) + uv) * inv, 0.0);
  vec4 b = textureLod(atlas, (fog_tile(z1, grid) + uv) * inv, 0.0);
  return mix(a, b, z - z0);
}
