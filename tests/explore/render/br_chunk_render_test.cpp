// Grid chunks drawn as the streaming driver will draw them: one mesh per
// material with the baked light as unshaded vertex colour, the decal
// buffers cut from the atlas. Saves a picture per view.
#include "engine/render/render_test_util.h"
#include "explore/levels/br_art.h"
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"

#include <filesystem>

namespace quorl::test {
namespace {

constexpr float B = float(BrBuild::BASE_Y);

class BrChunkRender : public RenderFixture {
 protected:
  void add_chunk(const BrChunkData& d) {
    static const ImageRef atlas = [] {
      auto img = std::make_shared<Image>(BrArt::paint_atlas());
      img->mipmaps = true;
      return ImageRef(img);
    }();
    for (const auto& [mat, b] : d.surf) {
      if (b.v.empty()) continue;
      MeshSurface s;
      s.positions = b.v;
      s.normals = b.n;
      s.colors = b.c;
      s.indices = b.i;
      if (b.uv.size() == b.v.size()) s.uvs = b.uv;
      auto m = std::make_shared<SurfaceMaterial>();
      m->unshaded = true;
      m->vertex_color_use = true;
      if (mat == "decal" || mat == "decalg") {
        m->albedo_texture = atlas;
        m->transparency = SurfaceMaterial::Transparency::ALPHA_SCISSOR;
      }
      auto* mi = world->make_child<MeshInstance3D>(mat, std::make_shared<Mesh>(std::move(s)));
      mi->set_material_override(std::move(m));
    }
  }
  Camera3D* look(const Vec3& eye, const Vec3& at) {
    Camera3D* c = camera(world, eye, glm::normalize(at - eye));
    c->edit().near = 0.05f;
    return c;
  }
  Image shot(const std::string& name) {
    Image img = frame();
    const auto dir = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(img.save_png(dir / ("br_chunk_render_" + name + ".png")).is_ok());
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

TEST_F(BrChunkRender, LobbyFloorsAreLitWhereLampsHangAndDarkInADeadBlock) {
  const BrCatalogue cat;
  auto l = std::make_shared<const BrLevel>(*cat.find("0"));
  auto lmap = BrLightMap::make(*l, cat.index_of("0"), 1);
  BrOut o(l, lmap);
  const BrChunkData d = o.gen({0, 0});
  // The brightest floor cell and a dark one, by the baked colours.
  BrBuild probe(l, lmap);
  const float c = float(probe.cell);
  int bi = 0, bj = 0, di = -1, dj = -1;
  float best = -1.0f, worst = 1e9f;
  for (int gi = 1; gi < 7; ++gi)
    for (int gj = 1; gj < 7; ++gj) {
      const Vec3 p((gi + 0.5f) * c, B + 0.1f, (gj + 0.5f) * c);
      const float e = probe.irr(p, {0, 1, 0}).r;
      if (e > best) best = e, bi = gi, bj = gj;
      if (e < worst) worst = e, di = gi, dj = gj;
    }
  ASSERT_GT(best, worst * 3.0f) << "chunk (0, 0) of Level 0 has lit and dark cells";
  add_chunk(d);
  renderer->add_target(world);
  flat_env(world, Vec3(0.0f));
  // Eye height, looking down at the floor in front.
  Camera3D* cam = look({(bi + 0.5f) * c, B + 1.6f, (bj + 0.1f) * c}, {(bi + 0.5f) * c, B, (bj + 0.7f) * c});
  const Image lit = shot("lobby_lit");
  cam->set_transform(Transform(Basis::looking_at(glm::normalize(Vec3(0, -1.6f, 0.6f * c))),
                               {(di + 0.5f) * c, B + 1.6f, (dj + 0.1f) * c}));
  const Image dark = shot("lobby_dark");
  // A view along the lobby at eye height, for the reader.
  cam->set_transform(Transform(Basis::looking_at(glm::normalize(Vec3(1.0f, -0.1f, 0.6f))),
                               {(l->entry.i + 0.5f) * c, B + 1.6f, (l->entry.j + 0.5f) * c}));
  const Image view = shot("lobby_view");
  EXPECT_GT(mean(lit, H / 2, H), mean(dark, H / 2, H) * 1.5f);
  EXPECT_GT(mean(lit, H / 2, H), 0.05f);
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

}  // namespace
}  // namespace quorl::test
