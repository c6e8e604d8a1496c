// Exploration chunks drawn as the streaming driver will draw them: one mesh per
// material with the baked light as unshaded vertex colour, the decal
// buffers cut from the atlas. Saves a picture per view.
#include "engine/render/render_test_util.h"
#include "explore/render/br_chunk_meshes.h"
#include "explore/levels/br_art.h"
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"
#include "support/test_output.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quorl::test {
namespace {

constexpr float B = float(BrBuild::BASE_Y);

class BrChunkRender : public RenderFixture {
 protected:
  void add_chunk(const BrChunkData& d) { add_chunk_surfaces(world, d); }
  Camera3D* look(const Vec3& eye, const Vec3& at) {
    Camera3D* c = camera(world, eye, glm::normalize(at - eye));
    c->edit().near = 0.05f;
    return c;
  }
  Image shot(const std::string& step) {
    Image img = frame();
    save_step(img, step);
    return img;
  }
  static float mean(const Image& img, int y0, int y1) {
    double s = 0.0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < img.width(); ++x) {
        const Vec4 p = img.get_pixel(x, y);
        s += p.r + p.g + p.b;
      }
    return float(s / (3.0 * img.width() * (y1 - y0)));
  }
};

// A used cell deep in a block of the light map that the level leaves dark:
// no lamp in its block, and none within the lamp reach of its neighbours.
struct DeadCell {
  int gi = 0, gj = 0;
  BrKey k{0, 0};
};

std::optional<DeadCell> find_dead_cell(BrBuild& probe) {
  const int lt = BrBuild::LT;
  auto dead_block = [&](int gi, int gj) {
    const int bi = int(mod(gi, lt)) / 4 * 4, bj = int(mod(gj, lt)) / 4 * 4;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (probe.lit(bi + i, bj + j) != 0) return false;
    return true;
  };
  std::vector<BrKey> keys;
  for (int kx = -4; kx <= 4; ++kx)
    for (int ky = -4; ky <= 4; ++ky) keys.push_back({kx, ky});
  std::stable_sort(keys.begin(), keys.end(), [](const BrKey& a, const BrKey& b) {
    return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
  });
  const int reach = std::max(1, probe.L().lrad);
  for (const BrKey& k : keys)
    for (int i = 0; i < BrBuild::CH; ++i)
      for (int j = 0; j < BrBuild::CH; ++j) {
        const int gi = k.first * BrBuild::CH + i, gj = k.second * BrBuild::CH + j;
        if (!probe.used(gi, gj) || probe.zone(gi, gj) != Z_NONE || !dead_block(gi, gj)) continue;
        bool dark = true;
        for (int di = -reach; di <= reach && dark; ++di)
          for (int dj = -reach; dj <= reach && dark; ++dj) dark = !probe.cell_light(gi + di, gj + dj).on;
        if (dark) return DeadCell{gi, gj, k};
      }
  return std::nullopt;
}

TEST_F(BrChunkRender, LobbyFloorsUnderLampsAreBrighterThanADeadBlocks) {
  const BrCatalogue cat;
  auto l = std::make_shared<const BrLevel>(*cat.find("0"));
  auto lmap = BrLightMap::make(*l, cat.index_of("0"), 1);
  BrBuild probe(l, lmap);
  const float c = float(probe.cell);
  // The cell of chunk (0, 0) whose floor is lit most, under its own lamp.
  int bi = -1, bj = -1;
  float best = -1.0f;
  for (int gi = 0; gi < BrBuild::CH; ++gi)
    for (int gj = 0; gj < BrBuild::CH; ++gj) {
      if (!probe.used(gi, gj) || probe.lit(gi, gj) != BrLightMap::LIT) continue;
      const float e = probe.irr({(gi + 0.5f) * c, B + 0.1f, (gj + 0.5f) * c}, {0, 1, 0}).r;
      if (e > best) best = e, bi = gi, bj = gj;
    }
  ASSERT_GE(bi, 0) << "chunk (0, 0) of Level 0 has a lamp";
  const std::optional<DeadCell> dead = find_dead_cell(probe);
  ASSERT_TRUE(dead) << "Level 0 leaves a block dark near the origin";
  std::printf("lit cell (%d, %d); dead block cell (%d, %d) in chunk (%d, %d)\n", bi, bj, dead->gi, dead->gj,
              dead->k.first, dead->k.second);

  add_chunk(BrOut(l, lmap).gen({0, 0}));
  if (dead->k != BrKey{0, 0}) add_chunk(BrOut(l, lmap).gen(dead->k));
  renderer->add_target(world);
  flat_env(world, Vec3(0.0f));
  // From eye height over each cell's middle, looking down at its floor.
  auto over = [&](int gi, int gj) {
    const Vec3 eye((gi + 0.5f) * c, B + 1.6f, (gj + 0.5f) * c - 0.5f);
    return Transform(Basis::looking_at(glm::normalize(Vec3(0, -1.6f, 1.0f))), eye);
  };
  Camera3D* cam = look({0, 0, 0}, {0, 0, 1});
  cam->set_transform(over(bi, bj));
  const Image lit = shot("lit_floor");
  cam->set_transform(over(dead->gi, dead->gj));
  const Image dark = shot("dead_block_floor");
  // Along the lobby from the entry at eye height, for the reader.
  cam->set_transform(Transform(Basis::looking_at(glm::normalize(Vec3(1.0f, -0.1f, 0.6f))),
                               {(l->entry.i + 0.5f) * c, B + 1.6f, (l->entry.j + 0.5f) * c}));
  const Image view = shot("view");
  const float m_lit = mean(lit, H / 2, H), m_dark = mean(dark, H / 2, H);
  EXPECT_GT(m_lit, m_dark * 3.0f);
  EXPECT_GT(m_lit, 0.1f);
  // A dead block's floor keeps only the ambient light (0.05, 0.05, 0.02 in
  // linear terms, about 0.21 once written out as sRGB).
  const Vec4 baked = probe.irr({(dead->gi + 0.5f) * c, B + 0.1f, (dead->gj + 0.5f) * c}, {0, 1, 0});
  EXPECT_NEAR(baked.r, probe.amb.r, 1e-5f);
  EXPECT_LT(m_dark, 0.3f);
  EXPECT_GT(mean(view, 0, H), 0.02f) << "not a black picture";
}

