/*
 * Keeps nested boxes of distance field and colour around the camera and lights a grid of probes
 * from them, a few slices per frame. ensure allocates the probes for a number of cascades, place
 * rebuilds the boxes whose position or static geometry changed, and update draws the slices due
 * into a flat block texture and copies them into the probe texture. They are meant to run in that
 * order, since place and update loop over the count that ensure sets. The young field ties place
 * to update: -1 marks a rebuilt cascade whose probes must be filled afresh, a positive value
 * counts the turns left, and 0 means steady blending.
 */
#include "engine/render/gi_cascades.h"

#include "engine/mesh/mesh_surface.h"
#include "engine/mesh/surface_material.h"
#include "engine/render/effect_buffers.h"
#include "engine/render/gl_program.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// the block texture: columns of tiles, and rows enough for every layer of n cascades
constexpr int BLOCK_TILE = 64, BLOCK_COLUMNS = 16;
// Rounds up to whole rows: 100 layers need (100 + 15) / 16 = 7 rows.
int block_rows(int n) { return (n * 6 * GI_PROBES + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS; }

GLuint grid(int w, int h, int d, GLenum internal, GLenum format, GLenum type, const void* data) {
  return make_texture_3d(w, h, d, internal, format, type, data, GL_CLAMP_TO_EDGE);
}

// What the static geometry is this frame.
uint64_t geometry_of(const std::vector<DrawItem>& items) {
  // Folds every byte in order, so moving an item, switching its mesh, surface or material, or
  // raising the mesh's revision changes the value, barring a collision. Reordering the items does
  // so as well.
  uint64_t geometry = 0x9E3779B97F4A7C15ull;
  auto mix_in = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) geometry = (geometry ^ b[i]) * 0x100000001B3ull;
  };
  for (const DrawItem& d : items) {
    if (!d.gi_static || d.multimesh) continue;
    const void* mp = d.mesh.get();
    uint64_t rev = d.mesh->revision();
    mix_in(&mp, sizeof mp);
    mix_in(&rev, sizeof rev);
    mix_in(&d.surface, sizeof d.surface);
    mix_in(&d.model, sizeof d.model);
    const Material* m = d.material.get();
    mix_in(&m, sizeof m);
  }
  // Setting the lowest bit keeps the result from ever being 0.
  return geometry | 1;
}

// The static triangles touching the box from `origin` over `extent`.
std::vector<GiTriangle> triangles_in(const std::vector<DrawItem>& items, const Vec3& origin, const Vec3& extent) {
  std::vector<GiTriangle> tris;
  Vec3 box_end = origin + extent;
  for (const DrawItem& d : items) {
    if (!d.gi_static || d.multimesh) continue;
    Vec3 lo = d.world_aabb.position, hi = d.world_aabb.end();
    if (hi.x < origin.x || hi.y < origin.y || hi.z < origin.z || lo.x > box_end.x || lo.y > box_end.y ||
        lo.z > box_end.z)
      continue;
    const MeshSurface& ms = d.mesh->surface(d.surface);
    Vec3 albedo(1.0f);
    // The item's own material goes before the surface's. Without a material of kind SURFACE the
    // triangles stay white.
    const Material* m = d.material ? d.material.get() : ms.material.get();
    bool vcol = false;
    if (m && m->kind() == Material::Kind::SURFACE) {
      auto* sm = static_cast<const SurfaceMaterial*>(m);
      albedo = Vec3(sm->albedo);
      vcol = sm->vertex_color_use && ms.has_colors();
    }
    for (size_t i = 0; i + 2 < ms.indices.size(); i += 3) {
      uint32_t ia = ms.indices[i], ib = ms.indices[i + 1], ic = ms.indices[i + 2];
      // An index past the positions skips that triangle alone; the loop condition already leaves
      // out an incomplete last triple.
      if (ia >= ms.positions.size() || ib >= ms.positions.size() || ic >= ms.positions.size()) continue;
      GiTriangle tr;
      tr.a = Vec3(d.model * Vec4(ms.positions[ia], 1.0f));
      tr.b = Vec3(d.model * Vec4(ms.positions[ib], 1.0f));
      tr.c = Vec3(d.model * Vec4(ms.positions[ic], 1.0f));
      // A triangle carries a single colour, so its first corner's vertex colour stands for all
      // three.
      tr.color = vcol ? albedo * Vec3(ms.colors[ia]) : albedo;
      tris.push_back(tr);
    }
  }
  return tris;
}

}  // namespace

int GiState::objects() const {
  int n = (fbo ? 1 : 0) + (probes ? 1 : 0) + (blocks ? 1 : 0);
  for (const Cascade& c : cascades) n += (c.sdf ? 1 : 0) + (c.albedo ? 1 : 0);
  return n;
}

