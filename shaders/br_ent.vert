// Clay parts are hand-modelled: small lumps push the surface along its
// normal, fixed in the part's own space so they do not crawl.
uniform bool clay = false;

void material_vertex(inout VertexData v) {
  if (!clay) return;
  vec3 q = v.position * 17.0;
  float lump = sin(q.x + 2.3) * sin(q.y * 1.1 + 0.4) * sin(q.z * 1.3 + 1.1);
  v.position += v.normal * 0.006 * lump;
}
