/*
 * Places the shadow views of directional, spot and omni lights inside two depth atlases and owns
 * the GL objects behind those atlases. The static functions are pure maths: each builds a
 * world-to-clip matrix for a light, picks a pixel square, and joins the two into one matrix that
 * takes a world point straight to atlas uv and depth. The ensure functions must run with a GL
 * context current. Pixel squares are cut from the used corner, while uv values are divided by the
 * full atlas size.
 */
#include "engine/render/shadow_maps.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// clip (-1 .. 1) to uv (0 .. 1) inside a tile
Mat4 to_tile(const Vec4& tile) {
  // The matrices apply in reverse order of writing: shift x and y by 1, scale, then move to the
  // tile's corner. For the tile (0.5, 0, 1, 0.5), clip x = -1 gives 0.5 and x = 1 gives 2 * 0.25 +
  // 0.5 = 1. Depth goes from -1 .. 1 to 0 .. 1.
  Mat4 bias(1.0f);
  bias = glm::translate(bias, Vec3(tile.x, tile.y, 0.5f));
  bias = glm::scale(bias, Vec3((tile.z - tile.x) * 0.5f, (tile.w - tile.y) * 0.5f, 0.5f));
  bias = glm::translate(bias, Vec3(1.0f, 1.0f, 0.0f));
  return bias;
}

Mat4 look_along(const Vec3& eye, const Vec3& dir) {
  // lookAt crosses the direction with up, which collapses when they are parallel, so nearly
  // vertical directions take z as up. The 0.99 test expects a unit vector.
  Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
  return glm::lookAt(eye, eye + dir, up);
}

}  // namespace

ShadowMaps::~ShadowMaps() {
  if (_dir_fbo) glDeleteFramebuffers(1, &_dir_fbo);
  if (_dir_tex) glDeleteTextures(1, &_dir_tex);
  if (_pos_fbo) glDeleteFramebuffers(1, &_pos_fbo);
  if (_pos_tex) glDeleteTextures(1, &_pos_tex);
}

bool ShadowMaps::_make(uint32_t& fbo, uint32_t& tex, int size, bool bits16) {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (tex) glDeleteTextures(1, &tex);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, bits16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, size, size, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Compare mode makes a shadow sampler return the test "reference <= stored depth" instead of the
  // depth itself.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  // There is no colour attachment, so drawing and reading colour are turned off; GL 3.3 may
  // otherwise call the framebuffer incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return ok;
}

bool ShadowMaps::ensure_directional(int size, bool bits16) {
  if (_dir_fbo && size == _dir_size && bits16 == _dir_16) return true;
  _dir_size = size;
  _dir_16 = bits16;
  // Remaking the texture loses its contents, so the generation moves on and tiles kept from
  // earlier frames can be recognised as stale.
  ++_dir_generation;
  return _make(_dir_fbo, _dir_tex, size, bits16);
}

bool ShadowMaps::ensure_positional(int size, bool bits16) {
  if (_pos_fbo && size == _pos_size && bits16 == _pos_16) return true;
  _pos_size = size;
  _pos_16 = bits16;
  ++_pos_generation;
  return _make(_pos_fbo, _pos_tex, size, bits16);
}

std::array<float, 4> ShadowMaps::split_distances(int count, float near, float max_dist) {
  std::array<float, 4> out{max_dist, max_dist, max_dist, max_dist};
  count = std::clamp(count, 1, 4);
  // Keeps the division and the power below finite when near is 0.
  near = std::max(near, 0.01f);
  for (int i = 1; i <= count; ++i) {
    float f = float(i) / float(count);
    float lin = near + (max_dist - near) * f;
    float lg = near * std::pow(max_dist / near, f);
    // With count 2, near 1 and max_dist 100, the first split has lin = 50.5 and lg = 10, giving 6
    // + 20.2 = 26.2. The result is {26.2, 100, 100, 100}.
    out[size_t(i - 1)] = 0.6f * lg + 0.4f * lin;
  }
  // Pins the last split to max_dist exactly, free of rounding from pow.
  out[size_t(count - 1)] = max_dist;
  return out;
}