void GiState::drop() {
  for (Cascade& c : cascades) {
    if (c.sdf) glDeleteTextures(1, &c.sdf);
    if (c.albedo) glDeleteTextures(1, &c.albedo);
    // Resetting the cascade clears its texture ids too, which makes place rebuild it whatever its
    // position.
    c = Cascade();
  }
  if (probes) glDeleteTextures(1, &probes);
  if (blocks) glDeleteTextures(1, &blocks);
  if (fbo) glDeleteFramebuffers(1, &fbo);
  probes = blocks = fbo = 0;
  count = 0;
}

bool GiState::ensure(int n) {
  if (fbo && n == count) return true;
  drop();
  // Probes start at zero because update reads the old probes while computing new ones. Each
  // cascade takes six directions of GI_PROBES slices, stacked along the depth. n must not exceed
  // GI_MAX_CASCADES, the number update sizes its block list for.
  std::vector<float> zero(size_t(GI_PROBES) * GI_PROBES * GI_PROBES * 6 * size_t(n) * 4, 0.0f);
  probes = grid(GI_PROBES, GI_PROBES, GI_PROBES * 6 * n, GL_RGBA16F, GL_RGBA, GL_FLOAT, zero.data());
  glGenTextures(1, &blocks);
  glBindTexture(GL_TEXTURE_2D, blocks);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, BLOCK_COLUMNS * BLOCK_TILE, block_rows(n) * BLOCK_TILE, 0, GL_RGBA,
               GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blocks, 0);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    drop();
    return false;
  }
  count = n;
  return true;
}

void GiState::place(const std::vector<DrawItem>& items, const Vec3& cam_pos, float cell, float y_scale) {
  uint64_t geometry = geometry_of(items);
  for (int c = 0; c < count; ++c) {
    Cascade& cs = cascades[c];
    // Each cascade doubles the cell size of the one before: a cell of 0.5 gives 0.5, 1, 2 and so
    // on, over the same number of cells.
    float c_cell = cell * float(1 << c);
    Vec3 extent = Vec3(c_cell, c_cell * y_scale, c_cell) * float(GI_CELLS);
    Vec3 spacing = extent / float(GI_PROBES);
    // Snaps the box to whole probe spacings. With a spacing of 2, a camera at 7.3 snaps to 6 and
    // stays there until it reaches 8, so small movements cause no rebuild and probes keep their
    // world positions.
    Vec3 origin = glm::floor(cam_pos / spacing) * spacing - extent * 0.5f;
    if (cs.geometry == geometry && cs.origin == origin && cs.extent == extent && cs.sdf) continue;
    // The scratch volume is shared by all cascades, so its result is uploaded before the next
    // cascade builds over it.
    scratch.build(triangles_in(items, origin, extent), origin, extent, GI_CELLS);
    if (cs.sdf) glDeleteTextures(1, &cs.sdf);
    if (cs.albedo) glDeleteTextures(1, &cs.albedo);
    cs.sdf = grid(GI_CELLS, GI_CELLS, GI_CELLS, GL_R16F, GL_RED, GL_FLOAT, scratch.distance().data());
    cs.albedo = grid(GI_CELLS, GI_CELLS, GI_CELLS, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, scratch.color().data());
    cs.origin = origin;
    cs.extent = extent;
    cs.geometry = geometry;
    cs.young = -1;  // not lit at all yet
  }
}