TEST_F(BrChunkRender, TheExitSignOverAGarageDoorwayShowsGreen) {
  const BrCatalogue cat;
  auto l = std::make_shared<const BrLevel>(*cat.find("1"));
  auto lmap = BrLightMap::make(*l, cat.index_of("1"), 1);
  BrBuild probe(l, lmap);
  // The first used cell in chunk (0, 0) or its neighbours with a doorway south.
  int gi = 0, gj = 0, kx = 0, ky = 0;
  bool found = false;
  for (int k = 0; k < 9 && !found; ++k) {
    kx = k % 3 - 1, ky = k / 3 - 1;
    for (int i = 0; i < 8 && !found; ++i)
      for (int j = 0; j < 7 && !found; ++j) {
        gi = kx * 8 + i, gj = ky * 8 + j;
        found = probe.used(gi, gj) && probe.wall_s(gi, gj) == E_DOOR;
      }
  }
  ASSERT_TRUE(found);
  BrOut o(l, lmap);
  const BrChunkData d = o.gen({kx, ky});
  ASSERT_TRUE(d.surf.count("decalg"));
  add_chunk(d);
  renderer->add_target(world);
  flat_env(world, Vec3(0.0f));
  const float c = float(probe.cell);
  const Vec3 eye((gi + 0.5f) * c, B + 1.6f, (gj + 0.5f) * c - 0.6f), sign((gi + 0.5f) * c, B + 2.2f, (gj + 1) * c);
  look(eye, sign);
  const Image img = shot("garage_exit");
  int green = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const Vec4 p = img.get_pixel(x, y);
      green += p.g > 0.25f && p.g > p.r * 1.6f && p.g > p.b * 1.3f;
    }
  EXPECT_GT(green, 40);
}

TEST_F(BrChunkRender, TheSubwayPlatformAndItsStairwellAreLit) {
  const BrCatalogue cat;
  auto l = std::make_shared<const BrLevel>(*cat.find("11"));
  auto lmap = BrLightMap::make(*l, cat.index_of("11"), 1);
  // The station of chunk (0, 3) with its neighbours along the tunnel.
  for (BrKey k : {BrKey{-1, 3}, BrKey{0, 3}, BrKey{1, 3}}) add_chunk(BrOut(l, lmap).gen(k));
  renderer->add_target(world);
  flat_env(world, Vec3(0.0f));
  Camera3D* cam = look({0, 0, 0}, {0, 0, 1});
  // On the platform at eye height, looking along it.
  cam->set_transform(Transform(Basis::looking_at(glm::normalize(Vec3(1.0f, -0.12f, 0.35f))),
                               {3.0f, B - 8.0f + 1.6f, 144.0f + 32.5f}));
  const Image platform = shot("subway_platform");
  EXPECT_GT(mean(platform, H / 2, H), 0.2f) << "the platform's floor under its ceiling lights";
  EXPECT_GT(mean(platform, 0, H / 2), 0.1f);
  // Into the stairwell from the street beside it: above the street only the
  // ambient light is baked (the sun is the driver's), below it the stairwell's lamps.
  cam->set_transform(Transform(Basis::looking_at(glm::normalize(Vec3(1.0f, -0.7f, 0.1f))), {9.8f, B + 1.7f, 172.0f}));
  EXPECT_GT(mean(shot("subway_stairs"), H / 2, H), 0.1f);
}

}  // namespace
}  // namespace quorl::test