void ShadowMaps::cascades(const Mat4& cam_view, const Mat4& cam_proj, const Vec3& dir, int count, float max_dist,
                          float near, int atlas_size, ShadowView out[4], int used) {
  count = std::clamp(count, 1, 4);
  used = used > 0 ? std::min(used, atlas_size) : atlas_size;
  auto splits = split_distances(count, near, max_dist);
  Mat4 inv = glm::inverse(cam_proj * cam_view);
  Mat4 inv_proj = glm::inverse(cam_proj);
  // NDC depth of a view-space distance
  auto ndc_z = [&](float d) {
    Vec4 c = cam_proj * Vec4(0.0f, 0.0f, -d, 1.0f);
    return c.z / c.w;
  };
  (void)inv_proj;
  int tiles_x = count == 1 ? 1 : 2;
  int tiles_y = count == 4 ? 2 : 1;
  // Tiles stay square, so two cascades take half the used side each, just as four do. An atlas of
  // 4096 with 2048 used and four cascades gives 1024-pixel tiles; the last one spans uv 0.25 to
  // 0.5.
  int tile_px = used / std::max(tiles_x, tiles_y);
  float prev = near;
  for (int i = 0; i < count; ++i) {
    float z0 = ndc_z(prev), z1 = ndc_z(splits[size_t(i)]);
    Vec3 corners[8];
    Vec3 centre(0.0f);
    for (int k = 0; k < 8; ++k) {
      // The bits of k pick the side in x, y and depth, so eight values visit all corners of the
      // slice.
      Vec4 p = inv * Vec4(k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? z1 : z0, 1.0f);
      corners[k] = Vec3(p) / p.w;
      centre += corners[k];
    }
    centre /= 8.0f;
    float radius = 0.0f;
    for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
    // Rounding up to sixteenths hides float noise between frames, which would otherwise change the
    // texel size and defeat the snapping: 10.01 becomes 10.0625.
    radius = std::ceil(radius * 16.0f) / 16.0f;
    float texel = 2.0f * radius / float(tile_px);
    // Snap the centre to whole texels in light space.
    Mat4 lv = look_along(Vec3(0.0f), dir);
    // The light's rotation is taken about the world origin, so the texel grid stays put while the
    // camera moves. Only x and y are snapped; depth needs no grid.
    Vec3 lc = Vec3(lv * Vec4(centre, 1.0f));
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    Vec3 snapped = Vec3(glm::inverse(lv) * Vec4(lc, 1.0f));
    const float behind = 200.0f;  // casters between the sun and the slice
    // The eye is pulled back so that, with a radius of 10, the sphere lies at depths 200 to 220 of
    // a 0 to 220 range.
    Mat4 view = look_along(snapped - dir * (radius + behind), dir);
    Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + behind);
    ShadowView& sv = out[i];
    sv.view_proj = proj * view;
    int tx = i % tiles_x, ty = i / tiles_x;
    sv.px = tx * tile_px;
    sv.py = ty * tile_px;
    sv.size = tile_px;
    float s = float(atlas_size);
    sv.tile = Vec4(sv.px / s, sv.py / s, (sv.px + tile_px) / s, (sv.py + tile_px) / s);
    sv.atlas = to_tile(sv.tile) * sv.view_proj;
    sv.split_far = splits[size_t(i)];
    sv.texel_world = texel;
    prev = splits[size_t(i)];
  }
}

ShadowView ShadowMaps::spot_view(const Vec3& pos, const Vec3& dir, float angle_deg, float range, int tile,
                                 int atlas, int used) {
  ShadowView sv;
  // The angle is measured from the axis, hence the doubling, with 2 degrees of margin: 45 gives
  // 92. The cap at 170 keeps the projection usable for very wide cones.
  float fov = std::clamp(angle_deg * 2.0f + 2.0f, 2.0f, 170.0f);
  // The lower limits keep near below far even for a range of 0, where they are 0.02 and 0.1.
  Mat4 proj = glm::perspective(deg_to_rad(fov), 1.0f, std::max(range * 0.01f, 0.02f), std::max(range, 0.1f));
  sv.view_proj = proj * look_along(pos, safe_normalized(dir));
  int tp = (used > 0 ? std::min(used, atlas) : atlas) / POSITIONAL_GRID;
  // Tiles run row by row: in a 4096 atlas, tile 10 is column 2, row 1, at pixel (1024, 512). The
  // index is expected to be within the grid.
  sv.px = (tile % POSITIONAL_GRID) * tp;
  sv.py = (tile / POSITIONAL_GRID) * tp;
  sv.size = tp;
  float s = float(atlas);
  sv.tile = Vec4(sv.px / s, sv.py / s, (sv.px + tp) / s, (sv.py + tp) / s);
  sv.atlas = to_tile(sv.tile) * sv.view_proj;
  return sv;
}

ShadowView ShadowMaps::omni_view(const Vec3& pos, int face, float range, int tile, int atlas, int used) {
  static const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  ShadowView sv;
  // A little over 90 degrees so filtering near the face edges stays inside.
  Mat4 proj = glm::perspective(deg_to_rad(95.0f), 1.0f, std::max(range * 0.01f, 0.02f), std::max(range, 0.1f));
  // One call makes one face, and the caller gives each face its own tile. The vertical faces rely
  // on the other up vector in look_along.
  sv.view_proj = proj * look_along(pos, dirs[std::clamp(face, 0, 5)]);
  int tp = (used > 0 ? std::min(used, atlas) : atlas) / POSITIONAL_GRID;
  sv.px = (tile % POSITIONAL_GRID) * tp;
  sv.py = (tile / POSITIONAL_GRID) * tp;
  sv.size = tp;
  float s = float(atlas);
  sv.tile = Vec4(sv.px / s, sv.py / s, (sv.px + tp) / s, (sv.py + tp) / s);
  sv.atlas = to_tile(sv.tile) * sv.view_proj;
  return sv;
}

}  // namespace quorl