void GiState::update(GlProgram& gp, uint32_t empty_vao, const Environment::Sdfgi& sg, const RenderingSettings::Sdfgi& sq,
                     bool sky) {
  // None of this state is restored at the end: the framebuffer, vertex array and viewport also
  // stay as set here, so the next pass must set its own.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(empty_vao);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  gp.set("u_gi_sdf", 0);
  gp.set("u_gi_albedo", 1);
  gp.set("u_gi_prev", 2);
  gp.set("u_gi_sky_in", sky ? 1 : 0);
  gp.set("u_gi_cascades", count);
  gp.set("u_gi_probes", GI_PROBES);
  // The ray setting is divided among the six directions: 96 rays give 16 each, held between 2 and
  // 64.
  gp.set("u_gi_rays", std::clamp(sq.rays / 6, 2, 64));
  gp.set("u_gi_bounce", clamp_finite(sg.bounce_feedback, 0.0f, 1.0f, 0.5f));
  gp.set("u_gi_occlusion", sg.use_occlusion ? 1 : 0);
  // Wrapping the frame number at 64 keeps the angle small enough for a float to stay precise.
  gp.set("u_gi_spin", float(frame % 64) * 0.61803398f * 6.2831853f);
  float blend = 1.0f / float(std::clamp(sq.frames_to_converge, 1, 1000));
  int spread = std::clamp(sq.frames_to_update_lights, 1, 64);
  // Every slice due is drawn into a block of its own first and only then
  // copied into the probes: a draw reads the probes as they were, and the
  // rasteriser renders all blocks at once instead of flushing per slice.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_3D, probes);
  glEnable(GL_SCISSOR_TEST);
  int block_of[GI_MAX_CASCADES * 6 * GI_PROBES];
  // -1 marks a layer that was not drawn this frame and so has nothing to copy.
  std::fill(std::begin(block_of), std::end(block_of), -1);
  struct Fresh {
    int cascade, share, turn;
  };
  std::vector<Fresh> fresh_list;
  int blocks_drawn = 0;
  // Block 18 falls in column 2 of row 1, at pixel (128, 64).
  auto block_xy = [](int b) { return std::pair<int, int>((b % BLOCK_COLUMNS) * BLOCK_TILE, (b / BLOCK_COLUMNS) * BLOCK_TILE); };
  for (int c = 0; c < count; ++c) {
    Cascade& cs = cascades[c];
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_3D, cs.sdf);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_3D, cs.albedo);
    gp.set("u_gi_cascade", c);
    gp.set("u_gi_box_origin", cs.origin);
    gp.set("u_gi_box_extent", cs.extent);
    // while young, the slices due take their new value whole
    const bool fresh = cs.young < 0;
    // Capped at the number of slices so that every turn has at least one slice due.
    const int share = std::min(spread, GI_PROBES);
    if (fresh) cs.young = share;
    // With a share of 4, young runs 4, 3, 2, 1 over four frames and turn runs 0, 1, 2, 3, so each
    // slice is lit once before blending starts.
    const int turn = (share - cs.young) % share;  // which slices are due while young
    gp.set("u_gi_blend", cs.young > 0 ? 1.0f : blend);
    for (int dir = 0; dir < 6; ++dir)
      for (int z = 0; z < GI_PROBES; ++z) {
        int layer = (c * 6 + dir) * GI_PROBES + z;
        // Once settled, the work is spread over all layers: with a spread of 4, frame 6 draws
        // layers 2, 6, 10 and so on.
        bool due = cs.young > 0 ? z % share == turn : uint64_t(layer % spread) == frame % uint64_t(spread);
        if (!due) continue;
        auto [bx, by] = block_xy(blocks_drawn);
        glViewport(bx, by, GI_PROBES, GI_PROBES);
        glScissor(bx, by, GI_PROBES, GI_PROBES);
        gp.set("u_gi_block", Vec2(float(bx), float(by)));
        gp.set("u_gi_dir", dir);
        gp.set("u_gi_pz", z);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        block_of[layer] = blocks_drawn++;
      }
    if (fresh) fresh_list.push_back({c, share, turn});
    --cs.young;
    // A settled cascade has just gone from 0 to -1, which would mark it as unlit and restart the
    // fill.
    if (cs.young < 0) cs.young = 0;
  }
  glDisable(GL_SCISSOR_TEST);
  // The copy reads from the framebuffer still bound and writes to the 3D texture on the active
  // unit, so the probes must be bound here.
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_3D, probes);
  auto copy = [&](int block, int to) {
    auto [bx, by] = block_xy(block);
    glCopyTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, to, bx, by, GI_PROBES, GI_PROBES);
  };
  for (int layer = 0; layer < count * 6 * GI_PROBES; ++layer)
    if (block_of[layer] >= 0) copy(block_of[layer], layer);
  for (const Fresh& f : fresh_list) {
    // the slices not lit yet start as the nearest lit one
    const int share = f.share, turn = f.turn;
    for (int dir = 0; dir < 6; ++dir)
      for (int z = 0; z < GI_PROBES; ++z) {
        if (z % share == turn) continue;
        // With a share of 4 and turn 0, slice 5 copies slice 4. Slice 7 copies slice 8, or slice 4
        // if the grid ends before 8.
        const int from = nearest_lit_slice(z, (z - turn + share) % share, share, GI_PROBES);
        int base = (f.cascade * 6 + dir) * GI_PROBES;
        if (block_of[base + from] >= 0) copy(block_of[base + from], base + z);
      }
  }
  for (int i = 0; i < 4; ++i) {
    glActiveTexture(GLenum(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_3D, 0);
  }
  // Moves on both the ray rotation and the set of settled layers due next.
  ++frame;
}

}  // namespace quorl
